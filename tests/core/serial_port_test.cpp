/*
 * Exercises SerialPort against a pseudo-terminal pair: the port opens the slave path, and a helper
 * thread plays the device on the master side, reading the request and writing reply bytes with
 * chosen gaps. ExchangeWithin sends a request if asked, gathers whatever arrives within the window
 * and returns the count. The tests check how bytes are joined, discarded or cut short, how opening
 * fails and is logged, which termios settings land on the line, how a lost peer is waited out
 * without spinning, and the inter-frame silence. The port map is global state, so its tests clear
 * their entries before finishing.
 */
#include "link/serial_port.h"

#include <sys/resource.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>

#include "common/with_crc.h"
#include "common/pty_pair.h"
#include "log/log.h"
#include "link/port_map.h"

namespace nlt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using test::PtyPair;
using test::WithCrc;

// CPU time (user + system) this thread has used.
std::chrono::microseconds ThreadCpuTime() {
    // RUSAGE_THREAD counts only the calling thread, so CPU time spent by the device thread is left
    // out of the spin checks.
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    // Seconds and microseconds are summed apart and joined by chrono, so a microsecond sum above a
    // million still adds up: 1.7 s user plus 0.6 s system gives 1 s plus 1,300,000 µs, which is
    // 2.3 s.
    return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The cast truncates, so 149.9 ms reads as 149 and the at-least checks below only pass on a full
// millisecond count.
long Ms(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok());
        // Parity code 0 and stop-bit code 0 mean no parity and one stop bit, as the settings test
        // below reads back from the line.
        ASSERT_EQ(port_.OpenPath(pty_.SlavePath(), 9600, 0, 0), LinkError::None);
    }

    // Plays the device: waits for one 8-byte request, then runs `script` on the master.
    template <typename Script>
    std::thread Device(Script script) {
        // The script is captured by value so it outlives this call; `this` is captured too, so
        // every test must join the thread before the fixture goes away.
        return std::thread([this, script] {
            // On a short read, such as when the master closes, the script never runs and none of
            // its expectations are checked.
            Bytes request = pty_.Read(kRequestFrameSize);
            if (request.size() == kRequestFrameSize) script(request);
        });
    }

    PtyPair pty_;
    SerialPort port_;
    ReplyBuffer reply_{};
    // A function 3 read of two registers from address 0; every fixture exchange sends these 8
    // bytes.
    const RequestFrame request_ = BuildReadRequest(1, 3, 0, 2);
};

TEST_F(SerialPortTest, BurstsWithinTheTimeoutJoin) {
    auto device = Device([this](const Bytes& req) {
        EXPECT_EQ(req, Bytes(request_.begin(), request_.end()));
        pty_.Write({0x01, 0x03, 0x04});
        // Both 20 ms gaps fall well inside the 400 ms window, so the three writes (3 + 2 + 4
        // bytes) come back as one 9-byte reply.
        std::this_thread::sleep_for(20ms);
        pty_.Write({0x00, 0x2A});
        std::this_thread::sleep_for(20ms);
        pty_.Write({0x00, 0x2B, 0xAA, 0xBB});
    });
    size_t n = port_.ExchangeWithin(request_.data(), request_.size(), true, 400, reply_);
    device.join();
    ASSERT_EQ(n, 9u);
    EXPECT_EQ(Bytes(reply_.begin(), reply_.begin() + 9), (Bytes{0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x2B, 0xAA, 0xBB}));
    EXPECT_FALSE(port_.Lost());
}

TEST_F(SerialPortTest, LongerGapSplitsAndTheLatePartIsDiscarded) {
    auto device = Device([this](const Bytes&) {
        pty_.Write({0x01, 0x03, 0x04});
        // 600 ms is past the first call's 100 ms window, so that call returns only the first 3
        // bytes.
        std::this_thread::sleep_for(600ms);
        pty_.Write({0xEE, 0xEE, 0xEE});  // late: belongs to no exchange
        Bytes second = pty_.Read(kRequestFrameSize);
        EXPECT_EQ(second.size(), kRequestFrameSize);
        pty_.Write({0x01, 0x02});
    });
    EXPECT_EQ(port_.ExchangeWithin(request_.data(), request_.size(), true, 100, reply_), 3u);
    // By the time this sleep ends the three 0xEE bytes are waiting; the next sending exchange must
    // throw them away before sending, which is why only 0x01 0x02 is returned.
    std::this_thread::sleep_for(800ms);  // the late bytes are now queued on our side
    size_t n = port_.ExchangeWithin(request_.data(), request_.size(), true, 200, reply_);
    device.join();
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(reply_[0], 0x01);
    EXPECT_EQ(reply_[1], 0x02);
}

