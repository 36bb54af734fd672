// The value of one parameter inside the data of a good read reply, cut out
// by the parameter's register address and size. Pure: no I/O, no log.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/own_bits.h"
#include "model/records.h"
#include "protocol/planner.h"

namespace nlt {

// The register contents of `tag` in the data bytes of a good reply to `request`:
// a bit (1-bit tags), the low byte of its register (8 bits), its register (16
// bits) or its two registers, high word first (32 bits). Empty when the tag is
// another device's or function's, lies outside the request, or its bytes are
// not all in the data.
std::optional<uint32_t> UnpackTagValue(const modbusRequest& request, std::span<const uint8_t> data,
                                       const opcTagInfo& tag);

}  // namespace nlt
