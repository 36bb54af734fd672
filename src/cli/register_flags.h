// What `read` and `write-registers` share: the --format and --order flags of a
// plain register run, and the line of a run without a document.
#pragma once

#include <string>

#include "command.h"
#include "jobs/register_range.h"
#include "line_options.h"

namespace nlt::cli {

inline constexpr const char* kRangeFormatHelp =
    "  --format F           int16, uint16, int32, uint32, int64, uint64, float32,\n"
    "                       float64, text, hex or binary (default uint16; hex and\n"
    "                       binary are uint16 shown so)\n"
    "  --order O            ABCD (default), CDAB, BADC or DCBA: the byte order of a\n"
    "                       value of several registers (CDAB: low word first; BADC:\n"
    "                       bytes swapped in each register)\n";

// Removes --format and --order from args. Throws UsageError.
RangeLayout TakeRangeLayout(Args& args, bool& formatGiven);

// A document of no file that carries the line of a register run: the line
// flags applied (--port or --host required), its session named `name`.
LinkOptions ApplyRangeLine(const LineFlags& line, nltConfigDoc& doc, const std::string& name);

}  // namespace nlt::cli
