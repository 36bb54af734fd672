// Toolbar and key customisation: user toolbars made in the dialog and filled
// by drag, buttons moved with Alt held, "Добавить или удалить кнопки", shortcuts,
// user images, and all of it kept across a restart; stale settings skipped.
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QInputDialog>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "commands.h"
#include "customize/command_catalog.h"
#include "customize/command_keys.h"
#include "customize/customize_dialog.h"
#include "customize/toolbar_customizer.h"
#include "main_window.h"
#include "shell_fixture.h"

namespace nlt {
namespace {

using guitest::ShellTest;
using guitest::ToolbarButtons;
using guitest::WaitUntil;
using Button = ToolbarCustomizer::Button;

// Reduces the customiser's buttons to their command ids, in order, so a bar's layout can be
// compared with a QList literal without regard to images or hidden flags.
QList<int> Commands(const std::vector<Button>& buttons) {
    QList<int> ids;
    for (const Button& b : buttons) ids << b.command;
    return ids;
}

// The middle of the button of `command` on the toolbar, in toolbar coordinates.
QPoint ButtonCentre(QToolBar* bar, int command) {
    // Separators are skipped and the first action whose data holds `command` wins. The centre
    // comes from the button widget's geometry, so it is in the bar's own coordinates, as a drop on
    // the bar needs.
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->data().toInt() == command) return bar->widgetForAction(a)->geometry().center();
    // ADD_FAILURE does not stop the test, so a default point is returned and the calling check
    // then fails on its own terms.
    ADD_FAILURE() << "no button " << command;
    return {};
}

QPoint AfterLastButton(QToolBar* bar) {
    // The bar must hold at least one action, since last() is taken unchecked. On a customised bar
    // that last action is the trailing Customize button.
    QPoint p = bar->widgetForAction(bar->actions().last())->geometry().center();
    // Forty pixels right of the last button's centre lies past every button. The first test shows
    // that such a drop adds the button after the bar's own buttons, still ahead of Customize.
    return p + QPoint(40, 0);
}

// Delivers a drop of `mime` as the platform's drag would: enter, then drop.
// Buttons dragged from a toolbar offer a move, the dialog's lists a copy.
Qt::DropAction Deliver(QWidget* target, const QPoint& pos, const QMimeData* mime,
                       Qt::DropActions offered = Qt::MoveAction) {
    // The enter event goes first, and a target that leaves it unaccepted never sees the drop,
    // which matches how a real drag behaves.
    QDragEnterEvent enter(pos, offered, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    // The drop offers the same actions as the enter, so the target can choose a copy only when a
    // copy was offered.
    QDropEvent drop(QPointF(pos), offered, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // the toolbars lay out their new buttons
    // Returns the action the target settled on, so callers can tell a copy from a move from a
    // refusal.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// The payload the Commands page gives when `command` is dragged from it.
std::unique_ptr<QMimeData> DragFromCommandList(CustomizeDialog& dialog, int command) {
    // Choosing the last category makes every command appear in the list, so the search below
    // cannot miss a command because of its category.
    dialog.CategoryList()->setCurrentRow(dialog.CategoryList()->count() - 1);  // All Commands
    QListWidget* list = dialog.CommandList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == command)
            return std::unique_ptr<QMimeData>(list->model()->mimeData({list->model()->index(i, 0)}));
    ADD_FAILURE() << "command " << command << " not listed";
    // An empty payload keeps the return value non-null after the failure is recorded.
    return std::make_unique<QMimeData>();
}

// Presses on a button, moves the mouse beyond the drag distance and releases.
void DragButton(QToolBar* bar, int command, Qt::KeyboardModifiers modifiers) {
    // The loop does not break, so if a command appeared twice the last button found would be
    // dragged.
    QWidget* w = nullptr;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->data().toInt() == command) w = bar->widgetForAction(a);
    // ASSERT_NE inside a void helper returns only from the helper; the calling test goes on and
    // fails on its next check.
    ASSERT_NE(w, nullptr);
    const QPoint from = w->rect().center();
    // Three times the platform's drag distance straight down, so the movement is well past the
    // threshold at which a press becomes a drag.
    const QPoint to = from + QPoint(0, 3 * QApplication::startDragDistance());
    // Every event carries the same modifiers. The Alt test shows that without Alt and with no
    // dialog open this sequence starts no drag.
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(w, &release);
    // Lets any layout change caused by the drag settle before the caller inspects the bars.
    QApplication::processEvents();
}

// Separators have empty text, so they appear in the list as "" entries.
QStringList Texts(const QWidget* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    return texts;
}

QMenu* SubMenu(const QWidget* menu, const QString& title) {
    // Accepting null lets calls be chained, as in SubMenu(SubMenu(...)), with one null check at
    // the end.
    if (menu == nullptr) return nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() != nullptr && a->text() == title) return a->menu();
    return nullptr;
}

// Answers the next text prompt with `text`.
void AnswerNextInput(const QString& text) {
    // A zero-delay timer runs once the modal dialog's own event loop is spinning. So this must be
    // called before the click that opens the prompt, because that click does not return until the
    // prompt closes.
    QTimer::singleShot(0, [text] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT here leaves only the lambda; the prompt then stays open.
        ASSERT_NE(input, nullptr);
        input->setTextValue(text);
        input->accept();
    });
}

