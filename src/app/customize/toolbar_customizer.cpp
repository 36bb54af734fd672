/*
 * Keeps a Bar record for each toolbar it manages: the built-in ones adopted at construction and
 * the user ones it creates. Each record's button list is the model. Every change edits or replaces
 * that list, calls Rebuild to regenerate the toolbar's actions from it, and emits barsChanged so
 * an open dialog refills. Each toolbar ends with a drop-down whose menu is rebuilt whenever it
 * opens, and the toolbar and its widgets are handed to the drag controller. Save writes user
 * toolbars and changed built-in layouts under Settings/Toolbars, then the shortcuts; Restore reads
 * the layouts back at construction.
 */
#include "customize/toolbar_customizer.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

#include "command_registry.h"
#include "commands.h"
#include "customize/command_keys.h"
#include "customize/customize_dialog.h"
#include "prompts.h"

namespace nlt {

namespace {

const QString kBarsGroup = QStringLiteral("Settings/Toolbars");

QString UserBarKey(int id) { return UserToolbarKey(id); }

// The buttons of a built-in toolbar's layout, all shown; none for a user toolbar.
std::vector<ToolbarCustomizer::Button> DefaultButtons(int resource) {
    std::vector<ToolbarCustomizer::Button> buttons;
    // Each layout id becomes a shown button with image -1, which Rebuild treats as no user
    // picture.
    for (int id : ToolbarLayout(resource)) buttons.push_back({id, -1, false});
    return buttons;
}

}  // namespace

struct ToolbarCustomizer::Bar {
    QString key;       // object name and settings name
    int resource = 0;  // built-in: the layout it resets to
    int userId = 0;    // user toolbar: 59432 to 59441
    QToolBar* toolbar = nullptr;
    std::vector<Button> buttons;
    std::vector<std::pair<int, QAction*>> shown;  // each action on the toolbar with its button's index
    std::vector<QAction*> owned;                  // separators and image buttons made for the toolbar
    QWidgetAction* customize = nullptr;           // the drop-down at the end
};

ToolbarCustomizer::ToolbarCustomizer(CommandRegistry& commands, QToolBar* standard, QToolBar* device)
    : QObject(&commands.Window()), commands_(commands), window_(commands.Window()) {
    // The drag controller must exist before Adopt, which hands it each toolbar to watch.
    drag_ = new ToolbarDragController(*this);
    userImages_ = LoadUserImages(QDir::current().filePath(QStringLiteral("UserImages.bmp")));
    // Both built-in toolbars are adopted before Restore, which finds their records by key to apply
    // stored layouts. The shortcuts are restored afterwards, by the CommandKeys constructor.
    Adopt(standard, QStringLiteral("Standard"), 128, 0);
    Adopt(device, QStringLiteral("DeviceCommands"), 165, 0);
    Restore();
    keys_ = new CommandKeys(commands_, this);
    commands_.SetCommandHandler(cmd::Customize, [this] { ShowDialog(); });
}

ToolbarCustomizer::~ToolbarCustomizer() {
    // The dialog is a child of the window and holds a reference to this object, so it is deleted
    // here rather than left to the window.
    if (dialog_) delete dialog_.data();
}

// ---------------------------------------------------------------- toolbars

ToolbarCustomizer::Bar& ToolbarCustomizer::Adopt(QToolBar* toolbar, const QString& key, int resource, int userId) {
    // The record is owned through bars_ and keeps its heap address, so the raw pointer the menu
    // lambda captures stays valid until the record is erased.
    auto bar = std::make_unique<Bar>();
    bar->key = key;
    bar->resource = resource;
    bar->userId = userId;
    bar->toolbar = toolbar;
    toolbar->setObjectName(key);
    bar->buttons = DefaultButtons(resource);
    toolbar->setAcceptDrops(true);
    drag_->Watch(toolbar);

    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("CustomizeButton"));
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setToolTip(tr("Параметры панели инструментов"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMaximumWidth(14);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    Bar* raw = bar.get();
    // The menu is refilled each time it is about to show, so it reflects the button list at that
    // moment.
    connect(menu, &QMenu::aboutToShow, this, [this, raw, menu] { FillCustomizeMenu(*raw, menu); });
    bar->customize = new QWidgetAction(toolbar);
    bar->customize->setDefaultWidget(button);
    bar->customize->setData(int(cmd::Customize));

    bars_.push_back(std::move(bar));
    // Rebuild lays out the buttons and appends the drop-down after them.
    Rebuild(*raw);
    return *raw;
}

QToolBar* ToolbarCustomizer::MakeToolbar(const QString& name, const QString& key) {
    auto* toolbar = new QToolBar(name, &window_);
    toolbar->setObjectName(key);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    window_.addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

ToolbarCustomizer::Bar* ToolbarCustomizer::Find(const QToolBar* toolbar) const {
    for (const auto& b : bars_)
        if (b->toolbar == toolbar) return b.get();
    return nullptr;
}

std::vector<QToolBar*> ToolbarCustomizer::Bars() const {
    std::vector<QToolBar*> list;
    for (const auto& b : bars_) list.push_back(b->toolbar);
    return list;
}

QToolBar* ToolbarCustomizer::FindBar(const QString& key) const {
    for (const auto& b : bars_)
        if (b->key == key) return b->toolbar;
    return nullptr;
}

QToolBar* ToolbarCustomizer::UserBar(int id) const { return id != 0 ? FindBar(UserBarKey(id)) : nullptr; }

int ToolbarCustomizer::UserBarId(const QToolBar* toolbar) const {
    const Bar* b = Find(toolbar);
    return b != nullptr ? b->userId : 0;
}

QString ToolbarCustomizer::BarKey(const QToolBar* toolbar) const {
    const Bar* b = Find(toolbar);
    return b != nullptr ? b->key : QString();
}

std::vector<std::pair<int, QAction*>> ToolbarCustomizer::ShownButtons(const QToolBar* toolbar) const {
    const Bar* b = Find(toolbar);
    return b != nullptr ? b->shown : std::vector<std::pair<int, QAction*>>{};
}

std::vector<ToolbarCustomizer::Button> ToolbarCustomizer::Buttons(const QToolBar* toolbar) const {
    const Bar* b = Find(toolbar);
    return b != nullptr ? b->buttons : std::vector<Button>{};
}

void ToolbarCustomizer::SetButtons(QToolBar* toolbar, std::vector<Button> buttons) {
    Bar* b = Find(toolbar);
    if (b == nullptr) return;
    b->buttons = std::move(buttons);
    Rebuild(*b);
    emit barsChanged();
}

void ToolbarCustomizer::Rebuild(Bar& bar) {
    QToolBar* toolbar = bar.toolbar;
    // clear() only takes actions off the toolbar. The separators and picture buttons made for it
    // are deleted here, while command actions belong to the registry and are reused.
    toolbar->clear();
    for (QAction* a : bar.owned) delete a;
    bar.owned.clear();
    bar.shown.clear();
    // shown records each button's index in buttons and skips hidden buttons and unknown commands.
    // For [Open, Save hidden, Print] it holds indices 0 and 2.
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const Button& b = bar.buttons[i];
        if (b.hidden) continue;
        QAction* a = nullptr;
        if (b.command == 0) {
            a = new QAction(toolbar);
            a->setSeparator(true);
            bar.owned.push_back(a);
        } else if (QAction* command = commands_.Action(b.command); command == nullptr) {
            continue;
        } else if (bar.userId != 0 && b.image >= 0 && b.image < userImages_.size()) {
            // The same command under a picture of the user's: a button of its
            // own that follows the command's state.
            a = new QAction(userImages_[b.image], command->iconText(), toolbar);
            a->setToolTip(command->toolTip());
            a->setStatusTip(command->statusTip());
            a->setData(b.command);
            auto follow = [a, command] {
                a->setEnabled(command->isEnabled());
                a->setCheckable(command->isCheckable());
                a->setChecked(command->isChecked());
            };
            follow();
            // Connected with the picture button as context, so the link ends when Rebuild deletes
            // that button.
            connect(command, &QAction::changed, a, follow);
            connect(a, &QAction::triggered, command, [command] { command->trigger(); });
            bar.owned.push_back(a);
        } else {
            a = command;
        }
        toolbar->addAction(a);
        bar.shown.emplace_back(static_cast<int>(i), a);
        // Each button widget is watched so it can be dragged to another place or off the toolbar.
        if (QWidget* w = toolbar->widgetForAction(a)) drag_->Watch(w);
    }
    toolbar->addAction(bar.customize);
}

QToolBar* ToolbarCustomizer::NewUserBar(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return nullptr;
    // Takes the lowest free id from kFirstUserBar to kLastUserBar, so a deleted toolbar's id is
    // used again.
    int id = kFirstUserBar;
    while (id <= kLastUserBar && UserBar(id) != nullptr) ++id;
    if (id > kLastUserBar) {
        Prompts::Current().Message(
            dialog_ ? static_cast<QWidget*>(dialog_.data()) : &window_, tr("Настройка"),
            tr("Больше панелей создать нельзя: пользовательских панелей инструментов может быть не более %1.")
                .arg(kLastUserBar - kFirstUserBar + 1));
        return nullptr;
    }
    QToolBar* toolbar = MakeToolbar(trimmed, UserBarKey(id));
    Adopt(toolbar, UserBarKey(id), 0, id);
    toolbar->show();  // listed as shown from the start
    emit barsChanged();
    return toolbar;
}

bool ToolbarCustomizer::RenameUserBar(QToolBar* toolbar, const QString& name) {
    Bar* b = Find(toolbar);
    if (b == nullptr || b->userId == 0 || name.trimmed().isEmpty()) return false;
    toolbar->setWindowTitle(name.trimmed());
    emit barsChanged();
    return true;
}

bool ToolbarCustomizer::DeleteUserBar(QToolBar* toolbar) {
    auto it = std::find_if(bars_.begin(), bars_.end(), [toolbar](const auto& b) { return b->toolbar == toolbar; });
    if (it == bars_.end() || (*it)->userId == 0) return false;
    // The toolbar is taken out of the window and its record erased before the widget is deleted.
    window_.removeToolBar(toolbar);
    bars_.erase(it);
    delete toolbar;
    emit barsChanged();
    return true;
}

void ToolbarCustomizer::ResetBar(QToolBar* toolbar) {
    Bar* b = Find(toolbar);
    if (b == nullptr || b->userId != 0) return;
    SetButtons(toolbar, DefaultButtons(b->resource));
}

void ToolbarCustomizer::SetButtonHidden(QToolBar* toolbar, int index, bool hidden) {
    Bar* b = Find(toolbar);
    if (b == nullptr || index < 0 || index >= static_cast<int>(b->buttons.size())) return;
    b->buttons[static_cast<size_t>(index)].hidden = hidden;
    Rebuild(*b);
    emit barsChanged();
}

void ToolbarCustomizer::FillCustomizeMenu(Bar& bar, QMenu* menu) {
    menu->clear();
    QMenu* buttons = menu->addMenu(tr("Добавить или удалить кнопки"));
    QToolBar* toolbar = bar.toolbar;
    // The changes wait until the menu has closed: they rebuild the toolbar
    // that holds the button this menu hangs from.
    auto later = [this](std::function<void()> change) {
        // Queued so the change runs after the menu's own event handling has finished.
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
    };
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const Button& b = bar.buttons[i];
        // Separators and unknown commands are not listed. Hidden buttons are listed unchecked, and
        // checking one shows it again.
        if (b.command == 0 || commands_.Action(b.command) == nullptr) continue;
        QAction* a = buttons->addAction(CommandIcon(b.command), CommandName(b.command));
        a->setCheckable(true);
        a->setChecked(!b.hidden);
        a->setData(b.command);
        const int index = static_cast<int>(i);
        connect(a, &QAction::toggled, this, [this, toolbar, index, later](bool on) {
            // The QPointer guards the queued call against the toolbar being deleted in between.
            later([this, toolbar = QPointer<QToolBar>(toolbar), index, on] {
                if (toolbar) SetButtonHidden(toolbar, index, !on);
            });
        });
    }
    if (bar.userId == 0) {
        // Built-in buttons taken off the toolbar (dragged away, in this session
        // or an earlier one) are listed unchecked, to be put back in their place.
        const std::vector<Button> defaults = DefaultButtons(bar.resource);
        for (size_t d = 0; d < defaults.size(); ++d) {
            const int command = defaults[d].command;
            if (command == 0 || commands_.Action(command) == nullptr) continue;
            // A default command still in the list, even a hidden one, was already offered by the
            // loop above.
            if (std::any_of(bar.buttons.begin(), bar.buttons.end(),
                            [command](const Button& b) { return b.command == command; }))
                continue;
            QAction* a = buttons->addAction(CommandIcon(command), CommandName(command));
            a->setCheckable(true);
            a->setChecked(false);
            a->setData(command);
            connect(a, &QAction::toggled, this, [this, toolbar, command, d, later](bool on) {
                if (!on) return;
                later([this, toolbar = QPointer<QToolBar>(toolbar), command, d] {
                    if (!toolbar) return;
                    std::vector<Button> list = Buttons(toolbar);
                    // The command goes back at its default index, clamped to the list's end. With
                    // defaults [New, Open, Save] and list [New, Save], Open goes in at index 1,
                    // giving [New, Open, Save].
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(d, list.size())),
                                Button{command, -1, false});
                    SetButtons(toolbar, std::move(list));
                });
            });
        }
        buttons->addSeparator();
        connect(buttons->addAction(tr("Сбросить панель")), &QAction::triggered, this,
                [this, toolbar, later] {
                    later([this, toolbar = QPointer<QToolBar>(toolbar)] {
                        if (toolbar) ResetBar(toolbar);
                    });
                });
    }
    // The shared Customize action, which opens the dialog through the handler set in the
    // constructor.
    menu->addAction(commands_.Action(cmd::Customize));
}

