// The value formats against libmodbus's own float helpers, and a table of the
// other formats (registers in, value out, and back).
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/value_format.h"

using namespace nlt;

namespace {

// Pairs a word order with libmodbus's float getter and setter for it, so one loop can check the
// encoder against the setter and the decoder against the getter in all four orders.
struct LibmodbusOrder {
    WordOrder order;
    float (*get)(const uint16_t*);
    void (*set)(float, uint16_t*);
};

// Up to 3.1.6 (Debian 12's) libmodbus's float setters swap the bytes of each
// register on a little-endian host against their names and against its own
// getters (fixed in 3.1.7): there "set_badc" gives the registers of ABCD as
// its documentation shows them (123456.0 in ABCD is 0x47F1 0x2000).
#if LIBMODBUS_VERSION_HEX <= 0x030106 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const LibmodbusOrder kOrders[] = {
    {WordOrder::ABCD, modbus_get_float_abcd, modbus_set_float_badc},
    {WordOrder::CDAB, modbus_get_float_cdab, modbus_set_float_dcba},
    {WordOrder::BADC, modbus_get_float_badc, modbus_set_float_abcd},
    {WordOrder::DCBA, modbus_get_float_dcba, modbus_set_float_cdab},
};
#else
// Here each order uses libmodbus's getter and setter of the same name.
const LibmodbusOrder kOrders[] = {
    {WordOrder::ABCD, modbus_get_float_abcd, modbus_set_float_abcd},
    {WordOrder::CDAB, modbus_get_float_cdab, modbus_set_float_cdab},
    {WordOrder::BADC, modbus_get_float_badc, modbus_set_float_badc},
    {WordOrder::DCBA, modbus_get_float_dcba, modbus_set_float_dcba},
};
#endif

}  // namespace

// For each order, libmodbus's setter and EncodeValue must give the same two registers for the same
// float, and decoding our registers must give what libmodbus's getter reads from its own. The
// values include zero, a negative, one near the largest finite float, the smallest normal float
// negated and a subnormal.
TEST(ValueFormat, Float32AgreesWithLibmodbusInEveryOrder) {
    const float values[] = {0.0f, 1.0f, -1.5f, 123.456f, 3.4e38f, -1.17549435e-38f, 1e-45f};
    for (const LibmodbusOrder& o : kOrders) {
        SCOPED_TRACE(WordOrderName(o.order));
        for (float f : values) {
            uint16_t theirs[2] = {};
            o.set(f, theirs);
            // The 0 is the text-register count, passed as zero for every number format in these
            // tests.
            const std::vector<uint16_t> ours = EncodeValue(ValueFormat::Float32, o.order, 0, static_cast<double>(f));
            ASSERT_EQ(ours.size(), 2u);
            EXPECT_EQ(ours[0], theirs[0]) << f;
            EXPECT_EQ(ours[1], theirs[1]) << f;
            const DeviceValue back = DecodeRegisters(ValueFormat::Float32, o.order, ours);
            // Float32 decodes to the double alternative of DeviceValue; std::get would throw if it
            // held another. Narrowing back to float compares at the width libmodbus reads.
            EXPECT_EQ(static_cast<float>(std::get<double>(back)), o.get(theirs)) << f;
        }
        // The ABCD bytes of 123456.0 from the comment above, laid out for each order by
        // DeviceRegisters, must be what EncodeValue gives in that order.
        EXPECT_EQ(EncodeValue(ValueFormat::Float32, o.order, 0, 123456.0),
                  DeviceRegisters(std::vector<uint8_t>{0x47, 0xF1, 0x20, 0x00}, o.order));
        // Registers a device could hold (not only what a set gives): the read agrees too.
        const uint16_t regs[2] = {0x4049, 0x0FDB};
        // These registers come from no setter, so this checks the read path apart from the setter
        // quirk above.
        EXPECT_EQ(static_cast<float>(std::get<double>(DecodeRegisters(ValueFormat::Float32, o.order, regs))),
                  o.get(regs));
    }
}

