// The requests that carry one parameter's register value to the device, in
// the layout its write function names, and the bits of its registers that
// belong to other parameters. The poller's single write and the upload both
// send what this plans (jobs/write_verify.h), so a parameter is written the
// same way whichever of them writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// How a line carries device addresses. RTU framing (a serial line, RTU frames
// over TCP): 0 is a broadcast that every device carries out and none answers,
// and 255 is never sent to. Modbus TCP: both are unit ids like any other.
enum class AddressScheme { Rtu, UnitId };

// Whether a request to `device` can get a reply on a line of this scheme: what
// may be read from (a read is never sent where no reply can come).
inline bool DeviceAnswers(AddressScheme scheme, uint8_t device) {
    return scheme == AddressScheme::UnitId || (device != 0 && device != 255);
}

enum class TagWriteRefusal {
    None,
    AddressOutOfRange,  // WriteAddressInRange is false
    NotAWriteFunction,  // writeFunction is none of 05, 06, 15, 16
    WideCoil,           // a value wider than 16 bits through 05 or 15
    OutOfRange,         // the value has bits beyond the parameter's width (300 in 8 bits)
    Device255,          // device 255 over RTU framing
    // The register also holds other parameters, whose bits the write must
    // keep as the device holds them, and it cannot be read first: to a
    // broadcast, or without read function 03 or 04.
    SharedBroadcast,
    SharedUnreadable,
};

struct TagWrite {
    TagWriteRefusal refusal = TagWriteRefusal::None;
    // Device 0 over RTU framing: every device carries it out, none answers.
    bool broadcast = false;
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
// width, which would change bits that are not the parameter's. The scheme is
// the line's (UnitId where the line is not known yet: the grid's and the CLI's
// early checks).
// keep: bits of `value` that belong to other parameters sharing the register
// (SharedRegisterBits), merged in from the device; they may lie beyond the
// tag's own width.
TagWrite PlanTagWrite(const opcTagInfo& tag, uint32_t value, AddressScheme scheme = AddressScheme::UnitId,
                      uint32_t keep = 0);

// The bits of the value a write of `tag` sends (laid out as PlanTagWrite takes
// it: the high word for the register at writeAddress) that belong to other
// parameters of `tags` and not to the tag itself: parameters of the same
// device written with 06 or 16 (one register space) whose registers the write
// covers, each with its own bits (protocol/register_unpack.h, OwnMask). 0 when
// the write changes no other parameter's bits, and always for coil writes.
uint32_t SharedRegisterBits(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags);

// Whether no other parameter of `tags` (same device, written with 06 or 16)
// writes into a register of `tag`'s write: what lets a value format join a
// write of several parameters.
bool OwnsRegisters(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags);

// `value` with the bits in `keep` taken from `held` (what the device holds).
inline uint32_t MergeSharedBits(uint32_t value, uint32_t held, uint32_t keep) {
    return (value & ~keep) | (held & keep);
}

// Why a tag is refused, for log lines and the CLI: "write address ...",
// "write function 3 is not a write function (05, 06, 15 or 16)", "a 32-bit
// value cannot be written with write function 5", "the value 300 lies outside
// what the parameter holds, 0 to 255 in steps of 1" (the value in the tag's
// rawValue), "device address 255 is never sent to over RTU framing", ...
// Empty for None.
std::string TagWriteRefusalText(const opcTagInfo& tag, TagWriteRefusal refusal);

}  // namespace nlt
