/*
 * Converts device values between Modbus-style register words and typed values (signed and unsigned
 * 16/32/64-bit integers, 32/64-bit reals, text), and between those values and the text a user sees
 * or types. DecodeRegisters runs registers through ValueBytes, which applies the word order, into
 * one big-endian number, then bit-casts or sign-extends it. EncodeValue runs the reverse path
 * through IntegerBits or a bit cast, then NumberToBytes and DeviceRegisters. ParseValueText
 * range-checks typed text into a DeviceValue, and FormatValueText writes a value back as decimal,
 * hex, binary or escaped text that ParseText reads back unchanged.
 */
#include "model/value_format.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace nlt {

namespace {

// One row of kFormats: the format, the name used for parsing and printing it, and its width in
// bits (0 for text, whose width comes from a register count instead).
struct FormatInfo {
    ValueFormat format;
    const char* name;
    int bits;
};

// Legacy has no row, so Info returns null for it, FormatBits gives 0 and ValueFormatName gives an
// empty name.
constexpr FormatInfo kFormats[] = {
    {ValueFormat::Int16, "int16", 16},     {ValueFormat::UInt16, "uint16", 16},
    {ValueFormat::Int32, "int32", 32},     {ValueFormat::UInt32, "uint32", 32},
    {ValueFormat::Int64, "int64", 64},     {ValueFormat::UInt64, "uint64", 64},
    {ValueFormat::Float32, "float32", 32}, {ValueFormat::Float64, "float64", 64},
    {ValueFormat::Text, "text", 0},
};

// Array positions must match the WordOrder and DisplayBase enum values, because the Parse
// functions cast the index to the enum and the Name functions index by it.
constexpr const char* kOrderNames[] = {"ABCD", "CDAB", "BADC", "DCBA"};
constexpr const char* kDisplayNames[] = {"dec", "hex", "bin"};

const FormatInfo* Info(ValueFormat format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

// Folds only ASCII A–Z, so other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
           });
}

// CDAB and DCBA take the registers last to first, and BADC and DCBA put each register's low byte
// first: registers 0x1234, 0x5678 give bytes 56 78 12 34 under CDAB and 78 56 34 12 under DCBA.
bool WordsReversed(WordOrder order) { return order == WordOrder::CDAB || order == WordOrder::DCBA; }
bool BytesSwapped(WordOrder order) { return order == WordOrder::BADC || order == WordOrder::DCBA; }

// The value's bytes as one unsigned number (at most 8 bytes).
uint64_t BytesToNumber(const std::vector<uint8_t>& bytes) {
    // Big-endian: the first byte ends up most significant, and with more than 8 bytes the earliest
    // ones are shifted out.
    uint64_t n = 0;
    for (uint8_t b : bytes) n = (n << 8) | b;
    return n;
}

// Inverse of BytesToNumber: fills from the last byte (least significant) backwards, so any bytes
// of n above `count` are dropped.
std::vector<uint8_t> NumberToBytes(uint64_t n, int count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(n & 0xFF);
        n >>= 8;
    }
    return bytes;
}

// Reads the low `bits` bits as two's complement, expecting 1 to 64 bits and nothing set above
// them: bits 16, n 0xFFFF gives 0x7FFF − 0x8000 = −1. At 64 bits the pattern is reinterpreted as
// it is.
int64_t SignExtend(uint64_t n, int bits) {
    if (bits >= 64) return std::bit_cast<int64_t>(n);
    const uint64_t sign = uint64_t{1} << (bits - 1);
    return static_cast<int64_t>((n ^ sign)) - static_cast<int64_t>(sign);
}

