#include "customize/toolbar_customizer.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QImageReader>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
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
const QString kUserBarsKey = QStringLiteral("Settings/Toolbars/User");
const QString kTitle = QStringLiteral("Customize");

QString UserBarKey(int id) { return QStringLiteral("User%1").arg(id); }

// The settings group of one toolbar.
QString BarPrefix(const QString& key) { return kBarsGroup + QLatin1Char('/') + key; }

// The buttons of a built-in toolbar's layout, all shown; none for a user toolbar.
std::vector<ToolbarCustomizer::Button> DefaultButtons(int resource) {
    std::vector<ToolbarCustomizer::Button> buttons;
    for (int id : ToolbarLayout(resource)) buttons.push_back({id, -1, false});
    return buttons;
}

// A button dragged from a toolbar moves; a command or image dragged from the
// dialog's lists is copied and stays listed.
Qt::DropAction DropActionFor(Qt::DropActions possible) {
    return (possible & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
}

// Buttons as "57600,57603h,0,32860:2": h marks a hidden button, :N a user image.
QString EncodeButtons(const std::vector<ToolbarCustomizer::Button>& buttons) {
    QStringList parts;
    for (const auto& b : buttons) {
        QString p = QString::number(b.command);
        if (b.image >= 0) p += QStringLiteral(":%1").arg(b.image);
        if (b.hidden) p += QLatin1Char('h');
        parts << p;
    }
    return parts.join(QLatin1Char(','));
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
    userImages_ = LoadUserImages(QDir::current().filePath(QStringLiteral("UserImages.bmp")));
    Adopt(standard, QStringLiteral("Standard"), 128, 0);
    Adopt(device, QStringLiteral("DeviceCommands"), 165, 0);
    Restore();
    keys_ = new CommandKeys(commands_, this);
    commands_.SetCommandHandler(cmd::Customize, [this] { ShowDialog(); });
}

ToolbarCustomizer::~ToolbarCustomizer() {
    if (dialog_) delete dialog_.data();
}

// ---------------------------------------------------------------- toolbars

ToolbarCustomizer::Bar& ToolbarCustomizer::Adopt(QToolBar* toolbar, const QString& key, int resource, int userId) {
    auto bar = std::make_unique<Bar>();
    bar->key = key;
    bar->resource = resource;
    bar->userId = userId;
    bar->toolbar = toolbar;
    toolbar->setObjectName(key);
    bar->buttons = DefaultButtons(resource);
    toolbar->setAcceptDrops(true);
    toolbar->installEventFilter(this);

    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("CustomizeButton"));
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setToolTip(QStringLiteral("Toolbar Options"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMaximumWidth(14);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    Bar* raw = bar.get();
    connect(menu, &QMenu::aboutToShow, this, [this, raw, menu] { FillCustomizeMenu(*raw, menu); });
    bar->customize = new QWidgetAction(toolbar);
    bar->customize->setDefaultWidget(button);
    bar->customize->setData(int(cmd::Customize));

    bars_.push_back(std::move(bar));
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
    toolbar->clear();
    for (QAction* a : bar.owned) delete a;
    bar.owned.clear();
    bar.shown.clear();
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
            connect(command, &QAction::changed, a, follow);
            connect(a, &QAction::triggered, command, [command] { command->trigger(); });
            bar.owned.push_back(a);
        } else {
            a = command;
        }
        toolbar->addAction(a);
        bar.shown.emplace_back(static_cast<int>(i), a);
        if (QWidget* w = toolbar->widgetForAction(a)) w->installEventFilter(this);
    }
    toolbar->addAction(bar.customize);
}

QToolBar* ToolbarCustomizer::NewUserBar(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return nullptr;
    int id = kFirstUserBar;
    while (id <= kLastUserBar && UserBar(id) != nullptr) ++id;
    if (id > kLastUserBar) {
        Prompts::Current().Message(dialog_ ? static_cast<QWidget*>(dialog_.data()) : &window_, kTitle,
                                   QStringLiteral("No more toolbars can be made: %1 user-defined toolbars is the most.")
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
    QMenu* buttons = menu->addMenu(QStringLiteral("Add or Remove Buttons"));
    QToolBar* toolbar = bar.toolbar;
    // The changes wait until the menu has closed: they rebuild the toolbar
    // that holds the button this menu hangs from.
    auto later = [this](std::function<void()> change) {
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
    };
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const Button& b = bar.buttons[i];
        if (b.command == 0 || commands_.Action(b.command) == nullptr) continue;
        QAction* a = buttons->addAction(CommandIcon(b.command), CommandName(b.command));
        a->setCheckable(true);
        a->setChecked(!b.hidden);
        a->setData(b.command);
        const int index = static_cast<int>(i);
        connect(a, &QAction::toggled, this, [this, toolbar, index, later](bool on) {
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
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(d, list.size())),
                                Button{command, -1, false});
                    SetButtons(toolbar, std::move(list));
                });
            });
        }
        buttons->addSeparator();
        connect(buttons->addAction(QStringLiteral("Reset Toolbar")), &QAction::triggered, this,
                [this, toolbar, later] {
                    later([this, toolbar = QPointer<QToolBar>(toolbar)] {
                        if (toolbar) ResetBar(toolbar);
                    });
                });
    }
    menu->addAction(commands_.Action(cmd::Customize));
}