TEST_F(SerialPortTest, LongReplyIsCountedButStoredUpToTheBuffer) {
    Bytes big(400);
    // Multiplying by 7 gives each position a distinct byte, so a shifted or partly copied buffer
    // fails the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 1);
    auto device = Device([&](const Bytes&) { pty_.Write(big); });
    size_t n = port_.ExchangeWithin(request_.data(), request_.size(), true, 300, reply_);
    device.join();
    EXPECT_EQ(n, 400u);
    // The comparison runs over the length of reply_, so it only holds while ReplyBuffer is no
    // larger than 400 bytes; the count still reports all 400.
    EXPECT_TRUE(std::equal(reply_.begin(), reply_.end(), big.begin()));
}

TEST_F(SerialPortTest, WithoutSendNothingGoesOutButTheWindowIsWaited) {
    // These bytes are queued before the call. With send false they are gathered as the reply
    // instead of being discarded as stale.
    pty_.Write({0x05, 0x06});
    auto t0 = Clock::now();
    size_t n = port_.ExchangeWithin(request_.data(), request_.size(), false, 150, reply_);
    EXPECT_GE(Ms(Clock::now() - t0), 150);
    EXPECT_EQ(n, 2u);
    // An empty drain shows the request never reached the line.
    EXPECT_TRUE(pty_.Drain(100ms).empty());
}

TEST_F(SerialPortTest, NoReplyWaitsTheWholeWindow) {
    auto t0 = Clock::now();
    EXPECT_EQ(port_.ExchangeWithin(request_.data(), request_.size(), true, 200, reply_), 0u);
    EXPECT_GE(Ms(Clock::now() - t0), 200);
    EXPECT_EQ(pty_.Read(8), Bytes(request_.begin(), request_.end()));
}

TEST_F(SerialPortTest, SecondOpenOfThePortFails) {
    SerialPort second;
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    // Stdout is captured to show that the open failure goes only to the log sink.
    testing::internal::CaptureStdout();
    // A second open of a path that is already open fails as busy instead of sharing the line.
    EXPECT_EQ(second.OpenPath(pty_.SlavePath(), 9600, 0, 0), LinkError::PortBusy);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(sink.Lines(), std::vector<std::string>{"Can't open " + pty_.SlavePath() + ": " +
                                                     LinkErrorText(LinkError::PortBusy)});
    EXPECT_FALSE(second.IsOpen());
    port_.Close();
    port_.Close();  // harmless twice
    // Once the first port is closed, the same object that failed can open the path.
    EXPECT_EQ(second.OpenPath(pty_.SlavePath(), 9600, 0, 0), LinkError::None);
}

TEST_F(SerialPortTest, MissingPathsFailWithTheirName) {
    SerialPort other;
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    testing::internal::CaptureStdout();
    EXPECT_EQ(other.OpenPath("/dev/nlt-no-such-port", 9600, 0, 0), LinkError::NoSuchDevice);
    // Port number 0 maps to no path (see the port map defaults below), so it fails the same way
    // and is logged as COM0.
    EXPECT_EQ(other.Open(0, 9600, 0, 0), LinkError::NoSuchDevice);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string cause = LinkErrorText(LinkError::NoSuchDevice);
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"Can't open /dev/nlt-no-such-port: " + cause,
                                                      "Can't open COM0: " + cause}));
    // A port that never opened counts as lost, yet an exchange on it still waits out its window
    // instead of returning at once.
    EXPECT_TRUE(other.Lost());
    auto t0 = Clock::now();
    EXPECT_EQ(other.ExchangeWithin(request_.data(), request_.size(), true, 100, reply_), 0u);
    EXPECT_GE(Ms(Clock::now() - t0), 100);
}

