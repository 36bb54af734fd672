/*
 * Runs a NetworkLink against a local TCP peer that plays the device, in both Modbus TCP and
 * RTU-over-TCP framing. Each Rig attaches a memory log sink at full verbosity and builds the link
 * with a fixed timeout. The device side runs on a thread that accepts one connection while the
 * link sends a read request. The tests then compare the reply bytes, whether the link is still up,
 * and the logged lines. The cases cover connection errors, the shapes a Modbus TCP answer may
 * take, transaction ids, how RTU replies end, a peer that never stops sending, and reconnecting
 * after the server restarts.
 */
#include "link/network_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "common/mbap_frame.h"
#include "common/tcp_peer.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "link/frame_log.h"
#include "log/log.h"
#include "protocol/mbap.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::ReadBytes;
using test::TcpPeer;
using test::WithBadCrc;
using test::WithCrc;
using test::WriteBytes;

// The exchange window in milliseconds. The timing checks compare against it, and it bounds how
// long a case with a silent device takes.
constexpr unsigned kTimeoutMs = 300;
// A read of 2 registers from 0x0010 on unit 1 with function 3; its Modbus TCP form after the
// transaction id is checked byte for byte below.
const RequestFrame kRead = BuildReadRequest(1, 3, 0x0010, 2);
const Bytes kBody = {0x01, 0x03, 0x04, 0x00, 0x2A, 0x01, 0x00};  // unit id and PDU of the answer
// Both framings expect this same reply, so the Modbus TCP cases and the complete RTU case all
// compare against it.
const Bytes kFrame = WithCrc(kBody);                                // what the link hands on

// The answer to `request`, or to the transaction `transactionDelta` away from it.
Bytes Mbap(const Bytes& request, const Bytes& body, int transactionDelta = 0, int length = -1) {
    // The transaction id is the request's first two bytes, big-endian. A delta of -1 gives the id
    // of the request before, which is how a stale answer is made.
    const auto id = static_cast<uint16_t>(((request[0] << 8) | request[1]) + transactionDelta);
    return test::MbapFrame(id, body, 0, length);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes FirstBytes(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }

// The link is built with peer.Port(), so peer must be declared before link, since members are
// initialized in declaration order. The log sink and its scope come first as well, so the link's
// lines are captured from construction on.
struct Rig {
    explicit Rig(NetworkFraming framing) : link("127.0.0.1", peer.Port(), framing, kTimeoutMs) {
        SetDebugLevel(7);
        link.SetLogContext(FrameLogContext{"Pump", 1});
        // Keeps reopen attempts frequent, so the restart test does not wait long for the link to
        // come back.
        link.SetReconnectInterval(milliseconds(200));
    }
    // Runs `device` on the next accepted connection while the link exchanges kRead.
    size_t Exchange(const std::function<void(int fd)>& device, ReplyBuffer& reply) {
        std::thread t;
        // With no device function nothing accepts the connection, so the exchange runs with no
        // answer on the other side.
        if (device) {
            t = std::thread([this, device] {
                const int fd = peer.Accept();
                if (fd >= 0) device(fd);
            });
        }
        // The link sends and waits on this thread while the device thread answers. Joining
        // afterwards guarantees the device has finished before the caller reads anything it
        // captured.
        const size_t n = link.ExchangeWithin(kRead.data(), kRead.size(), true, kTimeoutMs, reply);
        if (t.joinable()) t.join();
        return n;
    }

    MemoryLogSink log;
    ScopedLogSink scope{&log};
    TcpPeer peer;
    NetworkLink link;
};

TEST(NetworkLink, RefusedConnectionSaysWhy) {
    NetworkLink link("127.0.0.1", test::ClosedLoopbackPort(), NetworkFraming::ModbusTcp, kTimeoutMs);
    EXPECT_EQ(link.Open(), LinkError::ConnectionRefused);
    EXPECT_EQ(link.Error(), LinkError::ConnectionRefused);
    EXPECT_EQ(link.LastError(), "Connection refused");
    EXPECT_FALSE(link.Up());
}

TEST(NetworkLink, UnknownHostSaysWhy) {
    NetworkLink link("no-such-host.invalid", 502, NetworkFraming::ModbusTcp, kTimeoutMs);
    EXPECT_EQ(link.Open(), LinkError::HostNotFound);
    EXPECT_FALSE(link.LastError().empty());
}

// What a Modbus TCP server may do with one request, and what the link makes of it.
TEST(NetworkLink, ModbusTcpTakesOnlyTheAnswerToItsRequest) {
    struct Case {
        const char* name;
        std::function<void(int fd, const Bytes& request)> serve;
        Bytes expected;  // empty: no reply
        bool lost;
        const char* logged;
    };
    // Each case serves one request on a fresh Rig. A reply ends at its MBAP length, so extra bytes
    // after it are ignored. A stale transaction is dropped with a log line and the right answer is
    // still taken. A length of 0 or 300, a close mid-frame, or a frame that stops mid-way each
    // give no reply and bring the link down. A silent device also gives no reply, but the link
    // stays up.
    const Case cases[] = {
        {"answers", [](int fd, const Bytes& rq) { WriteBytes(fd, Mbap(rq, kBody)); }, kFrame, false, "packet sent"},
        {"one byte at a time",
         [](int fd, const Bytes& rq) {
             // Sending the answer a byte at a time with pauses checks that the link gathers one
             // reply across many reads.
             for (uint8_t b : Mbap(rq, kBody)) {
                 WriteBytes(fd, {b});
                 std::this_thread::sleep_for(milliseconds(5));
             }
         },
         kFrame, false, nullptr},
        {"stale answer first",
         [](int fd, const Bytes& rq) { WriteBytes(fd, Mbap(rq, {0x01, 0x83, 0x0B}, -1) + Mbap(rq, kBody)); }, kFrame,
         false, "stale reply dropped"},
        {"longer than its length", [](int fd, const Bytes& rq) { WriteBytes(fd, Mbap(rq, kBody) + Bytes{1, 2, 3}); },
         kFrame, false, nullptr},
        {"length 0", [](int fd, const Bytes& rq) { WriteBytes(fd, Mbap(rq, kBody, 0, 0)); }, {}, true, "length 0"},
        {"length 300",
         [](int fd, const Bytes& rq) { WriteBytes(fd, Mbap(rq, kBody + Bytes(293, 0), 0, 300)); },
         {},
         true,
         "length 300"},
        {"closes halfway",
         [](int fd, const Bytes& rq) {
             // Nine bytes are the 7-byte MBAP header plus 2 bytes of the PDU, so the frame is cut
             // inside its body.
             WriteBytes(fd, FirstBytes(Mbap(rq, kBody), 9));
             std::this_thread::sleep_for(milliseconds(20));
             ::shutdown(fd, SHUT_RDWR);
         },
         {},
         true,
         "was lost"},
        {"stops halfway",
         [](int fd, const Bytes& rq) { WriteBytes(fd, FirstBytes(Mbap(rq, kBody), 9)); },
         {},
         true,
         "stopped halfway"},
        {"never answers", [](int, const Bytes&) {}, {}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(NetworkFraming::ModbusTcp);
        ASSERT_EQ(rig.link.Open(), LinkError::None);
        Bytes request;
        ReplyBuffer reply{};
        const size_t n = rig.Exchange(
            [&](int fd) {
                // The device serves only a full request; a short read skips serving, and the
                // ASSERT below then fails the case.
                request = ReadBytes(fd, kMbapRequestSize);
                if (request.size() == kMbapRequestSize) c.serve(fd, request);
            },
            reply);
        ASSERT_EQ(request.size(), kMbapRequestSize);
        // The first two bytes are the transaction id, which changes per request, so only the rest
        // is compared: protocol 0, length 6, then unit and PDU.
        EXPECT_EQ(Bytes(request.begin() + 2, request.end()),
                  (Bytes{0, 0, 0, 6, 0x01, 0x03, 0x00, 0x10, 0x00, 0x02}));
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(n)), c.expected);
        // The lost flag marks the cases where the link must have dropped its connection, so Up()
        // is false exactly there.
        EXPECT_EQ(!rig.link.Up(), c.lost);
        if (c.logged) {
            EXPECT_TRUE(rig.log.Contains(c.logged)) << c.logged;
        }
    }
}

