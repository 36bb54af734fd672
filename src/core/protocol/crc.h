// Modbus RTU CRC-16 (polynomial 0xA001 reflected, initial 0xFFFF), table form.
// The CRC goes on the line low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nlt {

uint16_t ModbusCrc16(const uint8_t* data, size_t length);

}  // namespace nlt
