/*
 * Document windows are held in one or more DocumentTabs groups inside a splitter, and groups_
 * keeps the same order as the splitter. active_ names the current group. Focus changes, tab clicks
 * and the explicit calls keep it current, and they report its current window through
 * activeWindowChanged. Each group's DocumentTabBar turns a right click, or a left release far from
 * the bar, into a signal; AddGroup re-emits that signal as tabMenuRequested, with a flag saying
 * whether the tab was dropped. NewGroup and MoveToGroup move windows, and an emptied group is
 * removed, though one group always remains.
 */
#include "tab_groups.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "child_frame.h"

namespace nlt {

void DocumentTabBar::mousePressEvent(QMouseEvent* event) {
    // The tab under the cursor (-1 when there is none) is recorded for every button, so the
    // release can tell whether the press began on a tab.
    pressedTab_ = tabAt(event->position().toPoint());
    // A right click makes the tab current and asks for its menu. The base class never sees this
    // press.
    if (event->button() == Qt::RightButton && pressedTab_ >= 0) {
        setCurrentIndex(pressedTab_);
        emit tabMenuRequested(pressedTab_, event->globalPosition().toPoint());
        pressedTab_ = -1;
        return;
    }
    QTabBar::mousePressEvent(event);
}

void DocumentTabBar::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed tab is read and reset before anything else, so it never carries over to the next
    // press.
    int pressed = pressedTab_;
    pressedTab_ = -1;
    QTabBar::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    // A tab released well away from its bar was dragged out: offer the group moves.
    QPoint pos = event->position().toPoint();
    // Example: with a drag distance of 10 px the margin is 40 px, and only a release more than 40
    // px outside the bar counts as a drop. currentIndex is used because the left press made the
    // pressed tab current.
    const int margin = QApplication::startDragDistance() * 4;
    if (!rect().adjusted(-margin, -margin, margin, margin).contains(pos))
        emit tabDropped(currentIndex(), event->globalPosition().toPoint());
}

TabGroupArea::TabGroupArea(QWidget* parent) : QWidget(parent), splitter_(new QSplitter(Qt::Horizontal, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    splitter_->setChildrenCollapsible(false);
    // The area starts with one group, which is active.
    active_ = AddGroup(0);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The walk goes up from the newly focused widget, so focus anywhere inside a group makes
        // that group active. Focus outside every group leaves the active group unchanged.
        for (QWidget* w = now; w != nullptr; w = w->parentWidget()) {
            auto it = std::find(groups_.begin(), groups_.end(), w);
            if (it != groups_.end()) {
                SetActiveGroup(*it);
                return;
            }
        }
    });
}

// The group is inserted at the same position in the splitter and in groups_, so the indexes of
// both agree. Its document mode follows framed_, so a new group matches the look set by
// SetFramedTabs.
QTabWidget* TabGroupArea::AddGroup(int position) {
    auto* tabs = new DocumentTabs;
    DocumentTabBar* bar = tabs->Bar();
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setDocumentMode(!framed_);
    tabs->setElideMode(Qt::ElideRight);
    splitter_->insertWidget(position, tabs);
    groups_.insert(groups_.begin() + position, tabs);
    connect(tabs, &QTabWidget::tabCloseRequested, this, [this, tabs](int i) {
        // Only a request is emitted; the tab stays until the handler calls RemoveWindow. Widgets
        // that are not CChildFrame are ignored.
        if (auto* w = qobject_cast<CChildFrame*>(tabs->widget(i))) emit closeRequested(w);
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int) {
        // A change of current tab in an inactive group is not reported.
        if (tabs == active_) emit activeWindowChanged(ActiveWindow());
    });
    connect(tabs, &QTabWidget::tabBarClicked, this, [this, tabs](int) { SetActiveGroup(tabs); });
    connect(bar, &DocumentTabBar::tabMenuRequested, this, [this, tabs](int i, const QPoint& pos) {
        SetActiveGroup(tabs);
        if (auto* w = qobject_cast<CChildFrame*>(tabs->widget(i))) emit tabMenuRequested(w, pos, false);
    });
    connect(bar, &DocumentTabBar::tabDropped, this, [this, tabs](int i, const QPoint& pos) {
        SetActiveGroup(tabs);
        // This is the same menu request as a right click, but with dropped set to true.
        if (auto* w = qobject_cast<CChildFrame*>(tabs->widget(i))) emit tabMenuRequested(w, pos, true);
    });
    return tabs;
}

