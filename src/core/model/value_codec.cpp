#include "model/value_codec.h"

#include "model/tag_format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace nlt {

int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= kTwo63) return std::numeric_limits<int64_t>::max();
    if (d < -kTwo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

int64_t RoundToInt64(double d) { return TruncateToInt64(std::round(d)); }

namespace {

// Low 32 bits of the truncated value.
uint32_t TruncLow32(double d) { return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(d))); }

// Rounds a double to single precision the way the FPU does (nearest, ties to
// even, overflow to infinity), without an out-of-range conversion.
float ToSingle(double d) {
    // Half an ulp above FLT_MAX: from here on round-to-nearest gives infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    if (d >= kOverflow) return std::numeric_limits<float>::infinity();
    if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

// IEEE division spelled out, so a zero divisor yields infinity or NaN by rule
// rather than by a division the language leaves undefined.
double Divide(double a, double b) {
    if (b == 0.0) {
        if (a == 0.0 || std::isnan(a)) return std::numeric_limits<double>::quiet_NaN();
        const bool negative = std::signbit(a) != std::signbit(b);
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return a / b;
}

// Shift count: the operand truncated toward zero, modulo 32.
unsigned ShiftCount(double operand) { return static_cast<unsigned>(static_cast<uint64_t>(TruncateToInt64(operand)) & 31u); }

// Mask: the operand truncated toward zero, low 32 bits.
uint32_t MaskOperand(double operand) { return TruncLow32(operand); }

}  // namespace

int32_t DeviceToInteger(opcTagInfo tag) {
    uint32_t r = static_cast<uint32_t>(tag.rawValue);
    for (const CorrectionInfo& c : tag.corrections) {
        switch (c.operation) {
            case CorrectionAdd: r = TruncLow32(static_cast<double>(r) + c.operand); break;
            case CorrectionMultiply: r = TruncLow32(static_cast<double>(r) * c.operand); break;
            case CorrectionShiftLeft: r <<= ShiftCount(c.operand); break;
            case CorrectionShiftRight: r >>= ShiftCount(c.operand); break;
            case CorrectionOr: r |= MaskOperand(c.operand); break;
            case CorrectionAnd: r &= MaskOperand(c.operand); break;
            default: break;
        }
    }
    return static_cast<int32_t>(r);
}

float DeviceToReal(opcTagInfo tag) {
    float f = ToSingle(static_cast<double>(static_cast<uint32_t>(tag.rawValue)));
    for (const CorrectionInfo& c : tag.corrections) {
        switch (c.operation) {
            case CorrectionAdd: f = ToSingle(static_cast<double>(f) + c.operand); break;
            case CorrectionMultiply: f = ToSingle(static_cast<double>(f) * c.operand); break;
            default: break;
        }
    }
    return f;
}

double RealToDevice(const opcTagInfo& tag) {
    double v = tag.value;
    for (auto it = tag.corrections.rbegin(); it != tag.corrections.rend(); ++it) {
        switch (it->operation) {
            case CorrectionAdd: v = v - it->operand; break;
            case CorrectionMultiply: v = Divide(v, it->operand); break;
            default: break;
        }
    }
    return v;
}

namespace {

// Engineering -> device for integer types, on a word of type Word (16 bits for
// a register, 32 for a value of two registers), starting from tag.value. Add
// and multiply are undone in double precision; the value becomes a word,
// rounded to the nearest, where a step needs one.
template <typename Word>
uint32_t IntegerToDeviceWord(const opcTagInfo& tag) {
    auto word = [](double d) { return static_cast<Word>(static_cast<uint64_t>(RoundToInt64(d))); };
    double v = tag.value;
    uint32_t result = word(v);
    const uint32_t raw = static_cast<uint32_t>(tag.rawValue);
    for (auto it = tag.corrections.rbegin(); it != tag.corrections.rend(); ++it) {
        switch (it->operation) {
            case CorrectionAdd:
                v = v - it->operand;
                result = word(v);
                break;
            case CorrectionMultiply:
                v = Divide(v, it->operand);
                result = word(v);
                break;
            case CorrectionShiftRight:
                // v keeps its unshifted value: a later step starts from it.
                result = static_cast<uint32_t>(word(v)) << ShiftCount(it->operand);
                break;
            case CorrectionAnd: {
                // Sets or clears the masked bits inside the current register contents.
                const uint32_t m = MaskOperand(it->operand) & static_cast<Word>(~Word{0});
                result = (word(v) != 0) ? (m | raw) : (~m & raw);
                break;
            }
            default: break;
        }
    }
    return result;
}

// Whether the tag's steps are all undone exactly by the inverse arithmetic:
// a real type (only add and multiply apply to it), or an integer type whose
// steps are add and multiply (codes it does not know do nothing either way).
bool Arithmetic(const opcTagInfo& tag) {
    if (tag.IsReal()) return true;
    for (const CorrectionInfo& c : tag.corrections) {
        switch (c.operation) {
            case CorrectionShiftLeft:
            case CorrectionShiftRight:
            case CorrectionOr:
            case CorrectionAnd: return false;
            default: break;
        }
    }
    return true;
}

// The value shown for a register value.
double Shown(const opcTagInfo& tag, uint32_t registerValue) {
    opcTagInfo t = tag;
    t.rawValue = static_cast<int32_t>(registerValue);
    return EngineeringValue(t);
}

// The value a real type shows for a register value, in double precision (the
// display rounds to single precision after each step).
double ExactReal(const opcTagInfo& tag, uint32_t registerValue) {
    double v = registerValue;
    for (const CorrectionInfo& c : tag.corrections) {
        switch (c.operation) {
            case CorrectionAdd: v = v + c.operand; break;
            case CorrectionMultiply: v = v * c.operand; break;
            default: break;
        }
    }
    return v;
}

// A thousandth of the step, or the few units in the last place of single
// precision that a real type's display loses.
double Tolerance(double step, double a, double b) {
    return std::max(step * 1e-3, std::max(std::fabs(a), std::fabs(b)) * 4e-7);
}

int DecimalsOf(double step) {
    constexpr int kMostDecimals = 9;
    double scaled = step;
    for (int d = 0; d < kMostDecimals; ++d, scaled *= 10.0)
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) return d;
    return kMostDecimals;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

int32_t IntegerToDevice(const opcTagInfo& tag) { return static_cast<int32_t>(IntegerToDeviceWord<uint16_t>(tag)); }

uint16_t ValueToRegister(const opcTagInfo& tag) {
    if (tag.IsReal()) return static_cast<uint16_t>(static_cast<uint64_t>(RoundToInt64(RealToDevice(tag))));
    return static_cast<uint16_t>(static_cast<uint32_t>(IntegerToDevice(tag)));
}

uint32_t TagRegisterValue(const opcTagInfo& tag) {
    if (tag.sizeBits <= 16) return ValueToRegister(tag);
    if (tag.IsReal()) return static_cast<uint32_t>(static_cast<uint64_t>(RoundToInt64(RealToDevice(tag))));
    return IntegerToDeviceWord<uint32_t>(tag);
}

uint32_t HighestRegisterValue(uint8_t sizeBits) {
    if (sizeBits == 1) return 1;
    if (sizeBits == 8) return 0xFF;
    if (sizeBits > 16) return 0xFFFFFFFF;
    return 0xFFFF;
}

ValueRange TagValueRange(const opcTagInfo& tag) {
    ValueRange range;
    if (tag.HasFormat()) {
        // The format's own range through the add and multiply steps; text has none.
        if (tag.format == ValueFormat::Text) return range;
        const double a = ThroughSteps(tag, FormatLowest(tag.format));
        const double b = ThroughSteps(tag, FormatHighest(tag.format));
        range.lowest = std::min(a, b);
        range.highest = std::max(a, b);
        double step = 1.0;
        for (const CorrectionInfo& c : tag.corrections)
            if (c.operation == CorrectionMultiply) step *= std::fabs(c.operand);
        range.step = std::isfinite(step) && step != 0.0 ? step : 1.0;
        range.decimals = DecimalsOf(range.step);
        return range;
    }
    const uint32_t top = HighestRegisterValue(tag.sizeBits);
    const double a = tag.IsReal() ? ExactReal(tag, 0) : Shown(tag, 0);
    const double b = tag.IsReal() ? ExactReal(tag, top) : Shown(tag, top);
    range.lowest = std::min(a, b);
    range.highest = std::max(a, b);
    double step = 1.0;
    for (const CorrectionInfo& c : tag.corrections)
        if (c.operation == CorrectionMultiply) step *= c.operand;
    step = std::fabs(step);
    // An integer type shows whole numbers: a step below 1 is lost to its truncation.
    if (!std::isfinite(step) || step == 0.0 || (!tag.IsReal() && (step < 1.0 || !Arithmetic(tag)))) step = 1.0;
    range.step = step;
    range.decimals = DecimalsOf(step);
    return range;
}

std::optional<std::pair<double, double>> RangeLimits(const std::string& text) {
    std::vector<double> numbers;
    for (size_t i = 0; i < text.size();) {
        // A minus is a sign only where no word or number comes right before it.
        const bool sign = text[i] == '-' && i + 1 < text.size() && IsDigit(text[i + 1]) &&
                          (i == 0 || !IsAsciiAlnum(text[i - 1]));
        if (!sign && !IsDigit(text[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IsDigit(text[end])) ++end;
        if (end + 1 < text.size() && (text[end] == '.' || text[end] == ',') && IsDigit(text[end + 1])) {
            end += 2;
            while (end < text.size() && IsDigit(text[end])) ++end;
        }
        std::string number = text.substr(i, end - i);
        std::replace(number.begin(), number.end(), ',', '.');
        numbers.push_back(std::strtod(number.c_str(), nullptr));
        i = end;
    }
    if (numbers.size() != 2) return std::nullopt;
    return std::make_pair(numbers[0], numbers[1]);
}

ValueRange DeclaredValueRange(const opcTagInfo& tag) {
    ValueRange range = TagValueRange(tag);
    const auto limits = RangeLimits(tag.range);
    if (!limits) return range;
    const double low = std::min(limits->first, limits->second);
    const double high = std::max(limits->first, limits->second);
    // A text that shares no value with the register is no guide to it.
    if (high < range.lowest || low > range.highest) return range;
    range.lowest = std::max(range.lowest, low);
    range.highest = std::min(range.highest, high);
    // Shown as the text gives them, even where it is finer than the step.
    range.decimals = std::max({range.decimals, DecimalsOf(std::fabs(range.lowest)), DecimalsOf(std::fabs(range.highest))});
    return range;
}

bool InValueRange(const ValueRange& range, double value) {
    if (!std::isfinite(value)) return false;
    return value >= range.lowest - Tolerance(range.step, range.lowest, value) &&
           value <= range.highest + Tolerance(range.step, range.highest, value);
}

std::optional<uint32_t> EnteredToRegister(const opcTagInfo& tag, double entered) {
    if (!std::isfinite(entered)) return std::nullopt;
    const uint32_t top = HighestRegisterValue(tag.sizeBits);
    const ValueRange range = TagValueRange(tag);
    opcTagInfo copy = tag;
    copy.value = entered;
    if (Arithmetic(tag)) {
        // The nearest register value first; a neighbour where the display's
        // truncation of an integer type needs one.
        const double exact = RealToDevice(copy);
        if (!std::isfinite(exact)) return std::nullopt;
        for (const double candidate : {std::round(exact), std::floor(exact), std::ceil(exact)}) {
            if (candidate < 0.0 || candidate > static_cast<double>(top)) continue;
            const auto value = static_cast<uint32_t>(candidate);
            const double shown = Shown(tag, value);
            if (std::fabs(shown - entered) <= Tolerance(range.step, shown, entered)) return value;
        }
        return std::nullopt;
    }
    // Shifts and bit masks: a whole number inside the range, carried through
    // the steps as they are, and nothing outside the parameter's own bits.
    if (std::round(entered) != entered || !InValueRange(range, entered)) return std::nullopt;
    const uint32_t value = TagRegisterValue(copy);
    if (value > top) return std::nullopt;
    return value;
}

std::string RangeNumberText(double value, int decimals) {
    char text[64];
    // The limits of 64-bit and real formats are too long for fixed notation.
    if (std::fabs(value) >= 1e15) {
        std::snprintf(text, sizeof text, "%.9g", value);
        return text;
    }
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

double EngineeringValue(const opcTagInfo& tag) {
    if (tag.HasFormat()) return FormatEngineeringValue(tag);
    if (tag.IsReal()) return static_cast<double>(DeviceToReal(tag));
    return static_cast<double>(DisplayedInteger(tag));
}

int64_t DisplayedInteger(const opcTagInfo& tag) {
    const int32_t v = DeviceToInteger(tag);
    if (tag.sizeBits > 16) return int64_t{static_cast<uint32_t>(v)};
    return int64_t{v};
}

int64_t DisplayedRaw(const opcTagInfo& tag) {
    if (tag.sizeBits > 16) return int64_t{static_cast<uint32_t>(tag.rawValue)};
    return int64_t{tag.rawValue};
}

}  // namespace nlt
