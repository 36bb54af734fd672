// Conversions between a tag's register contents (rawValue) and its engineering
// value through the tag's scaling steps. Pure functions of the tag given.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace nlt {

// Truncates toward zero to a 64-bit integer. Every input has a defined result:
// NaN gives 0 and values outside the 64-bit range saturate, so a zero divisor or
// an overflowing step never reaches an undefined conversion.
int64_t TruncateToInt64(double d);

int32_t DeviceToInteger(opcTagInfo tag);   // device -> engineering, integer types
float DeviceToReal(opcTagInfo tag);        // device -> engineering, real types (4, 5)
float RealToDevice(opcTagInfo tag);        // engineering -> device, real types
int32_t IntegerToDevice(opcTagInfo tag);   // engineering -> device, integer types
uint16_t ValueToRegister(opcTagInfo tag);  // the register value a write sends

// The register value a write of the tag sends, from its engineering `value`:
// ValueToRegister for a tag of up to 16 bits; for a wider tag both registers
// (high word in the upper half), through the same steps carried out on 32
// bits, starting from `value` instead of rawValue16.
uint32_t TagRegisterValue(const opcTagInfo& tag);

// What the grid, the chart, the CLI and JSON show: DeviceToReal for value types
// 4 and 5, else DisplayedInteger.
double EngineeringValue(const opcTagInfo& tag);

// The integer a user sees for an integer parameter: DeviceToInteger read as
// unsigned when the parameter is wider than 16 bits (its range reaches
// 4294967295), as signed otherwise, so that a scaling step taking an 8- or
// 16-bit reading below zero shows a negative number.
int64_t DisplayedInteger(const opcTagInfo& tag);

// The register contents as a number: unsigned for a parameter wider than 16
// bits, the stored value otherwise.
int64_t DisplayedRaw(const opcTagInfo& tag);

}  // namespace nlt
