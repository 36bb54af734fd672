/*
 * Builds the RTU write request for a run of coils or registers, and reads items back out of a read
 * reply's data. RangeWriteFunction picks the function from the item kind and count, and caps the
 * count at the function's table entry. BuildRangeWriteRequest relies on that choice: it hands a
 * single item to BuildWriteRequest, lays out a multi-item frame itself, and then appends the CRC.
 */
#include "protocol/range_write.h"

#include "protocol/crc.h"
#include "protocol/frames.h"
#include "protocol/function_codes.h"

namespace nlt {

uint8_t RangeWriteFunction(bool coils, size_t count) {
    if (count == 0) return 0;
    const ModbusFunction f = coils ? (count == 1 ? ModbusFunction::WriteSingleCoil : ModbusFunction::WriteMultipleCoils)
                                   : (count == 1 ? ModbusFunction::WriteSingleRegister
                                                 : ModbusFunction::WriteMultipleRegisters);
    const FunctionInfo* info = FindFunction(FunctionByte(f));
    // A function missing from the table also gives 0, so callers treat 0 as refused.
    return info != nullptr && count <= info->maxCount ? FunctionByte(f) : 0;
}

std::vector<uint8_t> BuildRangeWriteRequest(uint8_t device, bool coils, uint16_t start,
                                            std::span<const uint16_t> values) {
    const uint8_t function = RangeWriteFunction(coils, values.size());
    // This is reached only with at least one value, so the subtraction cannot wrap; start 65530
    // with 7 values ends at 65536 and is refused.
    if (function == 0 || size_t{start} + values.size() - 1 > 0xFFFF) return {};
    if (values.size() == 1) {
        const WriteFrame one = BuildWriteRequest(device, function, start, values[0]);
        return {one.begin(), one.end()};
    }
    const auto count = static_cast<uint16_t>(values.size());
    std::vector<uint8_t> frame = {device, function, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                                  static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    if (coils) {
        // Coils pack eight to a byte, bit 0 first: values {1, 0, 1} give byte count 1 and data
        // byte 0x05.
        frame.push_back(static_cast<uint8_t>((count + 7) / 8));
        for (size_t byte = 0; byte < (count + 7u) / 8; ++byte) {
            uint8_t bits = 0;
            for (size_t b = 0; b < 8 && byte * 8 + b < count; ++b)
                if (values[byte * 8 + b] != 0) bits = static_cast<uint8_t>(bits | (1u << b));
            frame.push_back(bits);
        }
    } else {
        frame.push_back(static_cast<uint8_t>(2 * count));
        for (uint16_t v : values) {
            frame.push_back(static_cast<uint8_t>(v >> 8));
            frame.push_back(static_cast<uint8_t>(v & 0xFF));
        }
    }
    AppendCrc(frame);
    return frame;
}

std::vector<uint16_t> RangeReplyItems(bool bits, std::span<const uint8_t> data, size_t count) {
    std::vector<uint16_t> items;
    for (size_t i = 0; i < count; ++i) {
        if (bits) {
            if (i / 8 >= data.size()) break;
            items.push_back(static_cast<uint16_t>((data[i / 8] >> (i % 8)) & 1u));
        } else {
            // A short reply ends the list early, so fewer than count items may come back.
            if (2 * i + 1 >= data.size()) break;
            items.push_back(FrameWord(data.data() + 2 * i));
        }
    }
    return items;
}

}  // namespace nlt
