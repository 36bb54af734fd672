#include "session/device_session.h"

#include <gtest/gtest.h>

#include <atomic>

namespace nlt {
namespace {

// A job that counts what the session asked of it.
struct CountingJob final : WorkerJob {
    void RequestStop() override { ++stops; }
    void Join() override { ++joins; }
    std::atomic<int> stops{0};
    std::atomic<int> joins{0};
};

std::shared_ptr<CountingJob> StartJob(DeviceSession& session, SessionJob kind, SessionJob* refusedBy = nullptr) {
    auto job = std::make_shared<CountingJob>();
    auto started = session.Start(kind, [&] { return job; }, refusedBy);
    return started ? job : nullptr;
}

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
    session.QueueWrite(tag, 70);
    expectMoved();
    EXPECT_TRUE(session.Snapshot().WriteQueued());
    EXPECT_EQ(session.Mailbox(), (WriteMailbox{kPollerSingleWrite, tag, 70, std::nullopt}));
    WriteMailbox due;
    EXPECT_TRUE(session.DueWrite(due));
    EXPECT_EQ(due, session.Mailbox());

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

TEST(DeviceSession, AFailedLaunchLeavesTheSessionFree) {
    DeviceSession session;
    EXPECT_THROW(session.Start(SessionJob::Polling, []() -> std::shared_ptr<WorkerJob> { throw std::runtime_error("no thread"); }),
                 std::runtime_error);
    EXPECT_EQ(session.JobRunning(), 0);
    EXPECT_NE(StartJob(session, SessionJob::Polling), nullptr);
}

}  // namespace
}  // namespace nlt
