// Buttons moved with the mouse between and within the customisable toolbars:
// a press and a move on a button start a drag (while the customisation dialog
// is open, or at any time with Alt held); a drop on a toolbar inserts the
// button there, a drop where no toolbar takes it takes the button off its
// toolbar. Commands and user images dragged from the dialog's lists are
// dropped the same way. The toolbars' buttons are changed through the
// customiser.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QDrag;
class QDropEvent;
class QMimeData;
class QToolBar;

namespace nlt {

class ToolbarCustomizer;

class ToolbarDragController : public QObject {
    Q_OBJECT

public:
    // Drag payloads: a button (command, image, and where it came from) and a user image.
    static constexpr const char* kButtonMime = "application/x-nltconfig-button";
    static constexpr const char* kImageMime = "application/x-nltconfig-user-image";

    explicit ToolbarDragController(ToolbarCustomizer& customizer);

    // Follows the mouse and the drops on a toolbar or one of its buttons.
    void Watch(QWidget* widget);

    // Runs a drag and returns what became of it; the default runs the
    // platform's drag loop. Tests give one that delivers the drop themselves.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;
    void SetDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

    // The payload of a button dragged from a toolbar (or, sourceKey empty, a
    // command taken from the command list).
    static QMimeData* ButtonMime(int command, int image, const QString& sourceKey = {}, int sourceIndex = -1);
    static QMimeData* ImageMime(int image);
    // Where a drop at `pos` (bar coordinates) would insert a button.
    int DropIndex(const QToolBar* bar, const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleDrop(QToolBar* target, QDropEvent* event);
    void StartDrag(const QString& key, int index);

    ToolbarCustomizer& customizer_;
    DragRunner dragRunner_;

    // A press on a button that may become a drag.
    QPointer<QToolBar> pressBar_;
    int pressIndex_ = -1;
    QPoint pressPos_;
};

}  // namespace nlt
