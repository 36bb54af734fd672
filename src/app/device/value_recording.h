// Recording of a document's polled parameters to a CSV file while its poller
// runs ("Записывать значения в файл..."): a header of parameter names, then a
// row for every pass through its requests that the poller ends, written by the
// poller as the pass ends (jobs/pass_recorder.h). The recording belongs to the document
// object and ends with it; it also ends when polling stops (or another poller
// takes over) and when a write fails, such as on a full disk: the recorder
// logs that at level 0, and the recording says why in `ended`. Polling is never
// touched.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "jobs/pass_recorder.h"

namespace nlt {

class nltDocument;

class ValueRecording : public QObject {
    Q_OBJECT
public:
    // How often the poller and the recording are looked at.
    static constexpr int kCheckMs = 20;

    // The recording of `document`; nullptr when none runs.
    static ValueRecording* Of(const nltDocument& document);
    // Starts recording `document`, whose poller must be running, to `path`.
    // nullptr with `error` set when polling does not run, or the file cannot be
    // created or takes no header (a full disk: logged at level 0 as any failed
    // write is).
    static ValueRecording* Start(nltDocument& document, const QString& path, QString* error);
    ~ValueRecording() override;

    QString Path() const { return path_; }
    size_t Rows() const { return recorder_->Rows(); }
    bool Failed() const { return recorder_->Failed(); }
    QString Error() const { return QString::fromStdString(recorder_->Error()); }

    // One look at the poller and the file (the timer calls it; tests may too).
    void Check();
    // Ends the recording and deletes the object later. `ended` is emitted once.
    void Stop();

    // "Запись значений в файл NAME прекращена: CAUSE".
    static QString FailureText(const QString& path, const QString& cause);

signals:
    // The recording has ended; `error` says why when a write failed, else empty.
    void ended(const QString& error);

private:
    ValueRecording(nltDocument& document, const QString& path);
    void Finish(const QString& error);

    nltDocument& document_;
    QString path_;
    std::shared_ptr<PassRecorder> recorder_ = std::make_shared<PassRecorder>();
    std::weak_ptr<PollerJob> job_;
    bool finished_ = false;
    QTimer timer_;
};

}  // namespace nlt
