/*
 * Keeps up to kCount document paths in memory, newest first, and mirrors them in the application
 * settings under the numbered keys key::RecentFile(1..kCount). The constructor loads the list
 * once. Add and Remove change it, rewrite every slot through Store and emit changed, so a listener
 * can rebuild its menus with FillMenu.
 */
#include "recent_files.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>

#include "commands.h"
#include "settings_keys.h"

namespace nlt {

RecentFiles::RecentFiles(QObject* parent) : QObject(parent) {
    QSettings settings;
    // Slots are numbered from 1. Empty or absent slots are skipped, so gaps in the stored list
    // close up in memory.
    for (int i = 1; i <= kCount; ++i) {
        QString f = settings.value(key::RecentFile(i)).toString();
        if (!f.isEmpty()) files_ << f;
    }
}

void RecentFiles::Add(const QString& path) {
    // Removing before prepending keeps each path once: adding a path already listed moves it to
    // the front instead of duplicating it.
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > kCount) files_.removeLast();
    Store();
    emit changed();
}

void RecentFiles::Remove(const QString& path) {
    if (!files_.contains(path)) return;
    files_.removeAll(path);
    Store();
    emit changed();
}

void RecentFiles::Store() const {
    QSettings settings;
    // Every slot is written, and slots past the list's end are removed, so a shorter list leaves
    // no stale entries behind.
    for (int i = 1; i <= kCount; ++i) {
        if (i <= files_.size()) settings.setValue(key::RecentFile(i), files_[i - 1]);
        else settings.remove(key::RecentFile(i));
    }
}

void RecentFiles::FillMenu(QMenu* menu, const std::function<void(const QString&)>& open) const {
    if (files_.isEmpty()) {
        QAction* none = menu->addAction(tr("Недавние &файлы"));
        none->setEnabled(false);
        return;
    }
    for (int i = 0; i < files_.size() && i < kCount; ++i) {
        QString path = files_[i];
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        a->setStatusTip(tr("Открыть этот документ"));
        a->setData(cmd::RecentFileFirst + i);
        // The menu is the connection's context, so the connection goes away with the menu; the
        // lambda holds its own copy of the path.
        QObject::connect(a, &QAction::triggered, menu, [open, path] { open(path); });
    }
}

}  // namespace nlt
