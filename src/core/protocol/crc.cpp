/*
 * Computes the Modbus RTU CRC-16 one byte at a time from a 256-entry table that MakeTable builds
 * at compile time. FrameCrcValid and AppendCrc both call ModbusCrc16, and both place the CRC low
 * byte first.
 */
#include "protocol/crc.h"

#include <array>

namespace nlt {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t ModbusCrc16(const uint8_t* data, size_t length) {
    uint16_t crc = 0xFFFF;
    // The low byte of crc XOR the data byte picks the table entry, and it is combined with the
    // high byte shifted down.
    for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

bool FrameCrcValid(const uint8_t* frame, size_t size) {
    // Frames shorter than four bytes cannot hold an address, a function code and the two CRC
    // bytes.
    if (size < 4) return false;
    const uint16_t crc = ModbusCrc16(frame, size - 2);
    return frame[size - 2] == (crc & 0xFF) && frame[size - 1] == (crc >> 8);
}

void AppendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = ModbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

}  // namespace nlt
