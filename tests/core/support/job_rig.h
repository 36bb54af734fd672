// A document, a simulated device on a pseudo-terminal and a log that records
// every step a job starts, for the poller and upload tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/records.h"
#include "common/wait.h"
#include "log/log.h"
#include "session/open_document.h"
#include "jobs/jobs.h"
#include "jobs/poller.h"
#include "session/write_handover.h"
#include "jobs/upload.h"
#include "sim/device_simulator.h"

namespace nlt::jobtest {

using namespace std::chrono_literals;

using nlt::test::Param;

// One step a job started: the request or write line and the device counters
// as they were at that moment (every earlier step's outcome applied).
struct StepRecord {
    bool write = false;
    unsigned start = 0;  // register of the read, or address of the write
    unsigned value = 0;  // value of the write
    ExchangeState counters{};
};

// Turns each log line that names a read request or a write into a StepRecord, and keeps every line
// for text searches. doc_ is read for the counters, so the document must outlive the log.
class StepLog final : public LogSink {
public:
    explicit StepLog(const nltConfigDoc& doc) : doc_(doc) {}

    void Append(std::string line) override {
        StepRecord step;
        bool isStep = false;
        unsigned device = 0, function = 0, a = 0, b = 0;
        size_t at;
        // Fields are hex, and all four must match. The device, function and register count are
        // parsed but not kept. Example: "… request data: device 1, function 3, start a, number 2"
        // gives a read step with start 10.
        if ((at = line.find(" request data: ")) != std::string::npos &&
            std::sscanf(line.c_str() + at, " request data: device %x, function %x, start %x, number %x", &device,
                        &function, &a, &b) == 4) {
            isStep = true;
            step.start = a;
        } else if ((at = line.find(" send data: ")) != std::string::npos &&
                   std::sscanf(line.c_str() + at, " send data: device %x, function %x, address %x, value %x", &device,
                               &function, &a, &b) == 4) {
            isStep = true;
            step.write = true;
            step.start = a;
            step.value = b;
        }
        // The snapshot is taken before the log's mutex, which then guards only the two vectors.
        if (isStep) step.counters = doc_.Session().Snapshot().counters;
        std::lock_guard lock(mutex_);
        if (isStep) steps_.push_back(step);
        // Every line is kept, step or not, so Count and Lines see the whole log.
        lines_.push_back(std::move(line));
    }

    std::vector<StepRecord> Steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    size_t StepCount() const {
        std::lock_guard lock(mutex_);
        return steps_.size();
    }
    size_t WriteCount() const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& s : steps_) n += s.write ? 1 : 0;
        return n;
    }
    // A line counts when it contains the text anywhere, and counts once however often the text
    // appears in it.
    size_t Count(const std::string& text) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& l : lines_) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    const nltConfigDoc& doc_;
    mutable std::mutex mutex_;
    std::vector<StepRecord> steps_;
    std::vector<std::string> lines_;
};

using nlt::test::WaitUntil;

