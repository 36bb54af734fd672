#include "value_recording.h"

#include "interface_texts.h"

#include <QFileInfo>

#include <vector>

#include "document.h"
#include "jobs/poller.h"
#include "session/open_document.h"

namespace nlt {

namespace {

// The polled parameters in the document's order: the columns of the file.
std::vector<opcTagInfo> PolledParameters(const nltConfigDoc& doc) {
    std::vector<opcTagInfo> out;
    for (auto& t : doc.GetTags())
        if (t.kind == kKindPolled) out.push_back(std::move(t));
    return out;
}

std::shared_ptr<PollerJob> RunningPoller(const nltConfigDoc& doc) {
    if (doc.Session().Job() != SessionJob::Polling || !doc.Session().JobRunning()) return nullptr;
    return std::dynamic_pointer_cast<PollerJob>(doc.Session().workerThread());
}

}  // namespace

ValueRecording* ValueRecording::Of(const nltDocument& document) {
    const auto found = document.findChildren<ValueRecording*>(QString(), Qt::FindDirectChildrenOnly);
    for (ValueRecording* r : found)
        if (!r->finished_) return r;
    return nullptr;
}

QString ValueRecording::FailureText(const QString& path, const QString& cause) {
    return tr("Запись значений в файл %1 прекращена: %2").arg(QFileInfo(path).fileName(), cause);
}

ValueRecording::ValueRecording(nltDocument& document, const QString& path)
    : QObject(&document), document_(document), path_(path) {
    setObjectName(QStringLiteral("nltValueRecording"));
    timer_.setInterval(kCheckMs);
    connect(&timer_, &QTimer::timeout, this, &ValueRecording::Check);
}

ValueRecording::~ValueRecording() {
    if (const std::shared_ptr<PollerJob> poller = job_.lock()) poller->RemovePassObserver(recorder_.get());
    recorder_->Close();
}

ValueRecording* ValueRecording::Start(nltDocument& document, const QString& path, QString* error) {
    const std::shared_ptr<PollerJob> poller = RunningPoller(document.Doc());
    if (!poller) {
        if (error) *error = tr("опрос устройства не идёт");
        return nullptr;
    }
    auto* recording = new ValueRecording(document, path);
    // A file that cannot be made, or that takes no header (a full disk), ends
    // the recording before it began; the recorder has logged why.
    if (!recording->recorder_->Open(path.toStdString(), PolledParameters(document.Doc()), UserDecimalMark(),
                                   RecordingTimeHeader().toStdString()) ||
        recording->recorder_->Failed()) {
        if (error) *error = recording->Error();
        delete recording;
        return nullptr;
    }
    recording->job_ = poller;
    // The pass under way when the recording starts is its first row.
    poller->AddPassObserver(recording->recorder_);
    recording->timer_.start();
    return recording;
}

void ValueRecording::Check() {
    if (finished_) return;
    const std::shared_ptr<PollerJob> poller = RunningPoller(document_.Doc());
    // Polling stopped, or a poller of a later start runs: this recording is over.
    if (!poller || poller != job_.lock()) {
        Finish({});
        return;
    }
    if (recorder_->Failed()) Finish(Error());
}

void ValueRecording::Stop() { Finish({}); }

void ValueRecording::Finish(const QString& error) {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    if (const std::shared_ptr<PollerJob> poller = job_.lock()) poller->RemovePassObserver(recorder_.get());
    recorder_->Close();
    emit ended(error);
    deleteLater();
}

}  // namespace nlt