void SelectToolbar(CustomizeDialog& dialog, const QString& title) {
    QListWidget* list = dialog.ToolbarList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == title) return list->setCurrentRow(i);
    ADD_FAILURE() << "no toolbar " << title.toStdString();
}

// The frame as start-up makes it: shown, with the saved layout restored.
std::unique_ptr<CMainFrame> StartFrame() {
    auto frame = std::make_unique<CMainFrame>();
    // The saved layout is restored before show(), and processEvents lets the shown bars lay out
    // before any button geometry is read.
    frame->RestoreWorkspace();
    frame->show();
    QApplication::processEvents();
    return frame;
}

class CustomizeTest : public ShellTest {};

TEST_F(CustomizeTest, UserToolbarIsMadeFilledByDragRenamedKeptAndDeleted) {
    // Three user images, 16 pixels wide each.
    QImage images(48, 16, QImage::Format_RGB32);
    images.fill(Qt::white);
    // Only the middle cell, x 16 to 31, gets a red row at y 5, so image 1 can be recognised later
    // by pixel (0, 5) of its icon.
    for (int x = 16; x < 32; ++x) images.setPixel(x, 5, qRgb(255, 0, 0));
    ASSERT_TRUE(images.save(Path("UserImages.bmp")));
    {
        auto frame = StartFrame();
        ToolbarCustomizer& c = *frame->Customizer();
        // A 48-pixel-wide file divided into 16-pixel cells gives 3 images.
        ASSERT_EQ(c.UserImages().size(), 3);
        c.ShowDialog();
        CustomizeDialog& dialog = *c.Dialog();
        ASSERT_NE(dialog.ImageList(), nullptr);
        EXPECT_EQ(dialog.ImageList()->count(), 3);

        // The answer is queued before the click, because click() blocks in the modal name prompt.
        AnswerNextInput("Мои команды");
        dialog.NewButton()->click();
        QToolBar* bar = c.UserBar(ToolbarCustomizer::kFirstUserBar);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->windowTitle(), "Мои команды");
        const auto listed = dialog.ToolbarList()->findItems("Мои команды", Qt::MatchExactly);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0]->checkState(), Qt::Checked);  // a new toolbar is shown
        EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
        // A new user bar can be deleted, but its Reset button is disabled.
        EXPECT_FALSE(dialog.ResetButton()->isEnabled());
        QApplication::processEvents();

        // Filled from the command list: at the end, then in front.
        EXPECT_EQ(Deliver(bar, AfterLastButton(bar), DragFromCommandList(dialog, cmd::Upload).get(), Qt::CopyAction),
                  Qt::CopyAction);
        // A drop at (1, 1) puts the button first, so after both drops Open comes before Upload.
        EXPECT_EQ(Deliver(bar, QPoint(1, 1), DragFromCommandList(dialog, cmd::FileOpen).get(), Qt::CopyAction),
                  Qt::CopyAction);
        EXPECT_EQ(Commands(c.Buttons(bar)), (QList<int>{cmd::FileOpen, cmd::Upload}));
        // ToolbarButtons also reports the trailing Customize button, which Buttons leaves out.
        EXPECT_EQ(ToolbarButtons(bar), (QList<int>{cmd::FileOpen, cmd::Upload, cmd::Customize}));
        // A button names its command without the command's keys.
        auto* open = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().at(0)));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), "Открыть...");
        // A user image onto the Upload button gives it that picture.
        std::unique_ptr<QMimeData> image(ToolbarCustomizer::ImageMime(1));
        EXPECT_EQ(Deliver(bar, ButtonCentre(bar, cmd::Upload), image.get(), Qt::CopyAction), Qt::CopyAction);
        // Index 1 is Upload, because Open was inserted in front of it.
        EXPECT_EQ(c.Buttons(bar)[1].image, 1);
        // A built-in toolbar takes no user images.
        EXPECT_EQ(Deliver(frame->StandardBar(), ButtonCentre(frame->StandardBar(), cmd::FileOpen), image.get(),
                          Qt::CopyAction),
                  Qt::IgnoreAction);

        SelectToolbar(dialog, "Мои команды");
        AnswerNextInput("Пульт");
        dialog.RenameButton()->click();
        EXPECT_EQ(bar->windowTitle(), "Пульт");
        // The bars' context menu and View / Toolbars list it.
        const QStringList expected{"&Стандартная", "&Команды устройства", "&Пульт", "&Вывод", "&Обмен", "&Линии", "", "&Настройка..."};
        std::unique_ptr<QMenu> barMenu(frame->createPopupMenu());
        EXPECT_EQ(Texts(barMenu.get()), expected);
        QMenu* toolbars = SubMenu(SubMenu(frame->menuBar(), "&Вид"), "&Панели инструментов");
        ASSERT_NE(toolbars, nullptr);
        // The Toolbars submenu is filled in response to aboutToShow, so the signal is emitted by
        // hand before its entries are read.
        emit toolbars->aboutToShow();
        EXPECT_EQ(Texts(toolbars), expected);
        // Saved before the frame is destroyed at the end of the block; the next block starts a new
        // frame from these settings.
        frame->SaveWorkspace();
    }
    {
        auto frame = StartFrame();
        ToolbarCustomizer& c = *frame->Customizer();
        QToolBar* bar = c.UserBar(ToolbarCustomizer::kFirstUserBar);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->windowTitle(), "Пульт");
        EXPECT_TRUE(bar->isVisible());
        // An image value of -1 means no user image; only Upload kept image 1 across the restart.
        EXPECT_EQ(c.Buttons(bar), (std::vector<Button>{{cmd::FileOpen, -1, false}, {cmd::Upload, 1, false}}));
        // The button with a user image runs its command and follows its state.
        QAction* upload = bar->actions().at(1);
        // The button with a user image has an action of its own, not the frame's shared Upload
        // action, yet it stays disabled with it while no document is open.
        EXPECT_NE(upload, frame->Action(cmd::Upload));
        EXPECT_EQ(upload->icon().pixmap(16, 16).toImage().pixel(0, 5), qRgb(255, 0, 0));
        EXPECT_FALSE(upload->isEnabled());  // no document

        c.ShowDialog();
        SelectToolbar(*c.Dialog(), "Пульт");
        c.Dialog()->DeleteButton()->click();
        // Deleting through the dialog frees the id, so looking it up again gives null.
        EXPECT_EQ(c.UserBar(ToolbarCustomizer::kFirstUserBar), nullptr);
        frame->SaveWorkspace();
    }
    auto frame = StartFrame();
    // After the delete is saved, a fresh start lists two bars through Bars(). The stale-settings
    // test reaches four once its two user bars are added.
    EXPECT_EQ(frame->Customizer()->Bars().size(), 2u);
}

