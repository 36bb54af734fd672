#include "register_flags.h"

namespace nlt::cli {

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
            throw UsageError{"--format expects int16, uint16, int32, uint32, int64, uint64, float32, float64, text, "
                             "hex or binary, got '" + text + "'"};
        }
    }
    if (args.Option("--order", text)) {
        const auto order = ParseWordOrder(text);
        if (!order) throw UsageError{"--order expects ABCD, CDAB, BADC or DCBA, got '" + text + "'"};
        layout.order = *order;
    }
    return layout;
}

LinkOptions ApplyRangeLine(const LineFlags& line, nltConfigDoc& doc, const std::string& name) {
    if (line.port.empty() && line.host.empty()) throw UsageError{"--port COMn|PATH or --host HOST[:PORT] is required"};
    doc.Session().SetName(name);
    return ApplyLineFlags(line, doc);
}

}  // namespace nlt::cli
