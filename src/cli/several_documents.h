// What poll, diff and pull share when they take several documents: each is
// loaded and given the line flags on its own, and their jobs run at once, each
// on its document's line (one line shared by the core when they name the same
// one).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jobs/threaded_job.h"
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

// Starts the jobs of several documents in the order given. Before a job starts
// on a line, the jobs started before it on that line have taken their place on
// it or ended: of two documents on one serial port with other line settings,
// the one later on the command line is the one refused.
class OrderedStarts {
public:
    // Waits (Ctrl+C ends the wait) for the earlier jobs on the line of `document`.
    void Before(const CommandDocument& document) const;
    void Started(const CommandDocument& document, std::shared_ptr<ThreadedJob> job);

private:
    struct Start {
        std::string lineKey;
        std::string owner;
        std::shared_ptr<ThreadedJob> job;
    };
    std::vector<Start> started_;
};

// The heading a document's part of the output starts with when there are several.
std::string DocumentHeading(const std::string& file);

}  // namespace nlt::cli