TEST_F(CustomizeTest, TheEleventhUserToolbarIsRefused) {
    // A bare frame with no restored layout is enough, because only bar creation is under test.
    CMainFrame frame;
    ToolbarCustomizer& c = *frame.Customizer();
    // Ten bars fill the ids from kFirstUserBar to kLastUserBar; the tenth one, "Bar 9", lands on
    // the last id.
    for (int i = 0; i < 10; ++i) ASSERT_NE(c.NewUserBar(QString("Bar %1").arg(i)), nullptr) << i;
    EXPECT_EQ(c.UserBar(ToolbarCustomizer::kLastUserBar)->windowTitle(), "Bar 9");
    EXPECT_TRUE(prompts.messages.isEmpty());
    // The eleventh request returns null and reports exactly one message to the user.
    EXPECT_EQ(c.NewUserBar("Bar 10"), nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("не более 10")) << prompts.messages[0].toStdString();
    // A freed id is used again.
    ASSERT_TRUE(c.DeleteUserBar(c.UserBar(ToolbarCustomizer::kFirstUserBar + 3)));
    QToolBar* again = c.NewUserBar("Again");
    ASSERT_NE(again, nullptr);
    // The only free id is the one just deleted, and the new bar takes it.
    EXPECT_EQ(c.UserBarId(again), ToolbarCustomizer::kFirstUserBar + 3);
}

