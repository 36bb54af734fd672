// The value formats devices use in their registers, beside the integer types
// with scaling steps of the document files: 16-, 32- and 64-bit integers,
// IEEE-754 single and double, ASCII text, each in one of the four byte orders
// of multi-register values, shown in decimal, hexadecimal or binary. Pure
// functions: no I/O, no log.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nlt {

// Legacy is the value type and size of the document files (valueType,
// sizeBits); the others are read from the registers as named.
enum class ValueFormat : uint8_t {
    Legacy = 0,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float32,
    Float64,
    Text,
};

// The order of the value's bytes in the device's registers, the value's bytes
// named A (most significant) to D: ABCD high word first, bytes as sent; CDAB
// low word first; BADC bytes swapped in each register; DCBA both. For a 64-bit
// value "word" means every register (CDAB puts the lowest register last), for
// text A is the first character.
enum class WordOrder : uint8_t {
    ABCD = 0,
    CDAB,
    BADC,
    DCBA,
};

enum class DisplayBase : uint8_t {
    Decimal = 0,
    Hex,
    Binary,
};

// The most registers a text value spans (what one read request can carry).
inline constexpr int kMaxTextRegisters = 123;

// A value as a format gives it: signed and unsigned integers, a real number,
// or text (ASCII, the characters up to the first NUL).
using DeviceValue = std::variant<int64_t, uint64_t, double, std::string>;

// "int16" ... "float64", "text"; none for Legacy.
const char* ValueFormatName(ValueFormat format);
std::optional<ValueFormat> ParseValueFormat(std::string_view name);
const char* WordOrderName(WordOrder order);  // "ABCD" ...
std::optional<WordOrder> ParseWordOrder(std::string_view name);
const char* DisplayBaseName(DisplayBase base);  // "dec", "hex", "bin"
std::optional<DisplayBase> ParseDisplayBase(std::string_view name);

bool IsIntegerFormat(ValueFormat format);
bool IsSignedFormat(ValueFormat format);
bool IsRealFormat(ValueFormat format);
// The bits of an integer or real format's value (16 ... 64); 0 for Legacy and Text.
int FormatBits(ValueFormat format);
// The registers a value of the format spans: 1, 2 or 4, `textRegisters` for
// text; 0 for Legacy.
int FormatRegisters(ValueFormat format, int textRegisters);

// The value's bytes, most significant (or first character) first, from the
// registers as the device holds them in address order, and back.
std::vector<uint8_t> ValueBytes(std::span<const uint16_t> registers, WordOrder order);
std::vector<uint16_t> DeviceRegisters(std::span<const uint8_t> bytes, WordOrder order);

// The value in `registers` (FormatRegisters of them; fewer give an empty
// value of the format's kind). Not for Legacy.
DeviceValue DecodeRegisters(ValueFormat format, WordOrder order, std::span<const uint16_t> registers);

// The registers that hold `value` in the format: a value of another kind is
// converted (a real to the nearest integer, saturating; text is padded with
// NULs and cut to the registers). ParseValueText gives values that need
// neither. Not for Legacy.
std::vector<uint16_t> EncodeValue(ValueFormat format, WordOrder order, int textRegisters, const DeviceValue& value);

// The value as shown: decimal integers, reals in the shortest form that reads
// back to the same value (a float32 as the float it is), hexadecimal
// ("0x00FF", the format's width) or binary ("0b0000000011111111") for
// integers; text with characters outside printable ASCII as \xNN and a
// backslash doubled.
std::string FormatValueText(ValueFormat format, const DeviceValue& value, DisplayBase display = DisplayBase::Decimal);

// Why a text is not a value of the format.
enum class ValueTextError : uint8_t {
    NotANumber,     // not a number of the format (or a fraction for an integer)
    OutOfRange,     // a number the format cannot hold
    NotAscii,       // text: a character outside printable ASCII
    TooLong,        // text: more characters than the registers hold
};

// A typed value: integers in decimal with a sign, or "0x..." / "0b..."; reals
// with '.' or ',' and an exponent; text as FormatValueText shows it. The
// result encodes exactly: for a float32 the nearest float.
std::variant<DeviceValue, ValueTextError> ParseValueText(ValueFormat format, std::string_view text,
                                                         int textRegisters);

// The lowest and highest value of an integer or real format, as doubles.
double FormatLowest(ValueFormat format);
double FormatHighest(ValueFormat format);

}  // namespace nlt
