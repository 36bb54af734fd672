// The named device setting "DEVICE_POLL_PERIOD": the least time, in
// milliseconds, from the start of one pass through the read requests to the
// start of the next. 0 polls as fast as the device answers. Without the
// setting a network device is polled every kNetworkPollPeriodMs, so a gateway
// or controller on a plant network is never swamped, and a serial line at 0:
// the line paces itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

inline constexpr const char* kPollPeriodSetting = "DEVICE_POLL_PERIOD";
inline constexpr unsigned kNetworkPollPeriodMs = 100;
// One hour.
inline constexpr unsigned kMaxPollPeriodMs = 3600000;

// The period a device of this connection type has without the setting.
unsigned DefaultPollPeriod(uint8_t connectionType);

// The value of the last "DEVICE_POLL_PERIOD" that is a decimal number from 0 to
// kMaxPollPeriodMs (blanks around it allowed); none without one. A value that
// is not such a number is ignored with a level-2 line naming it.
std::optional<unsigned> PollPeriodSetting(const std::vector<opcParameter>& settings);

// The period in force: the setting, else the default of the connection type.
unsigned PollPeriod(const std::vector<opcParameter>& settings, uint8_t connectionType);

// Sets the period of a device of this connection type: the default of the
// type removes every "DEVICE_POLL_PERIOD"; another value is given to the last
// one, or one is appended. Returns true when the settings changed.
bool SetPollPeriodSetting(std::vector<opcParameter>& settings, unsigned periodMs, uint8_t connectionType);

}  // namespace nlt
