// A main-window test in a scratch folder: settings in a file of their own, the
// folder as working directory, and scripted prompts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>

#include "gui_support.h"
#include "language.h"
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

// A main-window test run once in Russian and once in English (the parameter:
// English), chosen the way a user does, by LANG with the other locale
// variables unset; the translators are installed for it and removed after.
class LanguageShellTest : public ShellTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LANG", GetParam() ? "en_US.UTF-8" : "ru_RU.UTF-8", 1);
        const UiLanguage language = EffectiveLanguage(LanguageChoice::System);
        ASSERT_EQ(language, GetParam() ? UiLanguage::English : UiLanguage::Russian);
        InstallTranslators(*QCoreApplication::instance(), language);
    }
    void TearDown() override {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
        ShellTest::TearDown();
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The command ids of a toolbar's buttons as shown (0 for a separator).
inline QList<int> ToolbarButtons(const QToolBar* bar) {
    QList<int> ids;
    for (QAction* a : bar->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

}  // namespace nlt::guitest
