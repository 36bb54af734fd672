// What poll, diff and pull share when they take several documents: each is
// loaded and given the line flags on its own, and their jobs run at once, each
// on its document's line (one line shared by the core when they name the same
// one).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "line_options.h"

namespace nlt::cli {

// One document of the command line.
struct CommandDocument {
    std::string file;                   // as given
    std::unique_ptr<nltConfigDoc> doc;  // empty when the file could not be read
    LinkOptions link;                   // from ApplyLineFlags
    std::string lineKey;                // the line its job will use
};

// Reads each FILE and applies the line flags to it. A file that cannot be read
// is reported on stderr (as LoadDocumentFor does, or the file error) and left
// without a document; the others go on. Throws UsageError as ApplyLineFlags.
std::vector<CommandDocument> LoadDocuments(const char* command, const std::vector<std::string>& files,
                                           const LineFlags& line);

// Holds each serial line that several of the documents name for as long as it
// lives, at the line settings of the first of them: a later document that asks
// other settings of the port is refused (with the first named as the holder)
// however its job's turn falls, even when the first one's job has ended. A line
// that cannot be opened is not held; its jobs report why themselves.
class SharedSerialLines {
public:
    explicit SharedSerialLines(const std::vector<const CommandDocument*>& documents);
    ~SharedSerialLines();
    SharedSerialLines(const SharedSerialLines&) = delete;
    SharedSerialLines& operator=(const SharedSerialLines&) = delete;

private:
    std::vector<std::unique_ptr<Link>> held_;
};

// The heading a document's part of the output starts with when there are several.
std::string DocumentHeading(const std::string& file);

}  // namespace nlt::cli
