/*
 * Reads and writes the fault texts described in fault.h. One table gives each kind its name,
 * whether it takes a value, and that value's bounds; Parse and ToString both walk it, so a kind
 * listed there is read and printed alike. Parse splits the text at every colon, matches the first
 * part against the names, checks the number of parts, and reads each number through ParseNumber,
 * which throws std::invalid_argument on anything out of bounds.
 */
#include "sim/fault.h"

#include <cstdlib>
#include <stdexcept>

namespace nlt::sim {

namespace {

struct KindName {
    FaultKind kind;
    const char* name;
    bool hasValue;
    unsigned minValue;
    unsigned maxValue;
};

// The bounds matter only where hasValue is set; exception codes stop at 255 so the code fits the
// reply's single byte.
constexpr KindName kKinds[] = {
    {FaultKind::Silence, "silence", false, 0, 0},
    {FaultKind::BadCrc, "badcrc", false, 0, 0},
    {FaultKind::Exception, "exception", true, 1, 255},
    {FaultKind::Late, "late", true, 0, 60000},
    {FaultKind::Split, "split", true, 0, 60000},
    {FaultKind::Garbage, "garbage", false, 0, 0},
};

unsigned ParseNumber(const std::string& fault, const std::string& what, const std::string& text, unsigned lo,
                     unsigned hi) {
    // Only digits pass, and at most nine of them, so strtoul cannot overflow; an empty part, a
    // sign or a blank fails ("007" reads as 7).
    bool ok = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 9;
    unsigned long v = ok ? std::strtoul(text.c_str(), nullptr, 10) : 0;
    if (!ok || v < lo || v > hi)
        throw std::invalid_argument("fault '" + fault + "': " + what + " must be a number from " + std::to_string(lo) +
                                    " to " + std::to_string(hi));
    return static_cast<unsigned>(v);
}

}  // namespace

std::string FaultSpec::ToString() const {
    for (const auto& k : kKinds) {
        if (k.kind != kind) continue;
        std::string s = k.name;
        s += ':';
        s += std::to_string(every);
        if (k.hasValue) {
            s += ':';
            s += std::to_string(value);
        }
        return s;
    }
    return "unknown";
}

FaultSpec FaultSpec::Parse(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        size_t colon = text.find(':', from);
        // "late:2:" gives the parts "late", "2" and "", and the empty last part fails in
        // ParseNumber; an empty text still gives one part, so parts[0] always exists.
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    for (const auto& k : kKinds) {
        if (parts[0] != k.name) continue;
        const size_t expected = k.hasValue ? 3 : 2;
        // A wrong count is rejected here, so "silence:3:5" and "late:2" both throw.
        if (parts.size() != expected)
            throw std::invalid_argument("fault '" + text + "': expected " + k.name +
                                        (k.hasValue ? (k.kind == FaultKind::Exception ? ":N:CODE" : ":N:MS") : ":N"));
        FaultSpec parsed;
        parsed.kind = k.kind;
        // N starts at 1, so a parsed spec never has every 0.
        parsed.every = ParseNumber(text, "N", parts[1], 1, 1000000);
        if (k.hasValue)
            parsed.value = ParseNumber(text, k.kind == FaultKind::Exception ? "CODE" : "MS", parts[2], k.minValue,
                                     k.maxValue);
        return parsed;
    }
    throw std::invalid_argument("fault '" + text +
                                "': unknown kind (silence, badcrc, exception, late, split, garbage)");
}

}  // namespace nlt::sim
