// Model records as the tests build them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/records.h"

namespace nlt::test {

// A polled, writable parameter: read with `function`, written with function 6
// to its own register, shown as an unsigned integer.
inline opcTagInfo Param(int32_t id, int32_t address, uint8_t sizeBits = 16, int32_t raw = 0, uint8_t function = 3,
                        uint8_t priority = 0, uint8_t device = 1) {
    opcTagInfo t;
    t.id = id;
    t.name = "P" + std::to_string(id);
    t.address = address;
    t.sizeBits = sizeBits;
    t.rawValue = raw;
    t.readFunction = function;
    t.priority = priority;
    t.deviceAddress = device;
    t.kind = kKindPolled;
    t.writable = 1;
    t.writeFunction = 6;
    t.writeAddress = address;
    t.valueType = 2;
    return t;
}

// One correction step of a parameter.
inline CorrectionInfo Step(uint8_t operation, double operand) {
    CorrectionInfo c;
    c.operation = operation;
    c.operand = operand;
    return c;
}

// The fields of a device record that say how the device is reached, compared at once.
struct LineFields {
    uint8_t type;
    uint8_t comPort;
    uint32_t baud;
    uint8_t parity;
    uint8_t stopBits;
    uint16_t timeout;
    std::string host;
    uint16_t port;
    NetworkFraming framing;
    bool operator==(const LineFields&) const = default;
};

inline LineFields LineFieldsOf(const opcDeviceInfo& d) {
    return {d.connectionType, d.comPort, d.baudRate, d.parity, d.stopBits, d.responseTimeout, d.ipAddress, d.ipPort,
            d.networkFraming};
}

inline void SetLineFields(opcDeviceInfo& d, const LineFields& l) {
    d.connectionType = l.type;
    d.comPort = l.comPort;
    d.baudRate = l.baud;
    d.parity = l.parity;
    d.stopBits = l.stopBits;
    d.responseTimeout = l.timeout;
    d.ipAddress = l.host;
    d.ipPort = l.port;
    d.networkFraming = l.framing;
}

inline void PrintTo(const LineFields& l, std::ostream* os) {
    *os << int(l.type) << " COM" << int(l.comPort) << " " << l.baud << "/" << int(l.parity) << "/" << int(l.stopBits)
        << " " << l.timeout << "ms " << l.host << ":" << l.port << " framing " << int(l.framing);
}

}  // namespace nlt::test
