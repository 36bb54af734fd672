#include "protocol/tag_write.h"

#include "model/value_codec.h"
#include "protocol/register_unpack.h"

namespace nlt {

bool WriteAddressInRange(const opcTagInfo& tag) {
    const int64_t first = tag.writeAddress;
    const int64_t last = tag.sizeBits > 16 ? first + 1 : first;
    return first >= 0 && last <= 0xFFFF;
}

std::string WriteAddressOutOfRangeText(const opcTagInfo& tag) {
    return "write address " + std::to_string(tag.writeAddress) + (tag.sizeBits > 16 ? " with its second register" : "") +
           " lies outside 0..65535";
}

TagWrite PlanTagWrite(const opcTagInfo& tag, uint32_t value, AddressScheme scheme, uint32_t keep) {
    TagWrite plan;
    const uint8_t function = tag.writeFunction;
    const bool wide = tag.sizeBits > 16;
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
    return t.kind != kKindGroup && IsModbusWriteFunction(t.writeFunction) && !IsBitFunction(t.writeFunction) && t.sizeBits != 1 &&
           WriteAddressInRange(t);
}

// The tag's own bits in register `r` (0 when its write does not cover it).
uint32_t OwnBitsInRegister(const opcTagInfo& t, int64_t r) {
    const int64_t first = t.writeAddress;
    const uint32_t mask = OwnMask(t);
    if (t.sizeBits > 16) {
        if (r == first) return (mask >> 16) & 0xFFFFu;
        if (r == first + 1) return mask & 0xFFFFu;
        return 0;
    }
    return r == first ? (mask & 0xFFFFu) : 0;
}

}  // namespace

uint32_t SharedRegisterBits(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags) {
    if (!WritesRegisters(tag)) return 0;
    const bool wide = tag.sizeBits > 16;
    uint32_t keep = 0;
    for (int k = 0; k < (wide ? 2 : 1); ++k) {
        const int64_t r = int64_t{tag.writeAddress} + k;
        uint32_t others = 0;
        for (const opcTagInfo& q : tags) {
            if (q.id == tag.id || q.deviceAddress != tag.deviceAddress || !WritesRegisters(q)) continue;
            others |= OwnBitsInRegister(q, r);
        }
        const uint32_t word = others & ~OwnBitsInRegister(tag, r) & 0xFFFFu;
        keep |= wide && k == 0 ? word << 16 : word;
    }
    return keep;
}

std::string TagWriteRefusalText(const opcTagInfo& tag, TagWriteRefusal refusal) {
    const std::string function = std::to_string(tag.writeFunction);
    switch (refusal) {
        case TagWriteRefusal::None: return {};
        case TagWriteRefusal::AddressOutOfRange: return WriteAddressOutOfRangeText(tag);
        case TagWriteRefusal::NotAWriteFunction:
            return "write function " + function + " is not a write function (05, 06, 15 or 16)";
        case TagWriteRefusal::WideCoil:
            return "a " + std::to_string(tag.sizeBits) + "-bit value cannot be written with write function " + function;
        case TagWriteRefusal::OutOfRange: {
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
