/*
 * Turns mouse presses, moves and drops on the customisable toolbars into changes of their button
 * lists, made only through the customiser's Buttons and SetButtons. The event filter records a
 * press on a shown button. Once the mouse has moved the platform's drag distance, the filter
 * queues StartDrag, which packs the button into button MIME data and runs the drag. A drop on a
 * watched toolbar comes back through the filter to HandleDrop, which inserts or moves a button or
 * sets a user image. Buttons are named by toolbar key and index rather than by widget, because a
 * drop rebuilds the toolbars' widgets.
 */
#include "customize/toolbar_drag.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>

#include "customize/toolbar_customizer.h"

namespace nlt {

namespace {

// A button dragged from a toolbar moves; a command or image dragged from the
// dialog's lists is copied and stays listed.
Qt::DropAction DropActionFor(Qt::DropActions possible) {
    // A source that offers only copy, such as the dialog's lists, gets CopyAction; StartDrag's
    // drag offers MoveAction, so a button taken from a toolbar is moved.
    return (possible & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
}

}  // namespace

// Parented to the customiser, so Qt deletes the controller with it and the customizer_ reference
// never outlives its object.
ToolbarDragController::ToolbarDragController(ToolbarCustomizer& customizer)
    : QObject(&customizer), customizer_(customizer) {}

// eventFilter maps events of a button widget to its parent toolbar, so both a toolbar and its
// button widgets can be passed here.
void ToolbarDragController::Watch(QWidget* widget) { widget->installEventFilter(this); }

// HandleDrop reads the fields back in this same order: command, image, source key, source index.
// The caller owns the result until it is handed to a QDrag, which then takes ownership.
QMimeData* ToolbarDragController::ButtonMime(int command, int image, const QString& sourceKey, int sourceIndex) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(command) << qint32(image) << sourceKey << qint32(sourceIndex);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kButtonMime), data);
    return mime;
}

// A single qint32 index into UserImages(), read back by HandleDrop.
QMimeData* ToolbarDragController::ImageMime(int image) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(image);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kImageMime), data);
    return mime;
}

// Walks the shown buttons in order and returns the Buttons() index of the first one whose centre
// lies past pos along the bar. Hidden buttons still count in the index. Example: a hidden button
// at index 1, shown buttons 0 and 2 with centres x=10 and x=30, and pos.x=20 give 2, so the new
// button goes after the hidden one. Past every centre, the result is the list's size.
int ToolbarDragController::DropIndex(const QToolBar* toolbar, const QPoint& pos) const {
    if (customizer_.BarKey(toolbar).isEmpty()) return 0;
    const bool across = toolbar->orientation() == Qt::Horizontal;
    for (const auto& [index, action] : customizer_.ShownButtons(toolbar)) {
        const QWidget* w = toolbar->widgetForAction(action);
        // An action with no widget on the bar cannot serve as a drop point.
        if (w == nullptr) continue;
        const QPoint centre = w->geometry().center();
        if (across ? pos.x() < centre.x() : pos.y() < centre.y()) return index;
    }
    return static_cast<int>(customizer_.Buttons(toolbar).size());
}

