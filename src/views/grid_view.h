// The parameter grid of a document window: a tree of parameter groups over
// nltGridModel, with the group column hidden, sortable and movable columns whose
// layout is kept in the settings under "Grid", and a 500 ms value refresh.
// Several rows may be selected; copying them gives group, name and value.
#pragma once

#include <QTimer>
#include <QTreeView>

#include "grid_model.h"

namespace nlt {

class nltGridView : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 500;
    // Settings key of the header layout (column order, widths, sort).
    static QString LayoutKey() { return QStringLiteral("Grid/0/HeaderState"); }

    explicit nltGridView(nltConfigDoc* doc, QWidget* parent = nullptr);
    ~nltGridView() override;

    nltGridModel* GridModel() const { return model_; }
    // Rebuilds the rows from the document and opens every group.
    void FillGrid();
    void SaveLayout() const;

signals:
    // A right click asked for the grid's popup menu at this screen position.
    void popupMenuRequested(const QPoint& globalPos);

protected:
    // An open editor keeps what the user types: a refresh of its cell repaints
    // the cell under it but leaves the editor's text alone; the new value
    // shows when the editor closes.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Group headings stay put while the columns scroll sideways, so a sideways
    // scroll repaints the whole viewport instead of moving its pixels.
    void scrollContentsBy(int dx, int dy) override;

private:
    void RestoreLayout();

    nltGridModel* model_;
    QTimer refresh_;
};

}  // namespace nlt
