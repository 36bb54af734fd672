// The application looks: each stored "ApplicationLook" id picks a Qt style and
// a palette in the spirit of the named look. The native look keeps the style
// and palette the platform gave the application at start.
#pragma once

#include <QString>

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
// Applies the look to the application; an unknown id leaves the style as it is.
// Returns whether the look uses framed tabs.
bool ApplyLook(int id);

}  // namespace nlt
