// Modbus RTU frames as the tests write them out.
#pragma once

#include <cstdint>
#include <vector>

#include "modbus/crc.h"

namespace nlt::test {

// The frame with its CRC appended, low byte first.
inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
    const uint16_t crc = ModbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

}  // namespace nlt::test
