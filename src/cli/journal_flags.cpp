#include "journal_flags.h"

#include <string>

#include "session/write_journal.h"

namespace nlt::cli {

void TakeJournalFlags(Args& args) {
    std::string path;
    const bool given = args.Option("--journal", path);
    const bool none = args.Flag("--no-journal");
    if (given && none) throw UsageError{"give --journal or --no-journal, not both"};
    if (given && path.empty()) throw UsageError{"--journal expects a file"};
    if (given) WriteJournal::SetPath(path);
    if (none) WriteJournal::SetPath(std::string());
}

}  // namespace nlt::cli
