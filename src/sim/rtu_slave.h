// Modbus RTU slave logic without I/O: how long a request is by its shape, and
// the reply a device gives to one complete request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/register_map.h"

namespace nlt::sim {

inline constexpr uint8_t kBroadcastAddress = 0;

// Modbus exception codes the slave itself raises.
inline constexpr uint8_t kIllegalFunction = 1;
inline constexpr uint8_t kIllegalDataAddress = 2;
inline constexpr uint8_t kIllegalDataValue = 3;

// Whole frame length (CRC included) that a request starting with these bytes
// must have, or 0 while it cannot be told (too few bytes, or a function whose
// requests have no fixed shape: those end at the line's silence).
size_t RequestLengthByShape(const uint8_t* data, size_t size);

// True when the last two bytes are the CRC of the bytes before them (size >= 4).
bool FrameCrcValid(const uint8_t* data, size_t size);

// Appends the CRC, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);

std::vector<uint8_t> BuildExceptionReply(uint8_t address, uint8_t function, uint8_t code);

enum class RequestDisposition {
    OtherAddress,  // not for this device: no reply
    Broadcast,     // address 0: executed when it is a write, never answered
    Answered,      // normal reply
    Exception,     // exception reply
};

struct SlaveResult {
    RequestDisposition disposition = RequestDisposition::OtherAddress;
    uint8_t exceptionCode = 0;   // for Exception
    std::vector<uint8_t> reply;  // with CRC; empty when nothing is sent
};

// Serves one request whose CRC has already been checked (frame includes the CRC).
// Functions 01, 02, 03, 04, 06 and 16; other functions get exception 01, a bad
// count or a frame of the wrong length exception 03, any item of the range that
// the device does not hold exception 02. Writes change the map.
SlaveResult ServeRequest(RegisterMap& map, uint8_t ownAddress, const uint8_t* frame, size_t size);

}  // namespace nlt::sim
