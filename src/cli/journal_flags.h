// --journal FILE and --no-journal of the commands that write to a device.
#pragma once

#include "command.h"

namespace nlt::cli {

inline constexpr const char* kJournalFlagsHelp =
    "  --journal FILE       append the write journal's lines to FILE instead of\n"
    "                       $XDG_STATE_HOME/nltconfig/journal.csv\n"
    "  --no-journal         write no journal lines\n";

// Takes the two flags and points the write journal where they say.
void TakeJournalFlags(Args& args);

}  // namespace nlt::cli
