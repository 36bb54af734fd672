// The comparison tab: one reading of the device beside the document's values,
// both as the grid shows them, with the rows that differ marked. Its buttons
// write the document's values of the chosen rows to the device (through the
// upload dialog, which verifies them) or take the device's values into the
// document. The rows chosen are the selected ones, or every differing row
// when none is selected.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "jobs/device_read.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace nlt {

class nltDocument;

class nltCompareModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColGroup, ColName, ColDocument, ColDevice, ColumnCount };

    // Background of a row whose device value differs from the document's.
    static QColor DifferenceColour() { return QColor(255, 214, 150); }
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

class nltCompareView : public QWidget {
    Q_OBJECT
public:
    explicit nltCompareView(nltDocument& document, QWidget* parent = nullptr);

    // Shows a reading finished just now.
    void SetReading(const DeviceReading& reading);
    // The reading shown; compared with the document as it is now.
    const DeviceReading& Reading() const { return reading_; }

    nltCompareModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QCheckBox* OnlyDifferencesBox() const { return onlyDifferences_; }
    QPushButton* WriteButton() const { return write_; }
    QPushButton* TakeButton() const { return take_; }
    QLabel* SummaryLabel() const { return summary_; }

    // The ids of the selected rows, or of every differing row when none is selected.
    std::vector<int32_t> ChosenIds() const;
    // "Взять из устройства": the device's values of the chosen rows into the
    // document; returns how many were stored.
    int TakeFromDevice();
    // "Записать в устройство": the upload dialog for the chosen rows.
    void WriteToDevice();

signals:
    // The device was written: what it holds now needs another reading.
    void readAgain();

private:
    void Refresh();
    void UpdateControls();

    nltDocument& document_;
    DeviceReading reading_;
    QDateTime readAt_;
    nltCompareModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QCheckBox* onlyDifferences_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* take_ = nullptr;
    QLabel* summary_ = nullptr;
    QTimer follow_;
    uint64_t seenGeneration_ = 0;
};

}  // namespace nlt
