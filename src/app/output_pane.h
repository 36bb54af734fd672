// The output pane: a dock at the bottom of the main window listing the shown
// log lines. Lines from any thread are queued under a mutex and appended on the
// user-interface thread in batches, so a worker never waits for the UI and the
// UI only waits for a queue push. Line texts are kept as UTF-8 in large chunks
// (a few bytes of bookkeeping per line) and turned into QStrings only to paint.
//
// Both ends are bounded, so a chatty job costs the same after an hour as after
// a minute: the queue holds at most QueueLimit() lines (when full, the oldest
// is dropped, and the next batch starts with one line saying how many were),
// and the pane keeps the last MaxLines() lines.
#pragma once

#include <QDockWidget>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "log/log.h"
#include "output_model.h"

namespace nlt {

class COutputBar : public QDockWidget {
    Q_OBJECT

public:
    // Lines that may wait for the user-interface thread: well over what a
    // batch interval brings at the busiest debug level.
    static constexpr size_t kDefaultQueueLimit = 50000;

    explicit COutputBar(QWidget* parent = nullptr);
    ~COutputBar() override;

    // Any thread: queues one line. Never blocks on the user-interface thread.
    void Post(std::string line);
    // User-interface thread: appends every queued line now.
    void Flush();

    size_t QueueLimit() const;
    // At least 1.
    void SetQueueLimit(size_t lines);
    // Lines dropped from a full queue so far.
    uint64_t Dropped() const;
    // Lines waiting to be appended.
    size_t Pending() const;

    OutputModel* Model() const { return model_; }
    QTableView* List() const { return list_; }

private:
    void ScheduleFlush();

    OutputModel* model_;
    QTableView* list_;
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
    mutable std::mutex mutex_;
    std::deque<std::string> pending_;
    size_t queueLimit_ = kDefaultQueueLimit;
    uint64_t droppedSinceFlush_ = 0;
    uint64_t dropped_ = 0;
    bool scheduled_ = false;
};

// The log sink while a main window exists: forwards shown lines to its pane.
// Lives for the whole process so a late call from a worker never reaches a
// destroyed object; with no pane attached, lines are dropped.
class OutputLogSink : public LogSink {
public:
    static OutputLogSink& Instance();
    // Attaching installs the sink for the log call; detaching (nullptr) removes it.
    void Attach(COutputBar* pane);
    void Append(std::string line) override;

private:
    std::mutex mutex_;
    COutputBar* pane_ = nullptr;
};

}  // namespace nlt
