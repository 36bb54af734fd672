/*
 * Maps each look id to a Qt style and palette and applies it together with the chosen theme. The
 * last applied look and the theme are kept in file-level state. ApplyTheme therefore re-applies
 * the same look under a new theme, and ApplyLook applies a new look under the same theme. The
 * platform's own style and palette are captured the first time Apply runs, before anything is
 * changed, so the native look can be restored later. The dark theme replaces every look with
 * Fusion and a dark palette.
 */
#include "looks.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

#include "settings_keys.h"

namespace nlt {

namespace {

// The known looks: id, a label marked for translation, and whether document tabs are framed
// (ApplyLook returns that flag). An id missing from this table is unknown to FindLook.
const LookInfo kLooks[] = {
    {32826, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2000"), false},
    {32827, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office XP"), false},
    {32828, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2003"), true},
    {32829, QT_TRANSLATE_NOOP("nlt::Looks", "Стандартный вид Windows"), false},
    {32830, QT_TRANSLATE_NOOP("nlt::Looks", "Вид VS 2005"), true},
    {32831, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2007 (синий)"), true},
    {32832, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2007 (чёрный)"), true},
    {32833, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2007 (серебристый)"), true},
    {32834, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2007 (бирюзовый)"), true},
    {32835, QT_TRANSLATE_NOOP("nlt::Looks", "Вид VS 2008"), true},
    {32836, QT_TRANSLATE_NOOP("nlt::Looks", "Вид VS 2010"), false},
    {32837, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Office 2010"), true},
    {32838, QT_TRANSLATE_NOOP("nlt::Looks", "Вид Windows 7"), true},
};

struct NativeLook {
    QString style;
    QPalette palette;
};

// The theme in force; ApplyTheme sets it and Apply reads it on every call.
Theme g_theme = Theme::System;
int g_look = 0;  // the look applied last; 0: none yet (the native look)

// A function-local static, filled on the first call only. Apply calls this before it changes the
// style, so the captured values are the platform's only if no other code changed the style or
// palette earlier.
NativeLook& Native() {
    static NativeLook native{QApplication::style()->name(), QApplication::palette()};
    return native;
}

// A light palette built from a window colour, a highlight and a button colour.
QPalette Tinted(const QColor& window, const QColor& button, const QColor& highlight) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, QColor(20, 20, 20));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, window.lighter(104));
    p.setColor(QPalette::Text, QColor(10, 10, 10));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, QColor(20, 20, 20));
    p.setColor(QPalette::Highlight, highlight);
    // Light highlights (the Office 2007 amber) keep dark text readable.
    p.setColor(QPalette::HighlightedText, highlight.lightness() > 150 ? QColor(20, 20, 20) : QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(110));
    p.setColor(QPalette::Mid, button.darker(130));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, QColor(60, 60, 60));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 140, 140));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 140, 140));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 140, 140));
    return p;
}

// Fusion's dark palette: light text on dark grey, a blue highlight.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(42, 42, 42), text(232, 232, 232), disabled(128, 128, 128);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(48, 52, 58));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 110, 110));
    p.setColor(QPalette::Highlight, QColor(42, 110, 190));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
    p.setColor(QPalette::ToolTipBase, QColor(64, 64, 64));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Light, QColor(75, 75, 75));
    p.setColor(QPalette::Midlight, QColor(62, 62, 62));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, QColor(16, 16, 16));
    // Disabled text in all three roles uses the same grey, and the disabled highlight is a neutral
    // grey instead of blue.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    return p;
}

// Puts the look (nullptr: the native one) on the application under the theme.
void Apply(const LookInfo* look) {
    NativeLook& native = Native();  // remembered before the first change
    QString style = QStringLiteral("Fusion");
    QPalette palette;
    switch (look != nullptr ? look->id : 0) {
        case 32826:  // classic grey, sunken 3D controls
            style = QStringLiteral("Windows");
            palette = Tinted(QColor(212, 208, 200), QColor(212, 208, 200), QColor(10, 36, 106));
            break;
        case 32827: palette = Tinted(QColor(240, 238, 235), QColor(246, 245, 244), QColor(49, 106, 197)); break;
        case 32828: palette = Tinted(QColor(227, 239, 255), QColor(212, 228, 250), QColor(49, 106, 197)); break;
        case 32830: palette = Tinted(QColor(238, 237, 229), QColor(245, 244, 238), QColor(51, 94, 168)); break;
        case 32831:
        case 32832:
        case 32833:
        case 32834: palette = Tinted(QColor(214, 229, 245), QColor(228, 238, 250), QColor(255, 200, 90)); break;
        case 32835: palette = Tinted(QColor(233, 236, 250), QColor(240, 242, 250), QColor(51, 153, 255)); break;
        case 32836: palette = Tinted(QColor(206, 212, 223), QColor(222, 227, 235), QColor(51, 153, 255)); break;
        case 32837: palette = Tinted(QColor(233, 237, 241), QColor(245, 247, 250), QColor(66, 114, 176)); break;
        case 32838: palette = Tinted(QColor(235, 241, 250), QColor(244, 247, 252), QColor(51, 153, 255)); break;
        default:  // the native look: a light theme makes it Fusion's light one
            if (g_theme == Theme::Light) {
                if (std::unique_ptr<QStyle> fusion{QStyleFactory::create(style)}) palette = fusion->standardPalette();
            } else {
                style = native.style;
                palette = native.palette;
            }
            break;
    }
    // Dark overrides whatever the switch chose, including the Windows style.
    if (g_theme == Theme::Dark) {
        style = QStringLiteral("Fusion");
        palette = DarkPalette();
    }
    // The style is replaced only when its name differs, compared case-insensitively. A style the
    // factory cannot create leaves the current one in place. The palette is set in every case.
    if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
        if (QStyle* s = QStyleFactory::create(style)) QApplication::setStyle(s);
    }
    QApplication::setPalette(palette);
}

}  // namespace

const LookInfo* FindLook(int id) {
    for (const LookInfo& look : kLooks)
        if (look.id == id) return &look;
    return nullptr;
}

QString LookLabel(int id) {
    const LookInfo* look = FindLook(id);
    return look != nullptr ? QCoreApplication::translate("nlt::Looks", look->label) : QString();
}

// An unknown id returns false and changes neither g_look nor the application's style.
bool ApplyLook(int id) {
    const LookInfo* look = FindLook(id);
    if (look == nullptr) return false;
    g_look = id;
    Apply(look);
    return look->framedTabs;
}

// Reads 1 as Light and 2 as Dark, matching the enum's int values that StoreTheme writes; 0, a
// missing key or any other number is System.
Theme StoredTheme(const QSettings& settings) {
    const int value = settings.value(key::Theme, 0).toInt();
    return value == 1 ? Theme::Light : value == 2 ? Theme::Dark : Theme::System;
}

void StoreTheme(QSettings& settings, Theme theme) { settings.setValue(key::Theme, static_cast<int>(theme)); }

Theme CurrentTheme() { return g_theme; }

// Before any look has been applied g_look is 0, which FindLook does not find, so the native look
// is applied under the new theme.
void ApplyTheme(Theme theme) {
    g_theme = theme;
    Apply(FindLook(g_look));
}

}  // namespace nlt
