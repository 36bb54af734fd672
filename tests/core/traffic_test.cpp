// The traffic tap: what the log keeps of each exchange, its statistics, and
// that a session's tap reaches every job's link.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/records.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "jobs/poller.h"
#include "link/scripted_link.h"
#include "link/traffic.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::WithCrc;

const Bytes kRead = WithCrc({1, 3, 0, 10, 0, 1});

TapExchange Exchange(const Bytes& request, const Bytes& reply, double ms) {
    TapExchange e;
    e.time = std::chrono::system_clock::now();
    e.request = request;
    e.reply = reply;
    e.replyLength = reply.size();
    e.responseMs = ms;
    return e;
}

// Each kind of answer moves its own count; the times are those of the answers
// that came, per device and for the line.
TEST(TrafficLog, CountsEachAnswerAndItsResponseTime) {
    TrafficLog log;
    log.OnExchange(Exchange(kRead, WithCrc({1, 3, 2, 0, 42}), 10));
    log.OnExchange(Exchange(kRead, WithCrc({1, 3, 2, 0, 43}), 30));
    log.OnExchange(Exchange(kRead, {}, 100));                                 // no answer
    Bytes damaged = WithCrc({1, 3, 2, 0, 44});
    damaged.back() ^= 0xFF;
    log.OnExchange(Exchange(kRead, damaged, 20));                             // CRC error
    log.OnExchange(Exchange(kRead, WithCrc({1, 0x83, 2}), 5));                // exception 2
    log.OnExchange(Exchange(kRead, WithCrc({2, 3, 2, 0, 1}), 15));            // another device's
    log.OnExchange(Exchange(WithCrc({7, 3, 0, 1, 0, 1}), WithCrc({7, 3, 2, 0, 9}), 40));

    const TrafficStatistics s = log.Statistics();
    const ExchangeStatistics& one = s.devices.at(1);
    EXPECT_EQ(one.requests, 6u);
    EXPECT_EQ(one.good, 2u);
    EXPECT_EQ(one.timeouts, 1u);
    EXPECT_EQ(one.crcErrors, 1u);
    EXPECT_EQ(one.mismatches, 1u);
    EXPECT_EQ(one.exceptions, (std::map<uint8_t, uint64_t>{{2, 1}}));
    EXPECT_EQ(one.timed, 5u);  // every answer but the missing one
    EXPECT_DOUBLE_EQ(one.minMs, 5);
    EXPECT_DOUBLE_EQ(one.maxMs, 30);
    EXPECT_DOUBLE_EQ(one.meanMs, 16);
    EXPECT_DOUBLE_EQ(one.lastMs, 15);
    EXPECT_DOUBLE_EQ(one.p95Ms, 30);
    EXPECT_EQ(s.devices.at(7).good, 1u);
    EXPECT_EQ(s.line.requests, 7u);
    EXPECT_EQ(s.line.good, 3u);
    EXPECT_DOUBLE_EQ(s.line.maxMs, 40);

    log.ResetStatistics();
    EXPECT_EQ(log.Statistics().line.requests, 0u);
    EXPECT_TRUE(log.Statistics().devices.empty());
}

// Two frames an exchange, numbered on; beyond its size the ring drops the
// oldest, and a reader that fell behind gets what is left.
TEST(TrafficLog, RingKeepsTheNewestFrames) {
    TrafficLog log(6);
    for (int i = 0; i < 5; ++i) log.OnExchange(Exchange(kRead, i == 4 ? Bytes{} : WithCrc({1, 3, 2, 0, 1}), 1));
    EXPECT_EQ(log.LastNumber(), 10u);
    EXPECT_EQ(log.Dropped(), 4u);
    const std::vector<TrafficFrame> all = log.FramesAfter(0);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front().number, 5u);
    EXPECT_EQ(all.back().direction, TrafficDirection::NoAnswer);
    EXPECT_TRUE(all.back().error);
    EXPECT_EQ(all.back().request, kRead);
    EXPECT_EQ(log.FramesAfter(8).size(), 2u);
    EXPECT_TRUE(log.FramesAfter(10).empty());
    log.ClearFrames();
    EXPECT_TRUE(log.FramesAfter(0).empty());
    log.OnExchange(Exchange(kRead, {}, 1));
    EXPECT_EQ(log.FramesAfter(0).front().number, 11u);
}

TEST(TrafficLog, TextOfAFrame) {
    const auto frames = FramesOf(Exchange(kRead, WithCrc({1, 3, 2, 0, 42}), 12.34));
    const std::string request = TrafficText(frames[0]);
    const std::string reply = TrafficText(frames[1]);
    EXPECT_NE(request.find(" -> 01 03 00 0A 00 01 "), std::string::npos) << request;
    EXPECT_NE(request.find("read holding registers (03)"), std::string::npos) << request;
    EXPECT_NE(reply.find(" <- 01 03 02 00 2A "), std::string::npos) << reply;
    EXPECT_NE(reply.find(": 42 (12.3 ms)"), std::string::npos) << reply;
    EXPECT_FALSE(frames[1].error);
    const std::string none = TrafficText(FramesOf(Exchange(kRead, {}, 100))[1]);
    EXPECT_NE(none.find(" -- no answer after 100 ms"), std::string::npos) << none;
}

// The session's tap reaches the link of a job started on it, whatever medium
// the job's options name.
TEST(TrafficLog, SessionTapSeesTheJobsExchanges) {
    nltConfigDoc doc;
    doc.tags = {test::Param(1, 10)};
    LinkScript script;
    script.Expect(kRead, WithCrc({1, 3, 2, 0, 42}));
    auto log = std::make_shared<TrafficLog>();
    doc.Session().SetTap(log);
    PollerOptions o;
    o.link.factory = script.Factory();
    o.maxPasses = 1;
    auto job = PollerJob::Start(doc, o);
    ASSERT_TRUE(test::WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished());
    const std::vector<TrafficFrame> frames = log->FramesAfter(0);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, kRead);
    EXPECT_EQ(frames[1].bytes, WithCrc({1, 3, 2, 0, 42}));
    EXPECT_EQ(log->Statistics().devices.at(1).good, 1u);
}

}  // namespace
}  // namespace nlt
