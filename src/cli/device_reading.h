// What diff and pull share: one reading of the device a document describes.
#pragma once

#include <optional>
#include <string>

#include "jobs/device_read.h"
#include "line_options.h"

namespace nlt::cli {

// Reads the device once (Ctrl+C stops it); empty, with the reason on stderr,
// when the link could not be opened.
std::optional<DeviceReading> ReadDevice(const char* command, const std::string& file, const LineFlags& line,
                                        nltConfigDoc& doc, bool writableOnly);

// The parameter's name as UTF-8.
std::string NameOf(const opcTagInfo& t);

// One line on stderr for each parameter that was not read, saying why.
void PrintUnread(const char* command, const DeviceReading& reading);

}  // namespace nlt::cli
