// The upload's joined writes: parameters that follow one another in the list
// and in the device's registers, written with function 16, go out in one
// request instead of one each. Pure planning; the upload sends what this gives
// and writes the parameters one by one when the device refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/records.h"

namespace nlt {

// The most registers one function 16 request carries.
inline constexpr size_t kMaxWriteRegisters = 123;

struct JoinedWrite {
    size_t first = 0;  // index of its first parameter in the list planned
    size_t count = 0;  // parameters it carries, at least two
    uint8_t device = 0;
    uint16_t address = 0;          // its first register
    std::vector<uint16_t> values;  // one per register, in register order
    std::vector<uint8_t> frame;    // the request: address, 16, start, count, byte count, values, CRC
};

// Whether the tag may share a function 16 request: writable, written with 16
// (PlanTagWrite does not refuse it), and every bit of the registers it writes
// is its own (16 or 32 bits wide, no AND step), so the registers carry the
// document's value and nothing else.
bool JoinableWrite(const opcTagInfo& tag);

// The joined writes of `tags`, in the order given (the upload's): each run of
// two or more neighbours in the list that are joinable, of one device, each
// starting at the register after the last one of the tag before it, as long
// as the run stays within maxRegisters registers (at most kMaxWriteRegisters;
// a longer run is cut into several). The values are each tag's rawValue as
// PlanTagWrite lays it out (a 32-bit value high word first). Tags outside
// every run are not listed.
std::vector<JoinedWrite> PlanJoinedWrites(const std::vector<opcTagInfo>& tags,
                                          size_t maxRegisters = kMaxWriteRegisters);

}  // namespace nlt
