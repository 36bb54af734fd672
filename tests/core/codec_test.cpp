#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/records.h"
#include "model/value_codec.h"
#include "report/text_report.h"

using namespace nlt;
using nlt::test::Step;

namespace {

opcTagInfo Tag(std::vector<CorrectionInfo> steps, int32_t raw = 0, int16_t valueType = 0) {
    opcTagInfo t;
    t.corrections = std::move(steps);
    t.rawValue = raw;
    t.valueType = valueType;
    return t;
}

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
    for (const auto& c : cases) EXPECT_EQ(DeviceToInteger(Tag(c.steps, c.raw)), c.expected) << c.what;
}

TEST(Codec, DeviceToRealRoundsToSingleAfterEachStep) {
    EXPECT_EQ(DeviceToReal(Tag({}, -1)), 4294967296.0f);  // 4294967295 rounded to single
    EXPECT_FLOAT_EQ(DeviceToReal(Tag(kScaled, 1000)), 60.0f);
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionMultiply, 0.1)}, 1)), 0.1f);
    // Single precision between steps: 16777217 is not a float, so +1 is lost first.
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionAdd, 1), Step(CorrectionAdd, -16777216)}, 16777216)), 0.0f);
    // Shifts, OR and AND have no real form.
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionShiftRight, 4), Step(CorrectionOr, 1), Step(CorrectionAnd, 0)}, 0x30)),
              48.0f);
}

TEST(Codec, RealToDeviceAppliesInverseStepsInReverse) {
    opcTagInfo t = Tag(kScaled, 0, 4);
    t.value = 60;
    EXPECT_FLOAT_EQ(RealToDevice(t), 1000.0f);
    EXPECT_EQ(ValueToRegister(t), 1000);

    opcTagInfo plain = Tag({}, 0, 5);
    plain.value = 12.9;
    EXPECT_EQ(RealToDevice(plain), 12.9f);
    EXPECT_EQ(ValueToRegister(plain), 12);  // truncation, not rounding
    plain.value = -1.5;
    EXPECT_EQ(ValueToRegister(plain), 0xFFFF);
}

TEST(Codec, IntegerToDeviceTable) {
    struct Case {
        const char* what;
        std::vector<CorrectionInfo> steps;
        int16_t entered;  // rawValue16
        int32_t raw;      // current register contents
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"no steps", {}, 1234, 0, 1234},
        {"no steps, entered read unsigned", {}, -1, 0, 0xFFFF},
        {"multiply 0.1, add -40 reversed", kScaled, 60, 0, 1000},
        {"divide truncates", {Step(CorrectionMultiply, 3)}, 10, 0, 3},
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
        t.rawValue16 = c.entered;
        EXPECT_EQ(IntegerToDevice(t), c.expected) << c.what;
        EXPECT_EQ(ValueToRegister(t), static_cast<uint16_t>(c.expected)) << c.what;
    }
}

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
        EXPECT_DOUBLE_EQ(EngineeringValue(t), static_cast<double>(c.shown)) << what;
        const std::string report = BuildTextReport({t}, "t", "");
        EXPECT_NE(report.find(std::to_string(c.shown)), std::string::npos) << what;
        if (c.steps.empty()) {
            EXPECT_EQ(DisplayedRaw(t), c.shown) << what;
        }
    }
}

// Hostile operands have a defined result (the sanitizers check the "defined").
TEST(Codec, HostileOperandsAreDefined) {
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
            t.valueType = 0;
            (void)ValueToRegister(t);
        }
    }
    // The chosen results: NaN truncates to 0, out-of-range values saturate.
    EXPECT_EQ(DeviceToInteger(Tag({Step(CorrectionMultiply, nan)}, 5)), 0);
    EXPECT_EQ(DeviceToInteger(Tag({Step(CorrectionMultiply, 1e300)}, 5)), -1);  // INT64_MAX, low 32 bits
    EXPECT_EQ(DeviceToInteger(Tag({Step(CorrectionShiftLeft, nan)}, 5)), 5);
    opcTagInfo div0 = Tag({Step(CorrectionMultiply, 0)}, 0, 4);
    div0.value = 7;
    EXPECT_TRUE(std::isinf(RealToDevice(div0)));
    div0.value = 0;
    EXPECT_TRUE(std::isnan(RealToDevice(div0)));
    EXPECT_EQ(ValueToRegister(div0), 0);
    EXPECT_TRUE(std::isinf(DeviceToReal(Tag({Step(CorrectionMultiply, 1e300)}, 5))));
    EXPECT_EQ(DeviceToReal(Tag({Step(CorrectionMultiply, 3.4028235e38 / 5)}, 5)), std::numeric_limits<float>::max());
}