// Nearest integer of a real, saturating at the format's limits (NaN gives 0).
template <typename T>
T SaturatedRound(double d) {
    // Comparing as doubles catches values beyond the limits before the cast: int64 max as a double
    // is 2^63, so r >= it returns max instead of converting out of range.
    if (std::isnan(d)) return 0;
    const double r = std::round(d);
    if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

// The bits an integer format sends for `value`, saturating at its limits.
uint64_t IntegerBits(ValueFormat format, const DeviceValue& value) {
    // The lowest and highest values are used only for a double input.
    const int bits = FormatBits(format);
    const bool isSigned = IsSignedFormat(format);
    const double lowest = FormatLowest(format);
    const double highest = FormatHighest(format);
    uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    // A signed input is clamped to the format: Int16 given 40000 sends 0x7FFF, and UInt16 given −5
    // sends 0.
    if (const auto* s = std::get_if<int64_t>(&value)) {
        int64_t v = *s;
        if (!isSigned && v < 0) v = 0;
        if (isSigned && bits < 64) {
            const int64_t lo = -(int64_t{1} << (bits - 1));
            const int64_t hi = (int64_t{1} << (bits - 1)) - 1;
            v = std::clamp(v, lo, hi);
        }
        // The mask keeps only the format's width, so Int16 −1 sends 0xFFFF rather than 64 set
        // bits.
        if (!isSigned && bits < 64) v = std::min<int64_t>(v, static_cast<int64_t>(mask));
        return static_cast<uint64_t>(v) & mask;
    }
    // An unsigned input is capped at the largest positive pattern, which for a signed format is
    // mask >> 1: 70000 into Int16 sends 0x7FFF.
    if (const auto* u = std::get_if<uint64_t>(&value)) {
        const uint64_t highestBits = isSigned ? (mask >> 1) : mask;
        return std::min(*u, highestBits);
    }
    // A 64-bit unsigned format rounds straight to uint64 because its range exceeds int64; other
    // unsigned formats go through int64 after NaN and non-positive values give 0.
    if (const auto* d = std::get_if<double>(&value)) {
        if (isSigned) return static_cast<uint64_t>(SaturatedRound<int64_t>(std::clamp(*d, lowest, highest))) & mask;
        if (std::isnan(*d) || *d <= 0) return 0;
        if (bits >= 64) return SaturatedRound<uint64_t>(*d);
        return static_cast<uint64_t>(SaturatedRound<int64_t>(std::min(*d, highest))) & mask;
    }
    // A text value in an integer format sends 0.
    return 0;
}

double AsReal(const DeviceValue& value) {
    if (const auto* s = std::get_if<int64_t>(&value)) return static_cast<double>(*s);
    if (const auto* u = std::get_if<uint64_t>(&value)) return static_cast<double>(*u);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return 0.0;
}

// With `single` the value is printed as a float, giving the shortest digits that read back as the
// same float, so a float32 0.1 shows "0.1" and not the double's longer expansion.
std::string Shortest(double d, bool single) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    const auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                            : std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// Writes every digit of the width, leading zeros included: Int16 10 in hex is "0x000A", and in
// binary it is 16 digits after "0b".
std::string DigitsOf(uint64_t n, int bits, DisplayBase display) {
    std::string out = display == DisplayBase::Hex ? "0x" : "0b";
    const int digitBits = display == DisplayBase::Hex ? 4 : 1;
    for (int shift = bits - digitBits; shift >= 0; shift -= digitBits)
        out += "0123456789ABCDEF"[(n >> shift) & ((1u << digitBits) - 1)];
    return out;
}

// Backslash is doubled, printable ASCII is kept, and any other byte becomes \xHH: a line feed
// shows as "\x0A". ParseText undoes exactly this.
std::string TextOf(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 15];
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only "\\" and "\xHH" escapes are accepted, and an escape may give a byte above 0x7E. Any other
// backslash, control byte or non-ASCII byte is NotAscii.
std::variant<DeviceValue, ValueTextError> ParseText(std::string_view text, int textRegisters) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
                const char byte = static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
                if (byte == '\0') return ValueTextError::NotAscii;  // would end the text early
                out += byte;
                i += 3;
                continue;
            }
            return ValueTextError::NotAscii;
        }
        if (c < 0x20 || c > 0x7E) return ValueTextError::NotAscii;
        out += static_cast<char>(c);
    }
    // The length is checked after unescaping, at two characters per register: 4 registers take 8.
    // A negative count allows nothing.
    if (out.size() > static_cast<size_t>(std::max(textRegisters, 0)) * 2) return ValueTextError::TooLong;
    return DeviceValue(std::move(out));
}

