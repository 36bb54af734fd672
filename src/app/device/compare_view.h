// The comparison tab: one reading of the device beside the document's values,
// both as the grid shows them, with the rows that differ marked. Its buttons
// write the document's values of the chosen rows to the device (through the
// upload dialog, which verifies them) or take the device's values into the
// document. The rows chosen are the selected ones, or every differing row
// when none is selected. The selected rows copy as text, every column.
#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "compare_model.h"
#include "jobs/device_read.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace nlt {

class nltDocument;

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
