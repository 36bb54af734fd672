// One field of a CSV line.
#pragma once

#include <string>
#include <string_view>

namespace nlt {

// `text` as a CSV field: as it is, or quoted (with its quotes doubled) when it
// holds the separator, a quote or a line break.
std::string CsvField(std::string_view text, char separator);

}  // namespace nlt