TEST_F(CustomizeTest, WithAltHeldAButtonMovesOrLeavesItsToolbar) {
    auto frame = StartFrame();
    ToolbarCustomizer& c = *frame->Customizer();
    QToolBar* standard = frame->StandardBar();
    QToolBar* device = frame->DeviceBar();
    const QList<int> original = Commands(c.Buttons(standard));

    // Where the drag ends: a toolbar and a point on it, or nowhere.
    QToolBar* target = nullptr;
    QPoint at;
    int drags = 0;
    c.SetDragRunner([&](QDrag& drag) {
        ++drags;
        return target != nullptr ? Deliver(target, at, drag.mimeData()) : Qt::IgnoreAction;
    });

    // Without Alt (and no dialog open) a press and move is no drag.
    target = device;
    at = AfterLastButton(device);
    // Pressing and moving without Alt starts nothing: the drag count stays at 0 and the standard
    // bar keeps its original layout.
    DragButton(standard, cmd::FileNew, Qt::NoModifier);
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(Commands(c.Buttons(standard)), original);

    // With Alt: New moves behind Save on the same toolbar...
    target = standard;
    // Four pixels right of Save's centre is past its middle, so New is inserted after Save.
    at = ButtonCentre(standard, cmd::FileSave) + QPoint(4, 0);
    DragButton(standard, cmd::FileNew, Qt::AltModifier);
    EXPECT_EQ(drags, 1);
    QList<int> moved = original;
    // New is at index 0 and Save at index 2 in the original layout, so move(0, 2) places New just
    // after Save.
    moved.move(0, 2);
    EXPECT_EQ(Commands(c.Buttons(standard)), moved);

    // ...then to the other toolbar, and About is dragged off altogether.
    target = device;
    at = AfterLastButton(device);
    DragButton(standard, cmd::FileNew, Qt::AltModifier);
    target = nullptr;
    DragButton(standard, cmd::AppAbout, Qt::AltModifier);
    // Three drags: each Alt drag counts once, and the drag without Alt never reached the runner.
    EXPECT_EQ(drags, 3);
    moved.removeAll(cmd::FileNew);
    moved.removeAll(cmd::AppAbout);
    EXPECT_EQ(Commands(c.Buttons(standard)), moved);
    // On the device bar the moved New button sits after the bar's own button and before the
    // trailing Customize button.
    EXPECT_EQ(ToolbarButtons(device), (QList<int>{cmd::DeviceCommand, cmd::FileNew, cmd::Customize}));

    // While the dialog is open no Alt is needed.
    c.ShowDialog();
    target = standard;
    // Dropping at (1, 1) puts New first on the standard bar.
    at = QPoint(1, 1);
    DragButton(device, cmd::FileNew, Qt::NoModifier);
    EXPECT_EQ(drags, 4);
    EXPECT_EQ(Commands(c.Buttons(standard)).first(), int(cmd::FileNew));
    // ResetBar restores the bar's default layout, undoing every move made above.
    c.ResetBar(standard);
    EXPECT_EQ(Commands(c.Buttons(standard)), original);
}

