// The application shell: start-up paths, the document lifecycle (open, Save,
// "Сохранить как...", Close), tab groups restored at the next start, the command
// table's enabling, and the output pane taking lines from other threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <thread>

#include "application.h"
#include "child_frame.h"
#include "commands.h"
#include "grid_view.h"
#include "gui_support.h"
#include "help.h"
#include "link/port_map.h"
#include "log/log.h"
#include "main_window.h"
#include "new_file_dialog.h"
#include "output_pane.h"
#include "prompts.h"
#include "shell_fixture.h"
#include "tab_groups.h"

namespace nlt {
namespace {

using guitest::ReadAll;
using guitest::ToolbarButtons;

// Each test gets the shell fixture's folder with two sample files copied in: sample.nlt under its
// own name and sample.scf renamed to plant.scf. A test that lists descriptions therefore sees
// exactly one .scf unless it copies more. The fixture's `prompts` object supplies the answers and
// file names that dialogs would otherwise ask for, and records the messages and file dialogs
// shown.
class AppTest : public guitest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QFile::copy(NLT_SAMPLES_DIR "/sample.nlt", dir.filePath("sample.nlt"));
        QFile::copy(NLT_SAMPLES_DIR "/sample.scf", dir.filePath("plant.scf"));
    }
    // Runs after the base teardown. The debug level is process-wide through SetDebugLevel and
    // DebugLevel, and tests here raise it: start-up sets 3 and the output pane tests set 7.
    // Setting it back to 0 keeps one test's level from leaking into the next.
    void TearDown() override {
        ShellTest::TearDown();
        SetDebugLevel(0);
    }

    // Changes a value of the active document and marks it modified, as a
    // reading from the device does (a grid edit is a write to the device).
    static void ChangeAValue(CMainFrame& frame) {
        // Flips the first tag that is not a group, is writable and is not real between 7 and 8, so
        // the value always differs from what was there. For example, 7 becomes 8, and 0 or 8
        // becomes 7. If no tag qualifies, nothing changes, but the document is still marked
        // modified.
        nltDocument* document = frame.ActiveDocument();
        {
            // The tags are read and changed only under the document's mutex. The lock is released
            // at the end of this block, before SetModified is called.
            std::lock_guard lock(document->Doc().Mutex());
            for (opcTagInfo& t : document->Doc().tags) {
                if (t.kind == kKindGroup || !t.writable || t.IsReal()) continue;
                t.rawValue = t.rawValue == 7 ? 8 : 7;
                break;
            }
        }
        document->SetModified(true);
    }
};

// "Пустой документ": a document of the default line and no parameters, beside the descriptions listed.
TEST_F(AppTest, NewOffersAnEmptyDocument) {
    CMainFrame frame;
    bool listed = false;
    // The lambda runs on the first pass of the event loop, which is the modal dialog's own loop
    // because RunCommand blocks in the dialog. An ASSERT inside the lambda only returns from the
    // lambda, so `listed` carries its result back to the test body.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<dlgNewFile*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // After SetUp the folder holds a single description, so the list has exactly one entry.
        listed = dialog->List()->count() == 1;  // plant.scf
        ASSERT_NE(dialog->EmptyButton(), nullptr);
        EXPECT_EQ(dialog->EmptyButton()->text(), "&Пустой документ");
        dialog->EmptyButton()->click();
    });
    ASSERT_TRUE(frame.RunCommand(cmd::FileNew));
    EXPECT_TRUE(listed);
    ASSERT_EQ(frame.Documents().size(), 1u);
    nltDocument* doc = frame.ActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Path().isEmpty());
    EXPECT_TRUE(doc->Doc().GetTags().empty());
    // A new empty document takes the line settings of a default-constructed nltConfigDoc.
    EXPECT_EQ(doc->Doc().GetDevice(), nltConfigDoc().GetDevice());  // the line settings of a new document
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame.ActiveWindow()->View()->GridModel()->ParameterCount(), 0);
}

