#include "model/poll_period.h"

#include <algorithm>

#include "log/log.h"
#include "model/nlt_file.h"
#include "text/encoding.h"

namespace nlt {

namespace {

std::optional<unsigned> ParsePeriod(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const size_t end = text.find_last_not_of(" \t") + 1;
    unsigned value = 0;
    for (size_t i = first; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > kMaxPollPeriodMs) return std::nullopt;
    }
    return value;
}

}  // namespace

unsigned DefaultPollPeriod(uint8_t connectionType) {
    return connectionType == kConnectionNetwork ? kNetworkPollPeriodMs : 0;
}

std::optional<unsigned> PollPeriodSetting(const std::vector<opcParameter>& settings) {
    std::optional<unsigned> period;
    for (const opcParameter& p : settings) {
        if (p.name != kPollPeriodSetting) continue;
        if (auto v = ParsePeriod(p.value)) {
            period = v;
        } else {
            LogMessage(LogWarning, std::string("WARNING: setting ") + kPollPeriodSetting + " \"" +
                                       Cp1251ToUtf8(p.value) + "\" ignored: expected a number from 0 to " +
                                       std::to_string(kMaxPollPeriodMs));
        }
    }
    return period;
}

unsigned PollPeriod(const std::vector<opcParameter>& settings, uint8_t connectionType) {
    return PollPeriodSetting(settings).value_or(DefaultPollPeriod(connectionType));
}

bool SetPollPeriodSetting(std::vector<opcParameter>& settings, unsigned periodMs, uint8_t connectionType) {
    periodMs = std::min(periodMs, kMaxPollPeriodMs);
    if (periodMs == DefaultPollPeriod(connectionType)) {
        const auto before = settings.size();
        std::erase_if(settings, [](const opcParameter& p) { return p.name == kPollPeriodSetting; });
        return settings.size() != before;
    }
    return SetNamedSetting(settings, kPollPeriodSetting, std::to_string(periodMs));
}

}  // namespace nlt