TEST_F(CustomizeTest, AddOrRemoveButtonsHidesAButtonUntilShownAgain) {
    {
        auto frame = StartFrame();
        QToolBar* standard = frame->StandardBar();
        EXPECT_EQ(ToolbarButtons(standard).last(), int(cmd::Customize));
        auto* button = qobject_cast<QToolButton*>(standard->widgetForAction(standard->actions().last()));
        ASSERT_NE(button, nullptr);
        QMenu* menu = button->menu();
        // The Customize button's menu is built on aboutToShow. It holds the add-or-remove submenu
        // followed by the frame's Customize action.
        emit menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), "Добавить или удалить кнопки");
        EXPECT_EQ(menu->actions()[1], frame->Action(cmd::Customize));
        QAction* save = nullptr;
        for (QAction* a : menu->actions()[0]->menu()->actions())
            if (a->data().toInt() == cmd::FileSave) save = a;
        ASSERT_NE(save, nullptr);
        // A checked entry means the button is currently shown on the bar.
        EXPECT_TRUE(save->isChecked());
        save->trigger();
        // WaitUntil polls, so the check does not depend on whether the bar updates immediately or
        // later.
        ASSERT_TRUE(WaitUntil([&] { return !ToolbarButtons(standard).contains(cmd::FileSave); }));
        frame->SaveWorkspace();
    }
    auto frame = StartFrame();
    QToolBar* standard = frame->StandardBar();
    EXPECT_FALSE(ToolbarButtons(standard).contains(cmd::FileSave));
    // The hidden Save button stays in the bar's button list at index 2, flagged as hidden, which
    // is why it comes back at that same place.
    EXPECT_TRUE(frame->Customizer()->Buttons(standard)[2].hidden);
    // Checked again, it is back in its place.
    auto* button = qobject_cast<QToolButton*>(standard->widgetForAction(standard->actions().last()));
    emit button->menu()->aboutToShow();
    for (QAction* a : button->menu()->actions()[0]->menu()->actions())
        if (a->data().toInt() == cmd::FileSave) a->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ToolbarButtons(standard).contains(cmd::FileSave); }));
    EXPECT_EQ(ToolbarButtons(standard).indexOf(cmd::FileSave), 2);
}

// Every command the dialog lists has a name of its own, the grey button of
// the device toolbar too, never a bare number.
TEST_F(CustomizeTest, EveryListedCommandIsNamed) {
    auto frame = StartFrame();
    EXPECT_EQ(CommandName(frame->Commands(), cmd::DeviceCommand), "Команды устройства");
    for (int command : AllCommands(frame->Commands()))
        EXPECT_FALSE(CommandName(frame->Commands(), command).startsWith("Команда ")) << command;
}

TEST_F(CustomizeTest, AButtonTakenOffInAnEarlierSessionIsListedToPutBack) {
    {
        auto frame = StartFrame();
        ToolbarCustomizer& c = *frame->Customizer();
        std::vector<Button> buttons = c.Buttons(frame->StandardBar());
        ASSERT_EQ(buttons[2].command, int(cmd::FileSave));
        // Removing the button outright is different from hiding it: the button no longer appears
        // in the list at all.
        buttons.erase(buttons.begin() + 2);  // dragged away
        c.SetButtons(frame->StandardBar(), buttons);
        frame->SaveWorkspace();
    }
    auto frame = StartFrame();
    QToolBar* standard = frame->StandardBar();
    ASSERT_FALSE(ToolbarButtons(standard).contains(cmd::FileSave));
    auto* button = qobject_cast<QToolButton*>(standard->widgetForAction(standard->actions().last()));
    ASSERT_NE(button, nullptr);
    emit button->menu()->aboutToShow();
    QAction* save = nullptr;
    for (QAction* a : button->menu()->actions()[0]->menu()->actions())
        if (a->data().toInt() == cmd::FileSave) save = a;
    ASSERT_NE(save, nullptr);
    // A button removed in an earlier session is still offered, unchecked. Triggering it puts Save
    // back at index 2.
    EXPECT_FALSE(save->isChecked());
    save->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ToolbarButtons(standard).contains(cmd::FileSave); }));
    EXPECT_EQ(ToolbarButtons(standard).indexOf(cmd::FileSave), 2);
}

