/*
 * Formats into a 512-byte stack buffer first; when vsnprintf reports a longer result, it formats
 * again into a string sized for the terminator and then trims that.
 */
#include "log/format.h"

#include <cstdarg>
#include <cstdio>

namespace nlt {

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(n));
    return text;
}

}  // namespace nlt
