/*
 * Collects log lines from any thread in a bounded queue guarded by a mutex and shows them in
 * batches in a one-column table. Post queues a line and, for the first line since the last batch,
 * queues ScheduleFlush to the pane's thread. ScheduleFlush starts a single-shot timer that keeps
 * batches at least 20 ms apart, and Flush then takes the whole queue, adds a warning for dropped
 * lines, appends the batch to the model and scrolls to it. OutputLogSink is one shared instance
 * that forwards lines to whichever pane is attached.
 */
#include "output_pane.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace nlt {

COutputBar::COutputBar(QWidget* parent)
    : QDockWidget(tr("Вывод"), parent), model_(new OutputModel(this)), list_(new QTableView(this)) {
    setObjectName(QStringLiteral("Output"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // One column of rows of one height, without headers: a list whose rows
    // need no layout of their own, so a batch costs the same with 200,000
    // lines shown as with 20.
    list_->setModel(model_);
    list_->horizontalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 2);
    list_->setShowGrid(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setWordWrap(false);
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list_);
    setWidget(holder);

    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &COutputBar::Flush);
    sinceFlush_.start();
}

COutputBar::~COutputBar() = default;

void COutputBar::Post(std::string line) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        // When the queue is full the oldest pending line goes, so the newest survive; with a limit
        // of 3 and a, b, c pending, posting d leaves b, c, d and counts one drop.
        if (pending_.size() >= queueLimit_) {
            pending_.pop_front();
            ++droppedSinceFlush_;
            ++dropped_;
        }
        pending_.push_back(std::move(line));
        // Only the first Post after a flush schedules one; the lines that follow join the same
        // batch.
        if (!scheduled_) schedule = scheduled_ = true;
    }
    // Called outside the lock; the queued call runs ScheduleFlush on the pane's thread.
    if (schedule) QMetaObject::invokeMethod(this, &COutputBar::ScheduleFlush, Qt::QueuedConnection);
}

size_t COutputBar::QueueLimit() const {
    std::lock_guard lock(mutex_);
    return queueLimit_;
}

void COutputBar::SetQueueLimit(size_t lines) {
    std::lock_guard lock(mutex_);
    // A limit of 0 becomes 1, and shrinking below the queue size drops the oldest lines and counts
    // them.
    queueLimit_ = std::max<size_t>(1, lines);
    while (pending_.size() > queueLimit_) {
        pending_.pop_front();
        ++droppedSinceFlush_;
        ++dropped_;
    }
}

uint64_t COutputBar::Dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

size_t COutputBar::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void COutputBar::ScheduleFlush() {
    // At most one batch every 20 ms, so a chatty worker leaves the UI time to paint.
    constexpr qint64 kMinGapMs = 20;
    // If the last flush was 5 ms ago the wait is 15 ms; if it was 30 ms ago the wait is 0.
    qint64 wait = std::max<qint64>(0, kMinGapMs - sinceFlush_.elapsed());
    // A timer already running keeps its original timeout.
    if (!flushTimer_.isActive()) flushTimer_.start(static_cast<int>(wait));
}

void COutputBar::Flush() {
    std::deque<std::string> batch;
    uint64_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        // Taking the queue by swap keeps the lock short, and clearing scheduled_ here lets the
        // next Post schedule a new batch.
        batch.swap(pending_);
        std::swap(dropped, droppedSinceFlush_);
        scheduled_ = false;
    }
    sinceFlush_.restart();
    // The lines kept follow the ones dropped before them.
    if (dropped != 0)
        batch.push_front("WARNING: " + std::to_string(dropped) +
                         " log line(s) dropped: more came than the output pane could take");
    if (batch.empty()) return;
    model_->Append(batch);
    // The newest line is the current one and in view, as a list box selection would make it.
    QModelIndex last = model_->index(model_->rowCount() - 1, 0);
    list_->setCurrentIndex(last);
    list_->scrollTo(last, QAbstractItemView::PositionAtBottom);
}

OutputLogSink& OutputLogSink::Instance() {
    // Created once, on first use.
    static OutputLogSink sink;
    return sink;
}

void OutputLogSink::Attach(COutputBar* pane) {
    {
        std::lock_guard lock(mutex_);
        pane_ = pane;
    }
    // Passing null detaches the pane and hands null to SetLogSink.
    SetLogSink(pane != nullptr ? this : nullptr);
}

void OutputLogSink::Append(std::string line) {
    std::lock_guard lock(mutex_);
    // Lines that arrive while no pane is attached are discarded.
    if (pane_ != nullptr) pane_->Post(std::move(line));
}

}  // namespace nlt
