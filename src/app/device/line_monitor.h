// Listening to a serial line that another master drives ("Прослушивание
// линии..."): a sheet asks the port and the line settings, then a window shows
// every frame heard, decoded and paired with its request, with the parameter
// values it carries when a document names them. The port is only read, by a
// MonitorJob (jobs/monitor_job.h); nothing is ever sent. The sheet proposes
// the port listened to last; the window can pause its list and save the rows
// it shows as a text file.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "jobs/monitor_job.h"
#include "line_frames_model.h"
#include "model/records.h"

class QLabel;
class QPushButton;
class QSettings;
class QTableView;

namespace nlt {

class ppSerial;

// The line a listener opens.
struct ListenSettings {
    unsigned portNumber = 0;  // COMn through the port map
    uint32_t baudRate = 9600;
    uint8_t parity = 0;    // device record codes
    uint8_t stopBits = 0;
    unsigned answerMs = 1000;  // how long a request waits for its reply
};

// The sheet: the serial page's port list and line settings (the document's
// when it has a serial line, else the defaults), the reply time-out as the
// time a request waits for its answer.
class dlgListenLine : public QDialog {
    Q_OBJECT
public:
    dlgListenLine(QSettings& settings, const opcDeviceInfo* device, QWidget* parent = nullptr);
    ppSerial* SerialPage() const { return m_page; }
    ListenSettings Settings() const { return m_settings; }
    // Stays open while no port is selected or a number is out of range.
    void accept() override;

private:
    QSettings& m_store;
    ppSerial* m_page = nullptr;
    ListenSettings m_settings;
};

// The window of one listening. Non-modal; closing it stops the listening.
class LineMonitorWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr size_t kRowLimit = 100000;
    static constexpr int kBatchMs = 100;

    // `tags` name the parameters (empty: frames only); `source` names the document in the title.
    LineMonitorWindow(const ListenSettings& settings, std::vector<opcTagInfo> tags, const QString& source,
                      QWidget* parent = nullptr);
    ~LineMonitorWindow() override;

    // Opens the port and starts listening; the cause when it cannot be opened.
    LinkError Start();
    // Ends the listening and waits for its job (at most one read's wait).
    void Stop();
    bool Listening() const { return job_ != nullptr; }

    LineFramesModel* Frames() const { return model_; }
    QTableView* Table() const { return table_; }
    QPushButton* StopButton() const { return stopButton_; }
    // "Пауза" (checkable): while it is down the list holds still; the frames
    // heard meanwhile are kept (up to the row limit) and counted, and shown
    // when it is released or the listening ends.
    QPushButton* PauseButton() const { return pauseButton_; }
    bool Paused() const;
    // "Сохранить...": the rows shown, as LineFramesModel::Text, in UTF-8.
    QPushButton* SaveButton() const { return saveButton_; }
    bool SaveRows(const QString& path, QString* error) const;
    void SaveWithDialog();
    // Frames heard since the start, shown or held by the pause.
    uint64_t Heard() const { return heard_; }
    QLabel* Status() const { return status_; }
    // Takes the frames heard since the last batch (the timer calls it).
    void TakeBatch();

    // "Не удалось открыть порт COMn для прослушивания: CAUSE (TEXT)."
    static QString OpenFailureText(unsigned portNumber, LinkError error);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LineFramesModel::Row MakeRow(const LineFrame& frame) const;
    void SetPaused(bool paused);
    // Puts the held rows on the list.
    void ShowHeld();

    ListenSettings settings_;
    std::vector<opcTagInfo> tags_;
    char decimalMark_ = '.';
    std::chrono::system_clock::duration wallOffset_{};
    std::shared_ptr<MonitorJob> job_;  // from Start until its end has been shown
    uint64_t heard_ = 0;
    std::deque<LineFramesModel::Row> held_;  // heard while paused, not shown yet
    QString listeningText_;
    LineFramesModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer batchTimer_;
};

}  // namespace nlt
