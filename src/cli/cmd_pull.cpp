// nltconfig-cli pull FILE --output OUT ...: one reading of the device the
// document describes, written into a copy of the document. Sends no write.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "device_reading.h"
#include "docio/docio.h"

namespace nlt::cli {

namespace {

int RunPull(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool partial = args.Flag("--partial");
    std::string out;
    if (!args.Option("--output", out)) throw UsageError{"--output OUT is required"};
    if (ExportKindForPath(out, true) != ExportKind::DocumentFile) throw UsageError{"--output must name a .nlt file"};
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{"expects one FILE"};

    nltConfigDoc doc;
    if (!LoadDocumentFor("pull", files[0], doc)) return kExitFailure;
    // The copy written out is FILE as it stands: the line flags reach the device
    // only, not the file.
    DocumentContent copy;
    LoadDocument(files[0], copy);
    const std::optional<DeviceReading> reading = ReadDevice("pull", files[0], line, doc, false);
    if (!reading) return kExitFailure;
    const bool complete = reading->done && reading->Unanswered() == 0;
    PrintUnread("pull", *reading);
    if (!reading->done) {
        std::fprintf(stderr, "nltconfig-cli pull: stopped, %s not written\n", out.c_str());
        return kExitFailure;
    }
    if (!complete && !partial) {
        std::fprintf(stderr, "nltconfig-cli pull: %d parameters could not be read, %s not written (--partial writes it)\n",
                     reading->Unanswered(), out.c_str());
        return kExitFailure;
    }
    // A backup with nothing of the device in it is no backup, --partial or not.
    const bool anyRead = std::any_of(reading->reads.begin(), reading->reads.end(),
                                     [](const TagRead& r) { return r.outcome == TagReadOutcome::Read; });
    if (!anyRead && !complete) {
        std::fprintf(stderr, "nltconfig-cli pull: no parameter could be read, %s not written\n", out.c_str());
        return kExitFailure;
    }
    const int read = StoreReadings(copy, *reading);
    SaveDocument(out, copy);
    std::printf("%d parameters read into %s\n", read, out.c_str());
    return kExitOk;
}

}  // namespace

const Command& PullCommand() {
    static const Command command{
        "pull",
        "pull FILE --output OUT.nlt [--port COMn|PATH | --host HOST[:PORT]] [line flags] [--partial]",
        "Reads every parameter of the document from the device once and writes OUT: FILE\n"
        "with the values the device holds (a backup to upload later). When any parameter\n"
        "could not be read it writes nothing and lists them, each with the reason;\n"
        "--partial writes OUT anyway, with those parameters as FILE has them, unless\n"
        "none was read at all. Line flags reach the device only; OUT keeps FILE's\n"
        "settings.\n\n" +
            std::string(kLineFlagsHelp) +
            "  --output OUT.nlt     the document to write\n"
            "  --partial            write OUT even when some parameters could not be read (not\n"
            "                       when none could)\n\n"
            "Exit codes: 0 written, 1 not written (a parameter unread, the port, the file), 2 usage.",
        RunPull,
    };
    return command;
}

}  // namespace nlt::cli
