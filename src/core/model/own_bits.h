// The bits of its register(s) that a parameter's value depends on: what a
// read-back compares, and what tells two parameters sharing one register
// apart (the overlap check of tag_checks.h).
#pragma once

#include <cstdint>

#include "model/records.h"

namespace nlt {

// The bits of the register contents (as the poller's unpacking gives them)
// that the parameter's value depends on: its byte (8 bits), its register (16
// bits) or both registers (32 bits); narrowed by the mask of each AND step
// among its scaling steps, and by the bits a right shift drops while the
// steps before it are only shifts and masks (a parameter showing a
// register's high byte owns that byte alone). 1 for a 1-bit tag.
uint32_t OwnMask(const opcTagInfo& tag);

// The bits of a register value that belong to the parameter: its bit (1-bit
// tags: on for any non-zero value), else `value` under OwnMask. What a
// read-back compares.
uint32_t OwnBits(const opcTagInfo& tag, uint32_t value);

}  // namespace nlt
