// The journal of values written to devices: one CSV line (UTF-8) per write,
// whoever made it (a grid edit, the CLI's write, the upload), appended to
// $XDG_STATE_HOME/nltconfig/journal.csv (~/.local/state/nltconfig/journal.csv
// unless set). A journal that cannot be written never stops a write: it costs
// one level-0 line and nothing else, as does a journal with no place to go
// (neither variable set). A line is in the file whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

struct JournalEntry {
    std::string document;  // the document's path (or title)
    std::string line;      // the port or host the job talked over
    unsigned device = 0;
    int32_t id = 0;
    std::string name;     // UTF-8
    std::string before;   // the value before, as the grid shows it; empty when not known
    std::string written;  // the value written, as the grid shows it
    std::string outcome;  // "verified", "differs (device holds V)", ...: jobs/write_verify.h, JournalOutcomeText
};

// The columns of a journal line, in file order.
inline constexpr const char* kJournalHeader = "time,document,line,device,id,parameter,before,written,outcome";

class WriteJournal {
public:
    // $XDG_STATE_HOME/nltconfig/journal.csv, else $HOME/.local/state/nltconfig/journal.csv;
    // empty when neither variable is set.
    static std::string DefaultPath();
    // The file the program appends to (DefaultPath() until set); empty: no journal.
    static void SetPath(const std::string& path);
    // Back to DefaultPath(), read at each append.
    static void UseDefaultPath();
    static std::string Path();

    // Appends one line stamped with the local time and its offset. Creates the
    // folder and the file (with the header line) when missing. Thread-safe.
    static void Append(const JournalEntry& entry);

    // The lines of a journal file without its header, each split into its
    // columns, newest first. Empty when the file cannot be read.
    static std::vector<std::vector<std::string>> Read(const std::string& path);
};

// A register value of `tag` as the grid shows it (its scaling steps applied).
std::string JournalValueText(const opcTagInfo& tag, uint32_t raw);
// The same for a parameter with a value format holding `registers`: as
// FormatTagText shows it.
std::string JournalRegistersText(const opcTagInfo& tag, const std::vector<uint16_t>& registers);

}  // namespace nlt
