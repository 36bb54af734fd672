// The register window ("Установка значений регистров", and the "Команды
// устройства" button): a plain run of registers or bits of one device, without
// a document. Its line is set in the connection sheet; Start polls the run
// live through the poller, as a document's (the session, the tap, the
// counters and the log are a document's); a value edited in the table is
// written with 05/06/15/16 by the register write job, read back and shown red
// when the device does not hold it. "Создать документ из выбранного" makes the
// selected rows parameters of a new, unsaved document on the window's line.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "jobs/register_range.h"
#include "session/open_document.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace nlt {

class CMainFrame;
class PollerJob;

// The window's table: address and value as the format shows it.
class RegisterValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColAddress, ColValue, ColCount };
    enum class Mark { None, Writing, Held, Failed };
    struct Row {
        uint16_t address = 0;
        QString text;  // empty: not read
        Mark mark = Mark::None;
        QString why;   // a failed write's reason, as its tooltip
    };

    using Writer = std::function<bool(int row, const QString& text)>;
    explicit RegisterValuesModel(Writer writer, QObject* parent = nullptr)
        : QAbstractTableModel(parent), writer_(std::move(writer)) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // New rows (another run or format): marks cleared.
    void Reset(std::vector<Row> rows, bool writable);
    // The texts of the rows as read now; marks kept.
    void Update(const std::vector<RangeValue>& values);
    void SetMark(int row, Mark mark, const QString& why = QString());
    const Row& RowAt(int row) const { return rows_[static_cast<size_t>(row)]; }

private:
    Writer writer_;
    std::vector<Row> rows_;
    bool writable_ = false;
};

class RegisterWindow : public QDialog {
    Q_OBJECT
public:
    // The line to start with is that of `lineFrom` when given (the active
    // document's). Non-modal; deleted when closed.
    RegisterWindow(CMainFrame& frame, const nltConfigDoc* lineFrom);
    ~RegisterWindow() override;

    QSpinBox* DeviceBox() const { return device_; }
    QComboBox* FunctionBox() const { return function_; }  // items 01-04
    QSpinBox* StartBox() const { return start_; }
    QSpinBox* CountBox() const { return count_; }
    QComboBox* FormatBox() const { return format_; }  // int16 ... float64, text, hex, binary
    QComboBox* OrderBox() const { return order_; }
    QPushButton* StartButton() const { return startButton_; }
    QPushButton* StopButton() const { return stopButton_; }
    QPushButton* CreateButton() const { return createButton_; }
    QTableView* Table() const { return table_; }
    RegisterValuesModel* Model() const { return model_; }
    // The document that carries the window's line and is polled.
    nltConfigDoc& LineDoc() { return doc_; }
    bool Polling() const;

    // The run and layout the controls give now.
    RegisterRange CurrentRange() const;
    RangeLayout CurrentLayout() const;

    void StartPolling();
    void StopPolling();
    // Writes the value typed for a row; false when it was refused before sending.
    bool WriteValue(int row, const QString& text);
    // "Создать документ из выбранного".
    void CreateDocumentFromSelection();
    // The window's line (the device record and the settings) into another document.
    void CopyLineInto(DocumentContent& other) const;

private:
    void ShowLineSheet();
    void ShowLine();
    void Refresh();
    void RebuildRows();
    void SetEditable(bool polling);

    CMainFrame& frame_;
    nltConfigDoc doc_;     // polled
    nltConfigDoc writer_;  // the write job's session, on the same line
    std::shared_ptr<PollerJob> poller_;
    std::shared_ptr<RegisterWriteJob> writeJob_;
    int writeRow_ = -1;
    RegisterRange polled_;  // the run being polled
    QLabel* line_ = nullptr;
    QLabel* status_ = nullptr;
    QSpinBox* device_ = nullptr;
    QComboBox* function_ = nullptr;
    QSpinBox* start_ = nullptr;
    QSpinBox* count_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* order_ = nullptr;
    QPushButton* lineButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QTableView* table_ = nullptr;
    RegisterValuesModel* model_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Opens a register window over the main window, on the active document's line.
void OpenRegisterWindow(CMainFrame& frame);

}  // namespace nlt
