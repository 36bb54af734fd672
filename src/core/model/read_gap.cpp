/*
 * Reads and stores the read gap, with 0 standing for both an absent setting and a removed one; a
 * larger gap is clamped, so 200 is stored as "125".
 */
#include "model/read_gap.h"

#include <algorithm>

#include "model/nlt_file.h"

namespace nlt {

unsigned ReadGapSetting(const std::vector<opcParameter>& settings) {
    return NamedNumberSetting(settings, kReadGapSetting, kMaxReadGap).value_or(0);
}

bool SetReadGapSetting(std::vector<opcParameter>& settings, unsigned gap) {
    if (gap == 0) return RemoveNamedSetting(settings, kReadGapSetting);
    return SetNamedSetting(settings, kReadGapSetting, std::to_string(std::min(gap, kMaxReadGap)));
}

}  // namespace nlt