void TabGroupArea::SetActiveGroup(QTabWidget* group) {
    // Nothing is emitted when the group is already active.
    if (group == active_) return;
    active_ = group;
    emit activeWindowChanged(ActiveWindow());
}

void TabGroupArea::AddWindow(CChildFrame* window, int group) {
    // A group index out of range falls back to the active group, and a null active group falls
    // back to the first group.
    QTabWidget* tabs = group >= 0 && group < GroupCount() ? groups_[static_cast<size_t>(group)] : active_;
    if (tabs == nullptr) tabs = groups_.front();
    int i = tabs->addTab(window, window->windowTitle());
    tabs->setCurrentIndex(i);
    active_ = tabs;
    emit activeWindowChanged(ActiveWindow());
}

QTabWidget* TabGroupArea::GroupWidget(const CChildFrame* window) const {
    for (QTabWidget* g : groups_)
        if (g->indexOf(const_cast<CChildFrame*>(window)) >= 0) return g;
    return nullptr;
}

void TabGroupArea::RemoveWindow(CChildFrame* window) {
    QTabWidget* tabs = GroupWidget(window);
    if (tabs == nullptr) return;
    tabs->removeTab(tabs->indexOf(window));
    // The window is unparented so that deleting its former group, or the area, never deletes it;
    // the caller owns it from here on.
    window->setParent(nullptr);
    RemoveEmptyGroups();
    // This is emitted after the empty groups are gone, so ActiveWindow already sees any
    // replacement active group.
    emit activeWindowChanged(ActiveWindow());
}

void TabGroupArea::RemoveEmptyGroups() {
    if (groups_.size() <= 1) return;
    // Going from last to first means erasing never shifts an index still to be visited, and the
    // loop stops at one group, so group 0 stays even when it is empty. Example: [A, B empty, C]
    // with B active: C is kept, B is erased, and active_ becomes groups_[min(1, 1)], which is C,
    // the group that took B's place.
    for (size_t i = groups_.size(); i-- > 0 && groups_.size() > 1;) {
        QTabWidget* g = groups_[i];
        if (g->count() != 0) continue;
        groups_.erase(groups_.begin() + static_cast<long>(i));
        if (active_ == g) active_ = groups_[std::min(i, groups_.size() - 1)];
        // Deletion waits for the event loop. Hiding and unparenting take the group out of the
        // splitter at once.
        g->deleteLater();
        g->hide();
        g->setParent(nullptr);
    }
}

void TabGroupArea::Activate(CChildFrame* window) {
    QTabWidget* tabs = GroupWidget(window);
    if (tabs == nullptr) return;
    tabs->setCurrentWidget(window);
    active_ = tabs;
    // The focus change reaches the focusChanged handler, which finds active_ already set and stays
    // quiet; the signal below is emitted explicitly.
    window->setFocus();
    emit activeWindowChanged(ActiveWindow());
}

CChildFrame* TabGroupArea::ActiveWindow() const {
    if (active_ == nullptr) return nullptr;
    return qobject_cast<CChildFrame*>(active_->currentWidget());
}

std::vector<CChildFrame*> TabGroupArea::Windows() const {
    std::vector<CChildFrame*> all;
    for (int g = 0; g < GroupCount(); ++g)
        for (CChildFrame* w : WindowsOfGroup(g)) all.push_back(w);
    return all;
}

std::vector<CChildFrame*> TabGroupArea::WindowsOfGroup(int group) const {
    std::vector<CChildFrame*> windows;
    if (group < 0 || group >= GroupCount()) return windows;
    QTabWidget* tabs = groups_[static_cast<size_t>(group)];
    for (int i = 0; i < tabs->count(); ++i)
        if (auto* w = qobject_cast<CChildFrame*>(tabs->widget(i))) windows.push_back(w);
    return windows;
}

