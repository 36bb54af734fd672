// Copying the selected rows of an item view as text: one line per row, its
// cells as the view shows them, separated by tabs. A view made copyable takes
// the copy keys (Ctrl+C, Ctrl+Insert) itself, so they copy whole rows rather
// than the current cell, in a window with menus or without.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAbstractItemView;
class QWidget;

namespace nlt {

class RowCopier : public QObject {
    Q_OBJECT

public:
    // Makes `view` copyable; `columns` are the model's columns a line holds, in
    // order (empty: every column of the model). The copier belongs to the view.
    static RowCopier* Attach(QAbstractItemView* view, QList<int> columns = {});
    // The copier of a copyable view holding the focus (the view or its
    // viewport), else null.
    static RowCopier* Of(QWidget* focus);

    QAbstractItemView* View() const { return view_; }
    // Whether a row that a line is made of is selected (group headings of a
    // tree are not copied).
    bool HasSelection() const;
    // The selected rows in the view's order, each line ending in a newline;
    // empty when nothing is selected.
    QString SelectedText() const;
    // Puts the selected rows on the clipboard; false when nothing is selected.
    bool Copy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RowCopier(QAbstractItemView* view, QList<int> columns);

    QAbstractItemView* view_;
    QList<int> columns_;
};

}  // namespace nlt
