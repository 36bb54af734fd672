// The poller, the single write and the upload against libmodbus as the RTU
// device: two pseudo-terminals bridged back to back, libmodbus serving one end.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "common/libmodbus_peers.h"
#include "common/records.h"
#include "log/log.h"
#include "common/wait.h"
#include "session/open_document.h"
#include "jobs/poller.h"
#include "jobs/upload.h"
#include "session/write_handover.h"
#include "sim/pty.h"

using namespace nlt;
using nlt::test::Param;
using nlt::test::WaitUntil;

namespace {

// Copies bytes between the masters of two pseudo-terminals, so that whatever
// one slave's user writes the other slave's user reads.
class Bridge {
public:
    // The thread starts in the constructor body. By then a_, b_ and stop_ are already constructed,
    // so Run never sees an unopened pty.
    Bridge() {
        thread_ = std::thread([this] { Run(); });
    }
    // Run checks stop_ at least once per 20 ms poll timeout, so the join waits at most about that
    // long plus one copy.
    ~Bridge() {
        stop_ = true;
        thread_.join();
    }
    // libmodbus serves on a_'s slave, and our link opens b_'s slave.
    std::string ServerPath() const { return a_.SlavePath(); }
    std::string ClientPath() const { return b_.SlavePath(); }

private:
    void Run() {
        // Both masters are watched for input; revents starts at 0 and poll fills it.
        pollfd fds[2] = {{a_.MasterFd(), POLLIN, 0}, {b_.MasterFd(), POLLIN, 0}};
        uint8_t buf[512];
        while (!stop_) {
            // A timeout or a poll error just loops back to check stop_.
            if (::poll(fds, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if ((fds[i].revents & POLLIN) == 0) continue;
                // Up to 512 bytes read from one master are written to the other one (1 - i), which
                // carries data in both directions.
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    // A short or failed write is ignored, so those bytes are lost.
                    [[maybe_unused]] ssize_t w = ::write(fds[1 - i].fd, buf, static_cast<size_t>(n));
                }
            }
        }
    }
    // Declared before thread_, so both ptys are opened before the bridge thread is started.
    sim::Pty a_, b_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The device is declared after the bridge, so the bridge and its ptys exist when
// bridge.ServerPath() is called.
struct Rig {
    Bridge bridge;
    test::LibmodbusRtuDevice device{bridge.ServerPath()};
    nltConfigDoc doc;
    // A 50 ms response timeout keeps a refused or silent exchange short.
    Rig() { doc.device.responseTimeout = 50; }
    LinkOptions Line() const {
        LinkOptions line;
        // Only the port path is set; everything else keeps the LinkOptions defaults.
        line.portPath = bridge.ClientPath();
        return line;
    }
};

}  // namespace

TEST(LibmodbusJobs, PollReadsTheServersRegisters) {
    Rig s;
    ASSERT_TRUE(s.device.ok());
    s.device.Register(10) = 0x1234;
    s.device.Register(11) = 0xBEEF;
    s.device.Register(12) = 0x0102;
    s.device.Register(13) = 0x0304;
    s.device.Serve();
    // The 32-bit parameter at 12 spans registers 12 and 13, high word first: 0x0102 << 16 | 0x0304
    // = 0x01020304.
    s.doc.tags = {Param(1, 10), Param(2, 11), Param(3, 12, 32)};
    PollerOptions o;
    o.link = s.Line();
    o.maxPasses = 3;
    auto job = PollerJob::Start(s.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_EQ(job->Error(), LinkError::None);
    const auto tags = s.doc.GetTags();
    EXPECT_EQ(tags[0].rawValue, 0x1234);
    EXPECT_EQ(tags[1].rawValue, 0xBEEF);
    EXPECT_EQ(tags[2].rawValue, 0x01020304);
    for (const auto& t : tags) EXPECT_EQ(t.status, kStatusGood);
    const auto c = s.doc.Session().Snapshot().counters;
    // Three passes with three good replies means the three parameters were read in one request per
    // pass.
    EXPECT_EQ(c[CounterGoodReplies], 3u);
    EXPECT_EQ(c[CounterFailures] + c[CounterCrcErrors] + c[CounterExceptions], 0u);
}

TEST(LibmodbusJobs, SingleWriteReachesTheServer) {
    Rig s;
    ASSERT_TRUE(s.device.ok());
    s.device.Serve();
    s.doc.tags = {Param(1, 10), Param(2, 11)};
    opcTagInfo tag;
    ASSERT_TRUE(s.doc.FindTagById(2, tag));
    // The write is handed over before the poller starts; the poller then performs it and reads the
    // value back.
    ASSERT_EQ(HandOverWrite(s.doc, tag, 4242), WriteHandOverResult::Ok);
    PollerOptions o;
    o.link = s.Line();
    auto job = PollerJob::Start(s.doc, o);
    // Waits for the poller to reach polling mode before looking for the read-back value.
    ASSERT_TRUE(WaitUntil([&] { return s.doc.Session().Mailbox().pollerMode == kPollerPolling; }));
    ASSERT_TRUE(WaitUntil([&] {
        opcTagInfo t;
        s.doc.FindTagById(2, t);
        return t.rawValue == 4242 && t.status == kStatusGood;  // read back from the server
    }));
    // The session is stopped before the device, so no exchange is cut off by the server going
    // away.
    s.doc.Session().StopAndWait();
    s.device.Stop();
    ASSERT_TRUE(s.doc.FindTagById(2, tag));
    EXPECT_EQ(tag.writeState, kWriteDone);
    EXPECT_EQ(s.device.Register(11), 4242);
    // Register 10 was never written and keeps its initial 0.
    EXPECT_EQ(s.device.Register(10), 0);
}

TEST(LibmodbusJobs, UploadWritesEveryWritableParameter) {
    Rig s;
    ASSERT_TRUE(s.device.ok());
    s.device.Serve();
    s.doc.tags = {Param(1, 20, 16, 111), Param(2, 21, 16, 222), Param(3, 30, 32, static_cast<int32_t>(0xCAFEF00D)),
                  Param(4, 40, 16, 444)};
    // Parameter 4 is made read-only, so the upload skips it: total is 3, register 40 stays 0 and
    // its writeState stays pending.
    s.doc.tags[3].writable = 0;
    UploadOptions o;
    o.link = s.Line();
    auto job = UploadJob::Start(s.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    s.device.Stop();
    EXPECT_EQ(job->Error(), LinkError::None);
    EXPECT_TRUE(job->Result().allWritten());
    EXPECT_EQ(job->Result().total, 3);
    EXPECT_EQ(s.device.Register(20), 111);
    EXPECT_EQ(s.device.Register(21), 222);
    // 0xCAFEF00D is split high word first: 0xCAFE into register 30 and 0xF00D into 31.
    EXPECT_EQ(s.device.Register(30), 0xCAFE);
    EXPECT_EQ(s.device.Register(31), 0xF00D);
    EXPECT_EQ(s.device.Register(40), 0);
    for (const auto& t : s.doc.GetTags()) EXPECT_EQ(t.writeState, t.writable == 1 ? kWriteDone : kWritePending);
}

// Every write function in its own layout against libmodbus: 16 for a 16-bit
// and (in one request) a 32-bit parameter, a 32-bit value above 65535 through
// 06 as two writes, and coils through 05 and 15.
TEST(LibmodbusJobs, UploadWritesEveryFunctionsLayout) {
    Rig s;
    ASSERT_TRUE(s.device.ok());
    // Coil 7 starts at 1, so writing 0 to it through function 15 shows up as a change.
    s.device.Coil(7) = 1;
    s.device.Serve();
    // 70000 = 0x00011170, which goes to 30 = 0x0001 and 31 = 0x1170. 0xFFFFFFFE goes to 40 =
    // 0xFFFF and 41 = 0xFFFE. Parameter 3 keeps its default write function.
    s.doc.tags = {Param(1, 20, 16, 4321), Param(2, 30, 32, 70000), Param(3, 40, 32, static_cast<int32_t>(0xFFFFFFFE)),
                  Param(4, 5, 1, 1, 1), Param(5, 7, 1, 0, 1)};
    s.doc.tags[0].writeFunction = 16;
    s.doc.tags[1].writeFunction = 16;
    s.doc.tags[3].writeFunction = 5;
    s.doc.tags[4].writeFunction = 15;
    UploadOptions o;
    o.link = s.Line();
    auto job = UploadJob::Start(s.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    s.device.Stop();
    EXPECT_TRUE(job->Result().allWritten());
    // All five parameters are uploaded, whatever function each uses.
    EXPECT_EQ(job->Result().uploaded, 5);
    EXPECT_EQ(s.device.Register(20), 4321);
    EXPECT_EQ(s.device.Register(30), 0x0001);
    EXPECT_EQ(s.device.Register(31), 0x1170);
    EXPECT_EQ(s.device.Register(40), 0xFFFF);
    EXPECT_EQ(s.device.Register(41), 0xFFFE);
    EXPECT_EQ(s.device.Coil(5), 1);
    EXPECT_EQ(s.device.Coil(7), 0);
}

// A single write of a 32-bit parameter through 16 reaches both registers in
// one request and reads back as the value typed.
TEST(LibmodbusJobs, WideSingleWriteThroughFunction16) {
    Rig s;
    ASSERT_TRUE(s.device.ok());
    s.device.Serve();
    s.doc.tags = {Param(1, 30, 32)};
    s.doc.tags[0].writeFunction = 16;
    // A copy of the stored parameter, carrying writeFunction 16, is handed to HandOverWrite.
    opcTagInfo tag = s.doc.tags[0];
    ASSERT_EQ(HandOverWrite(s.doc, tag, 70000), WriteHandOverResult::Ok);
    PollerOptions o;
    o.link = s.Line();
    auto job = PollerJob::Start(s.doc, o);
    ASSERT_TRUE(WaitUntil([&] {
        opcTagInfo t;
        s.doc.FindTagById(1, t);
        return t.writeState == kWriteDone && t.rawValue == 70000 && t.status == kStatusGood;
    }));
    s.doc.Session().StopAndWait();
    s.device.Stop();
    // 70000 reads back split as 0x0001 in register 30 and 0x1170 in register 31.
    EXPECT_EQ(s.device.Register(30), 0x0001);
    EXPECT_EQ(s.device.Register(31), 0x1170);
}

// Read across a gap that the device does not have: the joined request is
// refused once, then read as its parts for the rest of the run, with one
// level-2 line and nothing stored from the refusal.
TEST(LibmodbusJobs, JoinedRequestRefusedWithIllegalAddressIsReadInParts) {
    Rig s;
    ASSERT_TRUE(s.device.ok());
    s.device.Register(10) = 0x1010;
    s.device.Register(11) = 0x1111;
    s.device.Register(20) = 0x2020;
    // Registers 12 to 19 do not exist on the device, so a request covering them is refused.
    s.device.Without(12, 19);
    s.device.Serve();
    s.doc.tags = {Param(1, 10), Param(2, 11), Param(3, 20)};
    // A gap of 8 lets 10..11 and 20 be joined into one request: start 0x000A, count 0x000B (11
    // registers), as the expected warning shows.
    s.doc.parameters = {{"DEVICE_MAX_READ_GAP", "8"}};
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    // The current level is saved, then set to LogWarning so the refusal line is logged, and
    // restored after the job.
    const int level = DebugLevel();
    SetDebugLevel(LogWarning);
    PollerOptions o;
    o.link = s.Line();
    o.maxPasses = 4;
    auto job = PollerJob::Start(s.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    SetDebugLevel(level);
    EXPECT_EQ(job->Error(), LinkError::None);
    EXPECT_EQ(s.device.Refused(), 1);

    const auto tags = s.doc.GetTags();
    EXPECT_EQ(tags[0].rawValue, 0x1010);
    EXPECT_EQ(tags[1].rawValue, 0x1111);
    EXPECT_EQ(tags[2].rawValue, 0x2020);
    for (const auto& t : tags) {
        EXPECT_EQ(t.status, kStatusGood);
        EXPECT_EQ(t.errorCount, 0);
    }
    // Four passes of two requests each, the refused one besides.
    const auto c = s.doc.Session().Snapshot().counters;
    // 4 passes × 2 part requests = 8 good replies, plus the one refused joined request = 9 frames.
    EXPECT_EQ(c[CounterFramesSent], 9u);
    EXPECT_EQ(c[CounterGoodReplies], 8u);
    EXPECT_EQ(c[CounterExceptions], 1u);
    EXPECT_EQ(c[CounterConsecutiveFailures], 0u);

    std::vector<std::string> warnings;
    // rfind at position 0 is a starts-with test.
    for (const auto& line : sink.Lines())
        if (line.rfind("WARNING:", 0) == 0) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("WARNING: COM request 0: device 01, function 03, start 000A, number 000B, priority 0: ",
                                0),
              0u)
        << warnings[0];
}
