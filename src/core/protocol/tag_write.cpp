#include "protocol/tag_write.h"

#include "model/value_codec.h"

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

TagWrite PlanTagWrite(const opcTagInfo& tag, uint32_t value) {
    TagWrite plan;
    const uint8_t function = tag.writeFunction;
    const bool wide = tag.sizeBits > 16;
    if (!IsModbusWriteFunction(function)) {
        plan.refusal = TagWriteRefusal::NotAWriteFunction;
        return plan;
    }
    if (wide && (function == 5 || function == 15)) {
        plan.refusal = TagWriteRefusal::WideCoil;
        return plan;
    }
    if (!WriteAddressInRange(tag)) {
        plan.refusal = TagWriteRefusal::AddressOutOfRange;
        return plan;
    }
    if (value > HighestRegisterValue(tag.sizeBits)) {
        plan.refusal = TagWriteRefusal::OutOfRange;
        return plan;
    }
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
    } else if (function == 16) {
        const uint16_t both[] = {high, low};
        add(address, both);
    } else {
        add(address, std::span<const uint16_t>(&high, 1));
        add(static_cast<uint16_t>(address + 1), std::span<const uint16_t>(&low, 1));
    }
    return plan;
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
    }
    return {};
}

}  // namespace nlt
