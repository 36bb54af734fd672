// nltconfig-cli import MAP.csv --output DOC.nlt [line flags]: a new document
// from a register map in CSV.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "docio/docio.h"
#include "docio/register_map.h"
#include "line_options.h"
#include "session/open_document.h"
#include "texts.h"

namespace nlt::cli {

namespace {

// Reads the file as bytes, without newline translation; false when it cannot be opened or the
// stream fails while reading, and text is then left as it was.
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    text = all.str();
    return true;
}

// True when any of the flags tested here was given; it decides whether the new document's line is
// touched at all.
bool AnyLineFlag(const LineFlags& f) {
    return !f.port.empty() || !f.host.empty() || f.rtuOverTcp || f.baud || f.parity || f.stopBits || f.timeout ||
           f.address || f.readGap;
}

int RunImport(const std::vector<std::string>& argv) {
    Args args(argv);
    std::string output;
    // --output is taken and checked before the line flags, and an empty name counts as missing.
    if (!args.Option("--output", output) || output.empty()) throw UsageError{UsageText(Usage::OutputDocument)};
    const LineFlags flags = TakeLineFlags(args);
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{UsageText(Usage::OneMap)};
    // Only a document file name is accepted for the output.
    if (DocumentKindForPath(output) != DocumentFileKind::Document)
        throw UsageError{UsageText(Usage::OutputDocumentFile)};
    const std::string& path = files[0];

    std::string csv;
    if (!ReadWholeFile(path, csv)) {
        std::fprintf(stderr, "nltconfig-cli import: %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitFailure;
    }
    // The result holds either a RegisterMapError, reported with the map's path, or the parameters,
    // which become the new document's tags.
    auto result = ReadRegisterMap(csv, DefaultGroupNameText());
    if (const auto* error = std::get_if<RegisterMapError>(&result)) {
        std::fprintf(stderr, "nltconfig-cli import: %s: %s\n", path.c_str(), RegisterMapErrorText(*error).c_str());
        return kExitFailure;
    }
    nltConfigDoc doc;
    doc.tags = std::move(std::get<std::vector<opcTagInfo>>(result));
    // Without line flags the new document keeps the line settings a fresh nltConfigDoc has.
    if (AnyLineFlag(flags)) ApplyLineFlags(flags, doc);
    // Nothing is written before this point, so a map that cannot be read leaves no file behind.
    SaveDocument(output, doc);  // FileError names the file; main prints it
    return kExitOk;
}

}  // namespace

const Command& ImportCommand() {
    static const Command command{
        "import",
        "import MAP.csv --output DOC.nlt [line flags]",
        "Makes the document DOC.nlt from a register map in CSV (UTF-8, a header row naming the\n"
        "columns; see the manual page for them). A row that cannot be read is named with its line\n"
        "and the reason, and nothing is written. The line flags set the new document's line.",
        RunImport,
    };
    return command;
}

}  // namespace nlt::cli
