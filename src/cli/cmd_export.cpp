// nltconfig-cli export DOC MAP.csv: the register map of a document's
// parameters, in CSV.
#include <string>
#include <vector>

#include "commands.h"
#include "docio/register_map.h"
#include "line_options.h"
#include "model/atomic_file.h"
#include "session/open_document.h"
#include "texts.h"

namespace nlt::cli {

namespace {

int RunExport(const std::vector<std::string>& argv) {
    const auto files = Args(argv).Positional();
    if (files.size() != 2) throw UsageError{UsageText(Usage::DocAndMap)};
    nltConfigDoc doc;
    if (!LoadDocumentFor("export", files[0], doc)) return kExitFailure;
    const std::string csv = WriteRegisterMap(doc.GetTags());
    WriteTextAtomically(files[1], csv);  // FileError names the file; main prints it
    return kExitOk;
}

}  // namespace

const Command& ExportCommand() {
    static const Command command{
        "export",
        "export DOC MAP.csv",
        "Writes the parameters of the document DOC (.nlt or .scf) as a register map in CSV, one row\n"
        "per parameter under a header of every column; import gives the same parameters back.",
        RunExport,
    };
    return command;
}

}  // namespace nlt::cli