// Each request carries the next transaction id; a late answer to the one
// before is dropped even when it comes after the new request.
TEST(NetworkLink, LateAnswerToATimedOutRequestIsNotTaken) {
    // The first exchange returns 0 bytes because the device holds its answer past the 300 ms
    // window. The second request carries the next id, and the device then sends the old answer
    // ahead of the new one. The link must skip the first answer by its id, return kFrame and stay
    // up.
    Rig rig(NetworkFraming::ModbusTcp);
    ASSERT_EQ(rig.link.Open(), LinkError::None);
    std::thread device([&] {
        const int fd = rig.peer.Accept();
        const Bytes first = ReadBytes(fd, kMbapRequestSize);
        // Waits up to 3 seconds because the second request only comes after the first exchange has
        // timed out.
        const Bytes second = ReadBytes(fd, kMbapRequestSize, milliseconds(3000));
        // The first is answered only now, right before the second.
        WriteBytes(fd, Mbap(first, {0x01, 0x03, 0x04, 9, 9, 9, 9}) + Mbap(second, kBody));
    });
    ReplyBuffer reply{};
    EXPECT_EQ(rig.link.ExchangeWithin(kRead.data(), kRead.size(), true, kTimeoutMs, reply), 0u);
    const uint16_t firstId = rig.link.LastTransaction();
    const size_t n = rig.link.ExchangeWithin(kRead.data(), kRead.size(), true, kTimeoutMs, reply);
    device.join();
    EXPECT_EQ(rig.link.LastTransaction(), static_cast<uint16_t>(firstId + 1));
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(n)), kFrame);
    EXPECT_TRUE(rig.link.Up());
}