TEST_F(AppTest, FirstStartShowsTheNewDocumentDialogBeforeTheWindow) {
    // Together with plant.scf this gives three descriptions. The expected list shows x.scf.scf
    // listed as "x".
    QFile::copy(Path("plant.scf"), Path("a.scf"));
    QFile::copy(Path("plant.scf"), Path("x.scf.scf"));
    QStringList texts;
    bool okAfterSelect = false, windowHidden = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<dlgNewFile*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->List()->count(); ++i) texts << dialog->List()->item(i)->text();
        // OK stays disabled until a row is chosen; selecting the third row enables it.
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        dialog->List()->setCurrentRow(2);  // the third file opens too
        okAfterSelect = dialog->OkButton()->isEnabled();
        // Checked while the dialog is still up: the main window must not be visible yet.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CMainFrame*>(w)) windowHidden = !w->isVisible();
        // Rejecting lets start-up go on with no document. The window is then shown with the
        // no-document menu, and the debug level is 3 in both the application and the global
        // setting.
        dialog->reject();
    });
    nltConfigApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(texts, (QStringList{"a", "plant", "x"}));
    EXPECT_TRUE(okAfterSelect);
    EXPECT_TRUE(windowHidden);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_TRUE(app.MainFrame()->Documents().empty());
    EXPECT_EQ(app.MainFrame()->CurrentMenuResource(), 128);
    EXPECT_EQ(app.DebugLevel(), 3);
    EXPECT_EQ(DebugLevel(), 3);
}

TEST_F(AppTest, DialogChoiceOpensTheConfigurationWhichSaveNeverOverwrites) {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<dlgNewFile*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Only plant.scf is in the folder here, so row 0 opens it.
        dialog->List()->setCurrentRow(0);
        dialog->OkButton()->click();
    });
    nltConfigApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.MainFrame();
    ASSERT_EQ(frame.Documents().size(), 1u);
    EXPECT_EQ(frame.windowTitle(), "plant.scf - NLTConfig");
    ChangeAValue(frame);
    EXPECT_TRUE(frame.ActiveDocument()->IsModified());
    frame.UpdateCommands();
    // A document opened from an .scf cannot be saved in place, even when modified; only "Сохранить
    // как..." is enabled.
    EXPECT_FALSE(frame.Action(cmd::FileSave)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::FileSaveAs)->isEnabled());

    // Closing with Yes asks for a new document name and leaves the .scf alone.
    const QByteArray scf = ReadAll(Path("plant.scf"));
    // Answers are used in order: Yes to the question about changes, then "plant-copy" for the file
    // dialog. The name gets ".nlt" added, and the .scf is left byte for byte as it was.
    prompts.answers = {Prompts::Answer::Yes};
    prompts.files = {Path("plant-copy")};
    ASSERT_TRUE(frame.RunCommand(cmd::FileClose));
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    // The file dialog proposes plant.nlt and filters on *.nlt.
    EXPECT_TRUE(prompts.fileDialogs[0].initial.endsWith("plant.nlt"));
    EXPECT_EQ(prompts.fileDialogs[0].filter, "Файлы NLTConfig (*.nlt)");
    EXPECT_TRUE(QFile::exists(Path("plant-copy.nlt")));
    EXPECT_EQ(ReadAll(Path("plant.scf")), scf);
    EXPECT_TRUE(frame.Documents().empty());
}

// A job that opens its line without a dialog finds COMn where the user mapped it.
TEST_F(AppTest, ThePortMapHoldsFromTheStart) {
    // The port map is process-wide, so it is emptied before and after the test and COM7 does not
    // reach other tests.
    SetPortMapEntries({});
    // The identity is set before QSettings is used, so the value lands in the settings that
    // InitInstance reads.
    nltConfigApp::SetIdentity();  // the settings file the program reads
    // COM7 is mapped only in the settings, before start-up; the check after InitInstance shows
    // that start-up loaded it.
    QSettings().setValue("Ports/COM7", "/dev/pts/77");
    nltConfigApp app;
    ASSERT_TRUE(app.InitInstance({Path("sample.nlt")}));
    EXPECT_EQ(DevicePathForPort(7), "/dev/pts/77");
    SetPortMapEntries({});
}

