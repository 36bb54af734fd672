#include "output_pane.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace nlt {

void OutputModel::Append(std::deque<std::string>& lines) {
    // Lines that would go again at once are never stored.
    const size_t max = static_cast<size_t>(maxLines_);
    if (lines.size() > max) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(max));
    if (lines.empty()) return;
    DropOldest(max - lines.size());
    const int first = static_cast<int>(lines_.size());
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    for (std::string& line : lines) {
        if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < line.size()) {
            Chunk c;
            if (line.size() <= kChunkSize && spare_.bytes) {
                c = std::move(spare_);
                spare_ = Chunk{};
                c.used = 0;
            } else {
                c.capacity = std::max(kChunkSize, line.size());
                c.bytes = std::make_unique<char[]>(c.capacity);
            }
            chunks_.push_back(std::move(c));
        }
        Chunk& c = chunks_.back();
        if (!line.empty()) std::memcpy(c.bytes.get() + c.used, line.data(), line.size());
        lines_.push_back({static_cast<uint32_t>(firstChunk_ + chunks_.size() - 1), static_cast<uint32_t>(c.used),
                          static_cast<uint32_t>(line.size())});
        c.used += line.size();
    }
    lines.clear();
    endInsertRows();
}

void OutputModel::DropOldest(size_t keep) {
    if (lines_.size() <= keep) return;
    const size_t drop = lines_.size() - keep;
    beginRemoveRows({}, 0, static_cast<int>(drop) - 1);
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
    // Chunks before the first kept line's are no longer used; the newest is
    // kept even when empty of lines, as the one being filled.
    const uint32_t firstUsed = lines_.empty() ? static_cast<uint32_t>(firstChunk_ + chunks_.size() - 1)
                                              : lines_.front().chunk;
    while (firstChunk_ != firstUsed) {
        if (chunks_.front().capacity == kChunkSize) spare_ = std::move(chunks_.front());
        chunks_.pop_front();
        ++firstChunk_;
    }
    endRemoveRows();
}

void OutputModel::SetMaxLines(qsizetype lines) {
    maxLines_ = std::max<qsizetype>(1, lines);
    DropOldest(static_cast<size_t>(maxLines_));
}

QString OutputModel::Line(qsizetype i) const {
    if (i < 0 || static_cast<size_t>(i) >= lines_.size()) return {};
    const LineRef& ref = lines_[static_cast<size_t>(i)];
    return QString::fromUtf8(ChunkOf(ref).bytes.get() + ref.offset, static_cast<qsizetype>(ref.length));
}

size_t OutputModel::BytesHeld() const {
    size_t bytes = lines_.size() * sizeof(LineRef) + spare_.capacity;
    for (const Chunk& c : chunks_) bytes += c.capacity;
    return bytes;
}

int OutputModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant OutputModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    QString text = Line(index.row());
    // A line box shows one line: breaks and tabs are drawn as blanks.
    for (QChar& ch : text)
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t')) ch = QLatin1Char(' ');
    return text;
}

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
        if (pending_.size() >= queueLimit_) {
            pending_.pop_front();
            ++droppedSinceFlush_;
            ++dropped_;
        }
        pending_.push_back(std::move(line));
        if (!scheduled_) schedule = scheduled_ = true;
    }
    if (schedule) QMetaObject::invokeMethod(this, &COutputBar::ScheduleFlush, Qt::QueuedConnection);
}

size_t COutputBar::QueueLimit() const {
    std::lock_guard lock(mutex_);
    return queueLimit_;
}

void COutputBar::SetQueueLimit(size_t lines) {
    std::lock_guard lock(mutex_);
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
    qint64 wait = std::max<qint64>(0, kMinGapMs - sinceFlush_.elapsed());
    if (!flushTimer_.isActive()) flushTimer_.start(static_cast<int>(wait));
}

void COutputBar::Flush() {
    std::deque<std::string> batch;
    uint64_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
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
    static OutputLogSink sink;
    return sink;
}

void OutputLogSink::Attach(COutputBar* pane) {
    {
        std::lock_guard lock(mutex_);
        pane_ = pane;
    }
    SetLogSink(pane != nullptr ? this : nullptr);
}

void OutputLogSink::Append(std::string line) {
    std::lock_guard lock(mutex_);
    if (pane_ != nullptr) pane_->Post(std::move(line));
}

}  // namespace nlt
