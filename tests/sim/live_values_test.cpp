// Values that move on a simulated device: their limits, their steps, the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "common/records.h"
#include "sim/live_values.h"

using namespace nlt;
using namespace nlt::sim;

namespace {

// Builds a read-only parameter from test::Param with the given range text and correction steps.
// The function code defaults to 3, which these tests read back from holding registers; 4 lands in
// input registers, 2 in discrete inputs.
opcTagInfo Measurement(int32_t id, int32_t address, uint8_t sizeBits, int32_t raw, const std::string& range,
                       std::vector<CorrectionInfo> steps = {}, uint8_t function = 3) {
    opcTagInfo t = test::Param(id, address, sizeBits, raw, function);
    t.writable = 0;
    t.range = range;
    t.corrections = std::move(steps);
    return t;
}

}  // namespace

TEST(LiveValues, LimitsComeFromTheRangeThroughTheScalingOrFromTheStoredValue) {
    const std::vector<opcTagInfo> tags{
        Measurement(1, 0, 16, 650, "-40...150", {test::Step(CorrectionMultiply, 0.1), test::Step(CorrectionAdd, -40)}),
        Measurement(2, 1, 32, 1234, "0...16", {test::Step(CorrectionMultiply, 0.01)}),
        Measurement(3, 3, 16, 1000, "no limits here"),
        Measurement(4, 4, 16, 10, "-5...99999"),  // beyond what the register holds
        Measurement(5, 0, 16, 200, "", {}, 4),
    };
    LiveValues live(tags, 1);
    using L = std::optional<std::pair<uint32_t, uint32_t>>;
    // The range is mapped back through the steps to raw register values: (-40 + 40) / 0.1 = 0 and
    // (150 + 40) / 0.1 = 1900.
    EXPECT_EQ(live.Limits(Table::HoldingRegisters, 0), L(std::make_pair(0u, 1900u)));
    // The 32-bit value at addresses 1 and 2 has a single multiply step, so 16 / 0.01 gives 1600
    // and 0 stays 0.
    EXPECT_EQ(live.Limits(Table::HoldingRegisters, 1), L(std::make_pair(0u, 1600u)));
    // Range text that cannot be read falls back to a band of ±5% around the stored value: 1000
    // gives 950..1050.
    EXPECT_EQ(live.Limits(Table::HoldingRegisters, 3), L(std::make_pair(950u, 1050u)));
    // Limits beyond a 16-bit register are clamped: -5 becomes 0 and 99999 becomes 65535.
    EXPECT_EQ(live.Limits(Table::HoldingRegisters, 4), L(std::make_pair(0u, 65535u)));
    // An empty range also falls back to the stored value: 200 gives 190..210. Function 4 files the
    // value under input registers.
    EXPECT_EQ(live.Limits(Table::InputRegisters, 0), L(std::make_pair(190u, 210u)));
}

TEST(LiveValues, OnlyWhatIsNotWritableMoves) {
    opcTagInfo setPoint = Measurement(1, 0, 16, 500, "0...1000");
    setPoint.writable = 1;
    opcTagInfo byte = Measurement(2, 1, 8, 5, "0...255");
    opcTagInfo group = Measurement(3, 2, 16, 5, "0...255");
    group.kind = kKindGroup;
    const std::vector<opcTagInfo> tags{setPoint, byte, group, Measurement(4, 3, 16, 5, "0...255"),
                                       Measurement(5, 0, 1, 0, "0/1", {}, 1)};
    // Of the five tags, only two are counted as moving; the set point, marked writable, is
    // expected to be among those left still.
    EXPECT_EQ(LiveValues(tags, 1).Moving(), 2u);
}

// Many ticks: every value stays inside its limits, drifts without jumping,
// every measurement and the bit change, the set point never does, and the
// same seed gives the same values.
TEST(LiveValues, DriftsWithinLimitsAndRepeatsWithTheSeed) {
    opcTagInfo setPoint = Measurement(9, 10, 16, 321, "0...1000");
    setPoint.writable = 1;
    const std::vector<opcTagInfo> tags{
        Measurement(1, 0, 16, 650, "-40...150", {test::Step(CorrectionMultiply, 0.1), test::Step(CorrectionAdd, -40)}),
        Measurement(2, 1, 32, 1234, "0...16", {test::Step(CorrectionMultiply, 0.01)}),
        Measurement(3, 3, 16, 1000, ""),
        Measurement(4, 0, 1, 0, "0/1", {}, 2),
        setPoint,
    };
    // Each run builds a fresh map and a fresh LiveValues from the seed, so equal seeds start from
    // equal state. Every tick it records five values: three measurements, the bit and the set
    // point.
    auto run = [&](uint64_t seed) {
        RegisterMap map = RegisterMap::FromTags(tags);
        LiveValues live(tags, seed);
        std::vector<std::vector<uint32_t>> seen;
        for (int tick = 0; tick < 2000; ++tick) {
            live.Tick(map);
            // The 32-bit value is held in registers 1 and 2 with the high word first. It is
            // rebuilt here so its limits of 0..1600 apply to the whole value.
            const uint32_t wide = (uint32_t{*map.Get(Table::HoldingRegisters, 1)} << 16) |
                                  *map.Get(Table::HoldingRegisters, 2);
            seen.push_back({*map.Get(Table::HoldingRegisters, 0), wide, *map.Get(Table::HoldingRegisters, 3),
                            *map.Get(Table::DiscreteInputs, 0), *map.Get(Table::HoldingRegisters, 10)});
        }
        return seen;
    };
    const auto seen = run(42);
    // These are the limits derived in the first test; value 2 has an empty range, so ±5% of 1000
    // applies. The bit and the set point are checked separately below.
    const uint32_t low[] = {0, 0, 950}, high[] = {1900, 1600, 1050};
    std::map<size_t, std::set<uint32_t>> values;
    for (size_t i = 0; i < seen.size(); ++i) {
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_GE(seen[i][k], low[k]) << "tick " << i << " value " << k;
            ASSERT_LE(seen[i][k], high[k]) << "tick " << i << " value " << k;
            if (i > 0) {
                const auto step = static_cast<int64_t>(seen[i][k]) - static_cast<int64_t>(seen[i - 1][k]);
                // One tick may move a value by at most a fiftieth of its span plus one: 1900 / 50
                // + 1 = 39, 1600 / 50 + 1 = 33, 100 / 50 + 1 = 3.
                EXPECT_LE(std::abs(step), static_cast<int64_t>((high[k] - low[k]) / 50 + 1)) << "tick " << i;
            }
        }
        for (size_t k = 0; k < 5; ++k) values[k].insert(seen[i][k]);
        // The writable set point must keep its stored 321 on every tick.
        ASSERT_EQ(seen[i][4], 321u);
    }
    EXPECT_GT(values[0].size(), 50u);
    EXPECT_GT(values[1].size(), 50u);
    EXPECT_GT(values[2].size(), 20u);
    // Over 2000 ticks the discrete input must take both of its values, 0 and 1.
    EXPECT_EQ(values[3].size(), 2u);
    // The same seed must reproduce every tick exactly, and a different seed must give a different
    // sequence.
    EXPECT_EQ(run(42), seen);
    EXPECT_NE(run(43), seen);
}
