#include "sim/live_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/value_codec.h"

namespace nlt::sim {

namespace {

constexpr double kStoredValueSwing = 0.05;
// The largest step of a drifting value in one tick, as a share of its span.
constexpr double kMaxSpeed = 0.02;
// One bit changes on average once in this many ticks.
constexpr uint64_t kBitPeriod = 40;
constexpr uint64_t kMaxCatchUpTicks = 50;

// The register value of an engineering value, back through the scaling steps
// that can be undone (add and multiply).
double ToRegister(const opcTagInfo& tag, double engineering) {
    opcTagInfo t = tag;
    t.value = engineering;
    return RealToDevice(t);
}

}  // namespace

LiveValues::LiveValues(const std::vector<opcTagInfo>& tags, uint64_t seed) : state_(seed) {
    for (const opcTagInfo& tag : tags) {
        // A value format keeps its document value.
        if (tag.kind != kKindPolled || tag.writable != 0 || tag.HasFormat()) continue;
        if (tag.address < 0 || tag.address > (tag.sizeBits == 32 ? 0xFFFE : 0xFFFF)) continue;
        Mover m;
        m.address = static_cast<uint16_t>(tag.address);
        m.sizeBits = tag.sizeBits;
        m.table = TableOf(tag);
        if (tag.sizeBits == 1) {
            movers_.push_back(m);
            continue;
        }
        if (tag.sizeBits != 16 && tag.sizeBits != 32) continue;
        const double top = tag.sizeBits == 32 ? 4294967295.0 : 65535.0;
        const double stored = tag.sizeBits == 32 ? static_cast<double>(static_cast<uint32_t>(tag.rawValue))
                                                 : static_cast<double>(static_cast<uint32_t>(tag.rawValue) & 0xFFFF);
        double low, high;
        if (auto limits = RangeLimits(tag.range)) {
            low = ToRegister(tag, limits->first);
            high = ToRegister(tag, limits->second);
        } else {
            low = stored * (1 - kStoredValueSwing);
            high = stored * (1 + kStoredValueSwing);
        }
        if (!std::isfinite(low) || !std::isfinite(high)) continue;
        if (low > high) std::swap(low, high);
        // Whole register values inside both the limits and what the register holds.
        m.low = std::clamp(std::ceil(low), 0.0, top);
        m.high = std::clamp(std::floor(high), 0.0, top);
        if (m.low > m.high) continue;
        m.position = std::clamp(stored, m.low, m.high);
        movers_.push_back(m);
    }
}

uint64_t LiveValues::Next() {
    // splitmix64: the same on every platform, unlike the standard distributions.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double LiveValues::Uniform() { return static_cast<double>(Next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

void LiveValues::Tick(RegisterMap& map) {
    for (Mover& m : movers_) {
        if (m.sizeBits == 1) {
            if (Next() % kBitPeriod == 0) map.Set(m.table, m.address, map.Get(m.table, m.address).value_or(0) == 0);
            continue;
        }
        const double span = m.high - m.low;
        // A random push on a value with some inertia: it wanders without jumping.
        m.speed = std::clamp(0.9 * m.speed + Uniform() * span * kMaxSpeed * 0.3, -span * kMaxSpeed, span * kMaxSpeed);
        m.position += m.speed;
        if (m.position < m.low) {
            m.position = m.low;
            m.speed = -m.speed;
        } else if (m.position > m.high) {
            m.position = m.high;
            m.speed = -m.speed;
        }
        const auto value = static_cast<uint32_t>(std::llround(m.position));
        if (m.sizeBits == 32) {
            map.Set(m.table, m.address, static_cast<uint16_t>(value >> 16));
            map.Set(m.table, static_cast<uint16_t>(m.address + 1), static_cast<uint16_t>(value & 0xFFFF));
        } else {
            map.Set(m.table, m.address, static_cast<uint16_t>(value));
        }
    }
}

void LiveValues::AdvanceTo(RegisterMap& map, std::chrono::steady_clock::time_point now) {
    if (!start_) start_ = now;
    const auto due = static_cast<uint64_t>((now - *start_) / kTick);
    if (due <= ticks_) return;
    const uint64_t steps = std::min(due - ticks_, kMaxCatchUpTicks);
    for (uint64_t i = 0; i < steps; ++i) Tick(map);
    ticks_ = due;
}

std::optional<std::pair<uint32_t, uint32_t>> LiveValues::Limits(Table table, uint16_t address) const {
    for (const Mover& m : movers_)
        if (m.sizeBits != 1 && m.table == table && m.address == address)
            return std::make_pair(static_cast<uint32_t>(m.low), static_cast<uint32_t>(m.high));
    return std::nullopt;
}

}  // namespace nlt::sim
