// Modbus RTU frames as the tests write them out.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/crc.h"

namespace nlt::test {

// The frame with its CRC appended, low byte first.
inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
    const uint16_t crc = ModbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// The frame with a CRC that does not match it: line noise.
inline std::vector<uint8_t> WithBadCrc(std::vector<uint8_t> frame) {
    frame = WithCrc(std::move(frame));
    frame.back() ^= 0x5A;
    return frame;
}

}  // namespace nlt::test
