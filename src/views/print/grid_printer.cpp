/*
 * Lays the grid out on paper. Print flattens the view's model into Lines (group headings and leaf
 * rows) with CollectLines, takes the printed columns and their titles from the header, and sizes
 * the columns from their on-screen widths, scaled first to the printer's resolution and then to
 * the page width. It then paints each page as a title row, ruled body rows and a footer band. Font
 * and column sizes follow the ratio of printer DPI to screen DPI, so a printout keeps the screen's
 * proportions at any resolution. ShowGridPrintPreview and PrintGridWithDialog wrap a short-lived
 * GridPrinter around Qt's preview and print dialogs; it holds only a reference to the view, which
 * must outlive it.
 */
#include "grid_printer.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace nlt {

namespace {

const QColor kFooterBand(245, 245, 245);
const QColor kRuleColour(160, 160, 160);
const QColor kGroupBand(230, 230, 230);

// One printed row. A heading keeps its text in cells[0] and spans the table; a plain row keeps one
// text per printed column, in the same order as the columns list.
struct Line {
    bool group = false;
    QStringList cells;  // for a group heading: one text
};

// Falls back to 96 dots per inch when there is no primary screen, so the printer-to-screen ratios
// stay finite.
double ScreenDpiX() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}
double ScreenDpiY() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

// The rows in the order the view shows them: a heading per parent row, then
// its children.
void CollectLines(const QAbstractItemModel& model, const QModelIndex& parent, const QList<int>& columns,
                  QList<Line>& out) {
    // A row is a heading when its column-0 item has children, and its own cells are not printed.
    // Nested groups recurse, so each level's heading comes before its children in depth-first
    // order.
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex first = model.index(r, 0, parent);
        if (model.hasChildren(first)) {
            Line heading;
            heading.group = true;
            QString text;
            // The heading text is the first non-empty cell of the parent row across all model
            // columns, not only the printed ones; if every cell is empty the heading is blank.
            for (int c = 0; c < model.columnCount(parent) && text.isEmpty(); ++c)
                text = model.index(r, c, parent).data(Qt::DisplayRole).toString();
            heading.cells << text;
            out << heading;
            CollectLines(model, first, columns, out);
            continue;
        }
        Line line;
        // Columns are logical model columns read in printed order, so cells[i] lines up with
        // widths[i] in Print.
        for (int c : columns) line.cells << model.index(r, c, parent).data(Qt::DisplayRole).toString();
        out << line;
    }
}

}  // namespace

GridPrinter::GridPrinter(const QTreeView& view, QString documentPath) : view_(view), path_(std::move(documentPath)) {}

QList<int> GridPrinter::PrintedColumns() const {
    const QHeaderView* header = view_.header();
    QList<int> visible;
    for (int v = 0; v < header->count(); ++v) {
        // logicalIndex maps visual position v to a model column, so the list follows the order the
        // headers are shown in; hidden sections are skipped.
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) visible << logical;
    }
    // The last two visible columns (range and comment by default) stay off paper.
    if (visible.size() <= 2) return {};
    // With two or fewer visible columns the table gets no columns at all: no titles, widths or
    // cells. Otherwise, for example, visible columns [0, 3, 1, 2, 4] become [0, 3, 1].
    visible.resize(visible.size() - 2);
    return visible;
}

