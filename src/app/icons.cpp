/*
 * Supplies QIcons for command ids and for the program's own pictures. Themed asks the desktop
 * theme for a freedesktop icon name and falls back to a picture drawn by a lambda. Drawn renders
 * such a lambda at 1x and 2x into one icon. Page draws the folded sheet shared by several
 * pictures. Some commands have no theme name and are always drawn.
 */
#include "icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <functional>

#include "commands.h"

namespace nlt {

namespace {

// Renders `draw` into a size x size and a 2size x 2size pixmap. The painter is scaled, so `draw`
// always works in logical coordinates 0..size. The device pixel ratio lets Qt choose the 2x pixmap
// on high-density screens, for example 16 x 16 and 32 x 32 for size 16.
QIcon Drawn(int size, const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
        // The painter must end before the pixmap is tagged and copied into the icon.
        p.end();
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}

// A null theme icon means the theme lacks that name. The fallback is then always drawn at 16
// logical pixels.
QIcon Themed(const char* name, const std::function<void(QPainter&)>& fallback) {
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    return themed.isNull() ? Drawn(16, fallback) : themed;
}

// Taken from the current application style, not from the theme.
QIcon Standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

// A sheet with its top-right corner cut off. fold is 30% of the width, so a 10-wide rect is cut
// from (right - 3, top) to (right, top + 3). The two lines after the path draw the crease. Callers
// pass .5 coordinates so that 1-pixel strokes fall on pixel centres.
void Page(QPainter& p, const QRectF& r, const QColor& fill) {
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(70, 80, 100), 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

}  // namespace

// Unknown ids get a null QIcon. AppAbout uses the style's information icon with no theme lookup.
// StartPolling, Upload, CompareDevice and DeviceCommand have no theme name and are always drawn.
QIcon CommandIcon(int id) {
    switch (id) {
        case cmd::FileNew:
            return Themed("document-new", [](QPainter& p) { Page(p, QRectF(3.5, 1.5, 10, 13), Qt::white); });
        case cmd::FileOpen: return Themed("document-open", [](QPainter& p) {
                p.setPen(QPen(QColor(150, 110, 20), 1));
                p.setBrush(QColor(250, 210, 100));
                p.drawRect(QRectF(1.5, 4.5, 13, 9));
                p.drawRect(QRectF(1.5, 2.5, 5, 2));
            });
        case cmd::FileSave: return Themed("document-save", [](QPainter& p) {
                p.setPen(QPen(QColor(30, 50, 110), 1));
                p.setBrush(QColor(70, 110, 200));
                p.drawRect(QRectF(1.5, 1.5, 13, 13));
                p.setBrush(Qt::white);
                p.drawRect(QRectF(4.5, 1.5, 7, 5));
                p.setBrush(QColor(210, 215, 225));
                p.drawRect(QRectF(4.5, 9.5, 7, 5));
            });
        case cmd::EditCut: return Themed("edit-cut", [](QPainter& p) {
                p.setPen(QPen(QColor(40, 40, 40), 1.3));
                p.drawLine(QPointF(4, 1), QPointF(10.5, 10));
                p.drawLine(QPointF(12, 1), QPointF(5.5, 10));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QPointF(4.5, 12.5), 2.3, 2.3);
                p.drawEllipse(QPointF(11.5, 12.5), 2.3, 2.3);
            });
        case cmd::EditCopy: return Themed("edit-copy", [](QPainter& p) {
                Page(p, QRectF(1.5, 1.5, 8, 10), Qt::white);
                Page(p, QRectF(6.5, 4.5, 8, 10), Qt::white);
            });
        case cmd::EditPaste: return Themed("edit-paste", [](QPainter& p) {
                p.setPen(QPen(QColor(110, 80, 30), 1));
                p.setBrush(QColor(200, 160, 90));
                p.drawRect(QRectF(2.5, 2.5, 9, 12));
                Page(p, QRectF(7.5, 6.5, 7, 8), Qt::white);
            });
        case cmd::FilePrint: return Themed("document-print", [](QPainter& p) {
                Page(p, QRectF(4.5, 1.5, 7, 6), Qt::white);
                p.setPen(QPen(QColor(60, 60, 60), 1));
                p.setBrush(QColor(180, 185, 195));
                p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(4.5, 10.5, 7, 4));
            });
        case cmd::AppAbout: return Standard(QStyle::SP_MessageBoxInformation);
        case cmd::ContextHelp: return Themed("help-contextual", [](QPainter& p) {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(Qt::white);
                // An arrow pointer with its tip at (2, 1). The "?" then goes into the 7 x 9 box at
                // the top right.
                QPolygonF arrow{{2, 1}, {2, 12}, {5, 9}, {7.5, 14}, {9, 13}, {6.5, 8.5}, {10, 8.5}};
                p.drawPolygon(arrow);
                p.setPen(QPen(QColor(30, 80, 200), 1.6));
                QFont f = p.font();
                f.setPixelSize(9);
                f.setBold(true);
                p.setFont(f);
                p.drawText(QRectF(9, 0, 7, 9), Qt::AlignCenter, QStringLiteral("?"));
            });
        // Always drawn: a device box on the left, one arrow pointing right at y 6 and one pointing
        // left at y 11.
        case cmd::StartPolling: return Drawn(16, [](QPainter& p) {
                // a device with two arrows: request out, reply back
                p.setPen(QPen(QColor(40, 60, 90), 1));
                p.setBrush(QColor(120, 170, 90));
                p.drawRoundedRect(QRectF(1.5, 4.5, 6, 8), 1, 1);
                p.setPen(QPen(QColor(30, 110, 40), 1.5));
                p.drawLine(QPointF(9, 6), QPointF(14, 6));
                p.drawLine(QPointF(12, 4), QPointF(14, 6));
                p.drawLine(QPointF(9, 11), QPointF(14, 11));
                p.drawLine(QPointF(9, 11), QPointF(11, 13));
            });
        case cmd::Upload: return Drawn(16, [](QPainter& p) {
                p.setPen(QPen(QColor(40, 60, 90), 1));
                p.setBrush(QColor(230, 235, 245));
                p.drawRect(QRectF(1.5, 10.5, 13, 4));
                p.setBrush(QColor(50, 110, 200));
                // An upward arrow with its tip at (8, 1), above the tray drawn at the bottom.
                QPolygonF arrow{{8, 1}, {13, 6}, {10, 6}, {10, 10}, {6, 10}, {6, 6}, {3, 6}};
                p.drawPolygon(arrow);
            });
        case cmd::CompareDevice: return Drawn(16, [](QPainter& p) {
                // the document beside the device, an arrow each way between them
                Page(p, QRectF(0.5, 1.5, 6, 8), Qt::white);
                p.setPen(QPen(QColor(40, 60, 90), 1));
                p.setBrush(QColor(120, 170, 90));
                p.drawRoundedRect(QRectF(9.5, 1.5, 6, 8), 1, 1);
                p.setPen(QPen(QColor(50, 110, 200), 1.5));
                // One horizontal line with heads at both ends, under the page and the device box.
                p.drawLine(QPointF(2, 13), QPointF(14, 13));
                p.drawLine(QPointF(2, 13), QPointF(4.5, 10.5));
                p.drawLine(QPointF(2, 13), QPointF(4.5, 15.5));
                p.drawLine(QPointF(14, 13), QPointF(11.5, 10.5));
                p.drawLine(QPointF(14, 13), QPointF(11.5, 15.5));
            });
        case cmd::DeviceCommand: return Drawn(16, [](QPainter& p) {
                p.setPen(QPen(QColor(40, 60, 90), 1));
                p.setBrush(QColor(200, 205, 215));
                p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
                p.setBrush(QColor(220, 60, 50));
                p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
            });
        default: return {};
    }
}

