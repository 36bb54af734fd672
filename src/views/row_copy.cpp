/*
 * Gives an item view whole-row copying. A RowCopier child, installed as the view's event filter,
 * intercepts the copy key. SelectedText walks the model depth-first through AppendRows and
 * collects each selected leaf row as tab-separated cells, and Copy puts that text on the
 * clipboard. Of finds the copier from the focus widget, so a window-level copy command can
 * delegate to it. Rows with children are walked through but never output.
 */
#include "row_copy.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace nlt {

namespace {

// Appends the selected leaf rows under `parent` in model order, which is the
// order the views show (the models sort themselves).
void AppendRows(const QAbstractItemModel& model, const QItemSelectionModel& selection, const QModelIndex& parent,
                const QList<int>& columns, QString& text) {
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex first = model.index(r, 0, parent);
        if (model.hasChildren(first)) {
            AppendRows(model, selection, first, columns, text);
            continue;
        }
        // A row counts as selected when any of its cells is, even if that cell lies in a column
        // that is not copied.
        if (!selection.rowIntersectsSelection(r, parent)) continue;
        QStringList cells;
        for (int c : columns) {
            QString cell = model.index(r, c, parent).data(Qt::DisplayRole).toString();
            // A cell holding a tab or a line break would split the row.
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << cell;
        }
        // Example: cells "a" and "b c" give "a", a tab, "b c" and a newline.
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
}

}  // namespace

// The view is the QObject parent, so the copier is deleted with the view and Of can find it as a
// direct child.
RowCopier::RowCopier(QAbstractItemView* view, QList<int> columns)
    : QObject(view), view_(view), columns_(std::move(columns)) {
    setObjectName(QStringLiteral("RowCopier"));
    view_->installEventFilter(this);
}

RowCopier* RowCopier::Attach(QAbstractItemView* view, QList<int> columns) {
    return new RowCopier(view, std::move(columns));
}

RowCopier* RowCopier::Of(QWidget* focus) {
    if (focus == nullptr) return nullptr;
    auto* view = qobject_cast<QAbstractItemView*>(focus);
    // Focus on the viewport is traced up to its view. Any widget other than a view or that view's
    // own viewport then gives null.
    if (view == nullptr) view = qobject_cast<QAbstractItemView*>(focus->parentWidget());
    if (view == nullptr || (view != focus && view->viewport() != focus)) return nullptr;
    return view->findChild<RowCopier*>(QString(), Qt::FindDirectChildrenOnly);
}

bool RowCopier::HasSelection() const {
    const QAbstractItemModel* model = view_->model();
    const QItemSelectionModel* selection = view_->selectionModel();
    if (model == nullptr || selection == nullptr) return false;
    for (const QModelIndex& index : selection->selectedIndexes())
        if (!model->hasChildren(index.siblingAtColumn(0))) return true;
    return false;
}

QString RowCopier::SelectedText() const {
    const QAbstractItemModel* model = view_->model();
    const QItemSelectionModel* selection = view_->selectionModel();
    if (model == nullptr || selection == nullptr || !selection->hasSelection()) return {};
    QList<int> columns = columns_;
    // Empty columns_ means every column of the top-level model, for example 0, 1 and 2 when there
    // are three.
    if (columns.isEmpty())
        for (int c = 0; c < model->columnCount(); ++c) columns << c;
    QString text;
    AppendRows(*model, *selection, QModelIndex(), columns, text);
    return text;
}

bool RowCopier::Copy() const {
    const QString text = SelectedText();
    // Leaves the clipboard unchanged when nothing copyable is selected.
    if (text.isEmpty()) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool RowCopier::eventFilter(QObject* watched, QEvent* event) {
    // The view's own copy would take the current cell only, and a window's
    // copy command would not reach a view in a window of its own.
    if (watched == view_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the ShortcutOverride tells Qt the view wants the key, so no window shortcut
        // consumes it. The copy itself happens on the KeyPress that follows. Returning true for
        // both keeps the view's own single-cell copy from running.
        if (key->matches(QKeySequence::Copy)) {
            event->accept();
            if (event->type() == QEvent::KeyPress) Copy();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nlt
