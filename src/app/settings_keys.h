// Names of the values kept in the application's settings
// (QSettings("KB Telmar", "NLTConfig")).
#pragma once

#include <QString>

namespace nlt::key {

inline const QString DebugLevel = QStringLiteral("General settings/debug level");
inline constexpr int kDefaultDebugLevel = 3;
inline QString RecentFile(int n) { return QStringLiteral("Recent File List/File%1").arg(n); }
inline const QString ApplicationLook = QStringLiteral("Settings/ApplicationLook");
// The interface theme: 0 as the system, 1 light, 2 dark (Theme).
inline const QString Theme = QStringLiteral("Settings/Theme");
inline const QString MainGeometry = QStringLiteral("Settings/MainFrame/Geometry");
inline const QString MainState = QStringLiteral("Settings/MainFrame/State");
inline const QString StatusBarVisible = QStringLiteral("Settings/MainFrame/StatusBar");
inline const QString MdiGroups = QStringLiteral("Settings/MDITabs/Groups");
inline const QString MdiOrientation = QStringLiteral("Settings/MDITabs/Orientation");
inline const QString MdiActive = QStringLiteral("Settings/MDITabs/Active");

}  // namespace nlt::key