// The 32-pixel document icon: a page, three grey lines, and a blue label with the text "SCF"
// across its lower part.
QIcon ConfigurationFileIcon() {
    return Drawn(32, [](QPainter& p) {
        Page(p, QRectF(5.5, 1.5, 21, 29), QColor(255, 255, 255));
        p.setPen(QPen(QColor(150, 160, 180), 1));
        // y runs 10, 13, 16: three lines.
        for (int y = 10; y <= 16; y += 3) p.drawLine(QPointF(9, y), QPointF(22, y));
        // No outline for the label band, and the text is then drawn in white over it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 190));
        p.drawRoundedRect(QRectF(3, 19, 22, 9), 2, 2);
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 19, 22, 9), Qt::AlignCenter, QStringLiteral("SCF"));
    });
}

// A rounded blue square with three white lines at y 10, 16 and 22. The green dot drawn afterwards
// covers the right end of the bottom line.
QIcon ApplicationIcon() {
    return Drawn(32, [](QPainter& p) {
        p.setPen(QPen(QColor(30, 60, 110), 1.5));
        p.setBrush(QColor(60, 120, 200));
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
        p.setPen(QPen(Qt::white, 2));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(8, 10 + i * 6), QPointF(24, 10 + i * 6));
        p.setBrush(QColor(120, 220, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(22, 22), 4, 4);
    });
}

}  // namespace nlt
