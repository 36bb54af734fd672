// The dock "Линии": every line in use and every open document's line, with
// the devices on it (document and address), their state, requests per second,
// errors and last response time. Polling starts and stops for a whole line
// (the pane's buttons and context menu); a double click on a device activates
// its document's window. The rows are gathered at the grid's refresh rate
// while the dock is shown; while it is hidden its timer is stopped and nothing
// is gathered.
#pragma once

#include <QDockWidget>
#include <QTimer>
#include <string>

#include "lines_gather.h"
#include "lines_model.h"

class QAction;
class QTreeView;

namespace nlt {

class CMainFrame;

class LinesDock : public QDockWidget {
    Q_OBJECT

public:
    explicit LinesDock(CMainFrame& frame);
    ~LinesDock() override;

    LinesModel* Model() const { return model_; }
    QTreeView* View() const { return view_; }
    QAction* StartAction() const { return start_; }
    QAction* StopAction() const { return stop_; }
    bool Ticking() const { return timer_.isActive(); }
    // The dock can be seen: shown, and its tab the current one when it is
    // tabbed with other docks (a dock behind another tab is still "visible"
    // to QWidget, only moved out of sight).
    bool Seen() const { return seen_; }

    // Gathers the rows anew; nothing while the dock cannot be seen.
    void Refresh();

    // Starts polling every open document on the line that no job runs on, on
    // the line its record names, as the polling command's sheet would with the
    // settings kept; refusals are told in one message. The number started.
    int StartLine(const std::string& key);
    // Tells every document polling on the line to stop; the number told.
    int StopLine(const std::string& key);
    // Makes the document's window the active one; false when it has none.
    bool ActivateDocument(quintptr document);

    // The line of the current row (empty for none).
    std::string CurrentLine() const;

private:
    void UpdateActions();
    void ShowMenu(const QPoint& pos);
    void Activated(const QModelIndex& index);

    CMainFrame& frame_;
    LinesModel* model_;
    QTreeView* view_;
    QAction* start_;
    QAction* stop_;
    QAction* show_;
    LinesGatherer gatherer_;
    QTimer timer_;
    bool seen_ = false;
};

}  // namespace nlt