TEST_F(AppTest, CommandLineFileOpensAndTabGroupsComeBackAtTheNextStart) {
    QFile::copy(Path("sample.nlt"), Path("second.nlt"));
    {
        nltConfigApp app;
        // A file named on the command line is opened directly, with no new-file dialog, and
        // switches the window to the document menu.
        ASSERT_TRUE(app.InitInstance({Path("sample.nlt")}));
        CMainFrame& frame = *app.MainFrame();
        EXPECT_EQ(frame.windowTitle(), "sample.nlt - NLTConfig");
        EXPECT_EQ(frame.CurrentMenuResource(), 129);
        ASSERT_NE(frame.OpenDocumentFile(Path("second.nlt")), nullptr);
        // With two documents in one group, splitting moves the active tab to a new group, leaving
        // one tab in each group.
        ASSERT_TRUE(frame.RunCommand(cmd::TabVerticalGroup));
        EXPECT_EQ(frame.Tabs()->GroupCount(), 2);
        EXPECT_FALSE(frame.Action(cmd::TabVerticalGroup)->isEnabled());  // one tab left in each group
        EXPECT_TRUE(frame.Action(cmd::TabPreviousGroup)->isEnabled());
        // The tab menus offer only the moves allowed for the tab.
        auto texts = [&](int resource) {
            QMenu* menu = frame.BuildPopup(resource, frame.Tabs()->AllowedActions(frame.ActiveWindow()));
            QStringList t;
            for (QAction* a : menu->actions()) t << (a->isSeparator() ? "-" : a->text());
            // BuildPopup hands the menu to the caller, who must delete it.
            delete menu;
            return t;
        };
        EXPECT_EQ(texts(132), (QStringList{"&Сохранить", "&Закрыть", "-", "Перенести в п&редыдущую группу вкладок"}));
        EXPECT_EQ(texts(133), (QStringList{"Перенести в п&редыдущую группу вкладок", "-", "&Отмена"}));
        // Closing the window stores the open tabs and their groups, and the recent list, whose
        // first entry is the last file opened.
        EXPECT_TRUE(frame.close());
        EXPECT_EQ(QSettings().value("Recent File List/File1").toString(), Path("second.nlt"));
    }
    bool dialogShown = false;
    // Any modal dialog shown during the second start is closed and noted. Restored tab groups
    // should take the place of the new-file dialog, so none is expected.
    QTimer::singleShot(0, [&] {
        if (auto* d = QApplication::activeModalWidget()) {
            dialogShown = true;
            d->close();
        }
    });
    nltConfigApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_FALSE(dialogShown);
    CMainFrame& frame = *app.MainFrame();
    ASSERT_EQ(frame.Tabs()->GroupCount(), 2);
    // Each group comes back with the document it held when the window closed.
    EXPECT_EQ(frame.Tabs()->WindowsOfGroup(0).front()->Document()->Path(), Path("sample.nlt"));
    EXPECT_EQ(frame.Tabs()->WindowsOfGroup(1).front()->Document()->Path(), Path("second.nlt"));
    EXPECT_EQ(frame.Tabs()->GroupOrientation(), Qt::Horizontal);
}