// Strips only spaces and tabs.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "12.0" or "1e3" as the whole number it is; none for a fraction or a text
// that is no number.
std::optional<uint64_t> WholeReal(std::string_view s) {
    // A comma counts as a decimal point. Bounding d below 2^64 also rejects inf and NaN and keeps
    // the cast defined; a sign never reaches here because ParseInteger has already removed it.
    std::string text(s);
    std::replace(text.begin(), text.end(), ',', '.');
    double d = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    if (!(d >= 0 && d < 18446744073709551616.0) || d != std::floor(d)) return std::nullopt;
    return static_cast<uint64_t>(d);
}

// Accepts an optional sign, then a 0x/0X or 0b/0B prefix followed by at least one digit, or plain
// decimal; only decimal text falls back to WholeReal.
std::variant<DeviceValue, ValueTextError> ParseInteger(ValueFormat format, std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) base = 2;
    if (base != 10) s.remove_prefix(2);
    if (s.empty()) return ValueTextError::NotANumber;
    uint64_t magnitude = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    // Out of range here means the magnitude does not fit in 64 bits.
    if (res.ec == std::errc::result_out_of_range) return ValueTextError::OutOfRange;
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        // A whole number written with decimals ("12.0") is still that number.
        const std::optional<uint64_t> whole = base == 10 ? WholeReal(s) : std::nullopt;
        if (!whole) return ValueTextError::NotANumber;
        magnitude = *whole;
    }
    const int bits = FormatBits(format);
    if (IsSignedFormat(format)) {
        const uint64_t limit = uint64_t{1} << (bits - 1);  // |lowest|
        // Hexadecimal and binary give the bit pattern of a signed value as well.
        if (base != 10 && !negative) {
            const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
            if (magnitude > mask) return ValueTextError::OutOfRange;
            return DeviceValue(SignExtend(magnitude, bits));
        }
        // A negative value may reach one further: Int16 takes −32768 but only +32767. The unsigned
        // 0 − magnitude wraps to the two's-complement pattern of the negative value.
        if (negative ? magnitude > limit : magnitude > limit - 1) return ValueTextError::OutOfRange;
        return DeviceValue(negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
    }
    // "-0" is accepted as 0 for an unsigned format.
    if (negative && magnitude != 0) return ValueTextError::OutOfRange;
    if (bits < 64 && magnitude > (uint64_t{1} << bits) - 1) return ValueTextError::OutOfRange;
    return DeviceValue(magnitude);
}

// Checks run in this order: text left unconsumed is NotANumber even if the value overflowed, then
// overflow is OutOfRange. A leading '+' is removed first because from_chars rejects it, and
// "inf"/"nan" parse but fail isfinite.
std::variant<DeviceValue, ValueTextError> ParseReal(ValueFormat format, std::string_view s) {
    std::string text(s);
    std::replace(text.begin(), text.end(), ',', '.');
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    double d = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    if (res.ptr != text.data() + text.size() || text.empty()) return ValueTextError::NotANumber;
    if (res.ec == std::errc::result_out_of_range) return ValueTextError::OutOfRange;
    if (res.ec != std::errc()) return ValueTextError::NotANumber;
    if (!std::isfinite(d)) return ValueTextError::NotANumber;
    // Float32 text is rounded to float precision, so the returned value is the one that will be
    // encoded.
    if (format == ValueFormat::Float32) {
        if (std::fabs(d) > std::numeric_limits<float>::max()) return ValueTextError::OutOfRange;
        d = static_cast<double>(static_cast<float>(d));
    }
    return DeviceValue(d);
}

}  // namespace

const char* ValueFormatName(ValueFormat format) {
    const FormatInfo* info = Info(format);
    return info ? info->name : "";
}

std::optional<ValueFormat> ParseValueFormat(std::string_view name) {
    for (const FormatInfo& info : kFormats)
        if (SameName(name, info.name)) return info.format;
    return std::nullopt;
}

// The & 3 keeps the index within the four names for any enum value.
const char* WordOrderName(WordOrder order) { return kOrderNames[static_cast<int>(order) & 3]; }

std::optional<WordOrder> ParseWordOrder(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (SameName(name, kOrderNames[i])) return static_cast<WordOrder>(i);
    return std::nullopt;
}

