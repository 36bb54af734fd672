// The write request of a plain run of registers or coils, as a register window
// and `write-registers` send it: 05 or 06 for one item, 15 or 16 for more, up
// to what one request of the function carries (function_codes.h). Pure.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nlt {

// The function that writes `count` items: 05 / 15 for coils, 06 / 16 for
// registers; 0 when the count is 0 or more than one request carries.
uint8_t RangeWriteFunction(bool coils, size_t count);

// The request (RTU, with its CRC) writing `values` from `start`: for coils a
// non-zero value is on. Empty when RangeWriteFunction gives 0 or the run
// passes register 65535.
std::vector<uint8_t> BuildRangeWriteRequest(uint8_t device, bool coils, uint16_t start,
                                            std::span<const uint16_t> values);

// The items a good read reply's data hold, from the first: registers
// (big-endian words) or bits (0 or 1, bit 0 of the first byte first).
std::vector<uint16_t> RangeReplyItems(bool bits, std::span<const uint8_t> data, size_t count);

}  // namespace nlt
