/*
 * Parses the --format and --order flags of a plain register run into a RangeLayout, and gives a
 * document with no file the line of that run, for read and write-registers.
 */
#include "register_flags.h"

#include "texts.h"

namespace nlt::cli {

// "hex" and "binary" are not formats of their own: both become UInt16 with a display base.
// formatGiven reports whether --format was present, which the layout's default cannot show.
RangeLayout TakeRangeLayout(Args& args, bool& formatGiven) {
    RangeLayout layout;
    std::string text;
    formatGiven = args.Option("--format", text);
    if (formatGiven) {
        if (text == "hex" || text == "binary") {
            layout.format = ValueFormat::UInt16;
            layout.display = text == "hex" ? DisplayBase::Hex : DisplayBase::Binary;
        } else if (const auto format = ParseValueFormat(text)) {
            layout.format = *format;
        } else {
            throw UsageError{UsageText(Usage::FormatNames) + GotText(text)};
        }
    }
    if (args.Option("--order", text)) {
        const auto order = ParseWordOrder(text);
        if (!order) throw UsageError{UsageText(Usage::OrderNames) + GotText(text)};
        layout.order = *order;
    }
    return layout;
}

LinkOptions ApplyRangeLine(const LineFlags& line, nltConfigDoc& doc, const std::string& name) {
    // Without a file there is no device to fall back on, so --port or --host is required before
    // ApplyLineFlags.
    if (line.port.empty() && line.host.empty()) throw UsageError{UsageText(Usage::PortOrHostRequired)};
    doc.Session().SetName(name);
    return ApplyLineFlags(line, doc);
}

}  // namespace nlt::cli