// ---------------------------------------------------------------- user images

QList<QIcon> ToolbarCustomizer::LoadUserImages(const QString& path) {
    QList<QIcon> icons;
    QImageReader reader(path);
    QImage image = reader.read();
    // An unreadable file, or one narrower than one cell, gives no pictures.
    if (image.isNull() || image.width() < kUserImageWidth) return icons;
    // White is the transparent colour of toolbar bitmaps.
    QImage cells = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cells.height(); ++y)
        for (int x = 0; x < cells.width(); ++x)
            if ((cells.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) cells.setPixel(x, y, 0);
    // The image is cut from left to right into cells kUserImageWidth wide and full height. Columns
    // left after the last whole cell are dropped, so a strip three and a half cells wide gives
    // three pictures.
    for (int x = 0; x + kUserImageWidth <= cells.width(); x += kUserImageWidth)
        icons << QIcon(QPixmap::fromImage(cells.copy(x, 0, kUserImageWidth, cells.height())));
    return icons;
}

// ---------------------------------------------------------------- commands

bool ToolbarCustomizer::KnownCommand(int command) const { return commands_.Action(command) != nullptr; }

std::vector<CommandCategory> ToolbarCustomizer::Categories() const { return CommandCategories(commands_); }

QString ToolbarCustomizer::CommandName(int command) const { return nlt::CommandName(commands_, command); }

