// Values that move on a simulated device, so that a polled grid or chart shows
// a living plant: every parameter that is not writable and holds a 16- or
// 32-bit value drifts smoothly within its limits, and every 1-bit one that is
// not writable changes now and then. Writable set points are left alone, so a
// written value is what the next read returns.
//
// The limits: when the parameter's range text holds exactly two numbers
// ("-40...150 °C"), they are engineering limits, taken to register values back
// through the parameter's scaling steps; otherwise the stored value ±5%.
// Everything follows from the seed: the same seed gives the same values tick
// by tick.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/records.h"
#include "model/value_codec.h"
#include "sim/register_map.h"

namespace nlt::sim {

// RangeLimits (model/value_codec.h) reads the two numbers of a range text.

class LiveValues {
public:
    // How often the values move.
    static constexpr std::chrono::milliseconds kTick{100};

    LiveValues(const std::vector<opcTagInfo>& tags, uint64_t seed);

    // One step of every moving value, written into the map.
    void Tick(RegisterMap& map);
    // The ticks due by `now` since the first call (at most a few seconds' worth
    // at once, so a device that was not asked for a long while needs no catching up).
    void AdvanceTo(RegisterMap& map, std::chrono::steady_clock::time_point now);

    // Register limits of a moving 16- or 32-bit value at (table, address); none
    // when nothing moves there.
    std::optional<std::pair<uint32_t, uint32_t>> Limits(Table table, uint16_t address) const;
    size_t Moving() const { return movers_.size(); }

private:
    struct Mover {
        Table table;
        uint16_t address;
        uint8_t sizeBits;  // 1, 16 or 32
        double low = 0, high = 0;  // register limits
        double position = 0, speed = 0;
    };
    double Uniform();  // -1 .. 1
    uint64_t Next();

    std::vector<Mover> movers_;
    uint64_t state_;
    std::optional<std::chrono::steady_clock::time_point> start_;
    uint64_t ticks_ = 0;
};

}  // namespace nlt::sim
