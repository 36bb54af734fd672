/*
 * Turns a parameter's scaling steps into one line of text and parses such a line back, both
 * through the kOperations table that pairs each operation code with its sign. Writing joins "sign
 * operand" pieces with "; ". Reading splits on ';', trims each part and takes the first sign it
 * starts with. The operand is read as a hexadecimal mask after "0x", otherwise as a decimal
 * number.
 */
#include "model/correction_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <system_error>

namespace nlt {

namespace {

const struct {
    uint8_t operation;
    const char* sign;
} kOperations[] = {
    {CorrectionShiftLeft, "<<"}, {CorrectionShiftRight, ">>"}, {CorrectionAdd, "+"},
    {CorrectionMultiply, "*"},   {CorrectionOr, "|"},          {CorrectionAnd, "&"},
};

// A mask that is a whole number from 0 to 4294967295 is written in hexadecimal (255 gives "0xFF").
// Anything else takes to_chars' shortest form (0.1 gives "0.1"), so an Or or And with a fraction
// stays decimal.
std::string NumberText(double v, bool mask) {
    if (mask && v >= 0 && v <= 4294967295.0 && v == std::floor(v)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
        return buf;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string CorrectionsText(const std::vector<CorrectionInfo>& steps) {
    std::string out;
    for (const CorrectionInfo& c : steps) {
        if (!out.empty()) out += "; ";
        // An operation missing from kOperations is written with "?", which no parse accepts.
        const char* sign = "?";
        for (const auto& o : kOperations)
            if (o.operation == c.operation) sign = o.sign;
        out += sign;
        out += NumberText(c.operand, c.operation == CorrectionOr || c.operation == CorrectionAnd);
    }
    return out;
}

std::optional<std::vector<CorrectionInfo>> ParseCorrections(std::string_view text) {
    std::vector<CorrectionInfo> steps;
    text = Trim(text);
    if (text.empty()) return steps;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(';', start);
        // An empty part fails below: "+1;" and "+1;;*2" both give nullopt.
        std::string_view part = Trim(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        CorrectionInfo step;
        for (const auto& o : kOperations) {
            if (part.starts_with(o.sign)) {
                step.operation = o.operation;
                part = Trim(part.substr(std::string_view(o.sign).size()));
                break;
            }
        }
        // Part is known not to be empty from here on, so *first below is a real character.
        if (step.operation == 0 || part.empty()) return std::nullopt;
        // from_chars, not strtod: the desktop program runs under the user's
        // locale, whose decimal separator may be a comma.
        const char* first = part.data();
        const char* last = part.data() + part.size();
        if (part.starts_with("0x") || part.starts_with("0X")) {
            uint32_t mask = 0;
            // Overflow past 32 bits, a bare "0x" or trailing characters all fail here.
            auto r = std::from_chars(first + 2, last, mask, 16);
            if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
            step.operand = mask;
        } else {
            // from_chars takes no leading '+': "++5" leaves "+5" after the sign and reads as 5.
            // "inf" and "nan" parse but are refused as not finite.
            if (*first == '+') ++first;
            auto r = std::from_chars(first, last, step.operand);
            if (r.ec != std::errc() || r.ptr != last || !std::isfinite(step.operand)) return std::nullopt;
        }
        steps.push_back(step);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return steps;
}

}  // namespace nlt
