/*
 * Builds the device library's folder list from the XDG base-directory variables: the user's data
 * home first, then each system data folder. Each gets nltconfig/devices appended and is cleaned,
 * and duplicates are dropped.
 */
#include "device_library.h"

#include <QDir>

namespace nlt {

namespace {
QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }
}  // namespace

QStringList DeviceLibraryFolders() {
    const QString sub = QStringLiteral("nltconfig/devices");
    QStringList bases;
    QString home = Env("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    bases << home;
    QString dirs = Env("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    bases << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);

    QStringList folders;
    for (const QString& base : bases) {
        if (!QDir::isAbsolutePath(base)) continue;
        const QString folder = QDir::cleanPath(base + QLatin1Char('/') + sub);
        // Only the first occurrence is kept, so a folder listed twice keeps its higher place.
        if (!folders.contains(folder)) folders << folder;
    }
    return folders;
}

}  // namespace nlt
