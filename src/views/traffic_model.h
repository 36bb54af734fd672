// The traffic dock's rows: frames a document's jobs sent and received, taken
// from its traffic log (link/traffic.h) in batches, decoded when painted.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/traffic.h"

namespace nlt {

// The last MaxFrames() frames taken from a log, all of them or only the error
// rows. Texts are made when a row is painted, copied or saved.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ColTime, ColDirection, ColBytes, ColMeaning, ColumnCount };

    explicit TrafficModel(size_t maxFrames = TrafficLog::kDefaultCapacity, QObject* parent = nullptr);

    // Appends the frames (oldest first); the oldest go beyond MaxFrames().
    void Append(std::vector<TrafficFrame>& frames);
    void Clear();
    // Only the error rows (no answer, damaged, an exception, another device's).
    void SetErrorsOnly(bool errorsOnly);
    bool ErrorsOnly() const { return errorsOnly_; }

    size_t MaxFrames() const { return maxFrames_; }
    // Frames held, shown or not.
    size_t FrameCount() const { return frames_.size(); }
    // The frame of a row shown.
    const TrafficFrame& FrameAt(int row) const;

    // "12:34:56.789", "→" / "←" / "—", "01 03 ...", and the decoded meaning
    // (with a reply's response time).
    static QString TimeText(const TrafficFrame& frame);
    static QString DirectionText(const TrafficFrame& frame);
    static QString MeaningText(const TrafficFrame& frame);
    // "12.3": a time in milliseconds as the traffic views show it.
    static QString MillisecondsText(double ms);
    // One line of a CSV file: date and time;direction;bytes;meaning, quoted where needed.
    static std::string CsvLine(const TrafficFrame& frame);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    size_t IndexOfRow(int row) const;

    const size_t maxFrames_;
    std::deque<TrafficFrame> frames_;
    uint64_t first_ = 0;          // serial of frames_.front(); serials count every frame appended
    std::deque<uint64_t> errors_;  // serials of the error frames held
    bool errorsOnly_ = false;
};

}  // namespace nlt
