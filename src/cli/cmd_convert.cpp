// nltconfig-cli convert IN OUT: reads IN by its name and writes OUT by the
// export rule, which here also accepts a document file.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "docio/docio.h"

namespace nlt::cli {

namespace {

// The title a report prints for a document read from `path`: its file name.
std::string FileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int RunConvert(const std::vector<std::string>& argv) {
    const auto files = Args(argv).Positional();
    if (files.size() != 2) throw UsageError{"expects IN and OUT"};
    const std::string& in = files[0];
    const std::string& out = files[1];

    if (!KnownDocumentName("convert", in)) return kExitFailure;
    // Checked before reading, so nothing is read or written for a bad OUT.
    if (ExportKindForPath(out, true) == ExportKind::Unknown) {
        std::fprintf(stderr, "nltconfig-cli convert: %s: %s\n", out.c_str(), kUnknownExportTypeText);
        return kExitFailure;
    }
    nltConfigDoc doc;
    LoadDocument(in, doc);  // FileError names the file; main prints it
    ExportDocument(out, doc, true, FileName(in));
    return kExitOk;
}

const CommandRegistration kConvert{{
    "convert",
    "convert IN OUT",
    "Reads IN (a name containing .scf: OPC-server configuration, else .nlt: document) and writes\n"
    "OUT by its name: containing .txt the text report, else .scf the OPC-server configuration,\n"
    "else .nlt the document file. OUT is replaced only when it was written completely.",
    RunConvert,
}};

}  // namespace

}  // namespace nlt::cli
