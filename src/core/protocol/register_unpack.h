// The value of one parameter inside the data of a good read reply, cut out
// by the parameter's register address and size. Pure: no I/O, no log.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/own_bits.h"
#include "model/records.h"
#include "protocol/planner.h"

namespace nlt {

// The register contents of `tag` in the data bytes of a good reply to `request`:
// a bit (1-bit tags), the low byte of its register (8 bits), its register (16
// bits) or its two registers, high word first (32 bits). Empty when the tag is
// another device's or function's, lies outside the request, or its bytes are
// not all in the data.
// A parameter with a value format (opcTagInfo::HasFormat) gives 0 here when
// all of its registers are in the data: its value is UnpackTagRegisters'.
std::optional<uint32_t> UnpackTagValue(const modbusRequest& request, std::span<const uint8_t> data,
                                       const opcTagInfo& tag);

// The TagRegisterCount registers of `tag` in the data bytes of a good reply
// to `request`, in address order; empty as for UnpackTagValue, and for a bit
// function.
std::optional<std::vector<uint16_t>> UnpackTagRegisters(const modbusRequest& request, std::span<const uint8_t> data,
                                                        const opcTagInfo& tag);

// Whether the device's registers of a format parameter differ from `document`
// (a missing reading differs); what a read-back of a format parameter compares.
bool RegistersDiffer(const opcTagInfo& tag, const std::vector<uint16_t>& document,
                     const std::vector<uint16_t>& device);

}  // namespace nlt
