/*
 * Picks an output format from the file name and writes the document in it: a text report, an
 * OPC-server configuration stored atomically while holding the document's mutex, or a document
 * file through SaveDocument. A name that selects no format writes nothing and returns Unknown,
 * which the caller reports.
 */
#include <mutex>

#include "docio/docio.h"
#include "model/archive.h"
#include "report/text_report.h"
#include "scf/opc_file.h"

namespace nlt {

ExportKind ExportKindForPath(const std::string& path, bool allowDocument) {
    // Plain case-sensitive substring tests, ".txt" first: "a.txt.scf" is a report.
    const std::string name = FileNameOf(path);
    if (name.find(".txt") != std::string::npos) return ExportKind::TextReport;
    if (name.find(".scf") != std::string::npos) return ExportKind::OpcConfiguration;
    if (allowDocument && name.find(".nlt") != std::string::npos) return ExportKind::DocumentFile;
    return ExportKind::Unknown;
}

ExportKind ExportDocument(const std::string& path, const DocumentContent& doc, bool allowDocument,
                          const std::string& reportTitle) {
    const ExportKind kind = ExportKindForPath(path, allowDocument);
    switch (kind) {
        case ExportKind::TextReport:
            WriteTextReport(path, doc, reportTitle);
            break;
        case ExportKind::OpcConfiguration:
            // The refusal is checked before StoreFileAtomically runs, so a document the OPC file
            // cannot carry stores nothing at path.
            if (std::vector<std::string> refused = OpcUnsupportedParameters(doc.GetTags()); !refused.empty())
                throw OpcExportRefused(std::move(refused));
            StoreFileAtomically(path, [&](Archive& ar) {
                // The lock is taken only inside the writer callback, so callers must not already
                // hold doc.Mutex().
                std::lock_guard lock(doc.Mutex());
                WriteOpcConfiguration(ar, doc);
            });
            break;
        case ExportKind::DocumentFile:
            SaveDocument(path, doc);
            break;
        // Nothing is written; returning Unknown is the caller's only signal.
        case ExportKind::Unknown:
            break;
    }
    return kind;
}

}  // namespace nlt
