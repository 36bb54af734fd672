// The output pane: a dock at the bottom of the main window listing every shown
// log line. Lines from any thread are queued under a mutex and appended on the
// user-interface thread in batches, so a worker never waits for the UI and the
// UI only waits for a queue push. Line texts are kept as UTF-8 in large chunks
// (a few bytes of bookkeeping per line) and turned into QStrings only to paint.
#pragma once

#include <QAbstractListModel>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/log.h"

class QListView;

namespace nlt {

// Every line ever appended, in order, as UTF-8.
class OutputModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void Append(std::vector<std::string>& lines);
    qsizetype LineCount() const { return static_cast<qsizetype>(lines_.size()); }
    QString Line(qsizetype i) const;
    // Bytes held for the texts and their bookkeeping.
    size_t BytesHeld() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    static constexpr size_t kChunkSize = 1u << 20;
    struct LineRef {
        uint32_t chunk;
        uint32_t offset;
        uint32_t length;
    };
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    std::vector<Chunk> chunks_;
    std::vector<LineRef> lines_;
};

class COutputBar : public QDockWidget {
    Q_OBJECT

public:
    explicit COutputBar(QWidget* parent = nullptr);
    ~COutputBar() override;

    // Any thread: queues one line. Never blocks on the user-interface thread.
    void Post(std::string line);
    // User-interface thread: appends every queued line now.
    void Flush();

    OutputModel* Model() const { return model_; }
    QListView* List() const { return list_; }

private:
    void ScheduleFlush();

    OutputModel* model_;
    QListView* list_;
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
    std::mutex mutex_;
    std::vector<std::string> pending_;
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
