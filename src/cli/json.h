// A small streaming JSON writer for the CLI's --json outputs. Strings are
// taken as UTF-8 and escaped; invalid UTF-8 becomes U+FFFD so the output is
// always valid JSON. Non-finite numbers are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace nlt::cli {

// The quoted, escaped JSON form of a UTF-8 text.
std::string JsonQuote(std::string_view utf8);

class JsonWriter {
public:
    // indent 0 writes everything on one line; otherwise nested values go on
    // lines of their own, indented by that many spaces per level.
    explicit JsonWriter(int indent = 0) : indent_(indent) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // Inside an object: the name of the next value.
    JsonWriter& Key(std::string_view name);

    JsonWriter& String(std::string_view utf8);
    JsonWriter& Int(int64_t v);
    JsonWriter& Uint(uint64_t v);
    JsonWriter& Double(double v);  // shortest form that reads back the same double
    JsonWriter& Float(float v);    // shortest form that reads back the same float
    JsonWriter& Bool(bool v);
    JsonWriter& Null();

    // Key and value in one call.
    template <typename T>
    JsonWriter& Field(std::string_view name, T value);

    // The text written so far; complete once every container is closed.
    const std::string& Text() const { return out_; }
    bool Complete() const { return stack_.empty() && wroteRoot_; }

private:
    void BeforeValue();
    void NewLine();
    JsonWriter& Close(char bracket);

    struct Level {
        bool isObject;
        bool empty = true;
    };
    int indent_;
    std::string out_;
    std::vector<Level> stack_;
    bool afterKey_ = false;
    bool wroteRoot_ = false;
};

template <typename T>
JsonWriter& JsonWriter::Field(std::string_view name, T value) {
    Key(name);
    if constexpr (std::is_same_v<T, bool>) return Bool(value);
    else if constexpr (std::is_same_v<T, float>) return Float(value);
    else if constexpr (std::is_floating_point_v<T>) return Double(value);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) return Int(value);
    else if constexpr (std::is_integral_v<T>) return Uint(value);
    else return String(std::string_view(value));
}

}  // namespace nlt::cli
