/*
 * Takes --journal FILE and --no-journal, refusing both together or an empty FILE, and sets
 * WriteJournal's path: FILE, or an empty path for --no-journal; with neither, the path is left as
 * it was.
 */
#include "journal_flags.h"

#include <string>

#include "session/write_journal.h"
#include "texts.h"

namespace nlt::cli {

void TakeJournalFlags(Args& args) {
    std::string path;
    const bool given = args.Option("--journal", path);
    const bool none = args.Flag("--no-journal");
    if (given && none) throw UsageError{NotBothText("--journal", "--no-journal", false)};
    if (given && path.empty()) throw UsageError{UsageText(Usage::JournalFile)};
    if (given) WriteJournal::SetPath(path);
    if (none) WriteJournal::SetPath(std::string());
}

}  // namespace nlt::cli
