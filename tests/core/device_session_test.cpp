/*
 * Checks DeviceSession, which admits one worker job at a time, records which kind runs, and holds
 * the single write the poller is to send. Start refuses while a job runs and joins a stopped
 * earlier job when the next one starts. RequestStop only asks the job to stop, StopAndWait also
 * joins it, and Ended clears the state only for the job currently held. Each change raises a
 * generation number read through Snapshot. A queued write is dropped and reported once with its
 * cause when its job stops or ends, or when the line changes; the last tests drive a poller over a
 * scripted link.
 */
#include "session/device_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "common/records.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "jobs/poller.h"
#include "link/scripted_link.h"
#include "log/log.h"
#include "model/line_settings.h"
#include "protocol/frames.h"
#include "session/write_handover.h"

namespace nlt {
namespace {

// A job that counts what the session asked of it.
struct CountingJob final : WorkerJob {
    // The counters show whether the session asked the job to stop and whether it waited for it.
    void RequestStop() override { ++stops; }
    void Join() override { ++joins; }
    std::atomic<int> stops{0};
    std::atomic<int> joins{0};
};

// Starts a CountingJob of the given kind and returns it, or nullptr when Start refuses; refusedBy,
// if given, receives the kind already running.
std::shared_ptr<CountingJob> StartJob(DeviceSession& session, SessionJob kind, SessionJob* refusedBy = nullptr) {
    auto job = std::make_shared<CountingJob>();
    auto started = session.Start(kind, [&] { return job; }, refusedBy);
    return started ? job : nullptr;
}

// Each kind is tried against both kinds. Every second start is refused and names the first kind,
// and the first job stays held and unstopped.
TEST(DeviceSession, ASecondStartIsRefusedWithTheRunningJobNamed) {
    for (SessionJob running : {SessionJob::Polling, SessionJob::Upload}) {
        DeviceSession session;
        auto first = StartJob(session, running);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(session.JobRunning(), 1);
        EXPECT_EQ(session.Job(), running);
        for (SessionJob next : {SessionJob::Polling, SessionJob::Upload}) {
            SessionJob refusedBy = SessionJob::None;
            EXPECT_EQ(StartJob(session, next, &refusedBy), nullptr);
            EXPECT_EQ(refusedBy, running);
        }
        EXPECT_EQ(session.workerThread(), first);
        EXPECT_EQ(first->stops, 0);
    }
}

// RequestStop frees the session at once without joining. The next Start joins the old job, and
// StopAndWait joins the current one and lets go of it.
TEST(DeviceSession, StopClearsTheStateAndTheNextStartWaitsForTheOldJob) {
    DeviceSession session;
    auto first = StartJob(session, SessionJob::Polling);
    session.RequestStop();
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(first->joins, 0);  // the toggle never waits
    EXPECT_EQ(session.JobRunning(), 0);
    EXPECT_EQ(session.Job(), SessionJob::None);
    auto second = StartJob(session, SessionJob::Polling);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->joins, 1);
    session.StopAndWait();
    EXPECT_EQ(second->joins, 1);
    EXPECT_EQ(session.workerThread(), nullptr);
}

// After a stop and a new start, an Ended from the old job must not clear the new job's state;
// Ended is matched against the job held.
TEST(DeviceSession, OnlyTheCurrentJobsEndClearsTheState) {
    DeviceSession session;
    auto first = StartJob(session, SessionJob::Polling);
    session.RequestStop();
    auto second = StartJob(session, SessionJob::Upload);
    session.Ended(first.get());  // late news of the old run
    EXPECT_EQ(session.JobRunning(), 1);
    EXPECT_EQ(session.Job(), SessionJob::Upload);
    session.Ended(second.get());
    EXPECT_EQ(session.JobRunning(), 0);
    EXPECT_EQ(session.Job(), SessionJob::None);
}

// Start, Touch, Ended, QueueWrite and Update each raise the generation; reading a snapshot leaves
// it unchanged.
TEST(DeviceSession, GenerationMovesWithEveryChange) {
    DeviceSession session;
    uint64_t seen = session.Snapshot().generation;
    auto expectMoved = [&] {
        const uint64_t now = session.Snapshot().generation;
        EXPECT_GT(now, seen);
        seen = now;
    };
    auto job = StartJob(session, SessionJob::Polling);
    expectMoved();
    EXPECT_TRUE(session.Snapshot().pollingActive);
    session.Touch();
    expectMoved();
    EXPECT_EQ(session.Snapshot().generation, seen);  // nothing new: unchanged
    session.Ended(job.get());
    expectMoved();
    EXPECT_FALSE(session.Snapshot().pollingActive);

    opcTagInfo tag;
    tag.id = 7;
    // QueueWrite puts the tag and value in the mailbox in single-write mode, and DueWrite copies
    // the mailbox out and reports a write due.
    session.QueueWrite(tag, 70);
    expectMoved();
    EXPECT_TRUE(session.Snapshot().WriteQueued());
    EXPECT_EQ(session.Mailbox(), (WriteMailbox{kPollerSingleWrite, tag, 70, std::nullopt, {}}));
    WriteMailbox due;
    EXPECT_TRUE(session.DueWrite(due));
    EXPECT_EQ(due, session.Mailbox());

    // Update edits the live state in one step. Setting the mailbox back to polling mode removes
    // the queued write, so DueWrite then reports none.
    session.Update([](SessionLive& live) {
        live.counters[StateLinkUp] = 1;
        live.counters[CounterGoodReplies] = 3;
        live.mailbox.pollerMode = kPollerPolling;
    });
    expectMoved();
    const SessionSnapshot s = session.Snapshot();
    EXPECT_TRUE(s.LinkUp());
    EXPECT_EQ(s.Counter(CounterGoodReplies), 3u);
    EXPECT_FALSE(s.WriteQueued());
    EXPECT_FALSE(session.DueWrite(due));
}

// A factory that throws lets the exception through, and the session stays free for the next start.
TEST(DeviceSession, AFailedLaunchLeavesTheSessionFree) {
    DeviceSession session;
    EXPECT_THROW(session.Start(SessionJob::Polling, []() -> std::shared_ptr<WorkerJob> { throw std::runtime_error("no thread"); }),
                 std::runtime_error);
    EXPECT_EQ(session.JobRunning(), 0);
    EXPECT_NE(StartJob(session, SessionJob::Polling), nullptr);
}

// However the job that was to send it stops or ends, a queued write goes with
// it: the document hears of it once, with the cause. A start does not drop it.
TEST(DeviceSession, AQueuedWriteGoesWhenItsJobStopsOrEnds) {
    // A stopped polling job drops the write as PollingStopped. An Ended writing job, or a stopped
    // upload, drops it as JobEnded.
    const struct {
        SessionJob kind;
        std::function<void(DeviceSession&, const WorkerJob*)> end;
        WriteDropCause cause;
    } cases[] = {
        {SessionJob::Polling, [](DeviceSession& s, const WorkerJob*) { s.RequestStop(); }, WriteDropCause::PollingStopped},
        {SessionJob::Polling, [](DeviceSession& s, const WorkerJob*) { s.StopAndWait(); }, WriteDropCause::PollingStopped},
        {SessionJob::Writing, [](DeviceSession& s, const WorkerJob* j) { s.Ended(j); }, WriteDropCause::JobEnded},
        {SessionJob::Upload, [](DeviceSession& s, const WorkerJob*) { s.RequestStop(); }, WriteDropCause::JobEnded},
    };
    for (const auto& c : cases) {
        DeviceSession session;
        std::vector<DroppedWrite> dropped;
        session.SetWriteDropHandler([&](const DroppedWrite& d) { dropped.push_back(d); });
        opcTagInfo tag;
        tag.id = 7;
        // The fourth argument comes back as shownBefore in the drop report.
        session.QueueWrite(tag, 70, std::nullopt, 5);
        auto job = StartJob(session, c.kind);
        ASSERT_NE(job, nullptr);
        EXPECT_TRUE(session.Snapshot().WriteQueued());
        c.end(session, job.get());
        EXPECT_FALSE(session.Snapshot().WriteQueued());
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].cause, c.cause);
        EXPECT_EQ(dropped[0].write.pendingWrite.id, 7);
        EXPECT_EQ(dropped[0].write.singleWriteValue, 70u);
        EXPECT_EQ(dropped[0].shownBefore, 5);
        // A later StopAndWait finds nothing queued and reports no second drop.
        session.StopAndWait();
        EXPECT_EQ(dropped.size(), 1u);
    }
}

