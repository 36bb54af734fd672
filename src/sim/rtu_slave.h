// Modbus RTU slave logic without I/O: the reply a device gives to one
// complete request. Framing (CRC, request length by shape, big-endian words)
// is the master's own, from the core's frame code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/crc.h"
#include "protocol/frames.h"
#include "sim/register_map.h"

namespace nlt::sim {

inline constexpr uint8_t kBroadcastAddress = 0;

// Modbus exception codes the slave itself raises.
inline constexpr uint8_t kIllegalFunction = 1;
inline constexpr uint8_t kIllegalDataAddress = 2;
inline constexpr uint8_t kIllegalDataValue = 3;
// What a gateway answers for a unit it has no device for.
inline constexpr uint8_t kGatewayTargetFailed = 0x0B;

using nlt::AppendCrc;
using nlt::FrameCrcValid;
using nlt::RequestLengthByShape;

// Only a device answers with an exception; a master never builds one.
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
