// What a device job (the poller or the parameter upload) needs from whoever
// started it, and what it tells them. A job runs on its own thread; the GUI
// answers these calls on its UI thread, the CLI from flags or the terminal.
//
// Stopping is cooperative: a job asks the document's session before every
// step whether to keep going (session/device_session.h), and also ends when
// it is told to stop itself.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace nlt {

// One question or message from a job. The job posts it through JobPrompt and
// waits until Answer() is called (from any thread, at any time) or until the
// job is told to stop; a stop counts as "No" for a Yes/No question. The job
// says what it asks (its Kind and subject); whoever shows it words it.
class JobQuestion {
public:
    enum class Kind {
        UploadWriteError,  // Yes/No: a parameter's write keeps failing; write it again?
        UploadNoReply,     // Yes/No: the device does not answer; write the parameter again?
        PollerTagMissing,  // OK box: a reply's parameter is no longer in the document
    };

    JobQuestion(Kind kind, bool yesNo, int subject = 0) : kind_(kind), yesNo_(yesNo), subject_(subject) {}

    Kind kind() const { return kind_; }
    // What the question is about: the upload's questions give the parameter's
    // id, so that an answerer can tell a parameter asked about again from the next.
    int subject() const { return subject_; }
    // true: a Yes/No box; false: a box with OK only (its answer is ignored).
    bool yesNo() const { return yesNo_; }

    // The first answer wins; later ones are ignored.
    void Answer(bool yes) {
        std::lock_guard lock(mutex_);
        if (answered_) return;
        answered_ = true;
        yes_ = yes;
        cv_.notify_all();
    }
    bool Answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }

    // Used by the job: waits up to `slice` for an answer; true when answered.
    template <class Duration>
    bool WaitFor(Duration slice, bool& yes) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, slice, [this] { return answered_; })) return false;
        yes = yes_;
        return true;
    }

private:
    Kind kind_;
    bool yesNo_;
    int subject_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool answered_ = false;
    bool yes_ = false;
};

// Shows a job's questions. Ask() is called on the job's thread; it may answer
// at once (CLI flags), block until the user has answered, or hand the question
// to another thread and return (GUI). It must not wait for the job itself.
class JobPrompt {
public:
    virtual ~JobPrompt() = default;
    virtual void Ask(std::shared_ptr<JobQuestion> question) = 0;
};

// How an upload ended: every parameter written (and, when read back, held as
// written), every parameter written but not every one confirmed by the
// read-back (one differs or could not be read), stopped before every one was
// written (by the user, a No to a question, a stop of the session, or a
// parameter the device refused), or the port could not be opened (nothing was
// written).
enum class UploadEnd { Done, Unconfirmed, Stopped, PortFailed };

// The upload dialog's side of the upload job. Called on the job's thread, in
// this order: Started once, then Step after every write attempt (with
// Uploaded before it after each parameter written), then Ended once. The
// calls must not block on a thread that may be waiting for the job.
class UploadProgress {
public:
    virtual ~UploadProgress() = default;
    // The port is open: total parameters to write (the progress range is 0..total).
    virtual void Started(int total) = 0;
    // A parameter was written; `uploaded` of `total` so far.
    virtual void Uploaded(int uploaded) = 0;
    // After every write attempt: the progress position (the count written so far).
    virtual void Step(int position) = 0;
    // After the writes, before Ended, when the written parameters were read
    // back: `verified` of `checked` hold what was written.
    virtual void Verified(int verified, int checked) {
        (void)verified;
        (void)checked;
    }
    // The job has ended: `uploaded` of `total` parameters written (both 0 for
    // PortFailed, which leaves what was shown).
    virtual void Ended(UploadEnd end, int uploaded, int total) = 0;
};

}  // namespace nlt