// Answers questions from a script (then No), recording what was asked.
class ScriptedPrompt final : public JobPrompt {
public:
    // Answers are used in order. Once the script is used up, every question is answered no.
    explicit ScriptedPrompt(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
    void Ask(std::shared_ptr<JobQuestion> question) override {
        bool yes = false;
        {
            std::lock_guard lock(mutex_);
            // The kind is recorded even when no answer is left, so Asked lists every question put.
            asked_.push_back(question->kind());
            if (!answers_.empty()) {
                yes = answers_.front();
                answers_.pop_front();
            }
        }
        // The answer is given after the mutex is released.
        question->Answer(yes);
    }
    std::vector<JobQuestion::Kind> Asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<bool> answers_;
    std::vector<JobQuestion::Kind> asked_;
};

// Records the upload's progress calls as short texts: "started 3", "uploaded 1",
// "step 1", "ended 0 <text>".
inline const char* UploadEndName(UploadEnd end) {
    switch (end) {
        case UploadEnd::Done: return "done";
        case UploadEnd::Unconfirmed: return "unconfirmed";
        case UploadEnd::Stopped: return "stopped";
        case UploadEnd::PortFailed: return "port failed";
    }
    // Reached only for a value outside the four listed ends.
    return "?";
}

// Each callback appends one text under the mutex. Ended keeps only the end's name and drops its
// two numbers, giving for example "ended done".
class RecordingProgress final : public UploadProgress {
public:
    void Started(int total) override { Add("started " + std::to_string(total)); }
    void Uploaded(int uploaded) override { Add("uploaded " + std::to_string(uploaded)); }
    void Step(int position) override { Add("step " + std::to_string(position)); }
    void Ended(UploadEnd end, int, int) override { Add(std::string("ended ") + UploadEndName(end)); }
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Matches by prefix: Of("step") returns "step 1" and "step 2" but not "started 3".
    std::vector<std::string> Of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& e : Events())
            if (e.rfind(kind, 0) == 0) out.push_back(e);
        return out;
    }

private:
    void Add(std::string e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Members are built in order: the document, then the log bound to it, then the guard that installs
// the log, and the debug level is saved before the constructor body raises it to 7. Destruction
// runs the other way, so the log is removed before it and the document go.
struct Rig {
    nltConfigDoc doc;
    StepLog log{doc};
    ScopedLogSink sinkGuard{&log};
    int savedLevel = DebugLevel();
    std::unique_ptr<sim::DeviceSimulator> sim;
    std::string path;

    Rig() {
        SetDebugLevel(7);
        doc.device.responseTimeout = 150;
    }
    ~Rig() {
        // The session is stopped before the simulator is destroyed, and the debug level is
        // restored last.
        doc.Session().StopAndWait();
        sim.reset();
        SetDebugLevel(savedLevel);
    }

    // Starts the simulated device with the document's current register contents.
    void Serve(sim::SimulatorOptions options = {}) {
        // The simulator takes the document's registers as they are now. path is filled here and
        // read by Poll and Upload, so Serve has to be called first.
        sim = std::make_unique<sim::DeviceSimulator>(doc, std::move(options));
        path = sim->StartPty();
    }

    std::shared_ptr<PollerJob> Poll(JobPrompt* prompt = nullptr, unsigned reopenMs = 1000) {
        PollerOptions o;
        o.link.portPath = path;
        // reopenMs defaults to 1000, and prompt may be null.
        o.link.reopenIntervalMs = reopenMs;
        o.prompt = prompt;
        return PollerJob::Start(doc, o);
    }

    std::shared_ptr<UploadJob> Upload(JobPrompt* prompt, UploadProgress* progress) {
        UploadOptions o;
        o.link.portPath = path;
        o.prompt = prompt;
        o.progress = progress;
        return UploadJob::Start(doc, o);
    }

    // which is a counter index such as CounterGoodReplies, cast to index the snapshot's counters.
    uint32_t Counter(int which) const { return doc.Session().Snapshot().counters[static_cast<size_t>(which)]; }
    opcTagInfo Tag(int32_t id) const {
        opcTagInfo t;
        // A missing id fails the test, but a default record is still returned.
        EXPECT_TRUE(doc.FindTagById(id, t)) << "tag " << id;
        return t;
    }
    // Reads the mode from the session's mailbox, not from a snapshot.
    uint8_t PollerMode() const { return doc.Session().Mailbox().pollerMode; }

    // Queues a single write the way the grid does.
    void QueueWrite(int32_t id, double value) {
        // Because the ASSERT sits in a helper, a failed hand-over returns only from QueueWrite,
        // and the calling test goes on.
        ASSERT_EQ(HandOverWrite(doc, Tag(id), value), WriteHandOverResult::Ok);
    }
};

}  // namespace nlt::jobtest
