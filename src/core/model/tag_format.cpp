/*
 * Turns a formatted parameter's registers into the text it shows, and typed text back into
 * registers. Reading decodes the leading registers, applies the add and multiply steps with
 * Forward, and prints the result. Writing parses the text, undoes the steps with Backward, checks
 * the format's range and encodes the value. ShowsRaw picks the path for both directions, so
 * display and entry treat a parameter the same way. The step size, the product of the multiply
 * operands, sets the decimals shown and the tolerance that an entered number is accepted with.
 */
#include "model/tag_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/value_codec.h"

namespace nlt {

namespace {

bool ShowsRaw(const opcTagInfo& tag) {
    return !HasScalingSteps(tag) || tag.format == ValueFormat::Text ||
           (IsIntegerFormat(tag.format) && tag.display != DisplayBase::Decimal);
}

double Forward(const opcTagInfo& tag, double v) {
    for (const CorrectionInfo& c : tag.corrections) {
        if (c.operation == CorrectionAdd) v += c.operand;
        else if (c.operation == CorrectionMultiply) v *= c.operand;
    }
    return v;
}

// Undoes the steps last to first. Example: steps ×2 then +5 show raw 10 as 25; typed 25 goes to 25
// − 5 = 20, then 20 / 2 = 10. A multiply by zero cannot be undone and gives NaN.
double Backward(const opcTagInfo& tag, double v) {
    for (auto it = tag.corrections.rbegin(); it != tag.corrections.rend(); ++it) {
        if (it->operation == CorrectionAdd) v -= it->operand;
        else if (it->operation == CorrectionMultiply) v = it->operand == 0.0 ? NAN : v / it->operand;
    }
    return v;
}

// The distance between neighbouring engineering values of an integer format.
double StepOf(const opcTagInfo& tag) {
    // Adds shift the value but not the spacing between values, so only multiplies count; ×0.1 then
    // ×2 gives 0.2.
    double step = 1.0;
    for (const CorrectionInfo& c : tag.corrections)
        if (c.operation == CorrectionMultiply) step *= std::fabs(c.operand);
    return step;
}

// Returns the fewest decimals at which the step becomes whole within a relative 1e-9. For example,
// 0.25 gives 2, since 0.25 and 2.5 are not whole but 25 is.
int DecimalsOfStep(double step) {
    constexpr int kMostDecimals = 9;
    double scaled = step;
    for (int d = 0; d < kMostDecimals; ++d, scaled *= 10.0)
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, std::fabs(scaled))) return d;
    return kMostDecimals;
}

double AsDouble(const DeviceValue& value) {
    if (const auto* s = std::get_if<int64_t>(&value)) return static_cast<double>(*s);
    if (const auto* u = std::get_if<uint64_t>(&value)) return static_cast<double>(*u);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return NAN;
}

}  // namespace

int TagRegisterCount(const opcTagInfo& tag) {
    if (tag.HasFormat()) return FormatRegisters(tag.format, tag.textRegisters);
    return tag.sizeBits > 16 ? 2 : 1;
}

std::optional<DeviceValue> TagDeviceValue(const opcTagInfo& tag) {
    const size_t need = static_cast<size_t>(TagRegisterCount(tag));
    // Registers beyond the count are ignored; fewer than the count means no reading yet.
    if (!tag.HasFormat() || need == 0 || tag.registers.size() < need) return std::nullopt;
    return DecodeRegisters(tag.format, tag.wordOrder, std::span<const uint16_t>(tag.registers).first(need));
}

double ThroughSteps(const opcTagInfo& tag, double deviceValue) { return Forward(tag, deviceValue); }

bool HasScalingSteps(const opcTagInfo& tag) {
    return std::any_of(tag.corrections.begin(), tag.corrections.end(), [](const CorrectionInfo& c) {
        return c.operation == CorrectionAdd || c.operation == CorrectionMultiply;
    });
}

double FormatEngineeringValue(const opcTagInfo& tag) {
    const std::optional<DeviceValue> value = TagDeviceValue(tag);
    if (!value || tag.format == ValueFormat::Text) return NAN;
    return Forward(tag, AsDouble(*value));
}

std::string FormatTagText(const opcTagInfo& tag) {
    const std::optional<DeviceValue> value = TagDeviceValue(tag);
    if (!value) return {};
    if (ShowsRaw(tag)) return FormatValueText(tag.format, *value, tag.display);
    const double v = Forward(tag, AsDouble(*value));
    if (IsRealFormat(tag.format)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", tag.format == ValueFormat::Float32 ? 7 : 15, v);
        return text;
    }
    // Example: a raw 1234 with a ×0.1 step shows 123.4, one decimal because the step is 0.1.
    return RangeNumberText(v, DecimalsOfStep(StepOf(tag)));
}

std::variant<std::vector<uint16_t>, ValueTextError> EnteredToRegisters(const opcTagInfo& tag,
                                                                       std::string_view typed) {
    if (!tag.HasFormat()) return ValueTextError::NotANumber;
    if (ShowsRaw(tag)) {
        auto parsed = ParseValueText(tag.format, typed, tag.textRegisters);
        if (const auto* error = std::get_if<ValueTextError>(&parsed)) return *error;
        return EncodeValue(tag.format, tag.wordOrder, tag.textRegisters, std::get<DeviceValue>(parsed));
    }
    // The entry is read as a float64 number whatever the format, since the steps work in doubles.
    auto number = ParseValueText(ValueFormat::Float64, typed, 0);
    if (const auto* error = std::get_if<ValueTextError>(&number)) return *error;
    const double entered = std::get<double>(std::get<DeviceValue>(number));
    const double raw = Backward(tag, entered);
    // A non-finite result, such as one from a multiply-by-zero step, is reported as out of range.
    if (!std::isfinite(raw)) return ValueTextError::OutOfRange;
    if (raw < FormatLowest(tag.format) || raw > FormatHighest(tag.format)) return ValueTextError::OutOfRange;
    DeviceValue value;
    if (IsRealFormat(tag.format)) {
        value = tag.format == ValueFormat::Float32 ? static_cast<double>(static_cast<float>(raw)) : raw;
    } else {
        const double whole = std::round(raw);
        // Converting a double at or above 2^63 to int64_t, or at or above 2^64 to uint64_t, is
        // undefined, so such whole values are refused first.
        const double limit = IsSignedFormat(tag.format) ? 9223372036854775808.0 : 18446744073709551616.0;
        if (whole >= limit) return ValueTextError::OutOfRange;
        // The value written must show the number typed (to a thousandth of a step).
        if (std::fabs(Forward(tag, whole) - entered) > StepOf(tag) * 1e-3) return ValueTextError::NotANumber;
        if (IsSignedFormat(tag.format)) value = static_cast<int64_t>(whole);
        else value = static_cast<uint64_t>(whole);
    }
    return EncodeValue(tag.format, tag.wordOrder, tag.textRegisters, value);
}

}  // namespace nlt