// A device description from the library is saved, on exit, as the user's own
// document in the documents folder, and that document is what the next start
// opens again.
TEST_F(AppTest, ALibraryDescriptionIsSavedAmongTheUsersDocumentsAndReopenedFromThere) {
    // HOME and XDG_CONFIG_HOME are saved so they can be put back, and HOME is pointed at the
    // temporary folder so the documents folder is home/Documents.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(Path("home/Documents")));
    ASSERT_TRUE(QDir().mkpath(Path("library")));
    ASSERT_TRUE(QFile::copy(NLT_SAMPLES_DIR "/sample.scf", Path("library/plant.scf")));
    qputenv("HOME", QFile::encodeName(Path("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config")));  // no user-dirs.dirs: the default folder
    const QString saved = Path("home/Documents/plant.nlt");
    {
        CMainFrame frame;
        ASSERT_NE(frame.OpenDocumentFile(Path("library/plant.scf")), nullptr);
        ChangeAValue(frame);
        prompts.answers = {Prompts::Answer::Yes};
        prompts.files = {saved};
        // Closing the window with a modified library description asks to save. The proposed name
        // lies in the documents folder, not beside the library file, and nothing is written in the
        // library folder.
        EXPECT_TRUE(frame.close());
        ASSERT_EQ(prompts.fileDialogs.size(), 1);
        EXPECT_EQ(prompts.fileDialogs[0].initial, saved);
        EXPECT_TRUE(QFile::exists(saved));
        EXPECT_FALSE(QFile::exists(Path("library/plant.nlt")));
    }
    // The environment is restored before the next frame, so that frame finds the saved document
    // only through the stored window state.
    qputenv("HOME", home);
    if (config.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", config);
    CMainFrame next;
    // The restored state names the saved copy, not the library .scf.
    ASSERT_TRUE(next.RestoreMdiState());
    ASSERT_EQ(next.Documents().size(), 1u);
    EXPECT_EQ(next.Documents()[0]->Path(), saved);
}

TEST_F(AppTest, UnreadableFileOpensNothingAndNamesTheProblem) {
    QFile bad(Path("broken.nlt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The bytes are only meant to be a file that cannot be read as a document.
    bad.write("\x72\x00\x00\x00\xff\xff", 6);
    bad.close();
    {
        CMainFrame frame;
        // Each failed open returns null, adds no document or tab, and leaves one message naming
        // the path, in the order of the attempts.
        EXPECT_EQ(frame.OpenDocumentFile(Path("broken.nlt")), nullptr);
        EXPECT_EQ(frame.OpenDocumentFile(Path("missing.nlt")), nullptr);
        EXPECT_TRUE(frame.Documents().empty());
        EXPECT_TRUE(frame.Tabs()->Windows().empty());
        ASSERT_EQ(prompts.messages.size(), 2);
        EXPECT_TRUE(prompts.messages[0].contains(Path("broken.nlt")));
        EXPECT_TRUE(prompts.messages[1].contains(Path("missing.nlt")));
        // The interface is Russian: so is every word of the problem, the
        // system's error included.
        EXPECT_TRUE(prompts.messages[1].contains(QStringLiteral("нет такого файла или папки"))) << prompts.messages[1].toStdString();
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        // The temporary paths may contain Latin letters, so they are removed first. What remains
        // must have none, which also holds for the translated system error.
        for (QString message : {prompts.messages[0], prompts.messages[1]}) {
            message.remove(Path("broken.nlt")).remove(Path("missing.nlt"));
            EXPECT_FALSE(message.contains(latin)) << message.toStdString();
        }
    }
    nltConfigApp app;
    // InitInstance fails when the file named on the command line cannot be opened.
    EXPECT_FALSE(app.InitInstance({Path("broken.nlt")}));
}

TEST_F(AppTest, SaveAndSaveCopyFollowTheirRules) {
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(Path("sample.nlt")), nullptr);
    nltDocument* doc = frame.ActiveDocument();
    frame.UpdateCommands();
    // Save is disabled right after opening, while the document is unmodified.
    EXPECT_FALSE(frame.Action(cmd::FileSave)->isEnabled());
    const QByteArray original = ReadAll(Path("sample.nlt"));

    ChangeAValue(frame);
    EXPECT_TRUE(doc->IsModified());

    // "Сохранить как..." writes a copy (".nlt" added to a bare name); the document keeps its state.
    prompts.files = {Path("copy"), Path("report.txt")};
    ASSERT_TRUE(frame.RunCommand(cmd::FileSaveAs));
    EXPECT_TRUE(QFile::exists(Path("copy.nlt")));
    EXPECT_EQ(doc->Path(), Path("sample.nlt"));
    EXPECT_TRUE(doc->IsModified());
    // The file dialog starts in the document's folder, given with a trailing slash.
    EXPECT_EQ(prompts.fileDialogs.last().initial, dir.path() + "/");
    EXPECT_EQ(prompts.fileDialogs.last().filter, "Файлы конфигурации NLTConfig (*.nlt)");
    ASSERT_TRUE(frame.RunCommand(cmd::FileSaveAs));
    EXPECT_EQ(prompts.messages, QStringList{"Ошибка"});
    EXPECT_FALSE(QFile::exists(Path("report.txt")));

    // Save writes to the document's own path and clears the flag.
    ASSERT_TRUE(frame.Action(cmd::FileSave)->isEnabled());
    ASSERT_TRUE(frame.RunCommand(cmd::FileSave));
    EXPECT_FALSE(doc->IsModified());
    // Save writes the changed value, so the file differs from the original. It is identical to the
    // copy written earlier, which shows that "Сохранить как..." wrote the same content without
    // clearing the modified flag.
    EXPECT_NE(ReadAll(Path("sample.nlt")), original);
    EXPECT_EQ(ReadAll(Path("sample.nlt")), ReadAll(Path("copy.nlt")));
    EXPECT_FALSE(frame.Action(cmd::FileSave)->isEnabled());
}

TEST_F(AppTest, OnlyTheFileNameDecidesTheDocumentType) {
    // The folder names contain ".scf" and ".nlt" only to show that the type comes from the file's
    // own name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("cfg.scf.d"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("x.nlt.d"));
    ASSERT_TRUE(QFile::copy(Path("sample.nlt"), Path("cfg.scf.d/plant.nlt")));
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(Path("cfg.scf.d/plant.nlt")), nullptr);
    nltDocument* doc = frame.ActiveDocument();
    // plant.nlt inside cfg.scf.d counts as an .nlt document, so Save writes in place without any
    // file dialog.
    EXPECT_FALSE(doc->OpenedFromScf());
    ChangeAValue(frame);

    // A document file in a folder named like an OPC-server file saves in place.
    frame.UpdateCommands();
    ASSERT_TRUE(frame.Action(cmd::FileSave)->isEnabled());
    const QByteArray original = ReadAll(Path("cfg.scf.d/plant.nlt"));
    ASSERT_TRUE(frame.RunCommand(cmd::FileSave));
    EXPECT_TRUE(prompts.fileDialogs.isEmpty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(ReadAll(Path("cfg.scf.d/plant.nlt")), original);

    // "Сохранить как..." takes a name with ".nlt" in it, not a folder with it.
    prompts.files = {Path("x.nlt.d/copy.txt"), Path("cfg.scf.d/copy.nlt")};
    ASSERT_TRUE(frame.RunCommand(cmd::FileSaveAs));
    EXPECT_EQ(prompts.messages, QStringList{"Ошибка"});
    EXPECT_FALSE(QFile::exists(Path("x.nlt.d/copy.txt")));
    ASSERT_TRUE(frame.RunCommand(cmd::FileSaveAs));
    EXPECT_EQ(prompts.messages, QStringList{"Ошибка"});
    EXPECT_EQ(ReadAll(Path("cfg.scf.d/copy.nlt")), ReadAll(Path("cfg.scf.d/plant.nlt")));
}

TEST_F(AppTest, CloseAsksAboutChangesAndCancelKeepsTheDocument) {
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(Path("sample.nlt")), nullptr);
    const QByteArray original = ReadAll(Path("sample.nlt"));
    ChangeAValue(frame);

    // The first close gets Cancel and keeps the document. The second gets No, closes it and
    // discards the change, leaving the file unchanged, the no-document menu and a plain title.
    prompts.answers = {Prompts::Answer::Cancel, Prompts::Answer::No};
    EXPECT_FALSE(frame.CloseDocument(frame.ActiveDocument()));
    EXPECT_EQ(frame.Documents().size(), 1u);
    EXPECT_EQ(prompts.messages, QStringList{"Сохранить изменения в sample.nlt?"});
    EXPECT_TRUE(frame.CloseDocument(frame.ActiveDocument()));
    EXPECT_TRUE(frame.Documents().empty());
    EXPECT_EQ(ReadAll(Path("sample.nlt")), original);
    EXPECT_EQ(frame.CurrentMenuResource(), 128);
    EXPECT_EQ(frame.windowTitle(), "NLTConfig");
}

TEST_F(AppTest, DroppedFilesOpenAndTheGridLayoutComesBack) {
    CMainFrame frame;
    frame.show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path("sample.nlt")), QUrl::fromLocalFile(Path("plant.scf"))});
    const QPointF centre = frame.rect().center();
    // The enter event must be accepted, or the drop that follows is not delivered as a drop. The
    // drop opens both files, the .nlt and the .scf.
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    ASSERT_EQ(frame.Documents().size(), 2u);

    // A moved and widened column is kept under "Grid" for the next grid.
    QHeaderView* header = frame.ActiveWindow()->View()->header();
    // Comment is moved to visual position 1 and Name widened to 222 pixels. Closing all documents
    // stores this layout under LayoutKey, the next grid reads it back, and Group stays hidden.
    header->moveSection(header->visualIndex(nltGridModel::ColComment), 1);
    header->resizeSection(nltGridModel::ColName, 222);
    ASSERT_TRUE(frame.CloseAllDocuments());
    EXPECT_TRUE(QSettings().contains(nltGridView::LayoutKey()));
    ASSERT_NE(frame.OpenDocumentFile(Path("sample.nlt")), nullptr);
    QHeaderView* reopened = frame.ActiveWindow()->View()->header();
    EXPECT_EQ(reopened->visualIndex(nltGridModel::ColComment), 1);
    EXPECT_EQ(reopened->sectionSize(nltGridModel::ColName), 222);
    EXPECT_TRUE(reopened->isSectionHidden(nltGridModel::ColGroup));
}

