// The recent-file list of the File menus: the last documents opened or saved
// under a new name, newest first, kept under "Recent File List".
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;

namespace nlt {

class RecentFiles : public QObject {
    Q_OBJECT

public:
    static constexpr int kCount = 10;

    // Reads the list kept in the settings.
    explicit RecentFiles(QObject* parent = nullptr);

    QStringList Files() const { return files_; }
    // Puts a file first (once); the list keeps its newest kCount.
    void Add(const QString& path);
    void Remove(const QString& path);

    // The menu's numbered entries, each opening its file through `open`; a
    // disabled "Недавние файлы" when the list is empty.
    void FillMenu(QMenu* menu, const std::function<void(const QString&)>& open) const;

signals:
    void changed();

private:
    void Store() const;

    QStringList files_;
};

}  // namespace nlt
