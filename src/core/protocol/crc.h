// Modbus RTU CRC-16 (polynomial 0xA001 reflected, initial 0xFFFF), table form.
// The CRC goes on the line low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nlt {

uint16_t ModbusCrc16(const uint8_t* data, size_t length);

// True when `frame` holds at least an address, a function code and the CRC
// (four bytes), and its last two bytes are the CRC of the bytes before them.
bool FrameCrcValid(const uint8_t* frame, size_t size);

// Appends the CRC of `frame`, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);

}  // namespace nlt
