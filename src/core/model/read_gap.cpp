#include "model/read_gap.h"

#include <algorithm>
#include <optional>

#include "log/log.h"
#include "model/nlt_file.h"
#include "text/encoding.h"

namespace nlt {

namespace {

std::optional<unsigned> ParseGap(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const size_t end = text.find_last_not_of(" \t") + 1;
    unsigned value = 0;
    for (size_t i = first; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > kMaxReadGap) return std::nullopt;
    }
    return value;
}

}  // namespace

unsigned ReadGapSetting(const std::vector<opcParameter>& settings) {
    unsigned gap = 0;
    for (const opcParameter& p : settings) {
        if (p.name != kReadGapSetting) continue;
        if (auto v = ParseGap(p.value)) {
            gap = *v;
        } else {
            LogMessage(LogWarning, std::string("WARNING: setting ") + kReadGapSetting + " \"" + Cp1251ToUtf8(p.value) +
                                       "\" ignored: expected a number from 0 to " + std::to_string(kMaxReadGap));
        }
    }
    return gap;
}

bool SetReadGapSetting(std::vector<opcParameter>& settings, unsigned gap) {
    auto named = [](const opcParameter& p) { return p.name == kReadGapSetting; };
    if (gap == 0) {
        const auto before = settings.size();
        std::erase_if(settings, named);
        return settings.size() != before;
    }
    return SetNamedSetting(settings, kReadGapSetting, std::to_string(std::min(gap, kMaxReadGap)));
}

}  // namespace nlt
