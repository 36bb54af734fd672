// What the faults of a simulated device do to one request addressed to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/fault.h"

namespace nlt::sim {

struct FaultPlan {
    bool silence = false;
    bool badCrc = false;
    bool garbage = false;
    std::optional<uint8_t> exception;  // the first exception fault's code
    unsigned lateMs = 0;               // every late fault's delay, added up
    std::optional<unsigned> splitMs;   // the first split fault's gap
    std::string names;                 // the faults that act, each after a blank: " badcrc:3 late:2:100"

    bool Any() const { return !names.empty(); }

    // The bytes of an answer as the faults leave them: a bad CRC flips its
    // last byte; garbage replaces every byte with noise from `noise` (a
    // xorshift state it moves on), and never leaves a CRC that agrees.
    void Spoil(std::vector<uint8_t>& reply, uint32_t& noise) const;

    // Over Modbus TCP there is no CRC to spoil: a bad-CRC fault spoils the
    // reply header's protocol id instead.
    uint16_t MbapProtocolId() const { return badCrc ? 0xBAD0 : 0; }
};

// The faults among `faults` that act on request number `requestNumber`
// (counted from 1), in the order they were given.
FaultPlan PlanFaults(const std::vector<FaultSpec>& faults, uint64_t requestNumber);

}  // namespace nlt::sim
