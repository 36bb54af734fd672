// The colours the views give the states of what they show (a value written,
// refused, unconfirmed, not live; a difference; a bad frame; a line that
// answers or not), one set per colour scheme. A light interface gets light
// backgrounds and dark text, a dark one the reverse; each text colour keeps
// a contrast of at least 4.5:1 with every background it is drawn on.
#pragma once

#include <QColor>

class QPalette;

namespace nlt {

enum class ColourScheme { Light, Dark };

struct StateColours {
    // The rows of the grid and the comparison: their text and backgrounds.
    QColor text;
    QColor firstRow;
    QColor secondRow;
    // A value cell's background after a write: read back holding it, refused
    // (or holding another value), sent but not confirmed.
    QColor written;
    QColor refused;
    QColor unverified;
    // A comparison row whose document and device values differ.
    QColor differs;
    // The text of a value that is not a live reading (drawn on any of the above).
    QColor stale;
    // A failure in a list (a bad frame, a silent device), on the view's base
    // or on errorBackground.
    QColor errorText;
    QColor errorBackground;
    // A device that answers, and something stopped or not in use (on the base).
    QColor goodText;
    QColor mutedText;
    // The grid's group headings: band, name, row count; the thin cell rules.
    QColor groupBand;
    QColor groupText;
    QColor groupCount;
    QColor gridLine;
    // The backgrounds of the scheme's palette that state texts are drawn on.
    QColor base;
    QColor window;
};

const StateColours& StateColoursOf(ColourScheme scheme);
// Dark when the palette's base is darker than its text.
ColourScheme SchemeOf(const QPalette& palette);
// The colours of the application's palette as it is now.
const StateColours& CurrentStateColours();

}  // namespace nlt
