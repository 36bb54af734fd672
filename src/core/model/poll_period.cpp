/*
 * Resolves a device's poll period from its named settings, falling back to the default for its
 * connection type. The default is stored as the absence of the setting: SetPollPeriodSetting
 * clamps to kMaxPollPeriodMs, then removes every such setting when the value equals the default. A
 * network device set to 100 loses the setting; set to 5000000 it stores "3600000".
 */
#include "model/poll_period.h"

#include <algorithm>

#include "model/nlt_file.h"

namespace nlt {

unsigned DefaultPollPeriod(uint8_t connectionType) {
    return connectionType == kConnectionNetwork ? kNetworkPollPeriodMs : 0;
}

std::optional<unsigned> PollPeriodSetting(const std::vector<opcParameter>& settings) {
    return NamedNumberSetting(settings, kPollPeriodSetting, kMaxPollPeriodMs);
}

unsigned PollPeriod(const std::vector<opcParameter>& settings, uint8_t connectionType) {
    return PollPeriodSetting(settings).value_or(DefaultPollPeriod(connectionType));
}

bool SetPollPeriodSetting(std::vector<opcParameter>& settings, unsigned periodMs, uint8_t connectionType) {
    periodMs = std::min(periodMs, kMaxPollPeriodMs);
    if (periodMs == DefaultPollPeriod(connectionType)) return RemoveNamedSetting(settings, kPollPeriodSetting);
    return SetNamedSetting(settings, kPollPeriodSetting, std::to_string(periodMs));
}

}  // namespace nlt
