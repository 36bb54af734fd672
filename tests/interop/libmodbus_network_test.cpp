// The poller, the single write and the upload against devices on the network
// that nobody here wrote: libmodbus as a Modbus TCP server, and libmodbus as an
// RTU device behind socat, which passes RTU frames between a TCP port and a
// pseudo-terminal as a serial device server does. Loopback only.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/files.h"
#include "common/libmodbus_peers.h"
#include "common/records.h"
#include "common/shell.h"
#include "common/tcp_peer.h"
#include "common/wait.h"
#include "log/log.h"
#include "session/open_document.h"
#include "model/nlt_file.h"
#include "jobs/poller.h"
#include "jobs/upload.h"
#include "session/write_handover.h"

using namespace nlt;
using nlt::test::LibmodbusRtuDevice;
using nlt::test::LibmodbusTcpServer;
using nlt::test::Param;
using nlt::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

// A document whose device is on the network at 127.0.0.1:port.
void OnTheNetwork(nltConfigDoc& doc, uint16_t port, NetworkFraming framing) {
    doc.device.connectionType = kConnectionNetwork;
    doc.device.ipAddress = "127.0.0.1";
    doc.device.ipPort = port;
    doc.device.responseTimeout = 200;
    SetNetworkFraming(doc, framing);
}

PollerOptions FastReconnect() {
    PollerOptions o;
    o.link.reopenIntervalMs = 200;
    return o;
}

}  // namespace

TEST(LibmodbusTcp, PollReadsTheServersRegisters) {
    LibmodbusTcpServer server;
    ASSERT_TRUE(server.ok());
    server.Register(10) = 0x1234;
    server.Register(11) = 0xBEEF;
    server.Register(12) = 0x0102;
    server.Register(13) = 0x0304;
    server.Serve();
    nltConfigDoc doc;
    OnTheNetwork(doc, server.Port(), NetworkFraming::ModbusTcp);
    doc.tags = {Param(1, 10), Param(2, 11), Param(3, 12, 32)};
    PollerOptions o;
    o.maxPasses = 3;
    auto job = PollerJob::Start(doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_EQ(job->Error(), LinkError::None);
    const auto tags = doc.GetTags();
    EXPECT_EQ(tags[0].rawValue, 0x1234);
    EXPECT_EQ(tags[1].rawValue, 0xBEEF);
    EXPECT_EQ(tags[2].rawValue, 0x01020304);
    for (const auto& t : tags) EXPECT_EQ(t.status, kStatusGood);
    const auto c = doc.Session().Snapshot().counters;
    EXPECT_EQ(c[CounterGoodReplies], 3u);
    EXPECT_EQ(c[CounterFailures] + c[CounterCrcErrors] + c[CounterExceptions], 0u);
}

TEST(LibmodbusTcp, SingleWriteReachesTheServer) {
    LibmodbusTcpServer server;
    ASSERT_TRUE(server.ok());
    server.Serve();
    nltConfigDoc doc;
    OnTheNetwork(doc, server.Port(), NetworkFraming::ModbusTcp);
    doc.tags = {Param(1, 10), Param(2, 11)};
    opcTagInfo tag;
    ASSERT_TRUE(doc.FindTagById(2, tag));
    ASSERT_EQ(HandOverWrite(doc, tag, 4242), WriteHandOverResult::Ok);
    auto job = PollerJob::Start(doc, PollerOptions{});
    ASSERT_TRUE(WaitUntil([&] {
        opcTagInfo t;
        doc.FindTagById(2, t);
        return t.rawValue == 4242 && t.status == kStatusGood && t.writeState == kWriteDone;
    }));
    doc.Session().StopAndWait();
    server.Close();
    EXPECT_EQ(server.Register(11), 4242);
    EXPECT_EQ(server.Register(10), 0);
}

TEST(LibmodbusTcp, UploadWritesEveryWritableParameter) {
    LibmodbusTcpServer server;
    ASSERT_TRUE(server.ok());
    server.Serve();
    nltConfigDoc doc;
    OnTheNetwork(doc, server.Port(), NetworkFraming::ModbusTcp);
    doc.tags = {Param(1, 20, 16, 111), Param(2, 21, 16, 222), Param(3, 30, 32, static_cast<int32_t>(0xCAFEF00D))};
    auto job = UploadJob::Start(doc, UploadOptions{});
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    server.Close();
    EXPECT_EQ(job->Error(), LinkError::None);
    EXPECT_TRUE(job->Result().allWritten());
    EXPECT_EQ(server.Register(20), 111);
    EXPECT_EQ(server.Register(21), 222);
    EXPECT_EQ(server.Register(30), 0xCAFE);
    EXPECT_EQ(server.Register(31), 0xF00D);
}

// Nothing listens: the job ends at once with the reason, like a port that
// cannot be opened.
TEST(LibmodbusTcp, RefusedConnectionEndsTheJob) {
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    SetDebugLevel(4);
    nltConfigDoc doc;
    OnTheNetwork(doc, test::ClosedLoopbackPort(), NetworkFraming::ModbusTcp);
    doc.tags = {Param(1, 10)};
    auto job = PollerJob::Start(doc, PollerOptions{});
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_EQ(job->Error(), LinkError::ConnectionRefused);
    EXPECT_TRUE(log.Contains("FATAL: Cannot connect to 127.0.0.1:")) << log.Lines().front();
    EXPECT_EQ(doc.Session().JobRunning(), 0);
}

// The server goes away in the middle of a poll and comes back on the same
// port: the poller says so once each way and reads the new values.
TEST(LibmodbusTcp, PollerReconnectsWhenTheServerRestarts) {
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    SetDebugLevel(4);
    LibmodbusTcpServer server;
    ASSERT_TRUE(server.ok());
    server.Register(10) = 1;
    server.Serve();
    nltConfigDoc doc;
    OnTheNetwork(doc, server.Port(), NetworkFraming::ModbusTcp);
    doc.tags = {Param(1, 10)};
    auto job = PollerJob::Start(doc, FastReconnect());
    auto value = [&] {
        opcTagInfo t;
        doc.FindTagById(1, t);
        return t.status == kStatusGood ? t.rawValue : -1;
    };
    ASSERT_TRUE(WaitUntil([&] { return value() == 1; }));

    server.Close();
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().Snapshot().Counter(StateLinkUp) == 0; }));
    server.Register(10) = 2;
    server.Listen();
    ASSERT_TRUE(server.ok());
    server.Serve();
    ASSERT_TRUE(WaitUntil([&] { return value() == 2; }));
    doc.Session().StopAndWait();

    const auto lines = log.Lines();
    auto count = [&](const char* text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("was lost"), 1);
    EXPECT_EQ(count("reopened"), 1);
}