QIcon ToolbarCustomizer::CommandIcon(int command) const {
    QAction* a = commands_.Action(command);
    return a != nullptr ? a->icon() : QIcon();
}

// ---------------------------------------------------------------- dialog and settings

bool ToolbarCustomizer::Customizing() const { return !dialog_.isNull(); }

CustomizeDialog* ToolbarCustomizer::Dialog() const { return dialog_.data(); }

void ToolbarCustomizer::ShowDialog(int page) {
    // One dialog is reused while it is open. WA_DeleteOnClose deletes it on close, after which
    // dialog_ tests null and the next call builds a new one.
    if (!dialog_) {
        dialog_ = new CustomizeDialog(*this, &window_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog_->ShowPage(page);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ToolbarCustomizer::Save() const {
    SavedToolbarLayout layout;
    for (const auto& b : bars_) {
        // User toolbars are always written, with their titles; built-in ones only when their
        // buttons differ from the default layout.
        if (b->userId != 0) layout.user.push_back({b->userId, b->toolbar->windowTitle(), b->buttons});
        else if (b->buttons != DefaultButtons(b->resource)) layout.builtIn[b->key] = b->buttons;
    }
    QSettings settings;
    // The group is removed first, so deleted toolbars and reset layouts leave no entries behind.
    settings.remove(kBarsGroup);
    settings.beginGroup(kBarsGroup);
    const QVariantMap values = EncodeToolbarLayout(layout);
    for (auto it = values.begin(); it != values.end(); ++it) settings.setValue(it.key(), it.value());
    settings.endGroup();
    keys_->Save();
}

void ToolbarCustomizer::Restore() {
    QSettings settings;
    settings.beginGroup(kBarsGroup);
    QVariantMap values;
    // allKeys includes nested keys with their group paths, so the decoder sees the whole stored
    // group.
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    settings.endGroup();
    // The decoder is given KnownCommand to check command ids against the registry.
    const SavedToolbarLayout layout = DecodeToolbarLayout(values, [this](int command) { return KnownCommand(command); });
    for (const auto& b : bars_) {
        const auto stored = layout.builtIn.find(b->key);
        if (stored == layout.builtIn.end()) continue;
        b->buttons = stored->second;
        Rebuild(*b);
    }
    for (const UserToolbar& user : layout.user) {
        // A user id already in use is skipped, so a repeated entry makes no second toolbar.
        if (UserBar(user.id) != nullptr) continue;
        const QString key = UserBarKey(user.id);
        Bar& bar = Adopt(MakeToolbar(user.name, key), key, 0, user.id);
        bar.buttons = user.buttons;
        Rebuild(bar);
    }
}

}  // namespace nlt