TEST_F(AppTest, CommandTableEnablesOnlyHandledCommands) {
    CMainFrame frame;
    frame.UpdateCommands();
    // With no document, the edit commands, Close, Save and print setup are disabled, while the
    // commands in the next list are enabled.
    for (int id : {int(cmd::EditUndo), int(cmd::EditRedo), int(cmd::EditDelete), int(cmd::EditCut), int(cmd::EditCopy), int(cmd::EditPaste),
                   int(cmd::FileClose), int(cmd::FileSave),
                   int(cmd::FilePrintSetup)})
        EXPECT_FALSE(frame.Action(id)->isEnabled()) << id;
    // The register window needs no document.
    for (int id : {int(cmd::FileNew), int(cmd::FileOpen), int(cmd::AppExit), int(cmd::Help), int(cmd::HelpFinder),
                   int(cmd::DeviceCommand), int(cmd::RegisterValues), int(cmd::ImportRegisterMap)})
        EXPECT_TRUE(frame.Action(id)->isEnabled()) << id;
    EXPECT_EQ(frame.Action(cmd::FileOpen)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(frame.Action(cmd::FileSave)->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(frame.Action(cmd::FileNew)->text(), "&Новый\tCtrl+N");

    ASSERT_NE(frame.OpenDocumentFile(Path("sample.nlt")), nullptr);
    frame.UpdateCommands();
    // Print setup becomes enabled once a document is open; Copy stays disabled.
    EXPECT_TRUE(frame.Action(cmd::FilePrintSetup)->isEnabled());
    EXPECT_FALSE(frame.Action(cmd::EditCopy)->isEnabled());

    // A later handler turns a command on without touching the table.
    int runs = 0;
    // A handler set after construction makes RunCommand succeed and runs the handler exactly once.
    frame.SetCommandHandler(cmd::DeviceCommand, [&] { ++runs; });
    EXPECT_TRUE(frame.RunCommand(cmd::DeviceCommand));
    EXPECT_EQ(runs, 1);
}

// One menu as text: items joined by "|", separators "-", popups "title{...}".
QString MenuText(const QList<QAction*>& actions) {
    QStringList parts;
    for (QAction* a : actions) {
        if (a->isSeparator()) parts << "-";
        else if (a->menu()) parts << a->text() + "{" + MenuText(a->menu()->actions()) + "}";
        else parts << a->text();
    }
    return parts.join("|");
}

TEST_F(AppTest, MenusToolbarsAndStatusBarCarryTheirTexts) {
    CMainFrame frame;
    const QString bars = "&Панели инструментов{&Стандартная|&Команды устройства|&Вывод|&Обмен|&Линии|-|&Настройка...}";
    const QString view = "&Вид{" + bars + "|&Строка состояния|-|&Журнал изменений}";
    const QString help = "По&мощь{&Вызов справки|-|&О программе...}";
    // The whole menu bar is compared as one string. With no document it has three top menus, and
    // the recent-files entry stays a plain item.
    EXPECT_EQ(MenuText(frame.menuBar()->actions()),
              QStringList({"&Файл{&Новый\tCtrl+N|&Открыть...\tCtrl+O|&Импорт карты регистров (CSV)...|-|Н&астройки|-|Недавние &файлы|-|&Закрыть|&Выход}",
                           view, help})
                  .join("|"));
    // The context menu of the toolbars must match the toolbar submenu of "&Вид" exactly.
    std::unique_ptr<QMenu> barMenu(frame.createPopupMenu());
    EXPECT_EQ("&Панели инструментов{" + MenuText(barMenu->actions()) + "}", bars);

    ASSERT_NE(frame.OpenDocumentFile(Path("sample.nlt")), nullptr);
    // With a document open, the File menu gains the save, export and print items plus "&1 " and
    // the file's path. Edit, Operations and Windows menus are added.
    EXPECT_EQ(MenuText(frame.menuBar()->actions()),
              QStringList({"&Файл{&Новый\tCtrl+N|&Открыть...\tCtrl+O|&Закрыть|&Сохранить\tCtrl+S|Сохранить &как...|"
                           "&Экспортировать...|-|&Импорт карты регистров (CSV)...|Экспорт карты ре&гистров (CSV)...|-|&Печать|Настройка пе&чати|П&редварительный просмотр|-|Н&астройки|-|&1 " +
                               Path("sample.nlt") + "|-|&Выход}",
                           "&Правка{&Отменить\tCtrl+Z|&Повторить\tCtrl+Y|-|&Вырезать\tCtrl+X|&Копировать\tCtrl+C|"
                           "Вст&авить\tCtrl+V|-|&Добавить параметр...\tIns|Добавить г&руппу...|"
                           "&Изменить параметр...\tAlt+Enter|Ду&блировать\tCtrl+D|&Удалить\tDel|"
                           "Переместить вв&ерх\tAlt+Up|Переместить в&низ\tAlt+Down}",
                           "&Операции{&Начать опрос устройства\tF5|&Загрузить параметры в устройство...\tCtrl+U|-|&Поиск устройства...|-|&Сравнить с устройством|П&рочитать из устройства|-|Прослушивание &линии...|Записывать значения в &файл...|-|&Отладка{Установка &размера запроса|Установка &значений регистров}}", view,
                           "О&кна{&Новое окно|&Каскадом|&Мозаикой|&Упорядочить значки|&Разделить|&Окна...}", help})
                  .join("|"));
    const struct {
        int resource;
        const char* text;
    } popups[] = {
        {130, "&Вырезать|&Копировать|Вст&авить|-|&Добавить параметр...\tIns|Добавить г&руппу...|"
              "&Изменить параметр...\tAlt+Enter|Ду&блировать\tCtrl+D|&Удалить\tDel|Переместить вв&ерх\tAlt+Up|"
              "Переместить в&низ\tAlt+Down|-|Построить &график параметра"},
        {132, "&Сохранить|&Закрыть|-|Новая &горизонтальная группа вкладок|Новая &вертикальная группа вкладок|"
              "Перенести в с&ледующую группу вкладок|Перенести в п&редыдущую группу вкладок"},
        {133, "Новая &горизонтальная группа вкладок|Новая &вертикальная группа вкладок|"
              "Перенести в с&ледующую группу вкладок|Перенести в п&редыдущую группу вкладок|-|&Отмена"},
    };
    for (const auto& p : popups) {
        // 0xF allows every move, so popups 132 and 133 list all four tab-group moves.
        std::unique_ptr<QMenu> menu(frame.BuildPopup(p.resource, 0xF));
        EXPECT_EQ(MenuText(menu->actions()), QString::fromUtf8(p.text)) << p.resource;
    }

    EXPECT_EQ(frame.StandardBar()->windowTitle(), "Стандартная");
    // Each toolbar ends with its customise button (32770).
    EXPECT_EQ(ToolbarButtons(frame.StandardBar()), (QList<int>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607,
                                                               57664, 57669, 0, 32860, 32863, 32882, 32770}));
    EXPECT_EQ(frame.DeviceBar()->windowTitle(), "Команды устройства");
    EXPECT_EQ(ToolbarButtons(frame.DeviceBar()), (QList<int>{32870, 32770}));
    EXPECT_EQ(frame.Action(cmd::StartPolling)->toolTip(), "Начать опрос устройства");
    EXPECT_EQ(frame.Action(cmd::StartPolling)->statusTip(), "Начать опрос устройства");
    EXPECT_EQ(frame.Action(cmd::Upload)->toolTip(), "Загрузить параметры в устроство");
    EXPECT_EQ(frame.Action(cmd::Upload)->statusTip(), "Загрузить параметры в устроство");

    QStringList panes;
    // Only labels that are direct children of the status bar are taken, in their order: the
    // message pane, then the three key indicators.
    for (QLabel* l : frame.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) panes << l->text();
    EXPECT_EQ(panes, (QStringList{"Готово", "CAP", "NUM", "SCRL"}));
}

// Without an HTML manual F1 falls back to the manual page, shown in a window.
TEST_F(AppTest, HelpShowsTheManualPage) {
    ASSERT_TRUE(QDir().mkpath(Path("man/man1")));
    // MANPATH is pointed at a temporary man tree holding the packaged page. It is restored right
    // after the call, before the window is inspected.
    ASSERT_TRUE(QFile::copy(NLT_SAMPLES_DIR "/../packaging/man/nltconfig.1", Path("man/man1/nltconfig.1")));
    const QByteArray manpath = qgetenv("MANPATH");
    qputenv("MANPATH", QFile::encodeName(Path("man")));
    CMainFrame frame;
    EXPECT_TRUE(ShowManualPage(&frame));
    if (manpath.isNull()) qunsetenv("MANPATH");
    else qputenv("MANPATH", manpath);
    // The window is found by its object name among the frame's children, and its text must mention
    // the program.
    auto* window = frame.findChild<QDialog*>("manualPageWindow");
    ASSERT_NE(window, nullptr);
    auto* text = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains("nltconfig")) << text->toPlainText().left(200).toStdString();
}