// RTU over TCP has no length header. The link ends a reply early only when its bytes form a frame
// whose shape it recognizes and whose CRC is good. Otherwise it waits out the whole window and
// then returns what arrived, so a bad CRC or an unknown function still comes back in full.
TEST(NetworkLink, RtuOverTcpEndsAReplyByItsShapeOrBySilence) {
    struct Case {
        const char* name;
        Bytes answer;
        bool early;  // complete by its shape: no silence wait
    };
    const Case cases[] = {
        {"complete", kFrame, true},
        {"exception", WithCrc({0x01, 0x83, 0x02}), true},
        {"wrong CRC", WithBadCrc(kBody), false},
        {"no known shape", WithCrc({0x01, 0x2B, 0x0E}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(NetworkFraming::RtuOverTcp);
        ASSERT_EQ(rig.link.Open(), LinkError::None);
        Bytes request;
        ReplyBuffer reply{};
        // A long window makes the split plain: early replies finish well under 1500 ms, and the
        // others take at least that long.
        const unsigned window = 1500;
        std::thread device([&] {
            const int fd = rig.peer.Accept();
            // An RTU read request is 8 bytes (unit, function, address, count and CRC), and the
            // device reads exactly that before answering.
            request = ReadBytes(fd, 8);
            WriteBytes(fd, c.answer);
        });
        const auto start = Clock::now();
        const size_t n = rig.link.ExchangeWithin(kRead.data(), kRead.size(), true, window, reply);
        const auto took = Clock::now() - start;
        device.join();
        EXPECT_EQ(request, Bytes(kRead.begin(), kRead.end()));
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(n)), c.answer);
        if (c.early) {
            EXPECT_LT(took, milliseconds(window));
        } else {
            EXPECT_GE(took, milliseconds(window));
        }
    }
}

// A peer that never stops sending cannot hold the exchange: it ends within
// its window and the margin, with the true count for the too-long check.
TEST(NetworkLink, RtuOverTcpBabblerIsCutOff) {
    Rig rig(NetworkFraming::RtuOverTcp);
    ASSERT_EQ(rig.link.Open(), LinkError::None);
    std::atomic<bool> done{false};
    std::thread device([&] {
        const int fd = rig.peer.Accept();
        ReadBytes(fd, 8);
        // The device writes 64-byte bursts every 2 ms until it is told to stop or a write fails,
        // so bytes keep arriving for the whole 100 ms window.
        const Bytes noise(64, 0x55);
        while (!done && WriteBytes(fd, noise)) std::this_thread::sleep_for(milliseconds(2));
    });
    ReplyBuffer reply{};
    const size_t n = rig.link.ExchangeWithin(kRead.data(), kRead.size(), true, 100, reply);
    // Set only after the exchange returns, so the noise lasts the whole window; the device thread
    // stops at its next check.
    done = true;
    device.join();
    // The count goes past the buffer size while the buffer is filled to its last slot, so a caller
    // can see the overflow from the count alone.
    EXPECT_GT(n, kReplyBufferSize);
    EXPECT_EQ(reply[kReplyBufferSize - 1], 0x55);
}

// The server goes away during a poll and comes back: one line for the loss,
// exchanges that wait out their window meanwhile, one line when it is back.
TEST(NetworkLink, ReconnectsAfterTheServerRestarts) {
    // After one good exchange the server goes away. Each of the next three exchanges returns 0 and
    // still takes its full window, and the link reports Lost. Once the server listens again, a
    // retried exchange gets kFrame within 10 seconds. The log must hold exactly one loss line and
    // one reopen line, not one per failed attempt.
    Rig rig(NetworkFraming::ModbusTcp);
    ASSERT_EQ(rig.link.Open(), LinkError::None);
    auto answer = [](int fd) {
        const Bytes rq = ReadBytes(fd, kMbapRequestSize);
        if (rq.size() == kMbapRequestSize) WriteBytes(fd, Mbap(rq, kBody));
    };
    ReplyBuffer reply{};
    ASSERT_EQ(rig.Exchange(answer, reply), kFrame.size());

    rig.peer.Shutdown();
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(rig.link.ExchangeWithin(kRead.data(), kRead.size(), true, kTimeoutMs, reply), 0u);
        EXPECT_GE(Clock::now() - start, milliseconds(kTimeoutMs));
    }
    EXPECT_FALSE(rig.link.Up());
    EXPECT_EQ(rig.link.Error(), LinkError::Lost);

    rig.peer.Listen();
    std::thread device([&] {
        const int fd = rig.peer.Accept();
        if (fd >= 0) answer(fd);
    });
    size_t n = 0;
    // Retries until an exchange returns bytes, since the link reopens on its own schedule set by
    // the reconnect interval.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            n = rig.link.ExchangeWithin(kRead.data(), kRead.size(), true, kTimeoutMs, reply);
            return n != 0;
        },
        std::chrono::seconds(10)));
    device.join();
    EXPECT_EQ(n, kFrame.size());
    const auto lines = rig.log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("was lost") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("reopened") != std::string::npos; }),
              1);
}

}  // namespace
}  // namespace nlt
