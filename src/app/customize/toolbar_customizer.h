// The user's changes to the toolbars and keys of the main window: the buttons
// of each toolbar (moved, added, removed or hidden), up to ten toolbars of the
// user's own, images for the buttons of those from "UserImages.bmp", and the
// shortcuts (CommandKeys). Buttons are dragged while the customisation dialog
// is open, or at any time with Alt held (ToolbarDragController). The toolbars
// are kept in the settings under "Settings/Toolbars" (toolbar_layout.h); an
// entry that no longer fits (a command that is gone, a toolbar id out of
// range) is skipped.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "customize/command_catalog.h"
#include "customize/toolbar_drag.h"
#include "customize/toolbar_layout.h"

class QAction;
class QMainWindow;
class QMenu;
class QMimeData;
class QToolBar;

namespace nlt {

class CommandRegistry;
class CommandKeys;
class CustomizeDialog;

class ToolbarCustomizer : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstUserBar = kFirstUserToolbar;
    static constexpr int kLastUserBar = kLastUserToolbar;
    static constexpr int kUserImageWidth = 16;
    static constexpr const char* kButtonMime = ToolbarDragController::kButtonMime;
    static constexpr const char* kImageMime = ToolbarDragController::kImageMime;

    using Button = ToolbarButton;

    // Takes over the window's two built-in toolbars (resources 128 and 165),
    // reads the user images of the working directory and restores the saved
    // toolbars and keys. Installs the Customize command.
    ToolbarCustomizer(CommandRegistry& commands, QToolBar* standard, QToolBar* device);
    ~ToolbarCustomizer() override;

    // --- toolbars, built-in first, then the user's in the order made
    std::vector<QToolBar*> Bars() const;
    QToolBar* FindBar(const QString& key) const;
    QToolBar* UserBar(int id) const;
    int UserBarId(const QToolBar* bar) const;  // 0 for a built-in toolbar
    QString BarKey(const QToolBar* bar) const;  // empty for a toolbar not customised here
    std::vector<Button> Buttons(const QToolBar* bar) const;
    void SetButtons(QToolBar* bar, std::vector<Button> buttons);
    // Each action shown on the bar with the index of its button.
    std::vector<std::pair<int, QAction*>> ShownButtons(const QToolBar* bar) const;

    // A new user toolbar with the first free id; nullptr (and a message) when
    // all ten are in use or the name is empty.
    QToolBar* NewUserBar(const QString& name);
    bool RenameUserBar(QToolBar* bar, const QString& name);
    bool DeleteUserBar(QToolBar* bar);
    // A built-in toolbar back to its own buttons, all shown.
    void ResetBar(QToolBar* bar);
    // "Добавить или удалить кнопки": shows or hides button `index` of the bar.
    void SetButtonHidden(QToolBar* bar, int index, bool hidden);

    // --- buttons moved with the mouse
    // True while buttons can be dragged without Alt (the dialog is open).
    bool Customizing() const;
    using DragRunner = ToolbarDragController::DragRunner;
    void SetDragRunner(DragRunner runner) { drag_->SetDragRunner(std::move(runner)); }
    static QMimeData* ButtonMime(int command, int image, const QString& sourceKey = {}, int sourceIndex = -1) {
        return ToolbarDragController::ButtonMime(command, image, sourceKey, sourceIndex);
    }
    static QMimeData* ImageMime(int image) { return ToolbarDragController::ImageMime(image); }
    int DropIndex(const QToolBar* bar, const QPoint& pos) const { return drag_->DropIndex(bar, pos); }

    // --- user images
    const QList<QIcon>& UserImages() const { return userImages_; }
    // Cuts an image file into cells kUserImageWidth wide; an unreadable file gives none.
    static QList<QIcon> LoadUserImages(const QString& path);

    // --- the commands' shortcuts
    CommandKeys& Shortcuts() const { return *keys_; }

    // The commands a user may put on a toolbar or give a key, by menu category.
    std::vector<CommandCategory> Categories() const;
    // A command's name without accelerator marks and shortcut text.
    QString CommandName(int command) const;
    QIcon CommandIcon(int command) const;
    // True for a command that has an action.
    bool KnownCommand(int command) const;

    // The customisation dialog (page 0 toolbars, 1 commands, 2 keyboard).
    void ShowDialog(int page = 0);
    CustomizeDialog* Dialog() const;

    void Save() const;

signals:
    void barsChanged();

private:
    struct Bar;

    Bar* Find(const QToolBar* bar) const;
    Bar& Adopt(QToolBar* toolbar, const QString& key, int resource, int userId);
    QToolBar* MakeToolbar(const QString& name, const QString& key);
    void Rebuild(Bar& bar);
    void FillCustomizeMenu(Bar& bar, QMenu* menu);
    void Restore();

    CommandRegistry& commands_;
    QMainWindow& window_;  // the window that shows the toolbars
    std::vector<std::unique_ptr<Bar>> bars_;
    QList<QIcon> userImages_;
    CommandKeys* keys_ = nullptr;
    QPointer<CustomizeDialog> dialog_;
    ToolbarDragController* drag_ = nullptr;
};

}  // namespace nlt
