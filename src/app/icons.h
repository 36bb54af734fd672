// Toolbar and menu icons: the desktop theme's where it has one, otherwise a
// small picture drawn here (no bitmaps ship with the program).
#pragma once

#include <QIcon>

namespace nlt {

QIcon CommandIcon(int id);
// The document icon of the new-document dialog (32 x 32).
QIcon ConfigurationFileIcon();
// The application's window icon.
QIcon ApplicationIcon();

}  // namespace nlt
