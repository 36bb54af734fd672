// The line monitor as a job over a pseudo-terminal: what it hears comes out as
// frames, a stop gives out what it still held, a port that goes away ends it
// with Lost, and it never writes a byte.
#include "jobs/monitor_job.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/pty_bus.h"
#include "common/pty_pair.h"
#include "common/wait.h"
#include "common/with_crc.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::WaitUntil;
using test::WithCrc;

const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x02});
const Bytes kReply = WithCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E});

MonitorOptions At(const std::string& path) {
    MonitorOptions o;
    o.path = path;
    o.answerWindow = std::chrono::seconds(60);  // a request waits for its reply until the stop
    return o;
}

// Takes frames until `count` have come; false when they do not.
bool TakeUntil(MonitorJob& job, std::vector<LineFrame>& frames, size_t count) {
    return WaitUntil([&] {
        for (LineFrame& f : job.Take()) frames.push_back(std::move(f));
        return frames.size() >= count;
    });
}

TEST(MonitorJob, HearsPairedFramesAndAStopGivesOutTheRequestStillWaiting) {
    test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    LinkError error = LinkError::OpenFailed;
    const auto job = MonitorJob::Start(At(bus.ListenerPath()), &error);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(error, LinkError::None);
    EXPECT_FALSE(job->DevicePath().empty());

    Bytes line = kRead;
    line.insert(line.end(), kReply.begin(), kReply.end());
    bus.Send(line);
    std::vector<LineFrame> frames;
    ASSERT_TRUE(TakeUntil(*job, frames, 2));
    bus.Send(kRead);
    ASSERT_TRUE(TakeUntil(*job, frames, 3));
    EXPECT_FALSE(job->Finished());

    job->Join();
    EXPECT_TRUE(job->Finished());
    EXPECT_EQ(job->Error(), LinkError::None);
    for (LineFrame& f : job->Take()) frames.push_back(std::move(f));
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].direction, LineDirection::Request);
    EXPECT_EQ(frames[1].direction, LineDirection::Reply);
    EXPECT_EQ(frames[1].answers, frames[0].number);
    EXPECT_EQ(frames[2].direction, LineDirection::Request);
    EXPECT_EQ(frames[3].direction, LineDirection::NoAnswer);
    EXPECT_EQ(frames[3].answers, frames[2].number);
    EXPECT_EQ(bus.ListenerWrote(), 0u);
}

TEST(MonitorJob, APortThatGoesAwayEndsTheJobWithLost) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LinkError error = LinkError::OpenFailed;
    const auto job = MonitorJob::Start(At(pty.SlavePath()), &error);
    ASSERT_NE(job, nullptr);
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_EQ(job->Error(), LinkError::Lost);
}

TEST(MonitorJob, APortThatDoesNotOpenStartsNoJob) {
    LinkError error = LinkError::None;
    EXPECT_EQ(MonitorJob::Start(At("/nonexistent/tty-of-no-one"), &error), nullptr);
    EXPECT_EQ(error, LinkError::NoSuchDevice);
}

}  // namespace
}  // namespace nlt