QStringList GridPrinter::PrintedColumnTitles() const {
    QStringList titles;
    const QAbstractItemModel* model = view_.model();
    if (!model) return titles;
    // Titles come in the same order as PrintedColumns, so titles[i] labels widths[i] in Print.
    for (int c : PrintedColumns()) titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

// Goes through the nlt::GridPrinter translation context, so a translation can replace the pattern.
// An empty path leaves the text starting with the comma.
QString GridPrinter::FooterText(const QString& documentPath, int page) {
    return QCoreApplication::translate("nlt::GridPrinter", "%1, cтраница %2").arg(documentPath).arg(page);
}

QFont GridPrinter::BodyFont(const QPrinter& printer) {
    QFont body(QStringLiteral("Arial"));
    body.setStyleHint(QFont::SansSerif);
    // Scales a 10-pixel screen size by printer DPI over screen DPI: at 1200 dpi against a 96 dpi
    // screen, 10 × 1200 / 96 = 125 device pixels. The floor of 1 keeps the size valid for tiny
    // ratios.
    body.setPixelSize(std::max(1, static_cast<int>(std::lround(10 * printer.logicalDpiY() / ScreenDpiY()))));
    body.setWeight(QFont::Normal);
    body.setItalic(false);
    body.setUnderline(false);
    body.setStrikeOut(false);
    return body;
}

int GridPrinter::Print(QPrinter& printer) const {
    const QAbstractItemModel* model = view_.model();
    const QList<int> columns = PrintedColumns();
    QList<Line> lines;
    // Lines are rebuilt on every call, so a preview that repaints sees the model as it is then.
    // With no model, only the ruled empty title row and the footer are drawn.
    if (model) CollectLines(*model, QModelIndex(), columns, lines);

    QPainter painter;
    // If the painter cannot start on the printer, nothing is drawn and 0 pages are reported.
    if (!painter.begin(&printer)) return 0;

    // Device pixels per screen pixel across the page; at 600 dpi against 96 it is 6.25.
    const double sx = printer.logicalDpiX() / ScreenDpiX();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The painter's origin is the printable area's top-left, so only the paint rectangle's size is
    // kept and drawing starts at (0, 0).
    const QRect area(0, 0, page.width(), page.height());

    const QFont body = BodyFont(printer);
    QFont bold = body;
    bold.setBold(true);
    const QFontMetrics fm(body, &printer);
    // Rows are one and a half text lines high. pad is half an average character and serves as
    // every cell's inner margin.
    const int rowHeight = fm.height() * 3 / 2;
    const int pad = std::max(1, fm.averageCharWidth() / 2);

    // Column widths from the screen scaled to paper, each at least as wide as
    // its title; then stretched or shrunk to the page width.
    QStringList titles = PrintedColumnTitles();
    const QFontMetrics boldMetrics(bold, &printer);
    QList<int> widths;
    double total = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Screen widths under 20 pixels count as 20. Example: sections of 100 and 200 screen
        // pixels at sx = 6.25 become 625 and 1250, unless the bold title plus three pads is wider.
        const int screen = std::max(20, view_.header()->sectionSize(columns[i]));
        const int title = boldMetrics.horizontalAdvance(titles.value(i)) + 3 * pad;
        widths << std::max(title, static_cast<int>(std::lround(screen * sx)));
        total += widths.back();
    }
    if (total > 0)
        for (int& w : widths) w = static_cast<int>(w * area.width() / total);
    int tableWidth = 0;
    for (int w : widths) tableWidth += w;

    // A quarter inch at the printer's resolution, for example 150 pixels at 600 dpi. The footer
    // sits on the bottom edge, and body rows stop half a row above it.
    const int footerHeight = std::max(1, printer.resolution() / 4);
    const QRect footer(area.left(), area.bottom() - footerHeight + 1, area.width(), footerHeight);
    const int bodyBottom = footer.top() - rowHeight / 2;

    int pageNo = 0;
    qsizetype next = 0;
    do {
        // The first page is the one the painter began on; each later page needs newPage. The
        // do-while always yields at least one page, so an empty grid still prints its title rules
        // and footer.
        if (pageNo > 0) printer.newPage();
        ++pageNo;
        int y = area.top();

        // Column titles at the top of every page's table.
        painter.setFont(bold);
        painter.setPen(kRuleColour);
        // Rules above and below the title row and under every body row all run tableWidth long,
        // framing the table.
        painter.drawLine(area.left(), y, area.left() + tableWidth, y);
        int x = area.left();
        for (int i = 0; i < titles.size() && i < widths.size(); ++i) {
            // Each cell is inset by pad on both sides and elided at its right edge, so long text
            // never runs into the next column.
            const QRect cell(x + pad, y, widths[i] - 2 * pad, rowHeight);
            painter.setPen(Qt::black);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             boldMetrics.elidedText(titles[i], Qt::ElideRight, cell.width()));
            x += widths[i];
        }
        y += rowHeight;
        painter.setPen(kRuleColour);
        painter.drawLine(area.left(), y, area.left() + tableWidth, y);

        QFont saved = painter.font();
        // Rows are placed only while a whole row still fits above bodyBottom. next carries over to
        // the following page, which resumes at the first row not yet drawn.
        while (next < lines.size() && y + rowHeight <= bodyBottom) {
            const Line& line = lines[next++];
            if (line.group) {
                // A heading band spans the full table width and ignores the column grid.
                const QRect band(area.left(), y, tableWidth, rowHeight);
                painter.fillRect(band, kGroupBand);
                painter.setFont(bold);
                painter.setPen(Qt::black);
                painter.drawText(band.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 boldMetrics.elidedText(line.cells.value(0), Qt::ElideRight,
                                                                         band.width() - 2 * pad));
            } else {
                painter.setFont(body);
                painter.setPen(Qt::black);
                x = area.left();
                for (int i = 0; i < line.cells.size() && i < widths.size(); ++i) {
                    const QRect cell(x + pad, y, widths[i] - 2 * pad, rowHeight);
                    painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                                     fm.elidedText(line.cells[i], Qt::ElideRight, cell.width()));
                    x += widths[i];
                }
            }
            y += rowHeight;
            painter.setPen(kRuleColour);
            painter.drawLine(area.left(), y, area.left() + tableWidth, y);
        }
        painter.setFont(saved);

        painter.fillRect(footer, kFooterBand);
        painter.setFont(body);
        painter.setPen(Qt::black);
        // Drawn on every page, centred, with the 1-based page number counted by this loop.
        painter.drawText(footer, Qt::AlignCenter | Qt::TextSingleLine, FooterText(path_, pageNo));
    } while (next < lines.size());

    painter.end();
    // The number of pages emitted, which is at least 1 once the painter has started.
    return pageNo;
}

void ShowGridPrintPreview(const QTreeView& view, const QString& documentPath, QWidget* parent) {
    // exec is modal and blocks until the preview closes, so the GridPrinter on this stack frame
    // outlives every paintRequested call the lambda forwards to it.
    QPrintPreviewDialog preview(parent);
    preview.setWindowTitle(QCoreApplication::translate("nlt::GridPrinter", "Предварительный просмотр"));
    GridPrinter printer(view, documentPath);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&printer](QPrinter* p) { printer.Print(*p); });
    preview.exec();
}

bool PrintGridWithDialog(const QTreeView& view, const QString& documentPath, QWidget* parent) {
    // HighResolution makes the printer report its device resolution, which the DPI ratios in Print
    // scale to.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QCoreApplication::translate("nlt::GridPrinter", "Печать"));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Prints only after the dialog is accepted, using the settings chosen there; the page count is
    // not passed on.
    GridPrinter(view, documentPath).Print(printer);
    return true;
}

}  // namespace nlt
