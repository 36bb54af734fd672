// What diff and pull share: one reading of the device each document describes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/device_read.h"
#include "line_options.h"
#include "several_documents.h"

namespace nlt::cli {

// Reads the device of each document once, all at once, each on its line
// (Ctrl+C stops them); one reading per document, empty for a document that
// could not be read and, with the reason on stderr, one whose link could not
// be opened.
struct DocumentReading {
    std::optional<DeviceReading> reading;
    std::string error;  // why there is none, as the JSON outputs say it
};
std::vector<DocumentReading> ReadDevices(const char* command, std::vector<CommandDocument>& documents,
                                         const LineFlags& line, bool writableOnly);

// The parameter's name as UTF-8.
std::string NameOf(const opcTagInfo& t);

// One line on stderr for each parameter that was not read, saying why; after
// "FILE: " when `file` is not empty (several documents).
void PrintUnread(const char* command, const DeviceReading& reading, const std::string& file = {});

}  // namespace nlt::cli
