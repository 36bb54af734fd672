// The comparison tab's rows: one reading of the device beside the document's
// values, both as the grid shows them, the rows that differ marked, all of
// them or only those that differ.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include "state_colours.h"
#include <QString>

#include <cstdint>
#include <vector>

#include "jobs/device_read.h"

namespace nlt {

class nltCompareModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColGroup, ColName, ColDocument, ColDevice, ColumnCount };

    // Background of a row whose device value differs from the document's.
    static QColor DifferenceColour() { return CurrentStateColours().differs; }
    static QString NoReadFunctionText() { return tr("не читается"); }

    explicit nltCompareModel(const nltConfigDoc& doc, QObject* parent = nullptr);

    // Rows for every parameter of the reading, compared with the document now.
    void SetReading(const DeviceReading& reading);
    // Compares again with what the document holds now; true when a row changed.
    bool Recompute();
    // Shows only the rows that differ.
    void SetOnlyDifferences(bool only);
    bool OnlyDifferences() const { return onlyDifferences_; }

    // Of the rows shown.
    int32_t IdAt(int row) const;
    bool Differs(int row) const;
    bool Unanswered(int row) const;
    // Of all rows.
    std::vector<int32_t> DifferingIds() const;
    int Total() const { return static_cast<int>(rows_.size()); }
    int DifferenceCount() const { return static_cast<int>(DifferingIds().size()); }
    int UnansweredCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        int32_t id = 0;
        QString group, name;
        TagRead read;
        QString documentText, deviceText;
        uint32_t documentRaw = 0;
        bool differs = false;
    };
    // Fills the row's document side, and the device side converted with the
    // document's tag, from the document's tag.
    static void Compare(Row& row, const opcTagInfo& tag);
    void Filter();
    const Row* Shown(int row) const;

    const nltConfigDoc& doc_;
    std::vector<Row> rows_;
    std::vector<int> shown_;  // indices into rows_
    bool onlyDifferences_ = false;
};

}  // namespace nlt