// ---------------------------------------------------------------- dragging buttons

void ToolbarCustomizer::SetDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

QMimeData* ToolbarCustomizer::ButtonMime(int command, int image, const QString& sourceKey, int sourceIndex) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(command) << qint32(image) << sourceKey << qint32(sourceIndex);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kButtonMime), data);
    return mime;
}

QMimeData* ToolbarCustomizer::ImageMime(int image) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(image);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kImageMime), data);
    return mime;
}

int ToolbarCustomizer::DropIndex(const QToolBar* toolbar, const QPoint& pos) const {
    const Bar* b = Find(toolbar);
    if (b == nullptr) return 0;
    const bool across = toolbar->orientation() == Qt::Horizontal;
    for (const auto& [index, action] : b->shown) {
        const QWidget* w = toolbar->widgetForAction(action);
        if (w == nullptr) continue;
        const QPoint centre = w->geometry().center();
        if (across ? pos.x() < centre.x() : pos.y() < centre.y()) return index;
    }
    return static_cast<int>(b->buttons.size());
}

void ToolbarCustomizer::StartDrag(Bar& source, int index) {
    const Button button = source.buttons[static_cast<size_t>(index)];
    QPointer<QDrag> drag = new QDrag(source.toolbar);
    drag->setMimeData(ButtonMime(button.command, button.image, source.key, index));
    const QIcon icon = button.command != 0 ? CommandIcon(button.command) : QIcon();
    if (!icon.isNull()) drag->setPixmap(icon.pixmap(16, 16));
    const QString key = source.key;
    // A button let go before the drag began moves nothing (CopyAction: no change).
    Qt::DropAction result = Qt::CopyAction;
    if (dragRunner_) {
        result = dragRunner_(*drag);
    } else if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        result = drag->exec(Qt::MoveAction);
        // Escape ends a drag with the mouse button still held: a cancel, not
        // a drop off the toolbar, so the button stays.
        if (result == Qt::IgnoreAction && (QGuiApplication::mouseButtons() & Qt::LeftButton)) result = Qt::CopyAction;
    }
    if (drag) drag->deleteLater();
    // Dropped where no toolbar took it: the button is taken off its toolbar.
    if (result != Qt::IgnoreAction) return;
    QToolBar* toolbar = FindBar(key);
    Bar* b = Find(toolbar);
    if (b == nullptr || index >= static_cast<int>(b->buttons.size()) || !(b->buttons[static_cast<size_t>(index)] == button))
        return;
    b->buttons.erase(b->buttons.begin() + index);
    Rebuild(*b);
    emit barsChanged();
}

bool ToolbarCustomizer::HandleDrop(Bar& target, QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    const QPoint pos = event->position().toPoint();
    if (mime->hasFormat(QString::fromLatin1(kImageMime))) {
        // A user image onto a button of a user toolbar.
        QDataStream in(mime->data(QString::fromLatin1(kImageMime)));
        qint32 image = -1;
        in >> image;
        QAction* under = target.toolbar->actionAt(pos);
        if (target.userId == 0 || image < 0 || image >= userImages_.size() || under == nullptr) return false;
        for (const auto& [index, action] : target.shown) {
            if (action != under || target.buttons[static_cast<size_t>(index)].command == 0) continue;
            target.buttons[static_cast<size_t>(index)].image = image;
            Rebuild(target);
            emit barsChanged();
            return true;
        }
        return false;
    }
    if (!mime->hasFormat(QString::fromLatin1(kButtonMime))) return false;
    QDataStream in(mime->data(QString::fromLatin1(kButtonMime)));
    qint32 command = 0, image = -1, sourceIndex = -1;
    QString sourceKey;
    in >> command >> image >> sourceKey >> sourceIndex;
    if (in.status() != QDataStream::Ok || (command != 0 && !KnownCommand(command))) return false;

    int at = DropIndex(target.toolbar, pos);
    Button moved{command, target.userId != 0 ? image : -1, false};
    Bar* source = nullptr;
    if (!sourceKey.isEmpty()) {
        source = Find(FindBar(sourceKey));
        if (source == nullptr || sourceIndex < 0 || sourceIndex >= static_cast<int>(source->buttons.size()) ||
            source->buttons[static_cast<size_t>(sourceIndex)].command != command)
            return false;
        source->buttons.erase(source->buttons.begin() + sourceIndex);
        if (source == &target && sourceIndex < at) --at;
    }
    target.buttons.insert(target.buttons.begin() + at, moved);
    Rebuild(target);
    if (source != nullptr && source != &target) Rebuild(*source);
    emit barsChanged();
    return true;
}

