/*
 * Plans the one or two write frames that carry a parameter's value to its device, refuses writes
 * that cannot go out, and works out which bits of its registers belong to other parameters.
 * PlanTagWrite checks the function, width, address, value and device in turn, and hands value
 * formats to PlanFormatWrite. SharedRegisterBits and OwnsRegisters both scan the tag list through
 * WritesRegisters and OwnBitsInRegister, so they see the same register space. The mask
 * SharedRegisterBits gives has the high-word-first layout that PlanTagWrite takes as keep.
 */
#include "protocol/tag_write.h"

#include <algorithm>

#include "model/tag_format.h"
#include "model/value_codec.h"
#include "protocol/register_unpack.h"

namespace nlt {

bool WriteAddressInRange(const opcTagInfo& tag) {
    const int64_t first = tag.writeAddress;
    // A 32-bit tag at 65535 would end at 65536, so it is refused; a format that counts no
    // registers is still checked as one register.
    const int64_t last = tag.HasFormat() ? first + std::max(TagRegisterCount(tag), 1) - 1
                         : tag.sizeBits > 16 ? first + 1
                                             : first;
    return first >= 0 && last <= 0xFFFF;
}

std::string WriteAddressOutOfRangeText(const opcTagInfo& tag) {
    const bool wide = tag.HasFormat() ? TagRegisterCount(tag) > 1 : tag.sizeBits > 16;
    // The suffix names the register count only for formats of three or more registers;
    // two-register values get "with its second register".
    const std::string rest = !wide ? ""
                             : tag.HasFormat() && TagRegisterCount(tag) > 2
                                 ? " with its " + std::to_string(TagRegisterCount(tag)) + " registers"
                                 : " with its second register";
    return "write address " + std::to_string(tag.writeAddress) + rest +
           " lies outside 0..65535";
}

namespace {

// A value format goes whole from the tag's registers: one register with its
// write function (06 or 16), more always in one request of 16.
TagWrite PlanFormatWrite(const opcTagInfo& tag, AddressScheme scheme, TagWrite& plan) {
    const size_t count = static_cast<size_t>(TagRegisterCount(tag));
    // The registers held must match the format's count, or nothing is planned; this check also
    // guarantees that registers[0] exists below.
    if (count == 0 || tag.registers.size() != count) {
        plan.refusal = TagWriteRefusal::OutOfRange;
        return plan;
    }
    if (scheme == AddressScheme::Rtu && tag.deviceAddress == 255) {
        plan.refusal = TagWriteRefusal::Device255;
        return plan;
    }
    plan.broadcast = scheme == AddressScheme::Rtu && tag.deviceAddress == 0;
    const auto address = static_cast<uint16_t>(tag.writeAddress);
    // Only a one-register format written with 06 goes as a single write; every other case,
    // including 06 with several registers, goes in one request of 16.
    plan.frames[0] = count == 1 && tag.writeFunction == FunctionByte(ModbusFunction::WriteSingleRegister)
                         ? BuildWriteRequest(tag.deviceAddress, tag.writeFunction, address, tag.registers[0])
                         : BuildWriteRegistersRequest(tag.deviceAddress, address, tag.registers);
    plan.addresses[0] = address;
    plan.values[0] = tag.registers[0];
    plan.count = 1;
    return plan;
}

}  // namespace

TagWrite PlanTagWrite(const opcTagInfo& tag, uint32_t value, AddressScheme scheme, uint32_t keep) {
    TagWrite plan;
    const uint8_t function = tag.writeFunction;
    const bool wide = tag.HasFormat() || tag.sizeBits > 16;
    if (!IsModbusWriteFunction(function)) {
        plan.refusal = TagWriteRefusal::NotAWriteFunction;
        return plan;
    }
    if (wide && IsBitFunction(function)) {
        plan.refusal = TagWriteRefusal::WideCoil;
        return plan;
    }
    if (!WriteAddressInRange(tag)) {
        plan.refusal = TagWriteRefusal::AddressOutOfRange;
        return plan;
    }
    if (tag.HasFormat()) return PlanFormatWrite(tag, scheme, plan);
    // The keep bits come from the device, not from the parameter, so only the remaining bits are
    // checked against the width: an 8-bit tag with keep 0xFF00 and value 0x1234 passes, because
    // 0x34 fits.
    if ((value & ~keep) > HighestRegisterValue(tag.sizeBits)) {
        plan.refusal = TagWriteRefusal::OutOfRange;
        return plan;
    }
    if (scheme == AddressScheme::Rtu && tag.deviceAddress == 255) {
        plan.refusal = TagWriteRefusal::Device255;
        return plan;
    }
    plan.broadcast = scheme == AddressScheme::Rtu && tag.deviceAddress == 0;
    const auto address = static_cast<uint16_t>(tag.writeAddress);
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value & 0xFFFF);
    // Each call fills the next of the two frame slots; the branches below make at most two calls.
    auto add = [&](uint16_t at, std::span<const uint16_t> values) {
        plan.frames[plan.count] = BuildWriteRequest(tag.deviceAddress, function, at, values);
        plan.addresses[plan.count] = at;
        plan.values[plan.count] = values[0];
        ++plan.count;
    };
    if (!wide) {
        add(address, std::span<const uint16_t>(&low, 1));
    } else if (FindFunction(function)->request == RequestShape::StartCountData) {
        const uint16_t both[] = {high, low};
        add(address, both);
    } else {
        add(address, std::span<const uint16_t>(&high, 1));
        add(static_cast<uint16_t>(address + 1), std::span<const uint16_t>(&low, 1));
    }
    return plan;
}

