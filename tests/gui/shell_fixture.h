// A main-window test in a scratch folder: settings in a file of their own, the
// folder as working directory, and scripted prompts.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QToolBar>

#include "gui_support.h"
#include "prompts.h"

namespace nlt::guitest {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString oldCwd;
    ScriptedPrompts prompts;
    ScopedPrompts promptScope{&prompts};
};

// The command ids of a toolbar's buttons as shown (0 for a separator).
inline QList<int> ToolbarButtons(const QToolBar* bar) {
    QList<int> ids;
    for (QAction* a : bar->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

}  // namespace nlt::guitest