TEST(LinkErrors, CausesFromErrnoAndTheirTexts) {
    const std::pair<int, LinkError> cases[] = {
        {EBUSY, LinkError::PortBusy},         {EWOULDBLOCK, LinkError::PortBusy},
        {ENOENT, LinkError::NoSuchDevice},    {ENODEV, LinkError::NoSuchDevice},
        {ENXIO, LinkError::NoSuchDevice},     {EACCES, LinkError::PermissionDenied},
        {EPERM, LinkError::PermissionDenied}, {EIO, LinkError::OpenFailed},
    };
    for (const auto& [err, cause] : cases) EXPECT_EQ(LinkErrorFromErrno(err), cause) << err;
    // The permission text tells the user what to do about it.
    EXPECT_NE(std::string(LinkErrorText(LinkError::PermissionDenied)).find("usermod -aG dialout"), std::string::npos);
    // Every cause reads differently.
    const LinkError all[] = {LinkError::PortBusy, LinkError::NoSuchDevice, LinkError::PermissionDenied,
                             LinkError::Lost, LinkError::SetupFailed, LinkError::OpenFailed};
    std::set<std::string> texts;
    for (LinkError e : all) texts.insert(LinkErrorText(e));
    // The set only reaches the full count if no two causes share a text.
    EXPECT_EQ(texts.size(), std::size(all));
}

TEST(SerialPortLine, SettingsReadBackFromTheLine) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // Parity codes: 1 odd, 2 even, 3 none. Stop codes: 2 sets CSTOPB, 1 logs one and a half stop
    // bits, 3 sets neither.
    struct Case {
        uint8_t parity, stopBits;
        bool parenb, parodd, cstopb;
    } cases[] = {
        {0, 0, false, false, false}, {1, 0, true, true, false}, {2, 0, true, false, false},
        {3, 3, false, false, false}, {0, 2, false, false, true}, {2, 1, true, false, true},
    };
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    int previous = DebugLevel();
    // The one-and-a-half message is only logged at debug level; the previous level is restored
    // after the loop.
    SetDebugLevel(LogDebug);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parity " << int(c.parity) << " stop " << int(c.stopBits));
        sink.Clear();
        SerialPort port;
        ASSERT_EQ(port.OpenPath(pty.SlavePath(), 19200, c.parity, c.stopBits), LinkError::None);
        termios t{};
        ASSERT_EQ(tcgetattr(port.NativeHandle(), &t), 0);
        // The pseudo-terminal driver drops PARENB (and forces CS8) on every
        // change; the parity choice still shows in PARODD and INPCK.
        if (t.c_cflag & PARENB) {
            EXPECT_TRUE(c.parenb);
        }
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd);
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parenb);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
        // These checks together require raw 8-bit mode: receiver on, modem lines ignored, no flow
        // control, no input translation, non-canonical, no echo or signals, no output processing.
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
        EXPECT_EQ(sink.Contains("one and a half stop bits"), c.stopBits == 1);
    }
    SetDebugLevel(previous);

    // Opening again with the parity the line already has: the pseudo-terminal
    // drops PARENB, so nothing changes, and the port must still open.
    for (int again = 0; again < 2; ++again) {
        SerialPort port;
        // Each port is destroyed at the end of its iteration, which frees the path; otherwise the
        // second open would fail as busy.
        EXPECT_EQ(port.OpenPath(pty.SlavePath(), 19200, 2, 0), LinkError::None) << "open " << again;
    }

    // A rate without a termios constant goes through the custom-rate call.
    SerialPort custom;
    ASSERT_EQ(custom.OpenPath(pty.SlavePath(), 250000, 0, 0), LinkError::None);
    termios t{};
    ASSERT_EQ(tcgetattr(custom.NativeHandle(), &t), 0);
    constexpr tcflag_t kOtherRate = 0010000;  // BOTHER of the kernel's termios2
    EXPECT_EQ(t.c_cflag & (CBAUD | CBAUDEX), kOtherRate);
    custom.Close();
    // A rate of 0 cannot be set and fails setup. The custom port is closed first so the path is
    // free.
    EXPECT_EQ(custom.OpenPath(pty.SlavePath(), 0, 0, 0), LinkError::SetupFailed);
}

