// Typed values and the register values a write sends for them, through a
// parameter's width and scaling steps: the one table the codec's test and the
// `write` command's test share. A row with a sample id describes that
// parameter of samples/sample.nlt, so the command can write it to a device.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/records.h"
#include "model/records.h"

namespace nlt::test {

struct Conversion {
    int32_t sampleId;  // the sample's parameter with this width and these steps, or 0
    int16_t valueType;  // 4: a real, else an integer
    uint8_t sizeBits;
    std::vector<CorrectionInfo> steps;
    double typed;
    std::optional<uint32_t> registerValue;  // none: refused, nothing sent
    double readBack;                        // what the parameter then shows
    const char* range;                      // what a refusal names: "0 to 655.35 in steps of 0.01"
};

inline opcTagInfo ConversionTag(const Conversion& c) {
    opcTagInfo t = Param(c.sampleId, 0, c.sizeBits);
    t.valueType = c.valueType;
    t.corrections = c.steps;
    return t;
}

inline const std::vector<Conversion>& Conversions() {
    const std::vector<CorrectionInfo> hundredth = {Step(CorrectionMultiply, 0.01)};
    const std::vector<CorrectionInfo> tenthLess40 = {Step(CorrectionMultiply, 0.1), Step(CorrectionAdd, -40)};
    const char* gain = "0 to 655.35 in steps of 0.01";
    const char* temperature = "-40 to 6513 in steps of 1";
    static const std::vector<Conversion> table = {
        // 204 "Коэффициент усиления": a 16-bit real, step 0.01. Single precision
        // and truncation made 52, 203 and 65534 of the first three.
        {204, 4, 16, hundredth, 0.53, 53, 0.53, nullptr},
        {204, 4, 16, hundredth, 2.04, 204, 2.04, nullptr},
        {204, 4, 16, hundredth, 655.35, 65535, 655.35, nullptr},
        {204, 4, 16, hundredth, 0, 0, 0, nullptr},
        {204, 4, 16, hundredth, -1, std::nullopt, 0, gain},       // was 65436
        {204, 4, 16, hundredth, 655.36, std::nullopt, 0, gain},   // one step above the register
        {204, 4, 16, hundredth, 0.535, std::nullopt, 0, gain},    // between two steps
        // 201 "Уставка температуры": a 16-bit integer, times 0.1 less 40; an
        // integer type shows whole numbers.
        {201, 2, 16, tenthLess40, -10, 300, -10, nullptr},
        {201, 2, 16, tenthLess40, -40, 0, -40, nullptr},
        {201, 2, 16, tenthLess40, 150, 1900, 150, nullptr},
        {201, 2, 16, tenthLess40, -41, std::nullopt, 0, temperature},
        {201, 2, 16, tenthLess40, 55.5, std::nullopt, 0, temperature},
        // 203 "Режим работы": 8 bits, the low byte of its register.
        {203, 1, 8, {}, 255, 255, 255, nullptr},
        {203, 1, 8, {}, 300, std::nullopt, 0, "0 to 255 in steps of 1"},  // was 300, into the other byte
        // 202 "Задержка пуска": a plain 16-bit integer.
        {202, 2, 16, {}, 65535, 65535, 65535, nullptr},
        {202, 2, 16, {}, 65536, std::nullopt, 0, "0 to 65535 in steps of 1"},
        {202, 2, 16, {}, -1, std::nullopt, 0, "0 to 65535 in steps of 1"},
        // Not in the sample: two registers, a coil, a step above 1.
        {0, 4, 32, hundredth, 42949672.95, 4294967295u, 42949672.95, nullptr},
        {0, 4, 32, hundredth, 1234567.89, 123456789, 1234567.89, nullptr},
        {0, 2, 32, {Step(CorrectionMultiply, 0.1)}, 7000, 70000, 7000, nullptr},
        {0, 1, 1, {}, 1, 1, 1, nullptr},
        {0, 1, 1, {}, 2, std::nullopt, 0, "0 to 1 in steps of 1"},
        {0, 2, 16, {Step(CorrectionMultiply, 3)}, 9, 3, 9, nullptr},
        {0, 2, 16, {Step(CorrectionMultiply, 3)}, 7, std::nullopt, 0, "0 to 196605 in steps of 3"},
    };
    return table;
}

}  // namespace nlt::test
