// The output pane's rows: the last MaxLines() log lines appended, kept as
// UTF-8 in large chunks (a few bytes of bookkeeping per line) and turned into
// QStrings only to paint.
#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace nlt {

// The last MaxLines() lines appended, in order, as UTF-8.
class OutputModel : public QAbstractListModel {
    Q_OBJECT

public:
    // 200,000 lines of a level-7 poll hold about 25 MB and cover several
    // minutes of the busiest run.
    static constexpr qsizetype kDefaultMaxLines = 200000;

    explicit OutputModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Appends the lines (emptying them); the oldest go beyond MaxLines().
    void Append(std::deque<std::string>& lines);
    qsizetype LineCount() const { return static_cast<qsizetype>(lines_.size()); }
    QString Line(qsizetype i) const;
    // Bytes held for the texts and their bookkeeping.
    size_t BytesHeld() const;

    qsizetype MaxLines() const { return maxLines_; }
    // At least 1; lines beyond it go at once.
    void SetMaxLines(qsizetype lines);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    static constexpr size_t kChunkSize = 1u << 20;
    struct LineRef {
        uint32_t chunk;  // serial number of the chunk
        uint32_t offset;
        uint32_t length;
    };
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    // Removes the oldest lines beyond `keep` and the chunks only they used.
    void DropOldest(size_t keep);
    const Chunk& ChunkOf(const LineRef& ref) const { return chunks_[ref.chunk - firstChunk_]; }

    qsizetype maxLines_ = kDefaultMaxLines;
    std::deque<Chunk> chunks_;
    uint32_t firstChunk_ = 0;  // serial number of chunks_.front()
    Chunk spare_;              // a freed chunk kept for the next one
    std::deque<LineRef> lines_;
};

}  // namespace nlt
