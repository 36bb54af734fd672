// File → "Импорт карты регистров (CSV)..." and "Экспорт карты регистров (CSV)...":
// a new document from a register map, and the map of a document's parameters.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "docio/register_map.h"

class QWidget;

namespace nlt {

class CMainFrame;
class nltDocument;

class RegisterMapCommand {
    Q_DECLARE_TR_FUNCTIONS(nlt::RegisterMapCommand)
public:
    // Asks for a CSV file and opens its parameters as a new, unsaved document;
    // a row that cannot be read is told with its line and nothing opens.
    static void Import(CMainFrame* frame);
    // Asks for a file name and writes the document's parameters there.
    static void Export(nltDocument* doc, QWidget* parent);
    // The import's error: "строка 7: столбец "address": ...".
    static QString ErrorText(const RegisterMapError& error, const std::vector<opcTagInfo>& tags = {});
};

}  // namespace nlt
