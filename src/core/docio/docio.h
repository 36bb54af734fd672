// The rules that pick a file format by a path, kept once for the GUI and the CLI.
#pragma once

#include <vector>

#include <stdexcept>

#include <string>

#include "model/document.h"
#include "model/file_error.h"

namespace nlt {

enum class DocumentFileKind { OpcConfiguration, Document, Unknown };

// The last component of a path: what follows its last '/'. The type rules
// below look only at it, so a folder's name never decides a file's format.
std::string FileNameOf(const std::string& path);

// ".scf" anywhere in the file name selects the OPC-server reader, else ".nlt"
// the document reader, else nothing is read.
DocumentFileKind DocumentKindForPath(const std::string& path);

// Reads the file into doc (after doc.Reset()) by the rule above, then numbers
// the groups. Throws FileError; doc is left empty-but-valid on failure.
// Unknown kinds leave the document empty and return false.
bool LoadDocument(const std::string& path, DocumentContent& doc);

// Writes the document file (.nlt) atomically. Throws FileError.
// Both take doc.Mutex() while they touch the records: callers must not hold it.
void SaveDocument(const std::string& path, const DocumentContent& doc);

enum class ExportKind { TextReport, OpcConfiguration, DocumentFile, Unknown };

// ".txt" in the file name selects the text report, else ".scf" the OPC-server
// configuration; allowDocument adds ".nlt" as a third choice (the CLI's convert).
ExportKind ExportKindForPath(const std::string& path, bool allowDocument = false);

// Writes by ExportKindForPath atomically; returns the kind written, Unknown when
// nothing was written (the caller tells the user the type is unknown). Throws FileError.
// reportTitle (UTF-8) is the document's title printed by the text report: its
// file name, or the generated name of a document never saved.
// The OPC server's file cannot carry these parameters (OpcUnsupportedParameters,
// names in code page 1251): nothing was written.
class OpcExportRefused : public std::runtime_error {
public:
    explicit OpcExportRefused(std::vector<std::string> names)
        : std::runtime_error("the OPC server's file cannot carry value formats"), names_(std::move(names)) {}
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// Throws OpcExportRefused for an OPC-server file of a document with parameters it cannot carry.
ExportKind ExportDocument(const std::string& path, const DocumentContent& doc, bool allowDocument = false,
                          const std::string& reportTitle = std::string());

}  // namespace nlt
