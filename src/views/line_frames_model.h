// The line monitor's rows: the frames heard on a listened line, as texts.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <deque>
#include <vector>

#include "protocol/frame_splitter.h"

namespace nlt {

// The frames shown, the newest last, at most Limit() of them: the oldest go first.
class LineFramesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTime, ColDirection, ColBytes, ColMeaning, ColParameters, kColumns };
    struct Row {
        QString time, direction, bytes, meaning, parameters;
        bool error = false;
    };

    // "запрос", "ответ", "шум", "нет ответа".
    static QString DirectionText(LineDirection direction);

    explicit LineFramesModel(size_t limit, QObject* parent = nullptr) : QAbstractTableModel(parent), limit_(limit) {}
    size_t Limit() const { return limit_; }
    // Adds a batch of rows at the end, dropping the oldest beyond the limit.
    void Append(std::vector<Row> rows);
    const Row& At(int row) const { return rows_.at(static_cast<size_t>(row)); }
    // The rows as text: the column titles, then a line per row, the cells
    // separated by tabs, each line ending in a newline.
    QString Text() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    size_t limit_;
    std::deque<Row> rows_;
};

}  // namespace nlt
