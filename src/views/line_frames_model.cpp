/*
 * Holds the line monitor's rows in a deque capped at limit_. Append trims a batch, removes the
 * oldest held rows and inserts the rest at the end, each step inside Qt's begin/end signals so
 * views follow. data and headerData serve the five text columns, and Text() reuses headerData so
 * the copied titles match the header.
 */
#include "line_frames_model.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include "state_colours.h"

namespace nlt {

QString LineFramesModel::DirectionText(LineDirection direction) {
    switch (direction) {
        case LineDirection::Request: return tr("запрос");
        case LineDirection::Reply: return tr("ответ");
        case LineDirection::Unknown: return tr("шум");
        case LineDirection::NoAnswer: return tr("нет ответа");
    }
    // Reached only for a value outside the enum's listed cases, and gives an empty text.
    return {};
}

void LineFramesModel::Append(std::vector<Row> rows) {
    if (rows.empty()) return;
    // A batch larger than the limit keeps only its newest limit_ rows.
    if (rows.size() > limit_) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(limit_));
    // Example: limit 1000, 990 held and 30 new give a drop of 20, so the held rows fall to 970 and
    // the batch goes in at rows 970 to 999.
    const size_t drop = rows_.size() + rows.size() > limit_ ? rows_.size() + rows.size() - limit_ : 0;
    if (drop > 0) {
        beginRemoveRows({}, 0, static_cast<int>(drop) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(drop));
        endRemoveRows();
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (Row& r : rows) rows_.push_back(std::move(r));
    endInsertRows();
}

QString LineFramesModel::Text() const {
    QStringList titles;
    for (int c = 0; c < kColumns; ++c) titles << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QString text = titles.join(QLatin1Char('\t')) + QLatin1Char('\n');
    // The error flag has no column, so copied text does not mark error rows.
    for (const Row& r : rows_)
        text += QStringList{r.time, r.direction, r.bytes, r.meaning, r.parameters}.join(QLatin1Char('\t')) +
                QLatin1Char('\n');
    return text;
}

int LineFramesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LineFramesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant LineFramesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        // The tooltip repeats the cell's text, so a cut-off cell can be read in full.
        case Qt::ToolTipRole:
            switch (index.column()) {
                case ColTime: return r.time;
                case ColDirection: return r.direction;
                case ColBytes: return r.bytes;
                case ColMeaning: return r.meaning;
                case ColParameters: return r.parameters;
                default: return {};
            }
        case Qt::ForegroundRole:
            // Error rows take the current state colours, read at each call rather than stored.
            if (r.error) return QBrush(CurrentStateColours().errorText);
            return {};
        case Qt::BackgroundRole:
            if (r.error) return QBrush(CurrentStateColours().errorBackground);
            return {};
        default: return {};
    }
}

QVariant LineFramesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Other orientations and roles fall back to the base class's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case ColTime: return tr("Время");
        case ColDirection: return tr("Направление");
        case ColBytes: return tr("Байты");
        case ColMeaning: return tr("Расшифровка");
        case ColParameters: return tr("Параметры");
        default: return {};
    }
}

}  // namespace nlt
