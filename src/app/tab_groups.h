// Tabbed document windows in one or more tab groups. Groups sit side by side
// (vertical groups) or one above the other (horizontal groups) in a splitter;
// a window moves between neighbouring groups, and an emptied group goes away.
#pragma once

#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <vector>

namespace nlt {

class CChildFrame;

// A tab bar that also reports a tab dragged off it and dropped elsewhere.
class DocumentTabBar : public QTabBar {
    Q_OBJECT

public:
    using QTabBar::QTabBar;

signals:
    void tabMenuRequested(int index, const QPoint& globalPos);
    void tabDropped(int index, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int pressedTab_ = -1;
};

// One tab group.
class DocumentTabs : public QTabWidget {
    Q_OBJECT

public:
    explicit DocumentTabs(QWidget* parent = nullptr) : QTabWidget(parent), bar_(new DocumentTabBar(this)) {
        setTabBar(bar_);
    }
    DocumentTabBar* Bar() const { return bar_; }

private:
    DocumentTabBar* bar_;
};

class TabGroupArea : public QWidget {
    Q_OBJECT

public:
    // Allowed actions of a tab menu, as bits.
    enum Allowance { AllowVertical = 1, AllowHorizontal = 2, AllowPrevious = 4, AllowNext = 8 };

    explicit TabGroupArea(QWidget* parent = nullptr);

    // Adds the window as the current tab of a group (the active group when -1).
    void AddWindow(CChildFrame* window, int group = -1);
    // Takes the window out of its group; the caller deletes it.
    void RemoveWindow(CChildFrame* window);
    void Activate(CChildFrame* window);
    CChildFrame* ActiveWindow() const;
    std::vector<CChildFrame*> Windows() const;

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    int GroupOf(const CChildFrame* window) const;
    std::vector<CChildFrame*> WindowsOfGroup(int group) const;
    // Orientation of the splitter: Qt::Horizontal for vertical groups side by side.
    Qt::Orientation GroupOrientation() const { return splitter_->orientation(); }

    int AllowedActions(const CChildFrame* window) const;
    // Moves the window into a new group after its own; Qt::Horizontal places it
    // beside (a vertical group), Qt::Vertical below (a horizontal group).
    bool NewGroup(CChildFrame* window, Qt::Orientation orientation);
    bool MoveToGroup(CChildFrame* window, int delta);
    // Ensures there are at least n groups laid out in the given orientation.
    void EnsureGroups(int n, Qt::Orientation orientation);

    void SetTabText(CChildFrame* window, const QString& text);
    // Drops groups left without a window (one group always stays).
    void RemoveEmptyGroups();
    // Framed 3D tabs instead of flat document tabs.
    void SetFramedTabs(bool framed);

signals:
    void activeWindowChanged(CChildFrame* window);
    void closeRequested(CChildFrame* window);
    void tabMenuRequested(CChildFrame* window, const QPoint& globalPos, bool dropped);

private:
    QTabWidget* AddGroup(int position);
    void SetActiveGroup(QTabWidget* group);
    QTabWidget* GroupWidget(const CChildFrame* window) const;

    QSplitter* splitter_;
    std::vector<QTabWidget*> groups_;
    QTabWidget* active_ = nullptr;
    bool framed_ = false;
};

}  // namespace nlt
