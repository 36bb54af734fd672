#include "model/value_codec.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace nlt {

int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= kTwo63) return std::numeric_limits<int64_t>::max();
    if (d < -kTwo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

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

float RealToDevice(opcTagInfo tag) {
    float f = ToSingle(tag.value);
    for (auto it = tag.corrections.rbegin(); it != tag.corrections.rend(); ++it) {
        switch (it->operation) {
            case CorrectionAdd: f = ToSingle(static_cast<double>(f) - it->operand); break;
            case CorrectionMultiply: f = ToSingle(Divide(static_cast<double>(f), it->operand)); break;
            default: break;
        }
    }
    return f;
}

namespace {

// Engineering -> device for integer types, on a word of type Word (16 bits for
// a register, 32 for a value of two registers) starting from w.
template <typename Word>
uint32_t IntegerToDeviceWord(const opcTagInfo& tag, Word w) {
    uint32_t result = w;
    const uint32_t raw = static_cast<uint32_t>(tag.rawValue);
    for (auto it = tag.corrections.rbegin(); it != tag.corrections.rend(); ++it) {
        switch (it->operation) {
            case CorrectionAdd:
                w = static_cast<Word>(TruncLow32(static_cast<double>(w) - it->operand));
                result = w;
                break;
            case CorrectionMultiply:
                w = static_cast<Word>(TruncLow32(Divide(static_cast<double>(w), it->operand)));
                result = w;
                break;
            case CorrectionShiftRight:
                // w keeps its unshifted value: a later step starts from it.
                result = static_cast<uint32_t>(w) << ShiftCount(it->operand);
                break;
            case CorrectionAnd: {
                // Sets or clears the masked bits inside the current register contents.
                const uint32_t m = MaskOperand(it->operand) & static_cast<Word>(~Word{0});
                result = (w != 0) ? (m | raw) : (~m & raw);
                break;
            }
            default: break;
        }
    }
    return result;
}

}  // namespace

int32_t IntegerToDevice(opcTagInfo tag) {
    return static_cast<int32_t>(IntegerToDeviceWord<uint16_t>(tag, static_cast<uint16_t>(tag.rawValue16)));
}

uint16_t ValueToRegister(opcTagInfo tag) {
    if (tag.IsReal()) return static_cast<uint16_t>(static_cast<uint64_t>(TruncateToInt64(RealToDevice(std::move(tag)))));
    return static_cast<uint16_t>(static_cast<uint32_t>(IntegerToDevice(std::move(tag))));
}

uint32_t TagRegisterValue(const opcTagInfo& tag) {
    if (tag.sizeBits <= 16) return ValueToRegister(tag);
    if (tag.IsReal()) return TruncLow32(static_cast<double>(RealToDevice(tag)));
    return IntegerToDeviceWord<uint32_t>(tag, TruncLow32(tag.value));
}

double EngineeringValue(const opcTagInfo& tag) {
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