int TabGroupArea::GroupOf(const CChildFrame* window) const {
    QTabWidget* tabs = GroupWidget(window);
    auto it = std::find(groups_.begin(), groups_.end(), tabs);
    // For a window that is in no group, GroupWidget gives null, which is not found, so the result
    // is -1.
    return it == groups_.end() ? -1 : static_cast<int>(it - groups_.begin());
}

// AllowVertical means a new group beside the others (splitter Qt::Horizontal), and AllowHorizontal
// means one below. Example: three tabs in the only group give 1|2 = 3. Two groups side by side,
// with the window in group 0 holding two tabs, give AllowVertical|AllowNext = 9.
int TabGroupArea::AllowedActions(const CChildFrame* window) const {
    int group = GroupOf(window);
    if (group < 0) return 0;
    int allowed = 0;
    // A new group takes a tab from a group that keeps at least one, in the
    // orientation the groups already have.
    if (groups_[static_cast<size_t>(group)]->count() > 1) {
        // With a single group either orientation may be chosen, because NewGroup then sets the
        // splitter's orientation.
        if (GroupCount() == 1 || GroupOrientation() == Qt::Horizontal) allowed |= AllowVertical;
        if (GroupCount() == 1 || GroupOrientation() == Qt::Vertical) allowed |= AllowHorizontal;
    }
    if (group > 0) allowed |= AllowPrevious;
    if (group + 1 < GroupCount()) allowed |= AllowNext;
    return allowed;
}

bool TabGroupArea::NewGroup(CChildFrame* window, Qt::Orientation orientation) {
    int allowed = AllowedActions(window);
    // Qt::Horizontal, a group beside, needs AllowVertical; Qt::Vertical, a group below, needs
    // AllowHorizontal.
    if (!(allowed & (orientation == Qt::Horizontal ? AllowVertical : AllowHorizontal))) return false;
    int group = GroupOf(window);
    // The orientation changes only when there is one group or it already matches, so the existing
    // groups never flip.
    splitter_->setOrientation(orientation);
    QTabWidget* from = groups_[static_cast<size_t>(group)];
    // The source group keeps at least one tab, because AllowedActions requires more than one, so
    // no empty group needs removing.
    from->removeTab(from->indexOf(window));
    QTabWidget* to = AddGroup(group + 1);
    to->addTab(window, window->windowTitle());
    // Share the room evenly.
    QList<int> sizes;
    // Example: a splitter 900 px wide with three groups gives 300 px each. qMax keeps each share
    // at 1 or more even when the splitter has not been sized yet.
    int total = orientation == Qt::Horizontal ? splitter_->width() : splitter_->height();
    for (int i = 0; i < GroupCount(); ++i) sizes << qMax(1, total / GroupCount());
    splitter_->setSizes(sizes);
    Activate(window);
    return true;
}

bool TabGroupArea::MoveToGroup(CChildFrame* window, int delta) {
    int group = GroupOf(window);
    int target = group + delta;
    // delta may be any integer; a target outside the groups returns false with nothing changed.
    if (group < 0 || target < 0 || target >= GroupCount()) return false;
    QTabWidget* from = groups_[static_cast<size_t>(group)];
    QTabWidget* to = groups_[static_cast<size_t>(target)];
    from->removeTab(from->indexOf(window));
    to->addTab(window, window->windowTitle());
    // active_ points at the target before empty groups are removed. If the source group is erased,
    // active_ therefore needs no replacing.
    active_ = to;
    RemoveEmptyGroups();
    Activate(window);
    return true;
}

void TabGroupArea::EnsureGroups(int n, Qt::Orientation orientation) {
    // The orientation is set even when no group is added, and new groups go at the end.
    splitter_->setOrientation(orientation);
    while (GroupCount() < n) AddGroup(GroupCount());
}

void TabGroupArea::SetTabText(CChildFrame* window, const QString& text) {
    if (QTabWidget* tabs = GroupWidget(window)) tabs->setTabText(tabs->indexOf(window), text);
}

void TabGroupArea::SetFramedTabs(bool framed) {
    framed_ = framed;
    // Groups that are not framed use the flat document mode.
    for (QTabWidget* g : groups_) g->setDocumentMode(!framed);
}

}  // namespace nlt
