/*
 * Quotes a CSV field only when needed: a field holding the separator, a quote or a line break is
 * wrapped in quotes with each quote doubled, so a"b becomes "a""b".
 */
#include "text/csv.h"

namespace nlt {

std::string CsvField(std::string_view text, char separator) {
    const char special[] = {separator, '"', '\r', '\n'};
    if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace nlt
