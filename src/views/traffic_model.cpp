/*
 * A table model of a bounded log of frames, with the newest last. frames_ holds at most maxFrames_
 * frames, and first_ is the running number of frames_[0]. errors_ holds the running numbers of the
 * error frames in ascending order, so dropping old frames needs no renumbering. errorsOnly_
 * switches the rows between every frame and only the error frames, mapped through IndexOfRow.
 * Append trims and then appends with the matching row signals, while Clear and SetErrorsOnly reset
 * the model. The static text helpers format a frame the same way for the view and for CSV lines.
 */
#include "traffic_model.h"

#include <QColor>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "state_colours.h"
#include "text/csv.h"

namespace nlt {

namespace {

std::tm LocalTm(std::chrono::system_clock::time_point time, int& ms) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // The double modulo keeps milliseconds in 0 to 999 for times before the epoch too: −1 ms gives
    // (−1 + 1000) % 1000 = 999.
    ms = static_cast<int>(((since % 1000) + 1000) % 1000);
    std::tm local{};
    // Converts to the local time zone with the reentrant POSIX call.
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace

TrafficModel::TrafficModel(size_t maxFrames, QObject* parent)
    : QAbstractTableModel(parent), maxFrames_(std::max<size_t>(1, maxFrames)) {}

void TrafficModel::Append(std::vector<TrafficFrame>& frames) {
    // Frames that would go again at once are never stored.
    auto begin = frames.begin();
    // Only the newest maxFrames_ frames of a batch can survive, so older ones are skipped: with a
    // capacity of 5 and 8 new frames, the first 3 are ignored.
    if (frames.size() > maxFrames_) begin = frames.end() - static_cast<std::ptrdiff_t>(maxFrames_);
    const size_t count = static_cast<size_t>(frames.end() - begin);
    if (count == 0) return;

    if (frames_.size() + count > maxFrames_) {
        // Because count never exceeds maxFrames_, drop never exceeds frames_.size(). Example:
        // capacity 5, 4 frames stored with first_ = 10 and 3 new ones give drop = 2, so frames 10
        // and 11 go.
        const size_t drop = frames_.size() + count - maxFrames_;
        const uint64_t keepFrom = first_ + drop;
        size_t errorsDropped = 0;
        while (errorsDropped < errors_.size() && errors_[errorsDropped] < keepFrom) ++errorsDropped;
        // In errors-only mode the rows are error entries, so only the dropped errors leave the
        // view. The removal is signalled before erasing and always from row 0, where the oldest
        // rows are.
        const size_t rowsDropped = errorsOnly_ ? errorsDropped : drop;
        if (rowsDropped > 0) beginRemoveRows({}, 0, static_cast<int>(rowsDropped) - 1);
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(drop));
        errors_.erase(errors_.begin(), errors_.begin() + static_cast<std::ptrdiff_t>(errorsDropped));
        // first_ moves on before the new frames below are numbered from it.
        first_ = keepFrom;
        if (rowsDropped > 0) endRemoveRows();
    }

    // Counted before the loop, so the insert signal announces exactly the rows the loop adds.
    const size_t newRows = errorsOnly_ ? static_cast<size_t>(std::count_if(begin, frames.end(),
                                                                             [](const TrafficFrame& f) { return f.error; }))
                                       : count;
    const int firstRow = rowCount();
    if (newRows > 0) beginInsertRows({}, firstRow, firstRow + static_cast<int>(newRows) - 1);
    for (auto it = begin; it != frames.end(); ++it) {
        // A frame's running number is first_ plus its position at the moment it is pushed.
        if (it->error) errors_.push_back(first_ + frames_.size());
        frames_.push_back(std::move(*it));
    }
    if (newRows > 0) endInsertRows();
    // The caller's vector is consumed: moved-from and skipped frames alike are discarded.
    frames.clear();
}

void TrafficModel::Clear() {
    beginResetModel();
    // first_ advances by the cleared count, so running numbers keep rising across a Clear.
    first_ += frames_.size();
    frames_.clear();
    errors_.clear();
    endResetModel();
}

void TrafficModel::SetErrorsOnly(bool errorsOnly) {
    if (errorsOnly == errorsOnly_) return;
    beginResetModel();
    errorsOnly_ = errorsOnly;
    endResetModel();
}

size_t TrafficModel::IndexOfRow(int row) const {
    // Example: with first_ = 100 and errors_ = [102, 107], row 1 maps to frame index 7. row must
    // be below rowCount().
    return errorsOnly_ ? static_cast<size_t>(errors_[static_cast<size_t>(row)] - first_) : static_cast<size_t>(row);
}

const TrafficFrame& TrafficModel::FrameAt(int row) const { return frames_[IndexOfRow(row)]; }

QString TrafficModel::TimeText(const TrafficFrame& frame) {
    int ms = 0;
    const std::tm t = LocalTm(frame.time, ms);
    char text[16];
    // HH:MM:SS.mmm is 12 characters, which fits the 16-byte buffer.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, ms);
    return QString::fromLatin1(text);
}

QString TrafficModel::DirectionText(const TrafficFrame& frame) {
    switch (frame.direction) {
        case TrafficDirection::Request: return QStringLiteral("→");
        case TrafficDirection::Reply: return QStringLiteral("←");
        case TrafficDirection::NoAnswer: break;
    }
    // Any direction the switch does not return for also shows a dash.
    return QStringLiteral("—");
}

QString TrafficModel::MeaningText(const TrafficFrame& frame) {
    QString text = QString::fromStdString(MeaningOf(frame).text);
    if (frame.direction == TrafficDirection::Reply)
        text += QStringLiteral(" (%1 ms)").arg(MillisecondsText(frame.responseMs));
    return text;
}

QString TrafficModel::MillisecondsText(double ms) { return QString::number(ms, 'f', 1); }

std::string TrafficModel::CsvLine(const TrafficFrame& frame) {
    int ms = 0;
    const std::tm t = LocalTm(frame.time, ms);
    char stamp[40];
    // The stamp is local date and time with milliseconds, 23 characters, well within the 40-byte
    // buffer.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, ms);
    // Four fields separated by ';' and ending in a newline. The bytes and the meaning go through
    // CsvField with ';' as separator, while the stamp and direction are written as they are.
    return std::string(stamp) + ';' + DirectionText(frame).toStdString() + ';' + CsvField(HexBytes(frame.bytes), ';') +
           ';' + CsvField(MeaningText(frame).toStdString(), ';') + '\n';
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(errorsOnly_ ? errors_.size() : frames_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    // The row check keeps FrameAt in bounds, since IndexOfRow checks nothing.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TrafficFrame& frame = FrameAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        // Tooltips show the same text as the cell.
        case Qt::ToolTipRole:
            switch (index.column()) {
                case ColTime: return TimeText(frame);
                case ColDirection: return DirectionText(frame);
                case ColBytes: return QString::fromStdString(HexBytes(frame.bytes));
                case ColMeaning: return MeaningText(frame);
                default: return {};
            }
        case Qt::ForegroundRole:
            // Error frames take the error text colour of whichever scheme the application palette
            // has at paint time.
            if (frame.error) return CurrentStateColours().errorText;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == ColDirection) return int(Qt::AlignCenter);
            return {};
        default: return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles exist; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case ColTime: return tr("Время");
        case ColDirection: return tr("Напр.");
        case ColBytes: return tr("Байты");
        case ColMeaning: return tr("Расшифровка");
        default: return {};
    }
}

}  // namespace nlt