TEST(SerialPortLine, VanishedPeerNeverSpins) {
    // The peer goes away between exchanges and during one.
    for (bool duringExchange : {false, true}) {
        SCOPED_TRACE(duringExchange ? "during" : "before");
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        SerialPort port;
        ASSERT_EQ(port.OpenPath(pty.SlavePath(), 9600, 0, 0), LinkError::None);
        ReplyBuffer reply{};
        RequestFrame request = BuildReadRequest(1, 3, 0, 1);
        std::thread device;
        if (duringExchange) {
            device = std::thread([&] {
                pty.Read(kRequestFrameSize);
                pty.Write({0x01, 0x03});
                std::this_thread::sleep_for(30ms);
                pty.CloseMaster();
            });
        } else {
            pty.CloseMaster();
        }
        auto cpu0 = ThreadCpuTime();
        auto t0 = Clock::now();
        // A job that keeps polling a dead port: five exchanges of 150 ms.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(port.ExchangeWithin(request.data(), request.size(), true, 150, reply), 0u);
        auto wall = Clock::now() - t0;
        auto cpu = ThreadCpuTime() - cpu0;
        if (device.joinable()) device.join();
        EXPECT_TRUE(port.Lost());
        // Each of the five exchanges waits its full 150 ms even though the peer is gone.
        EXPECT_GE(Ms(wall), 5 * 150);
        // Under 100 ms of CPU over at least 750 ms of wall time shows the port sleeps through a
        // hang-up instead of polling it.
        EXPECT_LT(cpu, 100ms) << "cpu " << cpu.count() << " us";
    }
}

TEST(SerialPortLine, ZeroTimeoutOnALostPortStillPauses) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.OpenPath(pty.SlavePath(), 9600, 0, 0), LinkError::None);
    pty.CloseMaster();
    ReplyBuffer reply{};
    RequestFrame request = BuildReadRequest(1, 3, 0, 1);
    auto cpu0 = ThreadCpuTime();
    auto t0 = Clock::now();
    for (int i = 0; i < 4; ++i) port.ExchangeWithin(request.data(), request.size(), true, 0, reply);
    // Even with a zero window, a lost port pauses between calls. Four calls must take at least 150
    // ms, which allows the first call to return without a pause.
    EXPECT_GE(Ms(Clock::now() - t0), 3 * 50);
    EXPECT_LT(ThreadCpuTime() - cpu0, 100ms);
}

TEST_F(SerialPortTest, EarlyEndReturnsOnACompleteReply) {
    // With early end on, an exchange may return as soon as the bytes form one complete frame with
    // a good CRC.
    port_.SetEarlyEnd(true);
    struct Case {
        const char* name;
        Bytes reply;
        bool early;
    } cases[] = {
        {"read reply", WithCrc({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}), true},
        {"exception", WithCrc({0x01, 0x83, 0x02}), true},
        {"bad crc", [] { Bytes b = WithCrc({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}); b[8] ^= 1; return b; }(), false},
        {"incomplete", {0x01, 0x03, 0x04, 0x00}, false},
        {"extra byte", [] { Bytes b = WithCrc({0x01, 0x83, 0x02}); b.push_back(0); return b; }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The early cases get 3000 ms and must finish under 1500, so they can only pass by
        // returning early; the others get 300 ms and must wait it all out.
        const unsigned timeout = c.early ? 3000 : 300;
        auto device = Device([&](const Bytes&) { pty_.Write(c.reply); });
        auto t0 = Clock::now();
        size_t n = port_.ExchangeWithin(request_.data(), request_.size(), true, timeout, reply_);
        long ms = Ms(Clock::now() - t0);
        device.join();
        EXPECT_EQ(n, c.reply.size());
        if (c.early) {
            EXPECT_LT(ms, 1500);
        } else {
            EXPECT_GE(ms, 300);
        }
    }
    // A write is complete at 8 bytes.
    const WriteFrame write = BuildWriteRequest(1, 6, 5, 7);
    auto device = Device([&](const Bytes& req) { pty_.Write(req); });
    auto t0 = Clock::now();
    EXPECT_EQ(port_.ExchangeWithin(write.data(), write.size(), true, 3000, reply_), 8u);
    EXPECT_LT(Ms(Clock::now() - t0), 1500);
    device.join();
}

// The next request waits for the inter-frame gap after whichever ended last:
// the request's own characters at the line's speed (a pseudo-terminal passes
// them at once), or the reply's last byte.
TEST_F(SerialPortTest, SilenceBeforeASendCountsFromTheLastByteOnTheLine) {
    port_.SetEarlyEnd(true);
    const Bytes answer = WithCrc({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02});
    // The time the 8 request characters take at 9600 baud, rounded up to a whole clock tick; a
    // pseudo-terminal passes them at once, so this is computed rather than measured.
    const auto requestOnLine = std::chrono::ceil<Clock::duration>(RtuCharacterTime(9600) * kRequestFrameSize);
    for (const auto replyDelay : {0ms, 40ms}) {
        SCOPED_TRACE(replyDelay.count());
        Clock::time_point replied, secondHeard;
        std::thread device([&] {
            if (pty_.Read(kRequestFrameSize).size() != kRequestFrameSize) return;
            std::this_thread::sleep_for(replyDelay);
            replied = Clock::now();
            pty_.Write(answer);
            if (pty_.Read(kRequestFrameSize).size() != kRequestFrameSize) return;
            secondHeard = Clock::now();
            pty_.Write(answer);
        });
        const auto firstCall = Clock::now();
        EXPECT_EQ(port_.ExchangeWithin(request_.data(), request_.size(), true, 3000, reply_), answer.size());
        EXPECT_EQ(port_.ExchangeWithin(request_.data(), request_.size(), true, 3000, reply_), answer.size());
        device.join();
        // The silence counts from whichever ended later: with no reply delay that is usually the
        // request's time on the line, with a 40 ms delay it is the reply.
        const auto lastOnLine = std::max(firstCall + requestOnLine, replied);
        EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(secondHeard - lastOnLine).count(),
                  SerialPort::InterFrameGap(9600).count());
        EXPECT_LT(Ms(secondHeard - lastOnLine), 1500);  // the reply window is not waited out
    }
}