// Any value above 2 prints as "bin".
const char* DisplayBaseName(DisplayBase base) { return kDisplayNames[std::min(static_cast<int>(base), 2)]; }

// Also accepts the long forms "decimal" and "binary"; hex has no long form.
std::optional<DisplayBase> ParseDisplayBase(std::string_view name) {
    for (int i = 0; i < 3; ++i)
        if (SameName(name, kDisplayNames[i])) return static_cast<DisplayBase>(i);
    if (SameName(name, "decimal")) return DisplayBase::Decimal;
    if (SameName(name, "binary")) return DisplayBase::Binary;
    return std::nullopt;
}

// Relies on the six integer formats lying between Int16 and UInt64 in ValueFormat's declaration
// order.
bool IsIntegerFormat(ValueFormat format) {
    return format >= ValueFormat::Int16 && format <= ValueFormat::UInt64;
}

bool IsSignedFormat(ValueFormat format) {
    return format == ValueFormat::Int16 || format == ValueFormat::Int32 || format == ValueFormat::Int64;
}

bool IsRealFormat(ValueFormat format) { return format == ValueFormat::Float32 || format == ValueFormat::Float64; }

int FormatBits(ValueFormat format) {
    const FormatInfo* info = Info(format);
    return info ? info->bits : 0;
}

// Text takes the caller's count clamped to 0 to kMaxTextRegisters. Other formats take width / 16:
// 1 for 16 bits, 2 for 32, 4 for 64, and 0 for Legacy.
int FormatRegisters(ValueFormat format, int textRegisters) {
    if (format == ValueFormat::Text) return std::clamp(textRegisters, 0, kMaxTextRegisters);
    return FormatBits(format) / 16;
}

std::vector<uint8_t> ValueBytes(std::span<const uint16_t> registers, WordOrder order) {
    std::vector<uint8_t> bytes;
    bytes.reserve(registers.size() * 2);
    const size_t n = registers.size();
    for (size_t i = 0; i < n; ++i) {
        const uint16_t r = registers[WordsReversed(order) ? n - 1 - i : i];
        const uint8_t hi = static_cast<uint8_t>(r >> 8);
        const uint8_t lo = static_cast<uint8_t>(r & 0xFF);
        bytes.push_back(BytesSwapped(order) ? lo : hi);
        bytes.push_back(BytesSwapped(order) ? hi : lo);
    }
    return bytes;
}

// An odd byte count pads the last register's second byte with 0. No bytes give no registers.
std::vector<uint16_t> DeviceRegisters(std::span<const uint8_t> bytes, WordOrder order) {
    const size_t n = (bytes.size() + 1) / 2;
    std::vector<uint16_t> registers(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t first = bytes[2 * i];
        const uint8_t second = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
        const uint16_t r = BytesSwapped(order) ? static_cast<uint16_t>(second << 8 | first)
                                               : static_cast<uint16_t>(first << 8 | second);
        registers[WordsReversed(order) ? n - 1 - i : i] = r;
    }
    return registers;
}

// Text reads at most kMaxTextRegisters registers and stops at the first zero byte. A numeric
// format given too few registers (or Legacy, which needs 0) gives a zero of its kind. Registers
// beyond the count needed are ignored.
DeviceValue DecodeRegisters(ValueFormat format, WordOrder order, std::span<const uint16_t> registers) {
    const size_t need = static_cast<size_t>(FormatRegisters(format, static_cast<int>(registers.size())));
    const bool whole = format == ValueFormat::Text ? true : registers.size() >= need && need > 0;
    if (format == ValueFormat::Text) {
        const std::vector<uint8_t> bytes = ValueBytes(registers.first(std::min(registers.size(), need)), order);
        std::string text;
        for (uint8_t b : bytes) {
            if (b == 0) break;
            text += static_cast<char>(b);
        }
        return text;
    }
    if (!whole) {
        if (IsRealFormat(format)) return 0.0;
        return IsSignedFormat(format) ? DeviceValue(int64_t{0}) : DeviceValue(uint64_t{0});
    }
    const uint64_t n = BytesToNumber(ValueBytes(registers.first(need), order));
    switch (format) {
        // The four bytes of a Float32 are the low 32 bits of n.
        case ValueFormat::Float32: return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(n)));
        case ValueFormat::Float64: return std::bit_cast<double>(n);
        default: break;
    }
    if (IsSignedFormat(format)) return SignExtend(n, FormatBits(format));
    return n;
}