namespace {

// A parameter that shares registers: one written with 06 or 16, of a size
// other than a bit, with a write address inside the register space.
bool WritesRegisters(const opcTagInfo& t) {
    // Groups, coil functions and 1-bit tags write no register bits, so under this rule they never
    // share a register.
    return t.kind != kKindGroup && IsModbusWriteFunction(t.writeFunction) && !IsBitFunction(t.writeFunction) && t.sizeBits != 1 &&
           WriteAddressInRange(t);
}

// The tag's own bits in register `r` (0 when its write does not cover it).
uint32_t OwnBitsInRegister(const opcTagInfo& t, int64_t r) {
    const int64_t first = t.writeAddress;
    if (t.HasFormat()) return r >= first && r < first + TagRegisterCount(t) ? 0xFFFFu : 0u;
    const uint32_t mask = OwnMask(t);
    if (t.sizeBits > 16) {
        // The 32-bit mask splits its high half to the register at writeAddress and its low half to
        // the next, as PlanTagWrite lays out the words; for a tag at 200, register 201 gets mask &
        // 0xFFFF.
        if (r == first) return (mask >> 16) & 0xFFFFu;
        if (r == first + 1) return mask & 0xFFFFu;
        return 0;
    }
    return r == first ? (mask & 0xFFFFu) : 0;
}

}  // namespace

uint32_t SharedRegisterBits(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags) {
    // A value format is written whole, its registers its own.
    if (!WritesRegisters(tag) || tag.HasFormat()) return 0;
    const bool wide = tag.sizeBits > 16;
    uint32_t keep = 0;
    for (int k = 0; k < (wide ? 2 : 1); ++k) {
        const int64_t r = int64_t{tag.writeAddress} + k;
        uint32_t others = 0;
        for (const opcTagInfo& q : tags) {
            // Matching on id skips the tag itself even when the list holds a copy of it; tags of
            // other devices are in separate register spaces.
            if (q.id == tag.id || q.deviceAddress != tag.deviceAddress || !WritesRegisters(q)) continue;
            others |= OwnBitsInRegister(q, r);
        }
        // Bits the tag owns itself are never kept: if another tag owns 0xFF00 of register 10 and
        // this one owns 0x00FF, keep gets 0xFF00.
        const uint32_t word = others & ~OwnBitsInRegister(tag, r) & 0xFFFFu;
        // For a wide tag, the first register's bits move to the high word, matching the value
        // PlanTagWrite takes.
        keep |= wide && k == 0 ? word << 16 : word;
    }
    return keep;
}

bool OwnsRegisters(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags) {
    // A tag that writes no register bits counts as owning its registers.
    if (!WritesRegisters(tag)) return true;
    // Unlike SharedRegisterBits, this checks formats too, over all their registers, and a single
    // bit owned by another tag is enough to answer false.
    const int count = tag.HasFormat() ? TagRegisterCount(tag) : tag.sizeBits > 16 ? 2 : 1;
    for (int k = 0; k < count; ++k) {
        const int64_t r = int64_t{tag.writeAddress} + k;
        for (const opcTagInfo& q : tags)
            if (q.id != tag.id && q.deviceAddress == tag.deviceAddress && WritesRegisters(q) &&
                OwnBitsInRegister(q, r) != 0)
                return false;
    }
    return true;
}

std::string TagWriteRefusalText(const opcTagInfo& tag, TagWriteRefusal refusal) {
    const std::string function = std::to_string(tag.writeFunction);
    switch (refusal) {
        case TagWriteRefusal::None: return {};
        case TagWriteRefusal::AddressOutOfRange: return WriteAddressOutOfRangeText(tag);
        case TagWriteRefusal::NotAWriteFunction:
            return "write function " + function + " is not a write function (05, 06, 15 or 16)";
        case TagWriteRefusal::WideCoil:
            if (tag.HasFormat())
                return std::string("a ") + ValueFormatName(tag.format) +
                       " value cannot be written with write function " + function;
            return "a " + std::to_string(tag.sizeBits) + "-bit value cannot be written with write function " + function;
        case TagWriteRefusal::OutOfRange: {
            if (tag.HasFormat()) return "it holds no value of its format";
            const ValueRange range = TagValueRange(tag);
            return "the value " + RangeNumberText(EngineeringValue(tag), range.decimals) +
                   " lies outside what the parameter holds, " + RangeNumberText(range.lowest, range.decimals) + " to " +
                   RangeNumberText(range.highest, range.decimals) + " in steps of " +
                   RangeNumberText(range.step, range.decimals);
        }
        case TagWriteRefusal::Device255: return "device address 255 is never sent to over RTU framing";
        case TagWriteRefusal::SharedBroadcast:
            return "its register also holds other parameters, and a broadcast cannot read it first to keep their bits";
        case TagWriteRefusal::SharedUnreadable:
            return "its register also holds other parameters, and without read function 03 or 04 it cannot be read "
                   "first to keep their bits";
    }
    return {};
}

}  // namespace nlt
