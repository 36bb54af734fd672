// The main window speaks one language: with the English translation installed
// its menus, status prompts, bars and panes are English; without it they are
// the Russian source texts. The language comes from LANG, as at the program's
// start, and reaches the connection sheet, the upload dialog and Qt's own
// buttons too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTranslator>

#include "commands.h"
#include "device/connect_dialog.h"
#include "device/upload_dialog.h"
#include "gui_support.h"
#include "language.h"
#include "lines_pane.h"
#include "main_window.h"
#include "output_pane.h"
#include "shell_fixture.h"
#include "traffic_pane.h"

namespace nlt {
namespace {

// The strings one language is expected to show, each compared with one widget text in the test
// below. Action texts keep their "&" mnemonic and any tab-separated shortcut, because
// QAction::text() returns them that way.
struct Texts {
    QStringList menuBar;
    QString newItem, statusBarItem, helpTopicsItem, customizeItem;
    QString newPrompt, newTooltip, undoText;
    QString ready, standardBar, outputDock, trafficDock;
    QString connectTitle, serialTab, uploadTitle, uploadButton, cancelButton;
};

// Expected when the test parameter is false, with no English translation installed.
const Texts kRussian{{"&Файл", "&Вид", "По&мощь"},
                     "&Новый\tCtrl+N",
                     "&Строка состояния",
                     "&Вызов справки",
                     "&Настройка...",
                     "Создать новый документ",
                     "Создать",
                     "&Отменить\tCtrl+Z",
                     "Готово",
                     "Стандартная",
                     "Вывод",
                     "Обмен",
                     "Подключение",
                     "Последовательная линия",
                     "Загрузка параметров в устройство",
                     "&Загрузить",
                     "Отмена"};

// Expected when the parameter is true. It has the same field order as kRussian, so each brace
// position is the same widget in both.
const Texts kEnglish{{"&File", "&View", "&Help"},
                     "&New\tCtrl+N",
                     "&Status Bar",
                     "&Help Topics",
                     "&Customize...",
                     "Create a new document",
                     "New",
                     "&Undo\tCtrl+Z",
                     "Ready",
                     "Standard",
                     "Output",
                     "Traffic",
                     "Connection",
                     "Serial line",
                     "Upload Parameters to the Device",
                     "&Upload",
                     "Cancel"};

// Returns the submenu under the bar's top-level action at index. If index is past the last action
// it returns nullptr, which makes HasItem report false rather than read past the list.
QMenu* MenuOf(QMenuBar* bar, int index) {
    const QList<QAction*> actions = bar->actions();
    return index < actions.size() ? actions[index]->menu() : nullptr;
}

// Looks for an exact match, mnemonic and shortcut included. A null menu gives false, so a missing
// menu fails the caller's EXPECT instead of crashing.
bool HasItem(QMenu* menu, const QString& text) {
    if (menu == nullptr) return false;
    for (QAction* a : menu->actions())
        if (a->text() == text) return true;
    return false;
}

using LanguageTest = guitest::LanguageShellTest;

TEST_P(LanguageTest, MenusPromptsBarsAndPanesSpeakOneLanguage) {
    // The bool parameter from INSTANTIATE_TEST_SUITE_P picks the language: false is Russian, true
    // is English.
    const Texts& want = GetParam() ? kEnglish : kRussian;
    CMainFrame frame;

    QStringList titles;
    // The whole list is compared, so both the order and the number of top-level menus must match:
    // exactly three, File, View and Help in that order.
    for (QAction* a : frame.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, want.menuBar);
    // Indexes 0, 1 and 2 follow the order of want.menuBar: File, View and Help.
    EXPECT_TRUE(HasItem(MenuOf(frame.menuBar(), 0), want.newItem));
    EXPECT_TRUE(HasItem(MenuOf(frame.menuBar(), 1), want.statusBarItem));
    EXPECT_TRUE(HasItem(MenuOf(frame.menuBar(), 2), want.helpTopicsItem));
    EXPECT_EQ(frame.Action(cmd::Customize)->text(), want.customizeItem);
    EXPECT_EQ(frame.Action(cmd::EditUndo)->text().toStdString(), want.undoText.toStdString());

    // The status tip is the longer prompt shown in the status bar. The tool tip is the short
    // caption on the toolbar button.
    EXPECT_EQ(frame.Action(cmd::FileNew)->statusTip(), want.newPrompt);
    EXPECT_EQ(frame.Action(cmd::FileNew)->toolTip(), want.newTooltip);

    QStringList panes;
    // Only labels that are direct children of the status bar are taken. On failure every pane text
    // is printed, joined with "|".
    for (QLabel* l : frame.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) panes << l->text();
    EXPECT_TRUE(panes.contains(want.ready)) << panes.join('|').toStdString();
    EXPECT_EQ(frame.StandardBar()->windowTitle(), want.standardBar);
    // ASSERT stops the test here, so the next line never dereferences a null dock.
    ASSERT_NE(frame.findChild<COutputBar*>(), nullptr);
    EXPECT_EQ(frame.findChild<COutputBar*>()->windowTitle(), want.outputDock);
    EXPECT_EQ(frame.Traffic()->windowTitle(), want.trafficDock);
    // The Lines pane's toggle text is written inline because Texts has no field for it.
    EXPECT_EQ(frame.Lines()->toggleViewAction()->text(), GetParam() ? "&Lines" : "&Линии");

    // The dialogs are constructed but never shown, so their titles and tab texts are checked as
    // construction set them.
    nltConfigDoc doc;
    QSettings settings;
    dlgConnect sheet(doc, settings);
    EXPECT_EQ(sheet.windowTitle(), want.connectTitle);
    EXPECT_EQ(sheet.Pages()->tabText(0), want.serialTab);
    dlgUploadParameters upload(doc, settings);
    EXPECT_EQ(upload.windowTitle(), want.uploadTitle);
    EXPECT_EQ(upload.UploadButton()->text(), want.uploadButton);
    // Qt's own texts follow: a message box's standard button.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Cancel);
    // For Russian this expects "Отмена", so Qt's own catalogue must be loaded for Russian too and
    // not left at Qt's built-in English.
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), want.cancelButton);
}

