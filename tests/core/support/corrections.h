// One correction step of a parameter, for the codec, write and report tests.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace nlt::test {

inline CorrectionInfo Step(uint8_t operation, double operand) {
    CorrectionInfo c;
    c.operation = operation;
    c.operand = operand;
    return c;
}

}  // namespace nlt::test
