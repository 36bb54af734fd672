/*
 * Two fixed colour sets, light and dark, and the choice between them. SchemeOf compares the
 * lightness of a palette's Base and Text roles. CurrentStateColours applies that test to the
 * application palette on every call, so a palette change is picked up the next time colours are
 * read. The sets are static, so returned references stay valid for the program's lifetime.
 */
#include "state_colours.h"

#include <QApplication>
#include <QPalette>

namespace nlt {

namespace {

const StateColours kLight{
    .text = QColor(0, 0, 0),
    .firstRow = QColor(255, 255, 255),
    .secondRow = QColor(230, 247, 255),
    .written = QColor(192, 255, 192),
    .refused = QColor(255, 192, 192),
    .unverified = QColor(255, 224, 150),
    .differs = QColor(255, 214, 150),
    .stale = QColor(84, 84, 84),
    .errorText = QColor(176, 0, 0),
    .errorBackground = QColor(255, 232, 232),
    .goodText = QColor(0, 120, 0),
    .mutedText = QColor(84, 84, 84),
    .groupBand = QColor(236, 240, 245),
    .groupText = QColor(20, 30, 60),
    .groupCount = QColor(90, 100, 120),
    .gridLine = QColor(218, 222, 228),
    .base = QColor(255, 255, 255),
    .window = QColor(239, 239, 239),
};

const StateColours kDark{
    .text = QColor(232, 232, 232),
    .firstRow = QColor(42, 42, 42),
    .secondRow = QColor(36, 48, 58),
    .written = QColor(24, 70, 34),
    .refused = QColor(96, 36, 36),
    .unverified = QColor(76, 60, 14),
    .differs = QColor(88, 56, 14),
    .stale = QColor(176, 176, 176),
    .errorText = QColor(255, 128, 128),
    .errorBackground = QColor(70, 28, 28),
    .goodText = QColor(120, 210, 120),
    .mutedText = QColor(176, 176, 176),
    .groupBand = QColor(56, 62, 72),
    .groupText = QColor(225, 230, 240),
    .groupCount = QColor(170, 178, 192),
    .gridLine = QColor(64, 64, 64),
    .base = QColor(42, 42, 42),
    .window = QColor(53, 53, 53),
};

}  // namespace

const StateColours& StateColoursOf(ColourScheme scheme) { return scheme == ColourScheme::Dark ? kDark : kLight; }

ColourScheme SchemeOf(const QPalette& palette) {
    // Example: a base of (42, 42, 42) has lightness 42 and text of (232, 232, 232) has lightness
    // 232, so the scheme is Dark. Equal lightness counts as Light.
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness() ? ColourScheme::Dark
                                                                                               : ColourScheme::Light;
}

const StateColours& CurrentStateColours() { return StateColoursOf(SchemeOf(QApplication::palette())); }

}  // namespace nlt