// F1 opens the manual of the interface language from the build tree in a
// window of the program, whose links lead from chapter to chapter and back.
TEST_P(LanguageTest, F1OpensTheManualOfTheInterfaceLanguage) {
    // otherTitle is the other language's title. Checking that it is absent proves the opened page
    // is the right manual and not one page that contains both titles.
    const QString folder = GetParam() ? "en" : "ru";
    const QString title = GetParam() ? "NLTConfig User Manual" : "Руководство пользователя NLTConfig";
    const QString otherTitle = GetParam() ? "Руководство пользователя NLTConfig" : "NLTConfig User Manual";
    const QString chapter = GetParam() ? "The first hour" : "Первый час";
    // canonicalFilePath() is empty when the file does not exist, which is what the ASSERT below
    // relies on to report an unbuilt manual.
    const QString built = QFileInfo(NLT_BIN_DIR "/../doc/html/" + folder + "/index.html").canonicalFilePath();
    ASSERT_FALSE(built.isEmpty()) << "the manual is not built";

    CMainFrame frame;
    ASSERT_EQ(frame.Action(cmd::Help)->shortcut(), QKeySequence(Qt::Key_F1));
    // On failure the next line prints the fixture's collected prompt messages, which shows any
    // message the command raised instead of opening the manual.
    ASSERT_TRUE(frame.RunCommand(cmd::Help));
    auto* browser = frame.findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr) << prompts.messages.join("|").toStdString();
    EXPECT_TRUE(browser->window()->isVisible());
    // Both paths are canonicalised, so ".." in the build path or a symlink cannot cause a false
    // mismatch.
    EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).canonicalFilePath(), built);
    const QString text = browser->toPlainText();
    EXPECT_TRUE(text.contains(title)) << text.left(300).toStdString();
    EXPECT_FALSE(text.contains(otherTitle));

    // QTextBrowser resolves the relative URL against the current source, so this opens the chapter
    // in the same language folder and adds one history entry.
    browser->setSource(QUrl("first-hour.html"));
    EXPECT_TRUE(browser->toPlainText().startsWith(chapter)) << browser->toPlainText().left(100).toStdString();
    EXPECT_TRUE(browser->isBackwardAvailable());
    // Going back through the history returns to the index page, whose text holds the title again.
    browser->backward();
    EXPECT_TRUE(browser->toPlainText().contains(title));
}

// Runs each test twice, false then true. The name generator gives the instances the suffixes
// Russian and English.
INSTANTIATE_TEST_SUITE_P(RussianAndEnglish, LanguageTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "English" : "Russian"; });

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
