// Answers a device job's questions on the UI thread. Ask() is called on the
// job's thread; it posts the question to the UI thread and returns, and the
// job waits on the question until the box has been answered (or until it is
// told to stop, which counts as "No").
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "jobs/jobs.h"

namespace nlt {

class UiJobPrompt : public QObject, public JobPrompt {
    Q_OBJECT
public:
    // Must be created on the UI thread. Boxes are shown over `parent` (may be null).
    explicit UiJobPrompt(QWidget* parent = nullptr);

    void Ask(std::shared_ptr<JobQuestion> question) override;

    // While declining, questions are answered "No" without a box.
    void SetDeclining(bool on) { declining_ = on; }

    // A prompt for jobs that outlive every window (the poller); lives as long as
    // the application.
    static UiJobPrompt& Shared();

private:
    void Show(const std::shared_ptr<JobQuestion>& question);

    QPointer<QWidget> parent_;
    bool declining_ = false;
};

}  // namespace nlt