// The menus' access keys are checked in both languages in access_keys_test.
TEST_F(AppTest, F10OpensTheMenuBar) {
    CMainFrame frame;
    bool f10 = false;
    // Passes if any of the frame's actions carries F10 as its shortcut.
    for (const QAction* a : frame.actions()) f10 = f10 || a->shortcut() == QKeySequence(Qt::Key_F10);
    EXPECT_TRUE(f10);
}

TEST_F(AppTest, LookIsReadAndWrittenUnderSettings) {
    // The stored look is applied on construction. The command run next switches it, and the new id
    // is in the settings once the frame is gone.
    QSettings().setValue("Settings/ApplicationLook", 32833);
    {
        CMainFrame frame;
        EXPECT_EQ(frame.CurrentLook(), 32833);
        EXPECT_TRUE(frame.RunCommand(32826));
    }
    EXPECT_EQ(QSettings().value("Settings/ApplicationLook").toInt(), 32826);
    QSettings().setValue("Settings/ApplicationLook", 5);
    CMainFrame frame;  // unknown ids keep the style and are written back unchanged
    EXPECT_EQ(QSettings().value("Settings/ApplicationLook").toInt(), 5);
    frame.SetLook(32829);
}

TEST_F(AppTest, OutputPaneKeepsEveryLineInOrderPerThread) {
    CMainFrame frame;
    // Level 7 lets lines of levels 0, 3 and 6 through.
    SetDebugLevel(7);
    constexpr int kLines = 20000;
    // 20000 lines come from a worker thread and 100 from this thread, plus one level-0 line: 20101
    // in all.
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i) LogMessage(6, "worker " + std::to_string(i));
    });
    for (int i = 0; i < 100; ++i) LogMessage(3, "ui " + std::to_string(i));
    LogMessage(0, "two\tparts\nof one line");
    worker.join();
    QElapsedTimer t;
    t.start();
    OutputModel* model = frame.Output()->Model();
    while (model->LineCount() < kLines + 101 && t.elapsed() < 10000) QApplication::processEvents();
    ASSERT_EQ(model->LineCount(), kLines + 101);
    int nextWorker = 0, nextUi = 0;
    // Order is checked per source, since lines of the two threads may interleave differently on
    // each run.
    for (qsizetype i = 0; i < model->LineCount(); ++i) {
        QString line = model->Line(i);
        if (line.startsWith("worker ")) {
            EXPECT_EQ(line.mid(7).toInt(), nextWorker++);
        } else if (line.startsWith("ui ")) {
            EXPECT_EQ(line.mid(3).toInt(), nextUi++);
        }
    }
    EXPECT_EQ(nextWorker, kLines);
    // The current row is the last line, index 20100, so the list follows the newest line.
    EXPECT_EQ(frame.Output()->List()->currentIndex().row(), kLines + 100);
    EXPECT_EQ(nextUi, 100);
    // A line with breaks and tabs stays one item.
    bool found = false;
    for (qsizetype i = 0; i < model->LineCount(); ++i)
        if (model->Line(i) == "two\tparts\nof one line") {
            found = true;
            // The model keeps the line as logged, tab and break included, while the displayed text
            // shows them as single spaces.
            EXPECT_EQ(model->index(int(i)).data().toString(), "two parts of one line");
        }
    EXPECT_TRUE(found);
}

