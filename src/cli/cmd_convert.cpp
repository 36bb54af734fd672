// nltconfig-cli convert IN OUT: reads IN by its name and writes OUT by the
// export rule; any name that selects neither a report nor an OPC-server
// configuration gets the document file (a backup, /dev/stdout, /dev/null).
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "docio/docio.h"
#include "session/open_document.h"
#include "texts.h"
#include "text/encoding.h"

namespace nlt::cli {

namespace {

int RunConvert(const std::vector<std::string>& argv) {
    const auto files = Args(argv).Positional();
    if (files.size() != 2) throw UsageError{UsageText(Usage::InAndOut)};
    const std::string& in = files[0];
    const std::string& out = files[1];

    if (!KnownDocumentName("convert", in)) return kExitFailure;
    nltConfigDoc doc;
    LoadDocument(in, doc);  // FileError names the file; main prints it
    try {
        if (ExportKindForPath(out) == ExportKind::Unknown)
            SaveDocument(out, doc);
        else
            ExportDocument(out, doc, false, FileNameOf(in));  // the report is titled with IN's file name
    } catch (const OpcExportRefused& refused) {
        std::vector<std::string> names;
        for (const std::string& n : refused.names()) names.push_back(Cp1251ToUtf8(n));
        std::fprintf(stderr, "nltconfig-cli convert: %s: %s\n", out.c_str(), OpcExportRefusedText(names).c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

const Command& ConvertCommand() {
    static const Command command{
        "convert",
        "convert IN OUT",
        "Reads IN (a file name containing .scf: OPC-server configuration, else .nlt: document) and\n"
        "writes OUT by its file name: containing .txt the text report, else .scf the OPC-server\n"
        "configuration, any other name the document file. A file OUT is replaced only when it was written\n"
        "completely; a pipe or character device OUT is written into as it is.",
        RunConvert,
    };
    return command;
}

}  // namespace nlt::cli
