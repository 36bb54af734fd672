/*
 * The tree view that shows the parameter grid. It owns an nltGridModel, hands it the document, and
 * keeps it current with a timer that calls RefreshIfChanged. Group rows are painted as full-width
 * bands, and parameter rows get thin grid lines. The header layout (section order, widths, sort
 * indicator) is saved to QSettings when the view is destroyed and restored when it is built, and
 * the group column is kept hidden. A one-cell change to the cell being edited only repaints it, so
 * the text being typed is kept.
 */
#include "grid_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>

#include "row_copy.h"
#include "session/open_document.h"
#include "value_delegate.h"

namespace nlt {

namespace {
// Width in pixels of the strip at a group band's left edge: the 12 px mark sits inside it at x 4
// to 16, the name starts at x 22, and a left press inside it toggles the group.
constexpr int kGroupMarkWidth = 20;
}

// The model is parented to the view, so it is destroyed with it.
nltGridView::nltGridView(nltConfigDoc* doc, QWidget* parent) : QTreeView(parent), model_(new nltGridModel(this)) {
    setModel(model_);
    setItemDelegateForColumn(nltGridModel::ColValue, new nltValueDelegate(this));
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Copied rows say where a parameter is, what it is called and what it holds.
    RowCopier::Attach(this, {nltGridModel::ColGroup, nltGridModel::ColName, nltGridModel::ColValue});
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setExpandsOnDoubleClick(false);  // handled below, also on the hidden group column
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit popupMenuRequested(viewport()->mapToGlobal(pos)); });

    QHeaderView* head = header();
    head->setSectionsMovable(true);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    // The default widths, widened where a heading would otherwise be cut off.
    for (int c = 0; c < nltGridModel::ColumnCount; ++c) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // A 24 px margin is added to the heading's text width: for a 60 px heading and a 70 px
        // default width, the column gets 84.
        const int titleWidth = head->fontMetrics().horizontalAdvance(title) + 24;
        head->resizeSection(c, qMax(nltGridModel::DefaultWidth(c), titleWidth));
    }

    model_->SetDocument(doc);
    setColumnHidden(nltGridModel::ColGroup, true);
    expandAll();
    // Ascending group order is the default sort; a restored layout replaces it, and enabling
    // sorting afterwards sorts by whatever indicator the header then holds.
    sortByColumn(nltGridModel::ColGroup, Qt::AscendingOrder);
    RestoreLayout();
    setSortingEnabled(true);

    refresh_.setInterval(kRefreshMs);
    // Each tick may do nothing, because RefreshIfChanged skips the comparison while the session
    // reports nothing new.
    connect(&refresh_, &QTimer::timeout, model_, &nltGridModel::RefreshIfChanged);
    refresh_.start();
}

// Saving on destruction keeps the column moves, widths and sort made during the session.
nltGridView::~nltGridView() { SaveLayout(); }

void nltGridView::FillGrid() {
    model_->FillGrid();
    // Rebuilding the rows replaces the group rows, so every group is expanded again.
    expandAll();
}

void nltGridView::SaveLayout() const {
    QSettings settings;
    settings.setValue(LayoutKey(), header()->saveState());
}

void nltGridView::RestoreLayout() {
    QSettings settings;
    QByteArray state = settings.value(LayoutKey()).toByteArray();
    // With no saved state, the widths and the group sort set in the constructor stay.
    if (state.isEmpty()) return;
    if (header()->restoreState(state)) {
        // The group column groups the rows; it is never shown.
        setColumnHidden(nltGridModel::ColGroup, true);
        header()->setSectionHidden(nltGridModel::ColGroup, true);
        // The model is sorted at once by the restored indicator.
        model_->sort(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
    }
}

void nltGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // The view hands a one-cell change to the cell's open editor
    // (setEditorData), which would overwrite the text being typed.
    if (state() == EditingState && topLeft == bottomRight && topLeft == currentIndex()) {
        // Only the cell's area is repainted; the editor keeps its text, and every other change
        // takes the normal path.
        viewport()->update(visualRect(topLeft));
        return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void nltGridView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!model_->IsGroupRow(index)) {
        QTreeView::drawRow(painter, option, index);
        // Thin grid lines between the cells.
        painter->save();
        painter->setPen(CurrentStateColours().gridLine);
        const QHeaderView* head = header();
        int right = 0;
        // One line at the right edge of each visible section, in viewport coordinates, so the
        // lines follow moved sections and horizontal scrolling.
        for (int logical = 0; logical < head->count(); ++logical) {
            if (head->isSectionHidden(logical)) continue;
            int x = head->sectionViewportPosition(logical) + head->sectionSize(logical) - 1;
            painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
            right = qMax(right, x);
        }
        // The bottom line stops at the right-most column edge.
        painter->drawLine(0, option.rect.bottom(), right, option.rect.bottom());
        painter->restore();
        return;
    }
    // A group heading spans the whole row: open/closed mark, name in bold, row count.
    QRect rect(0, option.rect.top(), qMax(viewport()->width(), header()->length()), option.rect.height());
    painter->save();
    const StateColours& colours = CurrentStateColours();
    painter->fillRect(rect, colours.groupBand);
    painter->setPen(colours.gridLine);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QStyleOption mark;
    // Vertically centred 12 px mark: in a 24 px row its top is 6 px down.
    mark.rect = QRect(rect.left() + 4, rect.top() + (rect.height() - 12) / 2, 12, 12);
    mark.palette = palette();
    mark.state = QStyle::State_Enabled;
    style()->drawPrimitive(isExpanded(index) ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &mark,
                           painter, this);

    // The name and member count come from the group row's first column, whose rowCount is the
    // number of parameters in the group.
    const QModelIndex first = model_->index(index.row(), nltGridModel::ColGroup);
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(colours.groupText);
    QRect textRect = rect.adjusted(kGroupMarkWidth + 2, 0, -4, 0);
    QString name = first.data().toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    // The count is drawn 8 px after the bold name's measured width.
    int used = QFontMetrics(bold).horizontalAdvance(name);
    painter->setFont(font());
    painter->setPen(colours.groupCount);
    painter->drawText(textRect.adjusted(used + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("(%1)").arg(model_->rowCount(first)));
    painter->restore();
}

void nltGridView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // Group bands are painted from x 0 regardless of scrolling, so a horizontal scroll would shift
    // them; the whole viewport is repainted instead.
    if (dx != 0) viewport()->update();
}

void nltGridView::mousePressEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    // Only a left press inside the mark strip toggles; other presses on a band reach QTreeView.
    if (model_->IsGroupRow(index) && event->button() == Qt::LeftButton &&
        event->position().x() < kGroupMarkWidth) {
        QModelIndex first = index.siblingAtColumn(nltGridModel::ColGroup);
        setExpanded(first, !isExpanded(first));
        return;
    }
    QTreeView::mousePressEvent(event);
}

void nltGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    // A double click anywhere on a band toggles the group; since double-click expansion is off in
    // the constructor, it toggles only once.
    if (model_->IsGroupRow(index)) {
        QModelIndex first = index.siblingAtColumn(nltGridModel::ColGroup);
        setExpanded(first, !isExpanded(first));
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

}  // namespace nlt
