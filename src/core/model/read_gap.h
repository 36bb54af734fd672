// The named device setting that lets polling read across unused registers:
// two runs of registers that lie at most N unused registers apart are read
// with one request, and the registers between them are read and ignored.
// Absent (or 0): every unused register splits the requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

inline constexpr const char* kReadGapSetting = "DEVICE_MAX_READ_GAP";
// No Modbus read carries more than 125 registers, so a larger gap could never be bridged.
inline constexpr unsigned kMaxReadGap = 125;

// The gap the settings allow: the last "DEVICE_MAX_READ_GAP" whose value is a
// decimal number from 0 to kMaxReadGap (blanks around it allowed). A value that
// is not such a number is ignored with a level-2 line naming it.
unsigned ReadGapSetting(const std::vector<opcParameter>& settings);

// Sets the gap: 0 removes every "DEVICE_MAX_READ_GAP" (a document that never
// had one stays as it was); otherwise the last one gets the value, or one is
// appended. Returns true when the settings changed.
bool SetReadGapSetting(std::vector<opcParameter>& settings, unsigned gap);

}  // namespace nlt