// Runs queued after the press, so the bar is looked up again by key, and an index that is no
// longer in range ends the drag before it starts.
void ToolbarDragController::StartDrag(const QString& key, int index) {
    QToolBar* sourceBar = customizer_.FindBar(key);
    if (sourceBar == nullptr) return;
    const std::vector<ToolbarButton> before = customizer_.Buttons(sourceBar);
    if (index < 0 || index >= static_cast<int>(before.size())) return;
    const ToolbarButton button = before[static_cast<size_t>(index)];
    // The drag is a child of the source toolbar and dies with it. The QPointer lets the check
    // after the drag see whether the drag still exists.
    QPointer<QDrag> drag = new QDrag(sourceBar);
    drag->setMimeData(ButtonMime(button.command, button.image, key, index));
    const QIcon icon = button.command != 0 ? customizer_.CommandIcon(button.command) : QIcon();
    if (!icon.isNull()) drag->setPixmap(icon.pixmap(16, 16));
    // A button let go before the drag began moves nothing (CopyAction: no change).
    Qt::DropAction result = Qt::CopyAction;
    if (dragRunner_) {
        // A test runner delivers the drop itself and reports the result directly.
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
    // The drag loop may have rebuilt or deleted the bar, so it is looked up again.
    QToolBar* toolbar = customizer_.FindBar(key);
    if (toolbar == nullptr) return;
    std::vector<ToolbarButton> buttons = customizer_.Buttons(toolbar);
    // The button is erased only if the same button still sits at its index; if the list changed
    // during the drag, nothing is removed.
    if (index >= static_cast<int>(buttons.size()) || !(buttons[static_cast<size_t>(index)] == button)) return;
    buttons.erase(buttons.begin() + index);
    customizer_.SetButtons(toolbar, std::move(buttons));
}

// Returns whether the drop was taken; eventFilter accepts the event only then. An image payload is
// checked first, then a button payload.
bool ToolbarDragController::HandleDrop(QToolBar* target, QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    const QPoint pos = event->position().toPoint();
    // Only user toolbars keep user images; on a built-in bar a dropped button gets image -1.
    const bool userBar = customizer_.UserBarId(target) != 0;
    std::vector<ToolbarButton> targetButtons = customizer_.Buttons(target);
    if (mime->hasFormat(QString::fromLatin1(kImageMime))) {
        // A user image onto a button of a user toolbar.
        QDataStream in(mime->data(QString::fromLatin1(kImageMime)));
        qint32 image = -1;
        in >> image;
        QAction* under = target->actionAt(pos);
        // The image must index UserImages() and the drop point must be over an action.
        if (!userBar || image < 0 || image >= customizer_.UserImages().size() || under == nullptr) return false;
        for (const auto& [index, action] : customizer_.ShownButtons(target)) {
            // The loop looks for the button index of the action under the pointer; a separator
            // (command 0) takes no image.
            if (action != under || targetButtons[static_cast<size_t>(index)].command == 0) continue;
            targetButtons[static_cast<size_t>(index)].image = image;
            customizer_.SetButtons(target, std::move(targetButtons));
            return true;
        }
        return false;
    }
    if (!mime->hasFormat(QString::fromLatin1(kButtonMime))) return false;
    QDataStream in(mime->data(QString::fromLatin1(kButtonMime)));
    qint32 command = 0, image = -1, sourceIndex = -1;
    QString sourceKey;
    in >> command >> image >> sourceKey >> sourceIndex;
    // A stream that did not read cleanly, or a command that no longer has an action, is refused. A
    // separator is always let through.
    if (in.status() != QDataStream::Ok || (command != 0 && !customizer_.KnownCommand(command))) return false;

    // The insertion point is worked out on the target as it is now, before the source entry is
    // removed.
    int at = DropIndex(target, pos);
    // The dropped button is always shown, whatever its state on the source bar.
    const ToolbarButton moved{command, userBar ? image : -1, false};
    // With a source key the drop is a move. The source must still hold the same command at
    // sourceIndex; otherwise the drop is refused.
    if (!sourceKey.isEmpty()) {
        QToolBar* source = customizer_.FindBar(sourceKey);
        std::vector<ToolbarButton> sourceButtons = customizer_.Buttons(source);
        if (source == nullptr || sourceIndex < 0 || sourceIndex >= static_cast<int>(sourceButtons.size()) ||
            sourceButtons[static_cast<size_t>(sourceIndex)].command != command)
            return false;
        // On the same bar, removing the source shifts later positions. Example: A B C D, dragging
        // B (1) before D gives at=3; after erasing B, at drops to 2, giving A C B D.
        if (source == target) {
            targetButtons.erase(targetButtons.begin() + sourceIndex);
            if (sourceIndex < at) --at;
        } else {
            // For another bar, the source is updated first, then the target.
            sourceButtons.erase(sourceButtons.begin() + sourceIndex);
            customizer_.SetButtons(source, std::move(sourceButtons));
        }
    }
    targetButtons.insert(targetButtons.begin() + at, moved);
    customizer_.SetButtons(target, std::move(targetButtons));
    return true;
}

bool ToolbarDragController::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    auto* toolbar = qobject_cast<QToolBar*>(widget);
    // A button widget is taken for its parent toolbar.
    if (toolbar == nullptr) toolbar = qobject_cast<QToolBar*>(widget->parentWidget());
    const QString key = customizer_.BarKey(toolbar);
    // Widgets of toolbars the customiser does not manage pass through untouched.
    if (key.isEmpty()) return false;

    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Drag events that reach a button widget are not handled here.
            if (widget != toolbar) return false;
            auto* e = static_cast<QDropEvent*>(event);
            const QMimeData* mime = e->mimeData();
            // Enter and move accept any button payload, but an image payload only over a user
            // toolbar. A drop is decided by HandleDrop.
            const bool take = event->type() == QEvent::Drop
                                  ? HandleDrop(toolbar, e)
                                  : mime->hasFormat(QString::fromLatin1(kButtonMime)) ||
                                        (customizer_.UserBarId(toolbar) != 0 &&
                                         mime->hasFormat(QString::fromLatin1(kImageMime)));
            if (take) {
                e->setDropAction(DropActionFor(e->possibleActions()));
                e->accept();
            } else {
                e->ignore();
            }
            // Every drag event is consumed, so the toolbar's own drag handling never sees it.
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Buttons move with the mouse while the dialog is open, and at any time with Alt.
            if (e->button() != Qt::LeftButton || (!customizer_.Customizing() && !(e->modifiers() & Qt::AltModifier)))
                return false;
            // Positions are kept in toolbar coordinates; a press on a button widget is mapped to
            // its parent.
            const QPoint pos = widget == toolbar ? e->position().toPoint() : widget->mapToParent(e->position().toPoint());
            // An action under the pointer is looked up only for a press on the toolbar itself. A
            // press on a button widget is matched through widgetForAction.
            QAction* under = widget == toolbar ? toolbar->actionAt(pos) : nullptr;
            for (const auto& [index, action] : customizer_.ShownButtons(toolbar)) {
                if (action != under && toolbar->widgetForAction(action) != widget) continue;
                pressBar_ = toolbar;
                pressIndex_ = index;
                pressPos_ = pos;
                // The press is consumed, so the pressed button does not see it while it may become
                // a drag.
                return true;
            }
            return false;
        }
        case QEvent::MouseMove: {
            // Only a move that follows a press recorded on this same bar can start a drag.
            if (pressBar_ != toolbar) return false;
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = widget == toolbar ? e->position().toPoint() : widget->mapToParent(e->position().toPoint());
            // Shorter moves are swallowed and the press stays pending.
            if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return true;
            // The drag runs from the event loop, not from inside this button's
            // event: a drop rebuilds the toolbars, and with them this button.
            const int index = pressIndex_;
            pressBar_ = nullptr;
            QMetaObject::invokeMethod(this, [this, key, index] { StartDrag(key, index); }, Qt::QueuedConnection);
            return true;
        }
        case QEvent::MouseButtonRelease:
            // A release with no drag clears the pending press and is swallowed too.
            if (pressBar_ != toolbar) return false;
            pressBar_ = nullptr;
            return true;
        default: return false;
    }
}

}  // namespace nlt
