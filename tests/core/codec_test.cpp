/*
 * Checks the conversions between device registers and engineering values. Correction steps run
 * first to last when reading, either on an integer path that truncates or on a single-precision
 * path. Their inverses run last to first when a typed value is written back, and both directions
 * meet in the register a value produces and the text the grid and report show. The range tests
 * take the two limits from a parameter's range text and clip them to what the register can hold.
 * The format tests cover values spread over several registers, and HostileOperandsAreDefined pins
 * results for NaN, infinities and huge operands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/conversions.h"
#include "common/records.h"
#include "model/tag_format.h"
#include "model/value_codec.h"
#include "report/text_report.h"

using namespace nlt;
using nlt::test::Step;

namespace {

// Builds a tag that carries only the steps, the raw register and the value type; every other field
// keeps its opcTagInfo default. A value type of 0 reads on the integer path, as
// EngineeringValueFollowsTheGridRule shows.
opcTagInfo Tag(std::vector<CorrectionInfo> steps, int32_t raw = 0, int16_t valueType = 0) {
    opcTagInfo t;
    t.corrections = std::move(steps);
    t.rawValue = raw;
    t.valueType = valueType;
    return t;
}

// Multiply by 0.1, then add -40. Raw 1000 reads as 1000 × 0.1 - 40 = 60. Writing 60 undoes the add
// first (60 + 40 = 100), then the multiply (100 / 0.1 = 1000).
const std::vector<CorrectionInfo> kScaled = {Step(CorrectionMultiply, 0.1), Step(CorrectionAdd, -40)};

}  // namespace

// Device -> engineering on the integer path.
TEST(Codec, DeviceToIntegerTable) {
    struct Case {
        const char* what;
        std::vector<CorrectionInfo> steps;
        int32_t raw;
        int32_t expected;
    };
    // Worked rows: raw -2 read unsigned is 4294967294, and × 0.5 gives 2147483647 = 0x7FFFFFFF. A
    // shift of 33 acts as 1, so 1 becomes 2. -1 is 0xFFFFFFFF, and >> 28 leaves 0xF. The AND
    // operand 4294967296 + 0xFF keeps only 0xFF, so 0x1234 becomes 0x34. Codes 7 and 0 leave 42 as
    // it was.
    const std::vector<Case> cases = {
        {"no steps", {}, 1234, 1234},
        {"no steps, negative raw", {}, -1, -1},
        {"multiply 0.1, add -40", kScaled, 1000, 60},
        {"truncates toward zero", {Step(CorrectionMultiply, 0.1)}, 129, 12},
        {"negative result wraps to 32 bits", {Step(CorrectionAdd, -40)}, 10, -30},
        {"raw read unsigned", {Step(CorrectionMultiply, 0.5)}, -2, 0x7FFFFFFF},
        {"shift right 4", {Step(CorrectionShiftRight, 4)}, 0x1230, 0x123},
        {"shift left 4", {Step(CorrectionShiftLeft, 4)}, 0x123, 0x1230},
        {"shift count modulo 32", {Step(CorrectionShiftLeft, 33)}, 1, 2},
        {"shift count truncated", {Step(CorrectionShiftRight, 4.9)}, 0x1230, 0x123},
        {"shift right brings in zeros", {Step(CorrectionShiftRight, 28)}, -1, 0xF},
        {"or", {Step(CorrectionOr, 0x0F)}, 0x30, 0x3F},
        {"and", {Step(CorrectionAnd, 0x0F)}, 0x3C, 0x0C},
        {"and uses low 32 bits", {Step(CorrectionAnd, 4294967296.0 + 0xFF)}, 0x1234, 0x34},
        {"unknown code ignored", {Step(7, 100), Step(0, 5)}, 42, 42},
    };
    // The case name goes with each failure, so the broken row is named.
    for (const auto& c : cases) EXPECT_EQ(DeviceToInteger(Tag(c.steps, c.raw)), c.expected) << c.what;
}

// The real path holds the running value as a float after every step, so rounding can happen
// between steps and not only at the end.
TEST(Codec, DeviceToRealRoundsToSingleAfterEachStep) {
    EXPECT_EQ(DeviceToReal(Tag({}, -1)), 4294967296.0f);  // 4294967295 rounded to single
    EXPECT_FLOAT_EQ(DeviceToReal(Tag(kScaled, 1000)), 60.0f);
    // Compared exactly: 1 × 0.1 must land on the same float that the literal 0.1f gives.
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionMultiply, 0.1)}, 1)), 0.1f);
    // Single precision between steps: 16777217 is not a float, so +1 is lost first.
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionAdd, 1), Step(CorrectionAdd, -16777216)}, 16777216)), 0.0f);
    // Shifts, OR and AND have no real form.
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionShiftRight, 4), Step(CorrectionOr, 1), Step(CorrectionAnd, 0)}, 0x30)),
              48.0f);
}

// Value type 4 takes the real path. 60 goes back through +40 and ÷0.1 to 1000, and ValueToRegister
// gives that as the register.
TEST(Codec, RealToDeviceAppliesInverseStepsInReverse) {
    opcTagInfo t = Tag(kScaled, 0, 4);
    t.value = 60;
    EXPECT_DOUBLE_EQ(RealToDevice(t), 1000.0);
    EXPECT_EQ(ValueToRegister(t), 1000);

    // With no steps the entered value passes through unrounded; only ValueToRegister turns 12.9
    // into a whole register.
    opcTagInfo plain = Tag({}, 0, 5);
    plain.value = 12.9;
    EXPECT_EQ(RealToDevice(plain), 12.9);
    EXPECT_EQ(ValueToRegister(plain), 13);  // the nearest register value
}

// The integer write path runs the entered value through the inverse steps in reverse; raw supplies
// the bits an AND step leaves alone.
TEST(Codec, IntegerToDeviceTable) {
    struct Case {
        const char* what;
        std::vector<CorrectionInfo> steps;
        double entered;  // value
        int32_t raw;     // current register contents
        int32_t expected;
    };
    // Worked rows: -1 read unsigned ends as 0xFFFF, the low 16 bits. 11 / 3 = 3.67 rounds to 4,
    // and 5 - 10 = -5 wraps to 0xFFFB. A right shift is undone (0x123 << 4 = 0x1230), but a left
    // shift is not. With add 1 then shift right 4, the result 0xF is 0x10 - 1, so the add's
    // inverse starts from the entered 0x10, not the shifted 0x100. AND with mask 4 sets bit 2 of
    // raw for a non-zero value and clears it for zero, keeping raw's other bits. OR has no inverse
    // and is skipped.
    const std::vector<Case> cases = {
        {"no steps", {}, 1234, 0, 1234},
        {"no steps, entered read unsigned", {}, -1, 0, 0xFFFF},
        {"multiply 0.1, add -40 reversed", kScaled, 60, 0, 1000},
        {"divide rounds to the nearest", {Step(CorrectionMultiply, 3)}, 11, 0, 4},
        {"subtract wraps to 16 bits", {Step(CorrectionAdd, 10)}, 5, 0, 0xFFFB},
        {"shift right undone by shift left", {Step(CorrectionShiftRight, 4)}, 0x123, 0, 0x1230},
        {"shift left not undone", {Step(CorrectionShiftLeft, 4)}, 0x123, 0, 0x123},
        {"a step after a shift starts from w", {Step(CorrectionAdd, 1), Step(CorrectionShiftRight, 4)}, 0x10, 0, 0xF},
        {"and, non-zero sets bit", {Step(CorrectionAnd, 4)}, 1, 0x00F1, 0x00F5},
        {"and, zero with bit clear", {Step(CorrectionAnd, 4)}, 0, 0x00F1, 0x00F1},
        {"and, zero clears bit", {Step(CorrectionAnd, 4)}, 0, 0x00F5, 0x00F1},
        {"and keeps upper 16 bits of raw", {Step(CorrectionAnd, 0x10004)}, 0, 0x12340004, 0x12340000},
        {"or ignored", {Step(CorrectionOr, 0xFF)}, 3, 0, 3},
    };
    for (const auto& c : cases) {
        opcTagInfo t = Tag(c.steps, c.raw);
        t.value = c.entered;
        EXPECT_EQ(IntegerToDevice(t), c.expected) << c.what;
        // The register is the low 16 bits of IntegerToDevice, so the 0x12340000 row writes
        // register 0.
        EXPECT_EQ(ValueToRegister(t), static_cast<uint16_t>(c.expected)) << c.what;
    }
}

namespace {
// Prints v with seven significant digits, as the grid does, so a read-back may differ from the
// typed value only beyond those digits.
std::string Significant7(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}
}  // namespace

// A typed value becomes the nearest register value, and reading that back
// shows the value typed (to the seven digits the grid shows); a value the
// parameter cannot hold is refused, and its range says what it holds.
TEST(Codec, TypedValueIsWrittenExactlyOrRefusedWithItsRange) {
    // Each conversion case gives either the register its typed value becomes, or none together
    // with the range text the refusal should quote.
    for (const test::Conversion& c : test::Conversions()) {
        SCOPED_TRACE(::testing::Message() << "id " << c.sampleId << ", " << int(c.sizeBits) << " bits, typed " << c.typed);
        const opcTagInfo tag = test::ConversionTag(c);
        // An empty optional means refused, so comparing the optionals checks the refusal and the
        // register value at once.
        const std::optional<uint32_t> reg = EnteredToRegister(tag, c.typed);
        EXPECT_EQ(reg, c.registerValue);
        if (reg && c.registerValue) {
            opcTagInfo read = tag;
            read.rawValue = static_cast<int32_t>(*reg);
            EXPECT_EQ(Significant7(EngineeringValue(read)), Significant7(c.readBack));
            opcTagInfo typed = tag;
            typed.value = c.typed;
            EXPECT_EQ(TagRegisterValue(typed), *reg);  // the unchecked conversion agrees
        }
        if (!c.registerValue) {
            // The refusal's range is printed as lowest, highest and step, using the range's own
            // decimal count. It must match the case's text exactly.
            const ValueRange r = TagValueRange(tag);
            EXPECT_EQ(RangeNumberText(r.lowest, r.decimals) + " to " + RangeNumberText(r.highest, r.decimals) +
                          " in steps of " + RangeNumberText(r.step, r.decimals),
                      c.range);
        }
    }
}

// The range a document gives a parameter narrows what its register holds;
// a text without two numbers, or sharing nothing with the register, does not.
TEST(Codec, DeclaredRangeNarrowsTheRegisterRange) {
    // On a 16-bit register with kScaled, raw 0 reads -40 and raw 65535 reads 6553.5 - 40 = 6513.5,
    // which integer value type 2 truncates to 6513. A declared range is clipped to that span and
    // reversed limits are put in order. A comma works as the decimal point, and a text with one
    // number or no overlap gives the register span.
    struct Case {
        const char* text;
        double lowest;
        double highest;
    } cases[] = {
        {"-40...150 \xB0\x43", -40, 150},
        {"0 - \xF0\xF3\xF7\xED\xEE\xE9, 1 - \xE0\xE2\xF2\xEE", 0, 1},  // "0 - ручной, 1 - авто"
        {"150...-40", -40, 150},
        {"-100...100", -40, 100},
        {"about 7", -40, 6513},
        {"7000...8000", -40, 6513},
        {"0,5 - 2,5", 0.5, 2.5},
    };
    for (const Case& c : cases) {
        opcTagInfo t = Tag(kScaled, 0, 2);
        t.sizeBits = 16;
        t.range = c.text;
        const ValueRange r = DeclaredValueRange(t);
        EXPECT_EQ(r.lowest, c.lowest) << c.text;
        EXPECT_EQ(r.highest, c.highest) << c.text;
        // The range's decimal count prints the lowest limit as one decimal place would.
        EXPECT_EQ(RangeNumberText(r.lowest, r.decimals), RangeNumberText(c.lowest, 1)) << c.text;
        // The lowest limit lies inside the range, and one past the highest lies outside.
        EXPECT_TRUE(InValueRange(r, c.lowest)) << c.text;
        EXPECT_FALSE(InValueRange(r, c.highest + 1)) << c.text;
    }
}

TEST(Codec, RangeLimitsAreTheTwoNumbersOfTheText) {
    using Limits = std::optional<std::pair<double, double>>;
    // Exactly two numbers make limits. A hyphen or slash between numbers separates them, a minus
    // after a space is a sign, and a comma is a decimal point. One number or three give nothing.
    const std::pair<const char*, Limits> cases[] = {
        {"-40...150 \xB0\x43", std::make_pair(-40.0, 150.0)},
        {"0...16 bar", std::make_pair(0.0, 16.0)},
        {"0,5 - 2,5", std::make_pair(0.5, 2.5)},
        {"-1.5 .. -0.5", std::make_pair(-1.5, -0.5)},
        {"10-20", std::make_pair(10.0, 20.0)},
        {"0/1", std::make_pair(0.0, 1.0)},
        {"", std::nullopt},
        {"about 7", std::nullopt},
        {"1, 2 or 3", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(RangeLimits(text), expected) << text;
}

// 125 × 0.1: value types 0 and 6 truncate to 12 on the integer path, while 4 and 5 take the real
// path and give 12.5 as a float.
TEST(Codec, EngineeringValueFollowsTheGridRule) {
    const std::vector<CorrectionInfo> tenth = {Step(CorrectionMultiply, 0.1)};
    EXPECT_DOUBLE_EQ(EngineeringValue(Tag(tenth, 125, 0)), 12.0);
    EXPECT_DOUBLE_EQ(EngineeringValue(Tag(tenth, 125, 4)), static_cast<double>(12.5f));
    EXPECT_DOUBLE_EQ(EngineeringValue(Tag(tenth, 125, 5)), static_cast<double>(12.5f));
    EXPECT_DOUBLE_EQ(EngineeringValue(Tag(tenth, 125, 6)), 12.0);
}

// What a user sees of an integer parameter, at the edges of each width: a
// parameter wider than 16 bits is unsigned; a narrower one keeps the sign a
// scaling step gives it. The grid, the chart, the CLI, JSON and the report
// all show this number.
TEST(Codec, DisplayedIntegerAtTheEdgesOfEachWidth) {
    // With no steps, 8- and 16-bit registers show as unsigned up to 255 and 65535, while an add of
    // -40 on raw 10 shows -30. At 32 bits raw is read unsigned, so INT32_MIN shows 2147483648 and
    // -1 shows 4294967295. × 0.1 on -1 gives 429496729.5, truncated to 429496729.
    struct Case {
        uint8_t bits;
        std::vector<CorrectionInfo> steps;
        int32_t raw;
        int64_t shown;
    };
    const std::vector<Case> cases = {
        {8, {}, 0, 0},
        {8, {}, 127, 127},
        {8, {}, 128, 128},
        {8, {}, 255, 255},
        {16, {}, 32767, 32767},
        {16, {}, 32768, 32768},
        {16, {}, 65535, 65535},
        {16, {Step(CorrectionAdd, -40)}, 10, -30},
        {32, {}, 0, 0},
        {32, {}, 2147483647, 2147483647},
        {32, {}, INT32_MIN, 2147483648},
        {32, {}, -860020765, 3434946531},
        {32, {}, -1, 4294967295},
        {32, {Step(CorrectionMultiply, 0.1)}, -1, 429496729},
    };
    for (const auto& c : cases) {
        opcTagInfo t = Tag(c.steps, c.raw);
        t.sizeBits = c.bits;
        const std::string what = std::to_string(c.bits) + " bits, raw " + std::to_string(c.raw);
        EXPECT_EQ(DisplayedInteger(t), c.shown) << what;
        // EngineeringValue must agree with the displayed integer at every width.
        EXPECT_DOUBLE_EQ(EngineeringValue(t), static_cast<double>(c.shown)) << what;
        // The text report built for this one tag must contain the same number.
        const std::string report = BuildTextReport({t}, "t", "");
        EXPECT_NE(report.find(std::to_string(c.shown)), std::string::npos) << what;
        // Only without steps does the raw display equal the shown value.
        if (c.steps.empty()) {
            EXPECT_EQ(DisplayedRaw(t), c.shown) << what;
        }
    }
}

// Hostile operands have a defined result (the sanitizers check the "defined").
TEST(Codec, HostileOperandsAreDefined) {
    // Every operand is tried with every step code from 0 to 7, twice in a row, through each
    // conversion. Results are discarded, because only defined behaviour is checked here.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> operands = {nan, inf, -inf, 0.0, -0.0, 1e300, -1e300, 9.3e18, -9.3e18, 4294967296.0, -1.0};
    for (double x : operands) {
        for (uint8_t op = 0; op <= 7; ++op) {
            opcTagInfo t = Tag({Step(op, x), Step(op, x)}, -1, 4);
            t.value = 1e300;
            t.rawValue16 = -1;
            (void)DeviceToInteger(t);
            (void)DeviceToReal(t);
            (void)RealToDevice(t);
            (void)IntegerToDevice(t);
            (void)ValueToRegister(t);
            (void)EnteredToRegister(t, 1e300);
            (void)DeclaredValueRange(t);
            // Value type 0 repeats the write-side calls on the integer path.
            t.valueType = 0;
            (void)ValueToRegister(t);
            (void)EnteredToRegister(t, 5);
            (void)DeclaredValueRange(t);
        }
    }
    // The chosen results: NaN truncates to 0, out-of-range values saturate.
    EXPECT_EQ(DeviceToInteger(Tag({Step(CorrectionMultiply, nan)}, 5)), 0);
    EXPECT_EQ(DeviceToInteger(Tag({Step(CorrectionMultiply, 1e300)}, 5)), -1);  // INT64_MAX, low 32 bits
    // A NaN shift count leaves raw 5 as it was.
    EXPECT_EQ(DeviceToInteger(Tag({Step(CorrectionShiftLeft, nan)}, 5)), 5);
    // A multiply by 0 is undone by dividing by 0: 7 / 0 is infinite, 0 / 0 is NaN, and a NaN value
    // writes register 0.
    opcTagInfo div0 = Tag({Step(CorrectionMultiply, 0)}, 0, 4);
    div0.value = 7;
    EXPECT_TRUE(std::isinf(RealToDevice(div0)));
    div0.value = 0;
    EXPECT_TRUE(std::isnan(RealToDevice(div0)));
    EXPECT_EQ(ValueToRegister(div0), 0);
    EXPECT_TRUE(std::isinf(DeviceToReal(Tag({Step(CorrectionMultiply, 1e300)}, 5))));
    // 5 × (3.4028235e38 / 5) must land on the largest float rather than round up to infinity.
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionMultiply, 3.4028235e38 / 5)}, 5)), std::numeric_limits<float>::max());
}

// A parameter with a value format: shown from its registers through its add
// and multiply steps, and a typed value back to the registers that show it.
TEST(TagFormat, ShownAndTypedThroughTheSteps) {
    // Each row expects no text before a reading, then the shown text for its registers. That text,
    // typed back, must give the same registers.
    struct Case {
        ValueFormat format;
        WordOrder order;
        DisplayBase display;
        std::vector<CorrectionInfo> steps;
        std::vector<uint16_t> registers;
        std::string shown;
    };
    // In the Int32 row, 0xFFFF, 0xFF38 is -200, and -200 × 0.1 - 40 = -60. The hex row shows
    // register 0x00FF as it is, without applying kScaled.
    const Case cases[] = {
        {ValueFormat::Float32, WordOrder::CDAB, DisplayBase::Decimal, {}, {0xE979, 0x42F6}, "123.456"},
        {ValueFormat::Float32, WordOrder::ABCD, DisplayBase::Decimal, {Step(CorrectionMultiply, 0.1)},
         {0x42F6, 0xE979}, "12.3456"},
        {ValueFormat::Int32, WordOrder::ABCD, DisplayBase::Decimal, kScaled, {0xFFFF, 0xFF38}, "-60"},
        {ValueFormat::Int32, WordOrder::ABCD, DisplayBase::Decimal, {Step(CorrectionMultiply, 0.01)},
         {0x0000, 0x3039}, "123.45"},
        {ValueFormat::UInt16, WordOrder::ABCD, DisplayBase::Hex, kScaled, {0x00FF}, "0x00FF"},
        {ValueFormat::Text, WordOrder::BADC, DisplayBase::Decimal, {}, {0x454D, 0x4554, 0x0052}, "METER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        opcTagInfo tag;
        tag.format = c.format;
        tag.wordOrder = c.order;
        tag.display = c.display;
        tag.corrections = c.steps;
        tag.textRegisters = static_cast<uint8_t>(c.registers.size());
        EXPECT_EQ(FormatTagText(tag), "") << "before a reading";
        tag.registers = c.registers;
        EXPECT_EQ(FormatTagText(tag), c.shown);
        const auto back = EnteredToRegisters(tag, c.shown);
        ASSERT_TRUE(std::holds_alternative<std::vector<uint16_t>>(back));
        EXPECT_EQ(std::get<std::vector<uint16_t>>(back), c.registers);
    }
}

// With × 0.1 on an unsigned 16-bit register, a typed value must be a whole tenth from 0 to 6553.5.
// 1.25 falls between tenths, -0.1 is below zero, and 6553.6 would need 65536. "6553,5" with a
// comma gives 65535.
TEST(TagFormat, TypedValuesTheParameterCannotShowAreRefused) {
    opcTagInfo tag;
    tag.format = ValueFormat::UInt16;
    tag.corrections = {Step(CorrectionMultiply, 0.1)};
    EXPECT_EQ(std::get<ValueTextError>(EnteredToRegisters(tag, "1.25")), ValueTextError::NotANumber);  // between steps
    EXPECT_EQ(std::get<ValueTextError>(EnteredToRegisters(tag, "-0.1")), ValueTextError::OutOfRange);
    EXPECT_EQ(std::get<ValueTextError>(EnteredToRegisters(tag, "6553.6")), ValueTextError::OutOfRange);
    EXPECT_EQ(std::get<std::vector<uint16_t>>(EnteredToRegisters(tag, "6553,5")), std::vector<uint16_t>{65535});
    tag.format = ValueFormat::UInt64;
    tag.corrections = {Step(CorrectionMultiply, 1e-10)};
    // 1e10 / 1e-10 = 1e20, above the 64-bit maximum of about 1.8e19.
    EXPECT_EQ(std::get<ValueTextError>(EnteredToRegisters(tag, "1e10")), ValueTextError::OutOfRange);
    EXPECT_TRUE(std::isnan(EngineeringValue(tag))) << "no reading yet";
}