// A queue that fills before the pane takes it drops its oldest lines, and the
// batch says how many in one line before the lines kept.
TEST_F(AppTest, OutputQueueDropsTheOldestBeyondItsLimitAndSaysHowMany) {
    CMainFrame frame;
    SetDebugLevel(7);
    COutputBar* pane = frame.Output();
    // With a limit of 5, the 12 lines queued before any flush lose their oldest 7 (12 − 5). The
    // worker is joined first, so all 12 are queued before Flush.
    pane->SetQueueLimit(5);
    std::thread worker([] {
        for (int i = 0; i < 12; ++i) LogMessage(6, "line " + std::to_string(i));
    });
    worker.join();
    EXPECT_EQ(pane->Pending(), 5u);
    pane->Flush();
    EXPECT_EQ(pane->Dropped(), 7u);
    QStringList lines;
    for (qsizetype i = 0; i < pane->Model()->LineCount(); ++i) lines << pane->Model()->Line(i);
    EXPECT_EQ(lines, (QStringList{"WARNING: 7 log line(s) dropped: more came than the output pane could take",
                                  "line 7", "line 8", "line 9", "line 10", "line 11"}));
    // Nothing more dropped: no further notice.
    LogMessage(6, "line 12");
    pane->Flush();
    EXPECT_EQ(pane->Model()->LineCount(), 7);
    EXPECT_EQ(pane->Model()->Line(6), "line 12");
}