TEST_F(CustomizeTest, AShortcutIsSetAndUsedATakenKeyIsRefusedAndResetRestoresTheTable) {
    const QKeySequence mine("Ctrl+Shift+O");
    {
        auto frame = StartFrame();
        ToolbarCustomizer& c = *frame->Customizer();
        // Opens the dialog at page index 2; from here on the test uses only its key widgets.
        c.ShowDialog(2);
        CustomizeDialog& dialog = *c.Dialog();
        // The loop does not break, so the last row holding the command is selected; each command
        // is expected to be listed once.
        auto select = [&](int command) {
            dialog.KeyCategory()->setCurrentIndex(dialog.KeyCategory()->count() - 1);  // All Commands
            for (int i = 0; i < dialog.KeyCommands()->count(); ++i)
                if (dialog.KeyCommands()->item(i)->data(Qt::UserRole).toInt() == command)
                    dialog.KeyCommands()->setCurrentRow(i);
        };
        select(cmd::FileOpen);
        ASSERT_EQ(dialog.CurrentKeys()->count(), 1);
        // Compared in native text, because the displayed form of a key sequence depends on the
        // platform.
        EXPECT_EQ(dialog.CurrentKeys()->item(0)->text(), QKeySequence("Ctrl+O").toString(QKeySequence::NativeText));
        dialog.NewKey()->setKeySequence(mine);
        dialog.AssignButton()->click();
        // A new key is added after the command's existing keys, so Ctrl+O stays first.
        EXPECT_EQ(c.Shortcuts().Keys(cmd::FileOpen), (QList<QKeySequence>{QKeySequence("Ctrl+O"), mine}));
        EXPECT_EQ(dialog.CurrentKeys()->count(), 2);

        // Ctrl+N belongs to New: refused with a message naming New.
        select(cmd::FileOpen);
        dialog.NewKey()->setKeySequence(QKeySequence("Ctrl+N"));
        dialog.AssignButton()->click();
        // The message count was 0 before this, so the earlier successful assign produced no
        // message.
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains("«Новый»")) << prompts.messages[0].toStdString();
        EXPECT_EQ(c.Shortcuts().Keys(cmd::FileOpen).size(), 2);
        EXPECT_EQ(c.Shortcuts().Keys(cmd::FileNew), QList<QKeySequence>{QKeySequence("Ctrl+N")});

        // Ctrl+O taken off Open: the menu item no longer names it.
        dialog.CurrentKeys()->setCurrentRow(0);
        // With Ctrl+O removed, the remaining key is the only one left, and the menu text shows it
        // after a tab.
        dialog.RemoveButton()->click();
        EXPECT_EQ(c.Shortcuts().Keys(cmd::FileOpen), QList<QKeySequence>{mine});
        EXPECT_EQ(frame->Action(cmd::FileOpen)->text(), "&Открыть...\t" + mine.toString(QKeySequence::NativeText));
        dialog.close();
        frame->SaveWorkspace();
    }
    auto frame = StartFrame();
    ToolbarCustomizer& c = *frame->Customizer();
    EXPECT_EQ(c.Shortcuts().Keys(cmd::FileOpen), QList<QKeySequence>{mine});
    // The key runs the command: Open asks for a file.
    frame->activateWindow();
    // The window is made active and the test waits for it, so the shortcut can fire from the key
    // event sent to the frame.
    ASSERT_TRUE(WaitUntil([&] { return frame->isActiveWindow(); }));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(frame.get(), &press);
    // The Open command's file dialog is recorded in prompts, and exactly one is expected.
    EXPECT_EQ(prompts.fileDialogs.size(), 1);
    // A result of 0 means no command holds that key any more.
    EXPECT_EQ(c.Shortcuts().CommandWithKey(QKeySequence("Ctrl+O")), 0);

    // ResetKeys restores the default key table, not the saved one: Ctrl+O is back and the custom
    // key is gone.
    c.Shortcuts().ResetKeys();
    EXPECT_EQ(c.Shortcuts().Keys(cmd::FileOpen), QList<QKeySequence>{QKeySequence("Ctrl+O")});
    EXPECT_EQ(frame->Action(cmd::FileOpen)->text(), "&Открыть...\tCtrl+O");
}