namespace {

// socat between a TCP port on the loopback and a pseudo-terminal, with
// libmodbus serving RTU on the pseudo-terminal: a serial device server.
class SerialDeviceServer {
public:
    SerialDeviceServer() {
        port_ = test::ClosedLoopbackPort();
        const std::string tty = test::TempDir() + "/gateway";
        pid_ = ::fork();
        if (pid_ == 0) {
            // The pty first: socat opens its addresses in order and waits at TCP-LISTEN.
            ::execlp("socat", "socat", ("PTY,raw,echo=0,link=" + tty).c_str(),
                     ("TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr").c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (WaitUntil([&] { return std::filesystem::exists(tty); }, 5s)) device_ = std::make_unique<LibmodbusRtuDevice>(tty);
    }
    ~SerialDeviceServer() {
        device_.reset();
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return device_ && device_->ok(); }
    uint16_t Port() const { return port_; }
    LibmodbusRtuDevice& Device() { return *device_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::unique_ptr<LibmodbusRtuDevice> device_;
};

}  // namespace

TEST(LibmodbusRtuOverTcp, PollAndWriteThroughASerialDeviceServer) {
    if (!test::Installed("socat")) GTEST_SKIP() << "socat is not installed";
    SerialDeviceServer gateway;
    ASSERT_TRUE(gateway.ok());
    gateway.Device().Register(10) = 0x1234;
    gateway.Device().Register(11) = 0x0042;
    gateway.Device().Serve();
    nltConfigDoc doc;
    OnTheNetwork(doc, gateway.Port(), NetworkFraming::RtuOverTcp);
    doc.tags = {Param(1, 10), Param(2, 11)};

    // socat listens only once it has made its pty: the first start may come early.
    std::shared_ptr<PollerJob> job;
    ASSERT_TRUE(WaitUntil([&] {
        job = PollerJob::Start(doc, PollerOptions{});
        return job && WaitUntil([&] { return job->Finished() || doc.Session().Snapshot().Counter(CounterGoodReplies) > 0; },
                                5s) &&
               !job->Finished();
    }, 10s));
    // Handed over once the poller runs: a write waiting when a start fails is dropped.
    opcTagInfo tag;
    ASSERT_TRUE(doc.FindTagById(2, tag));
    ASSERT_EQ(HandOverWrite(doc, tag, 777), WriteHandOverResult::Ok);
    ASSERT_TRUE(WaitUntil([&] {
        const auto tags = doc.GetTags();
        return tags[0].rawValue == 0x1234 && tags[1].rawValue == 777 && tags[1].writeState == kWriteDone;
    }));
    doc.Session().StopAndWait();
    gateway.Device().Stop();
    EXPECT_EQ(gateway.Device().Register(11), 777);
    const auto c = doc.Session().Snapshot().counters;
    EXPECT_EQ(c[CounterCrcErrors] + c[CounterExceptions], 0u);
}

// `read` of a float range held low word first, as libmodbus's getter for
// CDAB reads it (its setters of Debian 12's version swap bytes against their
// names, see value_format_test.cpp).
TEST(LibmodbusTcp, CliReadShowsFloatsLowWordFirst) {
    LibmodbusTcpServer server;
    ASSERT_TRUE(server.ok());
    const float values[] = {1.5f, -273.15f, 6.02e23f};
    for (int i = 0; i < 3; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        server.Register(40 + 2 * i) = static_cast<uint16_t>(bits & 0xFFFF);
        server.Register(41 + 2 * i) = static_cast<uint16_t>(bits >> 16);
        ASSERT_EQ(modbus_get_float_cdab(&server.Register(40 + 2 * i)), values[i]);
    }
    server.Serve();
    const test::ShellResult r = test::RunShell(
        "timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli read --host 127.0.0.1:" +
        std::to_string(server.Port()) + " --function 3 --start 40 --count 3 --format float32 --order CDAB </dev/null");
    server.Close();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "40 1.5\n42 -273.15\n44 6.02e+23\n");
}
