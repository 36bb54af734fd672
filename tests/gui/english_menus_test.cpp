// The main window speaks one language: with the English translation installed
// its menus, status prompts, bars and panes are English; without it they are
// the Russian source texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTranslator>

#include "commands.h"
#include "gui_support.h"
#include "language.h"
#include "main_window.h"
#include "output_pane.h"
#include "shell_fixture.h"
#include "traffic_pane.h"

namespace nlt {
namespace {

struct Texts {
    QStringList menuBar;
    QString newItem, statusBarItem, helpTopicsItem, customizeItem;
    QString newPrompt, newTooltip, undoText;
    QString ready, standardBar, outputDock, trafficDock;
};

const Texts kRussian{{"&Файл", "&Вид", "По&мощь"},
                     "&Новый\tCtrl+N",
                     "&Строка состояния",
                     "&Вызов справки",
                     "Настройка...",
                     "Создать новый документ",
                     "Создать",
                     "&Отменить\tCtrl+Z",
                     "Готово",
                     "Стандартная",
                     "Вывод",
                     "Обмен"};

const Texts kEnglish{{"&File", "&View", "&Help"},
                     "&New\tCtrl+N",
                     "&Status Bar",
                     "&Help Topics",
                     "Customize...",
                     "Create a new document",
                     "New",
                     "&Undo\tCtrl+Z",
                     "Ready",
                     "Standard",
                     "Output",
                     "Traffic"};

QMenu* MenuOf(QMenuBar* bar, int index) {
    const QList<QAction*> actions = bar->actions();
    return index < actions.size() ? actions[index]->menu() : nullptr;
}

bool HasItem(QMenu* menu, const QString& text) {
    if (menu == nullptr) return false;
    for (QAction* a : menu->actions())
        if (a->text() == text) return true;
    return false;
}

class LanguageTest : public guitest::ShellTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (GetParam()) {
            ASSERT_EQ(InstallTranslators(*QCoreApplication::instance(), UiLanguage::English), UiLanguage::English);
        }
    }
    void TearDown() override {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        ShellTest::TearDown();
    }
};

TEST_P(LanguageTest, MenusPromptsBarsAndPanesSpeakOneLanguage) {
    const Texts& want = GetParam() ? kEnglish : kRussian;
    CMainFrame frame;

    QStringList titles;
    for (QAction* a : frame.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, want.menuBar);
    EXPECT_TRUE(HasItem(MenuOf(frame.menuBar(), 0), want.newItem));
    EXPECT_TRUE(HasItem(MenuOf(frame.menuBar(), 1), want.statusBarItem));
    EXPECT_TRUE(HasItem(MenuOf(frame.menuBar(), 2), want.helpTopicsItem));
    EXPECT_EQ(frame.Action(cmd::Customize)->text(), want.customizeItem);
    EXPECT_EQ(frame.Action(cmd::EditUndo)->text().toStdString(), want.undoText.toStdString());

    EXPECT_EQ(frame.Action(cmd::FileNew)->statusTip(), want.newPrompt);
    EXPECT_EQ(frame.Action(cmd::FileNew)->toolTip(), want.newTooltip);

    QStringList panes;
    for (QLabel* l : frame.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) panes << l->text();
    EXPECT_TRUE(panes.contains(want.ready)) << panes.join('|').toStdString();
    EXPECT_EQ(frame.StandardBar()->windowTitle(), want.standardBar);
    ASSERT_NE(frame.findChild<COutputBar*>(), nullptr);
    EXPECT_EQ(frame.findChild<COutputBar*>()->windowTitle(), want.outputDock);
    EXPECT_EQ(frame.Traffic()->windowTitle(), want.trafficDock);
}

INSTANTIATE_TEST_SUITE_P(RussianAndEnglish, LanguageTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "English" : "Russian"; });

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
