/*
 * Packs appended log lines into a deque of byte chunks and keeps, for each line, a small reference
 * made of the chunk's serial number, an offset and a length; Line() rebuilds a QString from those
 * bytes when asked. Append trims the batch, lets DropOldest make room, then copies each line into
 * the newest chunk. DropOldest frees the chunks no kept line points into, saving one standard-size
 * chunk as spare_ for reuse.
 */
#include "output_model.h"

#include "interface_texts.h"

#include <algorithm>
#include <cstring>

namespace nlt {

void OutputModel::Append(std::deque<std::string>& lines) {
    // Lines that would go again at once are never stored.
    const size_t max = static_cast<size_t>(maxLines_);
    if (lines.size() > max) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(max));
    if (lines.empty()) return;
    // Room is made before inserting, so the held lines never exceed maxLines_.
    DropOldest(max - lines.size());
    const int first = static_cast<int>(lines_.size());
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    for (std::string& line : lines) {
        // A line never spans two chunks: if the newest chunk lacks room, a new one starts.
        if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < line.size()) {
            Chunk c;
            // The spare is reused only for a line that fits a standard chunk.
            if (line.size() <= kChunkSize && spare_.bytes) {
                c = std::move(spare_);
                spare_ = Chunk{};
                c.used = 0;
            } else {
                // A line over 1 MiB gets a chunk of exactly its own size.
                c.capacity = std::max(kChunkSize, line.size());
                c.bytes = std::make_unique<char[]>(c.capacity);
            }
            chunks_.push_back(std::move(c));
        }
        Chunk& c = chunks_.back();
        if (!line.empty()) std::memcpy(c.bytes.get() + c.used, line.data(), line.size());
        // The serial is firstChunk_ plus the chunk's position, so with firstChunk_ 5 and three
        // chunks the newest is 7.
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
        // Only standard-size chunks become the spare, so an outsized chunk is freed.
        if (chunks_.front().capacity == kChunkSize) spare_ = std::move(chunks_.front());
        chunks_.pop_front();
        ++firstChunk_;
    }
    endRemoveRows();
}

void OutputModel::SetMaxLines(qsizetype lines) {
    // A count of zero or less becomes 1.
    maxLines_ = std::max<qsizetype>(1, lines);
    DropOldest(static_cast<size_t>(maxLines_));
}

QString OutputModel::Line(qsizetype i) const {
    if (i < 0 || static_cast<size_t>(i) >= lines_.size()) return {};
    const LineRef& ref = lines_[static_cast<size_t>(i)];
    return QString::fromUtf8(ChunkOf(ref).bytes.get() + ref.offset, static_cast<qsizetype>(ref.length));
}

size_t OutputModel::BytesHeld() const {
    // Counts chunk capacities rather than used bytes, plus the spare.
    size_t bytes = lines_.size() * sizeof(LineRef) + spare_.capacity;
    for (const Chunk& c : chunks_) bytes += c.capacity;
    return bytes;
}

int OutputModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant OutputModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // This program's own lines in the interface language; the log keeps them as written.
    QString text = OutputLineText(Line(index.row()).toStdString());
    // A line box shows one line: breaks and tabs are drawn as blanks.
    for (QChar& ch : text)
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t')) ch = QLatin1Char(' ');
    return text;
}

}  // namespace nlt
