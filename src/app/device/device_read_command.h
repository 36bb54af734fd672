// The desktop program's readings of a document's device: "Сравнить с
// устройством" (one reading of the writable parameters, shown beside the grid
// in a comparison tab, the document left as it is) and "Прочитать из
// устройства" (one reading of every parameter, stored into the document).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "jobs/device_read.h"

class QSettings;
class QWidget;

namespace nlt {

class CChildFrame;
class CMainFrame;
class nltCompareView;
class nltDocument;

// The sentence that refuses `action` ("Сравнение с устройством", ...) while
// another job runs on the document, naming that job.
QString ReadRefusedText(const QString& action, SessionJob running);

// The line options of a reading from the application's settings (the port
// map, the early end of a reply).
DeviceReadOptions ReadOptionsFromSettings(QSettings& settings, bool writableOnly);

// Shows the connection sheet, storing the line without starting the poller,
// unless the user has confirmed the document's line already. False when the
// sheet was cancelled.
bool ConfirmLine(nltDocument& document, QSettings& settings, QWidget* parent);

// One reading of a document's device started from the desktop program: it
// belongs to the document object (so it ends with it), shows `statusText` in
// the main window's status bar while it runs, and hands what it read to
// `finished` on the user-interface thread.
class DeviceReadRun : public QObject {
    Q_OBJECT
public:
    enum class Kind { Compare, Read };
    using Finished = std::function<void(DeviceReadRun& run)>;

    // Starts the reading; nullptr, with `running` set, while another job runs
    // on the document (or with `error` set when the thread could not start).
    static DeviceReadRun* Start(CMainFrame& frame, nltDocument& document, Kind kind, DeviceReadOptions options,
                                QString statusText, Finished finished, SessionJob* running, QString* error);
    // The reading of the document whose result has not yet been handed on, if any.
    static DeviceReadRun* Of(const nltDocument& document);

    ~DeviceReadRun() override;

    Kind RunKind() const { return kind_; }
    // Tells the reading to stop; `finished` still runs, with a reading not done.
    void Stop();
    bool Stopped() const { return stopped_; }
    // Valid in `finished`.
    const std::shared_ptr<DeviceReadJob>& Job() const { return job_; }
    nltDocument& Document() const { return document_; }

private:
    DeviceReadRun(CMainFrame& frame, nltDocument& document, Kind kind, QString statusText, Finished finished);
    void Tick();

    QPointer<CMainFrame> frame_;
    nltDocument& document_;
    Kind kind_;
    QString statusText_;
    Finished finished_;
    std::shared_ptr<DeviceReadJob> job_;
    QTimer timer_;
    bool stopped_ = false;
    bool delivered_ = false;  // the job has ended and `finished` has been called
};

// "Сравнить с устройством" on a document: stops its comparison when one runs;
// otherwise refuses while another job runs, shows the connection sheet when
// the line is not yet confirmed, and reads the writable parameters. When the
// reading is done, the document's comparison tab shows it.
void RunCompareCommand(CMainFrame& frame, const std::shared_ptr<nltDocument>& document);

// "Прочитать из устройства": stops its reading when one runs; otherwise reads
// every parameter and stores what was read into the document, naming the
// parameters without an answer in the output pane.
void RunReadDeviceCommand(CMainFrame& frame, const std::shared_ptr<nltDocument>& document);

// The comparison tab of a document, if it has one.
CChildFrame* ComparisonWindow(const CMainFrame& frame, const nltDocument& document);

}  // namespace nlt