// Each case decodes registers, formats them as text that must match shown, then parses that text
// and encodes it, which must give back exactly the same registers. For example, UInt32 CDAB
// {0x5678, 0x1234} is low word first, so the value is 0x12345678 = 305419896; BADC swaps the bytes
// inside each word instead.
TEST(ValueFormat, RegistersToValueAndBack) {
    struct Case {
        ValueFormat format;
        WordOrder order;
        std::vector<uint16_t> registers;
        std::string shown;
    };
    const Case cases[] = {
        {ValueFormat::Int16, WordOrder::ABCD, {0xFFD8}, "-40"},
        {ValueFormat::UInt16, WordOrder::ABCD, {0xFFD8}, "65496"},
        {ValueFormat::Int16, WordOrder::BADC, {0xD8FF}, "-40"},
        {ValueFormat::Int32, WordOrder::ABCD, {0xFFFF, 0xFFFE}, "-2"},
        {ValueFormat::Int32, WordOrder::CDAB, {0xFFFE, 0xFFFF}, "-2"},
        {ValueFormat::UInt32, WordOrder::CDAB, {0x5678, 0x1234}, "305419896"},
        {ValueFormat::UInt32, WordOrder::DCBA, {0x7856, 0x3412}, "305419896"},
        {ValueFormat::UInt32, WordOrder::BADC, {0x3412, 0x7856}, "305419896"},
        {ValueFormat::Int64, WordOrder::ABCD, {0x8000, 0, 0, 0}, "-9223372036854775808"},
        {ValueFormat::UInt64, WordOrder::CDAB, {0x0004, 0x0003, 0x0002, 0x0001}, "281483566841860"},
        {ValueFormat::UInt64, WordOrder::ABCD, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "18446744073709551615"},
        {ValueFormat::Float32, WordOrder::ABCD, {0x42F6, 0xE979}, "123.456"},
        {ValueFormat::Float64, WordOrder::ABCD, {0x4009, 0x21FB, 0x5444, 0x2D18}, "3.141592653589793"},
        {ValueFormat::Float64, WordOrder::CDAB, {0x2D18, 0x5444, 0x21FB, 0x4009}, "3.141592653589793"},
        {ValueFormat::Text, WordOrder::ABCD, {0x4142, 0x4300, 0x0000}, "ABC"},
        {ValueFormat::Text, WordOrder::BADC, {0x4241, 0x0043, 0x0000}, "ABC"},
        {ValueFormat::Text, WordOrder::ABCD, {0x4101, 0x5C7F}, "A\\x01\\\\\\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ValueFormatName(c.format)) + " " + WordOrderName(c.order) + " " + c.shown);
        // Text uses the case's register count, so "ABC" must encode back to three registers, the
        // last one zero.
        const int textRegisters = static_cast<int>(c.registers.size());
        const DeviceValue value = DecodeRegisters(c.format, c.order, c.registers);
        EXPECT_EQ(FormatValueText(c.format, value), c.shown);
        const auto parsed = ParseValueText(c.format, c.shown, textRegisters);
        ASSERT_TRUE(std::holds_alternative<DeviceValue>(parsed));
        EXPECT_EQ(EncodeValue(c.format, c.order, textRegisters, std::get<DeviceValue>(parsed)), c.registers);
    }
}

// Hex and binary are zero-padded to the format's width. Int16 -1 shows as its 16-bit pattern
// 0xFFFF, and UInt32 255 shows with eight hex digits.
TEST(ValueFormat, HexAndBinaryShowTheFormatsWidth) {
    EXPECT_EQ(FormatValueText(ValueFormat::Int16, int64_t{-1}, DisplayBase::Hex), "0xFFFF");
    EXPECT_EQ(FormatValueText(ValueFormat::UInt32, uint64_t{255}, DisplayBase::Hex), "0x000000FF");
    EXPECT_EQ(FormatValueText(ValueFormat::UInt16, uint64_t{5}, DisplayBase::Binary), "0b0000000000000101");
    // A real shows in decimal whatever the display.
    EXPECT_EQ(FormatValueText(ValueFormat::Float32, 0.5, DisplayBase::Hex), "0.5");
}

// ParseValueText returns either a DeviceValue or the reason it refused the text. The cases sit on
// each format's limits. Hex 0xFFFF is taken as the Int16 bit pattern -1, while 0x10000 is too
// wide. " 12.0 " is trimmed and taken because it is whole, and "12.5" is not. A comma is accepted
// as the decimal point. Two text registers hold "ABCD" but not "ABCDE", and non-ASCII or an
// escaped NUL is refused.
TEST(ValueFormat, TypedValuesTheFormatCannotHoldAreRefused) {
    struct Case {
        ValueFormat format;
        std::string typed;
        int textRegisters;
        std::variant<DeviceValue, ValueTextError> expected;
    };
    const Case cases[] = {
        {ValueFormat::Int16, "-32768", 0, DeviceValue(int64_t{-32768})},
        {ValueFormat::Int16, "-32769", 0, ValueTextError::OutOfRange},
        {ValueFormat::Int16, "0xFFFF", 0, DeviceValue(int64_t{-1})},
        {ValueFormat::Int16, "0x10000", 0, ValueTextError::OutOfRange},
        {ValueFormat::UInt16, "-1", 0, ValueTextError::OutOfRange},
        {ValueFormat::UInt16, "0b101", 0, DeviceValue(uint64_t{5})},
        {ValueFormat::UInt16, " 12.0 ", 0, DeviceValue(uint64_t{12})},
        {ValueFormat::UInt16, "12.5", 0, ValueTextError::NotANumber},
        {ValueFormat::UInt16, "abc", 0, ValueTextError::NotANumber},
        {ValueFormat::UInt64, "18446744073709551616", 0, ValueTextError::OutOfRange},
        {ValueFormat::Int64, "9223372036854775807", 0, DeviceValue(int64_t{9223372036854775807})},
        {ValueFormat::Int64, "9223372036854775808", 0, ValueTextError::OutOfRange},
        {ValueFormat::Float32, "55,5", 0, DeviceValue(55.5)},
        {ValueFormat::Float32, "1e39", 0, ValueTextError::OutOfRange},
        {ValueFormat::Float32, "nan", 0, ValueTextError::NotANumber},
        {ValueFormat::Float64, "", 0, ValueTextError::NotANumber},
        {ValueFormat::Text, "ABCD", 2, DeviceValue(std::string("ABCD"))},
        {ValueFormat::Text, "ABCDE", 2, ValueTextError::TooLong},
        {ValueFormat::Text, "Привет", 8, ValueTextError::NotAscii},
        {ValueFormat::Text, "A\\x00B", 8, ValueTextError::NotAscii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ValueFormatName(c.format)) + " '" + c.typed + "'");
        EXPECT_EQ(ParseValueText(c.format, c.typed, c.textRegisters), c.expected);
    }
    // The float32 typed is the nearest float, so what is sent reads back as shown.
    const auto typed = ParseValueText(ValueFormat::Float32, "0.1", 0);
    // 0.1 has no exact float, so the parsed double is the float-rounded value rather than the
    // double nearest 0.1.
    EXPECT_EQ(std::get<double>(std::get<DeviceValue>(typed)), static_cast<double>(0.1f));
}

// Every format name parses back to its format. Parsing ignores case ("FLOAT32", "cdab"), and
// unknown names such as "real" or "ACBD" give nullopt.
TEST(ValueFormat, NamesReadBack) {
    for (ValueFormat f : {ValueFormat::Int16, ValueFormat::UInt16, ValueFormat::Int32, ValueFormat::UInt32,
                          ValueFormat::Int64, ValueFormat::UInt64, ValueFormat::Float32, ValueFormat::Float64,
                          ValueFormat::Text})
        EXPECT_EQ(ParseValueFormat(ValueFormatName(f)), f);
    EXPECT_EQ(ParseValueFormat("FLOAT32"), ValueFormat::Float32);
    EXPECT_EQ(ParseValueFormat("real"), std::nullopt);
    EXPECT_EQ(ParseWordOrder("cdab"), WordOrder::CDAB);
    EXPECT_EQ(ParseWordOrder("ACBD"), std::nullopt);
}
