// printf-style formatting into a std::string, for building log lines.
#pragma once

#include <string>

namespace nlt {

// The whole text, however long; empty when the format cannot be applied.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...);

}  // namespace nlt