// The pane keeps its last lines, and the memory of the ones it let go is
// given back: what it holds stays the same however many lines pass.
TEST_F(AppTest, OutputPaneKeepsItsLastLinesInBoundedMemory) {
    CMainFrame frame;
    SetDebugLevel(7);
    OutputModel* model = frame.Output()->Model();
    model->SetMaxLines(3);
    const std::string filler(100000, 'x');
    for (int i = 0; i < 200; ++i) {
        LogMessage(6, std::to_string(i) + " " + filler);
        if (i % 7 == 0) frame.Output()->Flush();
    }
    frame.Output()->Flush();
    ASSERT_EQ(model->LineCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(model->Line(i).startsWith(QString::number(197 + i) + " ")) << i;
    // The current row follows the newest of the three kept lines.
    EXPECT_EQ(frame.Output()->List()->currentIndex().row(), 2);
    // 20 MB of text went through; the three lines kept span at most two 1 MB
    // chunks, and one freed chunk is kept for reuse.
    EXPECT_LT(model->BytesHeld(), (3u << 20) + 1024);
    // A batch larger than the pane keeps its own last lines only.
    for (int i = 0; i < 10; ++i) LogMessage(6, "short " + std::to_string(i));
    frame.Output()->Flush();
    ASSERT_EQ(model->LineCount(), 3);
    EXPECT_EQ(model->Line(0), "short 7");
    EXPECT_EQ(model->Line(2), "short 9");
}

}  // namespace
}  // namespace nlt

// The process runs its tests through the guitest helper instead of the usual gtest main.
int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
