// Conversions between the code-page-1251 bytes that the model keeps and the
// Unicode forms used at the edges (UI, terminal, JSON).
#pragma once

#include <string>
#include <string_view>

namespace nlt {

std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters that code page 1251 cannot hold become '?'. Invalid UTF-8 bytes too.
std::string Utf8ToCp1251(std::string_view utf8);
// UTF-16 (as read from wide strings in files) to code page 1251, unmappable -> '?'.
std::string Utf16ToCp1251(std::u16string_view utf16);

}  // namespace nlt
