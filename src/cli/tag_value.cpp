/*
 * Renders a parameter's value for the command line, as text and into a JsonWriter. Both split on
 * HasFormat: without a format, the engineering value goes out as a float or a whole number
 * according to IsReal. With a format, text comes from FormatTagText, while JSON picks a string,
 * null or a number.
 */
#include "tag_value.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "model/tag_format.h"
#include "model/value_codec.h"

namespace nlt::cli {

std::string TagValueText(const opcTagInfo& t) {
    if (t.HasFormat()) return FormatTagText(t);
    const double v = EngineeringValue(t);
    char buf[40];
    // to_chars gives the shortest text that reads back as the same float, e.g. 0.1f as "0.1"; the
    // int64_t cast drops any fraction, so 2.7 gives 2.
    const std::to_chars_result r = t.IsReal() ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                              : std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
    return std::string(buf, r.ptr);
}

void TagValueJson(JsonWriter& w, const opcTagInfo& t) {
    if (!t.HasFormat()) {
        const double v = EngineeringValue(t);
        if (t.IsReal()) w.Float(static_cast<float>(v));
        else w.Int(static_cast<int64_t>(v));
        return;
    }
    const std::optional<DeviceValue> value = TagDeviceValue(t);
    if (!value) {
        w.Null();
        return;
    }
    if (t.format == ValueFormat::Text || (IsIntegerFormat(t.format) && t.display != DisplayBase::Decimal)) {
        w.String(FormatTagText(t));
        return;
    }
    if (HasScalingSteps(t)) {
        const double v = FormatEngineeringValue(t);
        if (std::isfinite(v)) w.Double(v);
        else w.Null();
        return;
    }
    if (const auto* s = std::get_if<int64_t>(&*value)) w.Int(*s);
    else if (const auto* u = std::get_if<uint64_t>(&*value)) w.Uint(*u);
    else if (const auto* d = std::get_if<double>(&*value)) {
        if (!std::isfinite(*d)) w.String(FormatTagText(t));
        else if (t.format == ValueFormat::Float32) w.Float(static_cast<float>(*d));
        else w.Double(*d);
    }
}

}  // namespace nlt::cli