// Polling stops while a write waits for its turn: the write is dropped, the
// cell shows the device's value again, the output says so, and the next poller
// sends nothing but its reads.
TEST(DeviceSession, AWriteWaitingAtAStopIsNeverSentLater) {
    // The debug level is global: it is raised so the drop line below is logged, and restored at
    // the end.
    const int level = DebugLevel();
    SetDebugLevel(2);
    MemoryLogSink log;
    ScopedLogSink logScope(&log);
    nltConfigDoc doc;
    doc.tags = {test::Param(1, 10, 16, 42)};
    doc.tags[0].status = kStatusGood;
    const RequestFrame request = BuildReadRequest(1, 3, 10, 1);
    const std::vector<uint8_t> read(request.begin(), request.end());

    LinkScript first;
    first.Expect(read, test::WithCrc({1, 3, 2, 0, 42}));
    first.AllowExchanges(0);  // the poller waits at its first read
    PollerOptions options;
    options.link.factory = first.Factory();
    ASSERT_NE(PollerJob::Start(doc, options), nullptr);
    // Waiting for the request puts the poller inside its first exchange before the write is
    // queued.
    ASSERT_TRUE(first.WaitForArrivals(1, std::chrono::seconds(5)));
    opcTagInfo tag;
    ASSERT_TRUE(doc.FindTagById(1, tag));
    ASSERT_EQ(HandOverWrite(doc, tag, 70), WriteHandOverResult::Ok);
    // The stop is requested while the poller is still blocked. One exchange is then let through,
    // so the poller can finish its read and exit.
    doc.Session().RequestStop();
    first.AllowExchanges(1);
    doc.Session().StopAndWait();
    EXPECT_FALSE(doc.Session().Snapshot().WriteQueued());
    ASSERT_TRUE(doc.FindTagById(1, tag));
    // The tag still holds the device's 42, so 70 was never written.
    EXPECT_EQ(tag.rawValue, 42);
    EXPECT_TRUE(log.Contains("parameter P1 (id 1): the queued write of 70 is dropped (polling stopped)"));

    LinkScript second;
    second.Expect(read, test::WithCrc({1, 3, 2, 0, 42}));
    options.link.factory = second.Factory();
    // With one pass the poller reads once and ends, and the script must see that single read and
    // nothing else.
    options.maxPasses = 1;
    ASSERT_NE(PollerJob::Start(doc, options), nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return doc.Session().Job() == SessionJob::None; }));
    doc.Session().StopAndWait();
    SetDebugLevel(level);
    EXPECT_TRUE(second.Finished()) << ::testing::PrintToString(second.Mismatches());
    EXPECT_EQ(second.Sent().size(), 1u);
}

