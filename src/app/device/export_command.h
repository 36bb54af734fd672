// The document's export command ("Экспортировать..."): a text report or an
// OPC-server configuration, chosen by the name the user picks.
#pragma once

#include <QString>

class QWidget;

namespace nlt {

class nltConfigDoc;

// Asks the user for the export file; an empty result means cancelled.
class ExportPathChooser {
public:
    virtual ~ExportPathChooser() = default;
    virtual QString Choose(QWidget* parent, const QString& initialFolder) = 0;
};

// The save dialog: filter "Текстовый файл (*.txt)" / "Файл конфигурации
// TelmarOPC (*.scf)", starting in initialFolder, asking before overwriting.
class DialogExportPathChooser : public ExportPathChooser {
public:
    QString Choose(QWidget* parent, const QString& initialFolder) override;
};

// The folder of a document path with its trailing '/', empty for a document
// that was never saved.
QString ExportInitialFolder(const QString& documentPath);

enum class ExportOutcome { Cancelled, Written, UnknownType, Failed };

// Asks for a name and writes the document by it: ".txt" anywhere gives the text
// report, else ".scf" the OPC-server configuration, else the message
// "Неизвестный тип файла выбрал ты.". A file that cannot be written is named in a
// message; nothing half-written is left behind. documentTitle is printed at the
// top of the report. chooser nullptr = the dialog.
ExportOutcome RunExportCommand(nltConfigDoc& doc, const QString& documentPath, const QString& documentTitle,
                               QWidget* parent, ExportPathChooser* chooser = nullptr);

}  // namespace nlt
