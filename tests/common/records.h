// Model records as the tests build them.
#pragma once

#include <cstdint>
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

}  // namespace nlt::test