TEST(SerialPortLine, InterFrameGap) {
    // In microseconds, 3.5 characters of 11 bits each: 38.5 / 9600 s is 4010.4 µs, rounded up to
    // 4011. At 38400 the formula would give about 1003, but the gap stays at 1750.
    EXPECT_EQ(SerialPort::InterFrameGap(9600).count(), 4011);
    EXPECT_EQ(SerialPort::InterFrameGap(19200).count(), 2006);
    EXPECT_EQ(SerialPort::InterFrameGap(38400).count(), 1750);
    EXPECT_EQ(SerialPort::InterFrameGap(1200).count(), 32084);
    // An unknown speed is treated as 9600.
    EXPECT_EQ(SerialPort::InterFrameGap(0), SerialPort::InterFrameGap(9600));  // speed not known
}

TEST(PortMap, DefaultsAndUserEntries) {
    struct Case {
        unsigned port;
        const char* path;
    } defaults[] = {{0, ""},           {1, "/dev/ttyS0"},     {32, "/dev/ttyS31"},   {33, "/dev/ttyUSB0"},
                    {64, "/dev/ttyUSB31"}, {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"}, {97, ""}};
    // Clearing the user entries leaves only the defaults: 1–32 map to ttyS0–31, 33–64 to
    // ttyUSB0–31, 65–96 to ttyACM0–31, and 0 or 97 to nothing. For example, port 40 gives
    // /dev/ttyUSB7.
    SetPortMapEntries({});
    for (const Case& c : defaults) {
        EXPECT_EQ(DefaultDevicePath(c.port), c.path) << c.port;
        EXPECT_EQ(DevicePathForPort(c.port), c.path) << c.port;
        // Only a port with a path can be found again from that path.
        if (*c.path) {
            EXPECT_EQ(PortNumberForPath(c.path), c.port);
        }
    }
    SetPortMapEntries({{3, "/dev/ttyUSB7"}, {120, "/dev/rs485"}, {5, ""}});
    // The empty path for port 5 adds no entry, leaving two.
    EXPECT_EQ(PortMapEntries().size(), 2u);
    EXPECT_EQ(DevicePathForPort(3), "/dev/ttyUSB7");
    EXPECT_EQ(DevicePathForPort(120), "/dev/rs485");
    EXPECT_EQ(PortNumberForPath("/dev/ttyUSB7"), 3u);
    // /dev/ttyS2 is port 3's default; once port 3 maps elsewhere, the reverse lookup finds no port
    // and returns 0.
    EXPECT_EQ(PortNumberForPath("/dev/ttyS2"), 0u);  // COM3 now points elsewhere
    // An empty path removes the entry; 120 has no default, so it maps to nothing.
    SetPortMapEntry(120, "");
    EXPECT_EQ(DevicePathForPort(120), "");
    SetPortMapEntries({});
}

TEST(PortMap, OpenByNumberUsesTheMap) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SetPortMapEntry(200, pty.SlavePath());
    SerialPort port;
    EXPECT_EQ(port.Open(200, 9600, 0, 0), LinkError::None);
    EXPECT_EQ(port.DevicePath(), pty.SlavePath());
    // Reopen goes back to the path the map gave at the first open.
    EXPECT_EQ(port.Reopen(), LinkError::None);
    EXPECT_TRUE(port.IsOpen());
    // The entry is removed so the global map does not carry into other tests.
    SetPortMapEntry(200, "");
}

}  // namespace
}  // namespace nlt