// Legacy encodes to no registers. Text is zero-filled to its full register count and cut at two
// bytes per register, and a non-text value sends all zeros. UInt32 0x12345678 under CDAB gives
// registers 0x5678, 0x1234.
std::vector<uint16_t> EncodeValue(ValueFormat format, WordOrder order, int textRegisters, const DeviceValue& value) {
    if (format == ValueFormat::Legacy) return {};
    if (format == ValueFormat::Text) {
        const size_t count = static_cast<size_t>(FormatRegisters(format, textRegisters));
        std::vector<uint8_t> bytes(count * 2, 0);
        if (const auto* text = std::get_if<std::string>(&value))
            std::memcpy(bytes.data(), text->data(), std::min(text->size(), bytes.size()));
        return DeviceRegisters(bytes, order);
    }
    const int byteCount = FormatBits(format) / 8;
    uint64_t n = 0;
    if (format == ValueFormat::Float32) {
        n = std::bit_cast<uint32_t>(static_cast<float>(AsReal(value)));
    } else if (format == ValueFormat::Float64) {
        n = std::bit_cast<uint64_t>(AsReal(value));
    } else {
        n = IntegerBits(format, value);
    }
    return DeviceRegisters(NumberToBytes(n, byteCount), order);
}

// A text value is escaped whatever the format. Hex and binary apply only to integer formats and
// show the bits that would be sent, so Int16 −1 in hex is "0xFFFF"; reals ignore the display base.
std::string FormatValueText(ValueFormat format, const DeviceValue& value, DisplayBase display) {
    if (const auto* text = std::get_if<std::string>(&value)) return TextOf(*text);
    if (IsIntegerFormat(format) && display != DisplayBase::Decimal) {
        const int bits = FormatBits(format);
        const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        return DigitsOf(IntegerBits(format, value) & mask, bits, display);
    }
    if (const auto* s = std::get_if<int64_t>(&value)) return std::to_string(*s);
    if (const auto* u = std::get_if<uint64_t>(&value)) return std::to_string(*u);
    return Shortest(std::get<double>(value), format == ValueFormat::Float32);
}

// Text is not trimmed because its spaces are part of the value, while numbers may carry
// surrounding spaces or tabs. Legacy gives NotANumber.
std::variant<DeviceValue, ValueTextError> ParseValueText(ValueFormat format, std::string_view text,
                                                         int textRegisters) {
    if (format == ValueFormat::Text) return ParseText(text, FormatRegisters(format, textRegisters));
    const std::string_view s = Trimmed(text);
    if (IsRealFormat(format)) return ParseReal(format, s);
    if (IsIntegerFormat(format)) return ParseInteger(format, s);
    return ValueTextError::NotANumber;
}

// Unsigned formats, text and Legacy give 0.
double FormatLowest(ValueFormat format) {
    switch (format) {
        case ValueFormat::Int16: return -32768.0;
        case ValueFormat::Int32: return -2147483648.0;
        case ValueFormat::Int64: return -9223372036854775808.0;
        case ValueFormat::Float32: return -static_cast<double>(std::numeric_limits<float>::max());
        case ValueFormat::Float64: return -std::numeric_limits<double>::max();
        default: return 0.0;
    }
}

// The Int64 and UInt64 highs are rounded to the nearest double, which is 2^63 and 2^64.
double FormatHighest(ValueFormat format) {
    switch (format) {
        case ValueFormat::Int16: return 32767.0;
        case ValueFormat::UInt16: return 65535.0;
        case ValueFormat::Int32: return 2147483647.0;
        case ValueFormat::UInt32: return 4294967295.0;
        case ValueFormat::Int64: return 9223372036854775807.0;
        case ValueFormat::UInt64: return 18446744073709551615.0;
        case ValueFormat::Float32: return static_cast<double>(std::numeric_limits<float>::max());
        case ValueFormat::Float64: return std::numeric_limits<double>::max();
        default: return 0.0;
    }
}

}  // namespace nlt
