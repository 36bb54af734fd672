// The requests that carry one parameter's register value to the device, in
// the layout its write function names. The poller's single write and the
// upload both send what this plans, so a parameter is written the same way
// whichever of them writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/records.h"
#include "protocol/frames.h"

namespace nlt {

// Whether every register a write of the tag touches (two from writeAddress for
// a value wider than 16 bits, else one) lies inside 0..65535. A frame carries
// only 16 address bits, so any other write would land in another register.
bool WriteAddressInRange(const opcTagInfo& tag);
// "write address 65552 lies outside 0..65535" ("... 65535 with its second
// register lies ..." for a wider value), for the messages that refuse one.
std::string WriteAddressOutOfRangeText(const opcTagInfo& tag);

enum class TagWriteRefusal {
    None,
    AddressOutOfRange,  // WriteAddressInRange is false
    NotAWriteFunction,  // writeFunction is none of 05, 06, 15, 16
    WideCoil,           // a value wider than 16 bits through 05 or 15
    OutOfRange,         // the value has bits beyond the parameter's width (300 in 8 bits)
};

struct TagWrite {
    TagWriteRefusal refusal = TagWriteRefusal::None;
    // Sent in this order; the parameter is written only when every one of them
    // has been accepted.
    std::array<WriteFrame, 2> frames{};
    // The first register and the first value of each frame, for the log lines.
    std::array<uint16_t, 2> addresses{};
    std::array<uint16_t, 2> values{};
    size_t count = 0;
};

// The requests that write `value` to the tag. A tag wider than 16 bits takes
// two registers, the high word at writeAddress: with 16 in one request, with
// 06 as two single writes, high word first. Every other tag takes the low 16
// bits of `value` in one request (05 and 15: on when non-zero). Nothing is
// planned for a refused tag, nor for a value above HighestRegisterValue of its
// width, which would change bits that are not the parameter's.
TagWrite PlanTagWrite(const opcTagInfo& tag, uint32_t value);

// Why a tag is refused, for log lines and the CLI: "write address ...",
// "write function 3 is not a write function (05, 06, 15 or 16)", "a 32-bit
// value cannot be written with write function 5", "the value 300 lies outside
// what the parameter holds, 0 to 255 in steps of 1" (the value in the tag's
// rawValue). Empty for None.
std::string TagWriteRefusalText(const opcTagInfo& tag, TagWriteRefusal refusal);

}  // namespace nlt