// Another line or device number: the write waiting for the old device goes,
// and so do the marks of its values; the same line keeps both.
TEST(DeviceSession, AnotherLineDropsTheQueuedWriteAndTheWriteMarks) {
    // Port 3 with device number 1 leaves the line as it was, so the write and the marks stay.
    // Another port, a missing device number or a network line counts as a change.
    nltConfigDoc doc;
    doc.device.connectionType = kConnectionSerial;
    doc.device.comPort = 3;
    doc.tags = {test::Param(1, 10), test::Param(2, 11)};
    // Parameter 2 starts marked as written; a line change puts it back to pending.
    doc.tags[1].writeState = kWriteDone;
    auto serial = [](unsigned port, std::optional<uint8_t> device) {
        LineSettings settings;
        SerialLineSettings line;
        line.comPort = port;
        settings.line = line;
        settings.deviceNumber = device;
        return settings;
    };
    LineSettings network;
    network.line = NetworkLineSettings{std::string("plc"), uint16_t{502}, NetworkFraming::ModbusTcp};
    const struct {
        LineSettings settings;
        bool changes;
    } cases[] = {
        {serial(3, 1), false},
        {serial(4, std::nullopt), true},
        {serial(4, 2), true},
        {network, true},
    };
    for (const auto& c : cases) {
        opcTagInfo tag;
        ASSERT_TRUE(doc.FindTagById(1, tag));
        ASSERT_EQ(HandOverWrite(doc, tag, 70), WriteHandOverResult::Ok);
        const LineIdentity before = LineOf(doc);
        ASSERT_EQ(ApplyLineSettings(doc, c.settings), LineSettingsError::None);
        EXPECT_EQ(FollowLineChange(doc, before), c.changes);
        EXPECT_EQ(doc.Session().Snapshot().WriteQueued(), !c.changes);
        ASSERT_TRUE(doc.FindTagById(2, tag));
        EXPECT_EQ(tag.writeState, c.changes ? kWritePending : kWriteDone);
        // Each case starts from an empty queue and the written mark, so the cases do not depend on
        // one another.
        doc.Session().DropQueuedWrite(WriteDropCause::JobEnded);
        doc.tags[1].writeState = kWriteDone;
    }
}

}  // namespace
}  // namespace nlt
