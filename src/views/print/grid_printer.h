// Printing of the parameter grid: the visible columns in their on-screen order
// without the last two, group headings, the Arial body font, no page header,
// and a footer band with the document's path and the page number.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QFont;
class QPrinter;
class QTreeView;
class QWidget;

namespace nlt {

class GridPrinter {
public:
    // view: the grid whose model, header order and hidden columns are printed.
    // documentPath: the document's path, empty for a document never saved.
    GridPrinter(const QTreeView& view, QString documentPath);

    // Logical model columns printed, in their on-screen order.
    QList<int> PrintedColumns() const;
    QStringList PrintedColumnTitles() const;

    // "<path>, cтраница <page>" (the c is a Latin c).
    static QString FooterText(const QString& documentPath, int page);

    // Arial, 10 screen pixels high scaled to the printer's resolution, normal weight.
    static QFont BodyFont(const QPrinter& printer);

    // Prints every row; returns the number of pages, 0 when the printer could
    // not be started.
    int Print(QPrinter& printer) const;

private:
    const QTreeView& view_;
    QString path_;
};

// The print preview of the grid (a modal QPrintPreviewDialog).
void ShowGridPrintPreview(const QTreeView& view, const QString& documentPath, QWidget* parent);
// The print dialog, then printing; false when the user cancelled.
bool PrintGridWithDialog(const QTreeView& view, const QString& documentPath, QWidget* parent);

}  // namespace nlt
