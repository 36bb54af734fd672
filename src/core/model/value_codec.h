// Conversions between a tag's register contents (rawValue) and its engineering
// value through the tag's scaling steps. Pure functions of the tag given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/records.h"

namespace nlt {

// Truncates toward zero to a 64-bit integer. Every input has a defined result:
// NaN gives 0 and values outside the 64-bit range saturate, so a zero divisor or
// an overflowing step never reaches an undefined conversion.
int64_t TruncateToInt64(double d);
// Rounds to the nearest whole number (halves away from zero), with the same
// saturation as TruncateToInt64.
int64_t RoundToInt64(double d);

int32_t DeviceToInteger(opcTagInfo tag);   // device -> engineering, integer types
float DeviceToReal(opcTagInfo tag);        // device -> engineering, real types (4, 5)

// Engineering -> device. The engineering value is tag.value; it goes back
// through the add and multiply steps in double precision, and the register
// value is the nearest whole number (0.53 at a step of 0.01 is 53, not 52).
// These convert whatever they are given; EnteredToRegister is the checked
// conversion of a typed value.
double RealToDevice(const opcTagInfo& tag);         // real types, before rounding
int32_t IntegerToDevice(const opcTagInfo& tag);     // integer types, one register
uint16_t ValueToRegister(const opcTagInfo& tag);    // the register a write of up to 16 bits sends
// The register value a write of the tag sends: ValueToRegister for a tag of up
// to 16 bits; for a wider tag both registers (high word in the upper half),
// through the same steps carried out on 32 bits.
uint32_t TagRegisterValue(const opcTagInfo& tag);

// The highest register value of a parameter of that width: 1 for one bit, 255
// for 8 bits, 4294967295 above 16 bits, else 65535. The lowest is 0.
uint32_t HighestRegisterValue(uint8_t sizeBits);

// What a parameter can hold, in the values it shows.
struct ValueRange {
    double lowest = 0.0;
    double highest = 0.0;
    double step = 1.0;  // between neighbouring values (an integer type shows whole numbers)
    int decimals = 0;   // the decimals the step needs: 2 for 0.01
};

// The values the parameter's register (0 to HighestRegisterValue) holds
// through its scaling steps: 0...655.35 in steps of 0.01 for a 16-bit real
// with a step of 0.01, -40...6513 for a 16-bit integer multiplied by 0.1 less 40.
ValueRange TagValueRange(const opcTagInfo& tag);

// The two numbers of a parameter's range text, in text order ("-40...150 °C",
// "0,5 - 2,5", "0/1"); none unless it holds exactly two.
std::optional<std::pair<double, double>> RangeLimits(const std::string& rangeText);

// TagValueRange narrowed to the range the document gives for the parameter
// (its range text, when that holds two numbers and shares some values with
// it): what the grid's editor takes.
ValueRange DeclaredValueRange(const opcTagInfo& tag);

// Whether `value` lies in the range (to a thousandth of its step).
bool InValueRange(const ValueRange& range, double value);

// The register value (both registers above 16 bits) that makes the parameter
// show `entered`, or none when it cannot hold it: not a finite number, below
// or above TagValueRange, or between two of its steps. Reading the register
// value back shows the value typed.
std::optional<uint32_t> EnteredToRegister(const opcTagInfo& tag, double entered);

// A number of a range for a message: at most `decimals` decimals, a point,
// no trailing zeros ("655.35", "-40", "0.01").
std::string RangeNumberText(double value, int decimals);

// What the grid, the chart, the CLI and JSON show: DeviceToReal for value types
// 4 and 5, else DisplayedInteger; FormatEngineeringValue (tag_format.h) for a
// parameter with a value format.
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
