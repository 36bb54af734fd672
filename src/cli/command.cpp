/*
 * Args works on its own copy of the words and removes each flag or option it takes, so commands
 * call Flag and Option first and Positional last, which rejects any leftover "--" word.
 * ParseInteger reads a bounded decimal integer; KnownDocumentName checks a path's kind before
 * anything is read.
 */
#include "command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "docio/docio.h"
#include "texts.h"

namespace nlt::cli {

bool Args::Flag(const std::string& name) {
    auto it = std::find(args_.begin(), args_.end(), name);
    if (it == args_.end()) return false;
    args_.erase(it);
    return true;
}

bool Args::Option(const std::string& name, std::string& value) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == name) {
            // A trailing "--name" with nothing after it is a usage error; any next word, even one
            // starting with "--", is taken as the value.
            if (i + 1 >= args_.size()) throw UsageError{NeedsValueText(name)};
            value = args_[i + 1];
            args_.erase(args_.begin() + static_cast<long>(i), args_.begin() + static_cast<long>(i) + 2);
            return true;
        }
        // The "--name=V" form: "--id=5" gives "5", and "--id=" an empty value.
        if (args_[i].rfind(name + "=", 0) == 0) {
            value = args_[i].substr(name.size() + 1);
            args_.erase(args_.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

std::vector<std::string> Args::Options(const std::string& name) {
    std::vector<std::string> values;
    std::string v;
    while (Option(name, v)) values.push_back(v);
    return values;
}

std::vector<std::string> Args::Positional() const {
    for (const auto& a : args_)
        if (a.size() > 1 && a[0] == '-' && a[1] == '-') throw UsageError{UnknownOptionText(a)};
    return args_;
}

long long ParseInteger(const std::string& option, const std::string& text, long long lo, long long hi) {
    // Decimal digits only, with a minus sign where the range allows one: a
    // leading zero is decimal too (08 is 8), never octal.
    const bool negative = !text.empty() && text[0] == '-' && lo < 0;
    const std::string digits = negative ? text.substr(1) : text;
    long long v = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 10);
    // std::from_chars reads a minus for signed types, so a minus left in digits is refused: "-3"
    // with lo 0, or "--3" with any range, fails; so do "+3", overflow and trailing text.
    if (!digits.empty() && digits[0] != '-' && error == std::errc() && end == digits.data() + digits.size()) {
        if (negative) v = -v;
        if (v >= lo && v <= hi) return v;
    }
    throw UsageError{ExpectsIntegerText(option, lo, hi, text)};
}

bool KnownDocumentName(const char* command, const std::string& path) {
    if (DocumentKindForPath(path) != DocumentFileKind::Unknown) return true;
    std::fprintf(stderr, "nltconfig-cli %s: %s\n", command, UnknownFileTypeText(path).c_str());
    return false;
}

}  // namespace nlt::cli
