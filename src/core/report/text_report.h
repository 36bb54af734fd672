// The printable text report of a document: a fixed-width table of every tag
// with its current engineering value, in code page 1251 with CR LF line ends.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "model/document.h"

namespace nlt {

// The date line's text for a moment in local time, "%d-%m-%Y %H:%M:%S";
// empty when the time cannot be converted.
std::string FormatReportDate(std::time_t when);

// The whole report as the bytes of the file. titleUtf8 is the document's title
// (its file name, or the generated name of a new document); it is converted to
// code page 1251. dateText is printed as given.
std::string BuildTextReport(const std::vector<opcTagInfo>& tags, std::string_view titleUtf8,
                            std::string_view dateText);

// Writes the report of doc to path, all or nothing (the file is replaced only
// when the whole report was written). Throws FileError.
void WriteTextReport(const std::string& path, const DocumentContent& doc, std::string_view titleUtf8,
                     std::time_t when = std::time(nullptr));

}  // namespace nlt