TEST_F(CustomizeTest, StaleOrCorruptEntriesAreSkippedAtStartUp) {
    {
        // The settings are written when `s` goes out of scope, before the frame reads them at
        // start-up.
        QSettings s;
        s.setValue("Settings/Toolbars/Standard/Buttons", "57600,99999,junk,57601h,0,:3,57664:x");
        // The user bar list contains a repeated id, text and other ids; only two user bars
        // survive, which brings Bars() to four.
        s.setValue("Settings/Toolbars/User", "59432,12,59432,abc,59450,59441");
        // Of this bar's two entries only one survives, and it keeps user image 7.
        s.setValue("Settings/Toolbars/User59432/Buttons", "99998,57664:7");
        // An empty name is replaced by a default title for that bar.
        s.setValue("Settings/Toolbars/User59441/Name", "");
        s.setValue("Settings/Keyboard/99999", "Ctrl+K");
        s.setValue("Settings/Keyboard/xyz", "Ctrl+J");
        // In this list, Ctrl+N already belongs to New and the last key cannot be parsed, so Open
        // keeps only the first key.
        s.setValue("Settings/Keyboard/57601", "Ctrl+Shift+Q; Ctrl+N; Ctrl+Bogus");
    }
    auto frame = StartFrame();
    ToolbarCustomizer& c = *frame->Customizer();
    EXPECT_EQ(c.Buttons(frame->StandardBar()),
              (std::vector<Button>{{cmd::FileNew, -1, false}, {cmd::FileOpen, -1, true}, {0, -1, false},
                                   {cmd::AppAbout, -1, false}}));
    ASSERT_EQ(c.Bars().size(), 4u);
    EXPECT_EQ(c.Buttons(c.UserBar(59432)), (std::vector<Button>{{cmd::AppAbout, 7, false}}));
    EXPECT_EQ(c.UserBar(59441)->windowTitle(), "Настраиваемая 10");
    // Ctrl+N stays with New; the unreadable key is dropped.
    EXPECT_EQ(c.Shortcuts().Keys(cmd::FileOpen), QList<QKeySequence>{QKeySequence("Ctrl+Shift+Q")});
    EXPECT_EQ(c.Shortcuts().Keys(cmd::FileNew), QList<QKeySequence>{QKeySequence("Ctrl+N")});
    EXPECT_EQ(c.Shortcuts().CommandWithKey(QKeySequence("Ctrl+K")), 0);
}

TEST_F(CustomizeTest, UserImagesAreCellsSixteenPixelsWideOrNone) {
    // A width of 40 gives two whole 16-pixel cells; the remaining 8 pixels form no image, and the
    // 15-pixel height is kept.
    QImage strip(40, 15, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    ASSERT_TRUE(strip.save(Path("strip.bmp")));
    QFile junk(Path("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("BM not a bitmap");
    junk.close();
    const struct {
        const char* file;
        int cells;
    } cases[] = {{"strip.bmp", 2}, {"junk.bmp", 0}, {"missing.bmp", 0}};
    for (const auto& k : cases) {
        const QList<QIcon> icons = ToolbarCustomizer::LoadUserImages(Path(k.file));
        EXPECT_EQ(icons.size(), k.cells) << k.file;
        // Each icon's first available size is one cell, 16 by 15.
        for (const QIcon& icon : icons) EXPECT_EQ(icon.availableSizes().value(0), QSize(16, 15));
    }
}

}  // namespace
}  // namespace nlt

// Runs every test in this file through the offscreen runner, which returns the process exit code.
int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