bool ToolbarCustomizer::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    auto* toolbar = qobject_cast<QToolBar*>(widget);
    if (toolbar == nullptr) toolbar = qobject_cast<QToolBar*>(widget->parentWidget());
    Bar* bar = Find(toolbar);
    if (bar == nullptr) return false;

    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            if (widget != toolbar) return false;
            auto* e = static_cast<QDropEvent*>(event);
            const QMimeData* mime = e->mimeData();
            const bool take = event->type() == QEvent::Drop
                                  ? HandleDrop(*bar, e)
                                  : mime->hasFormat(QString::fromLatin1(kButtonMime)) ||
                                        (bar->userId != 0 && mime->hasFormat(QString::fromLatin1(kImageMime)));
            if (take) {
                e->setDropAction(DropActionFor(e->possibleActions()));
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Buttons move with the mouse while the dialog is open, and at any time with Alt.
            if (e->button() != Qt::LeftButton || (!Customizing() && !(e->modifiers() & Qt::AltModifier))) return false;
            const QPoint pos = widget == toolbar ? e->position().toPoint() : widget->mapToParent(e->position().toPoint());
            QAction* under = widget == toolbar ? toolbar->actionAt(pos) : nullptr;
            for (const auto& [index, action] : bar->shown) {
                if (action != under && toolbar->widgetForAction(action) != widget) continue;
                pressBar_ = toolbar;
                pressIndex_ = index;
                pressPos_ = pos;
                return true;
            }
            return false;
        }
        case QEvent::MouseMove: {
            if (pressBar_ != toolbar) return false;
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = widget == toolbar ? e->position().toPoint() : widget->mapToParent(e->position().toPoint());
            if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return true;
            // The drag runs from the event loop, not from inside this button's
            // event: a drop rebuilds the toolbars, and with them this button.
            const int index = pressIndex_;
            pressBar_ = nullptr;
            QMetaObject::invokeMethod(
                this,
                [this, key = bar->key, index] {
                    Bar* source = Find(FindBar(key));
                    if (source != nullptr && index < static_cast<int>(source->buttons.size())) StartDrag(*source, index);
                },
                Qt::QueuedConnection);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (pressBar_ != toolbar) return false;
            pressBar_ = nullptr;
            return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- user images

QList<QIcon> ToolbarCustomizer::LoadUserImages(const QString& path) {
    QList<QIcon> icons;
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() || image.width() < kUserImageWidth) return icons;
    // White is the transparent colour of toolbar bitmaps.
    QImage cells = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cells.height(); ++y)
        for (int x = 0; x < cells.width(); ++x)
            if ((cells.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) cells.setPixel(x, y, 0);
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
    QSettings settings;
    settings.remove(kBarsGroup);
    QStringList userIds;
    for (const auto& b : bars_) {
        const QString prefix = BarPrefix(b->key);
        if (b->userId != 0 || b->buttons != DefaultButtons(b->resource)) settings.setValue(prefix + QStringLiteral("/Buttons"), EncodeButtons(b->buttons));
        if (b->userId == 0) continue;
        settings.setValue(prefix + QStringLiteral("/Name"), b->toolbar->windowTitle());
        userIds << QString::number(b->userId);
    }
    if (!userIds.isEmpty()) settings.setValue(kUserBarsKey, userIds.join(QLatin1Char(',')));
    keys_->Save();
}

void ToolbarCustomizer::Restore() {
    QSettings settings;
    auto decode = [this](const QString& text) {
        std::vector<Button> buttons;
        for (QString part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Button b;
            part = part.trimmed();
            if (part.endsWith(QLatin1Char('h'))) {
                b.hidden = true;
                part.chop(1);
            }
            bool ok = false;
            b.command = part.section(QLatin1Char(':'), 0, 0).toInt(&ok);
            if (!ok || (b.command != 0 && !KnownCommand(b.command))) continue;  // a command that is gone
            if (part.contains(QLatin1Char(':'))) {
                const int image = part.section(QLatin1Char(':'), 1, 1).toInt(&ok);
                if (ok && image >= 0) b.image = image;
            }
            buttons.push_back(b);
        }
        return buttons;
    };
    for (const auto& b : bars_) {
        const QVariant stored = settings.value(BarPrefix(b->key) + QStringLiteral("/Buttons"));
        if (stored.isValid()) {
            b->buttons = decode(stored.toString());
            Rebuild(*b);
        }
    }
    for (const QString& part : settings.value(kUserBarsKey).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id < kFirstUserBar || id > kLastUserBar || UserBar(id) != nullptr) continue;
        const QString prefix = BarPrefix(UserBarKey(id));
        QString name = settings.value(prefix + QStringLiteral("/Name")).toString().trimmed();
        if (name.isEmpty()) name = QStringLiteral("Custom %1").arg(id - kFirstUserBar + 1);
        Bar& bar = Adopt(MakeToolbar(name, UserBarKey(id)), UserBarKey(id), 0, id);
        bar.buttons = decode(settings.value(prefix + QStringLiteral("/Buttons")).toString());
        Rebuild(bar);
    }
}

}  // namespace nlt
