// The application looks: each stored "ApplicationLook" id picks a Qt style and
// a palette in the spirit of the named look. The native look keeps the style
// and palette the platform gave the application at start.
#pragma once

#include <QString>

class QSettings;

namespace nlt {

struct LookInfo {
    int id;
    const char* label;  // the Russian name; LookLabel gives it in the interface language
    bool framedTabs;  // 3D framed document tabs instead of flat ones
};

// The look for an id, or nullptr for an id outside the known range.
const LookInfo* FindLook(int id);
// The look's name in the interface language; empty for an unknown id.
QString LookLabel(int id);
// Applies the look to the application under the present theme; an unknown id
// leaves the style as it is. Returns whether the look uses framed tabs.
bool ApplyLook(int id);

// The interface theme, over the look: as the system (the look as it is), light
// (a native look becomes Fusion's light palette; the other looks are light),
// dark (Fusion with a dark palette, whatever the look).
enum class Theme { System, Light, Dark };
// "Settings/Theme"; a value outside the list is the system's.
Theme StoredTheme(const QSettings& settings);
void StoreTheme(QSettings& settings, Theme theme);
Theme CurrentTheme();
// Applies the theme at once over the look applied last (the native look before any).
void ApplyTheme(Theme theme);

}  // namespace nlt
