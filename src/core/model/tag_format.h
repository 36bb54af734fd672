// The value of a parameter that has a value format (opcTagInfo::HasFormat):
// decoded from the registers it last read, through its add and multiply
// scaling steps, shown and typed. The other scaling steps (shifts, masks)
// belong to the files' own types and do not apply here. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/records.h"
#include "model/value_format.h"

namespace nlt {

// The registers the parameter spans: FormatRegisters of its format, or what
// its size needs for the files' own types (1, or 2 above 16 bits).
int TagRegisterCount(const opcTagInfo& tag);

// The value the device gave: none until `registers` holds all of the
// parameter's registers.
std::optional<DeviceValue> TagDeviceValue(const opcTagInfo& tag);

// Whether the parameter has an add or multiply step.
bool HasScalingSteps(const opcTagInfo& tag);

// The engineering value of a numeric format: the device's value through the
// add and multiply steps in order. NaN for text or before a reading.
double FormatEngineeringValue(const opcTagInfo& tag);

// A value of the format through the add and multiply steps in order.
double ThroughSteps(const opcTagInfo& tag, double deviceValue);

// What the parameter shows: the device's value as its format and display
// give it (FormatValueText) when it has no scaling steps or is shown in hex or
// binary; else the engineering value with the decimals of its steps (a real
// with 7 significant digits for float32, 15 for float64). Empty before a reading.
std::string FormatTagText(const opcTagInfo& tag);

// The registers that make the parameter show `typed`, or why none do: the
// typed text in the format's terms when it has no steps (or is shown in hex or
// binary), else a number taken back through the steps to the nearest value of
// the format, accepted only when that value shows the number typed.
std::variant<std::vector<uint16_t>, ValueTextError> EnteredToRegisters(const opcTagInfo& tag, std::string_view typed);

}  // namespace nlt
