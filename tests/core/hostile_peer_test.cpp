// Links and jobs against devices that misbehave on purpose: a reply that comes
// after its time-out, a time-out of 0 against a silent device, a stop during a
// long wait, and a peer that never stops sending. Each device is played by the
// test, on a pseudo-terminal or on the loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/pty_pair.h"
#include "common/records.h"
#include "common/scripted_slave.h"
#include "common/tcp_peer.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "link/link.h"
#include "log/log.h"
#include "jobs/bus_scan.h"
#include "jobs/link_scan_line.h"
#include "protocol/mbap.h"
#include "jobs/poller.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::WithCrc;

enum class Medium { SerialPty, ModbusTcp, RtuOverTcp };

const char* MediumName(Medium m) {
    switch (m) {
        case Medium::SerialPty: return "serial line";
        case Medium::ModbusTcp: return "Modbus TCP";
        case Medium::RtuOverTcp: return "RTU over TCP";
    }
    return "";
}

// CPU time (user + system) this thread has used.
std::chrono::microseconds ThreadCpuTime() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The answer of a device whose register r holds 0x1000 + r, to a read of one register.
Bytes RegisterAnswer(const Bytes& request) {
    const auto value = static_cast<uint16_t>(0x1000 + ((request[2] << 8) | request[3]));
    return WithCrc({request[0], request[1], 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// A device on the loopback, one connection at a time. Scripted: each request
// of `requestSize` bytes is answered with the script's bytes after its delay.
// Flooding: once it has a request it sends bytes without end.
class LoopbackDevice {
public:
    using Script = std::function<Bytes(const Bytes& request, milliseconds& delay)>;

    LoopbackDevice(size_t requestSize, Script script, bool flood = false)
        : requestSize_(requestSize), script_(std::move(script)), flood_(flood) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackDevice() {
        stop_ = true;
        thread_.join();
    }

    uint16_t Port() const { return peer_.Port(); }
    size_t Requests() const { return requests_; }
    size_t Connections() const { return connections_; }

private:
    void Run() {
        while (!stop_) {
            const int fd = peer_.Accept(milliseconds(50));
            if (fd < 0) continue;
            ++connections_;
            Serve(fd);
        }
    }

    void Serve(int fd) {
        Bytes pending;
        const Bytes junk(4096, 0x55);
        bool flooding = false;
        while (!stop_) {
            pollfd p{fd, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 20) < 0) return;
            if ((p.revents & POLLIN) != 0) {
                uint8_t buffer[512];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) return;  // the link dropped us
                pending.insert(pending.end(), buffer, buffer + n);
            }
            while (pending.size() >= requestSize_) {
                const Bytes request(pending.begin(), pending.begin() + static_cast<long>(requestSize_));
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(requestSize_));
                ++requests_;
                flooding = flood_;
                milliseconds delay{0};
                const Bytes answer = script_ ? script_(request, delay) : Bytes{};
                std::this_thread::sleep_for(delay);
                if (!answer.empty() && ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return;
            }
            if (flooding && (p.revents & POLLOUT) != 0) {
                if (::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) return;
                std::this_thread::sleep_for(milliseconds(1));
            }
        }
    }

    test::TcpPeer peer_;
    size_t requestSize_;
    Script script_;
    bool flood_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> requests_{0};
    std::atomic<size_t> connections_{0};
    std::thread thread_;
};

// The device record of a device reached over `medium` with this reply time-out.
opcDeviceInfo Record(Medium medium, uint16_t port, unsigned timeoutMs) {
    opcDeviceInfo d;
    d.name = "Pump";
    d.connectionType = medium == Medium::SerialPty ? kConnectionSerial : kConnectionNetwork;
    d.ipAddress = "127.0.0.1";
    d.ipPort = port;
    d.networkFraming = medium == Medium::RtuOverTcp ? NetworkFraming::RtuOverTcp : NetworkFraming::ModbusTcp;
    d.baudRate = 9600;
    d.responseTimeout = static_cast<uint16_t>(timeoutMs);
    return d;
}

LinkOptions Options(Medium medium, const std::string& ptyPath) {
    LinkOptions o;
    if (medium == Medium::SerialPty) o.portPath = ptyPath;
    o.earlyEnd = true;
    o.reopenIntervalMs = 200;
    return o;
}

size_t RequestSize(Medium medium) { return medium == Medium::ModbusTcp ? kMbapRequestSize : kRequestFrameSize; }

// The device of one test on either kind of medium: a scripted pty slave or a
// loopback device, both answering through the same script.
struct AnyDevice {
    AnyDevice(Medium medium, LoopbackDevice::Script script, bool flood = false) {
        if (medium == Medium::SerialPty) {
            slave = std::make_unique<test::ScriptedSlave>([script](const Bytes& request) {
                milliseconds delay{0};
                Bytes answer = script ? script(request, delay) : Bytes{};
                std::this_thread::sleep_for(delay);
                return answer;
            });
        } else {
            tcp = std::make_unique<LoopbackDevice>(RequestSize(medium), std::move(script), flood);
        }
    }
    uint16_t Port() const { return tcp ? tcp->Port() : 0; }
    std::string Path() const { return slave ? slave->Path() : std::string(); }
    size_t Requests() const { return tcp ? tcp->Requests() : slave->Requests().size(); }

    std::unique_ptr<test::ScriptedSlave> slave;
    std::unique_ptr<LoopbackDevice> tcp;
};

// The same answer to a request as it goes over `medium`: Modbus TCP carries
// the unit id and the PDU behind the request's MBAP header.
Bytes AnswerOver(Medium medium, const Bytes& request) {
    if (medium != Medium::ModbusTcp) return RegisterAnswer(request);
    const Bytes rtu(request.begin() + kMbapHeaderSize - 1, request.end());  // unit id and PDU
    const Bytes answer = RegisterAnswer(rtu);
    Bytes mbap{request[0], request[1], 0, 0, 0, static_cast<uint8_t>(answer.size() - 2)};
    mbap.insert(mbap.end(), answer.begin(), answer.end() - 2);
    return mbap;
}

// A device answers correctly, but the answer to register 11 comes 60 ms after
// the reply time-out: it must never be taken for the answer to register 50,
// asked right after.
TEST(HostilePeer, LateReplyNeverLandsInTheNextRequest) {
    const unsigned timeoutMs = 200;
    for (const Medium medium : {Medium::RtuOverTcp, Medium::SerialPty, Medium::ModbusTcp}) {
        SCOPED_TRACE(MediumName(medium));
        MemoryLogSink log;
        ScopedLogSink scope(&log);
        AnyDevice device(medium, [&](const Bytes& request, milliseconds& delay) {
            const size_t at = medium == Medium::ModbusTcp ? kMbapHeaderSize - 1 : 0;
            if (request[at + 3] == 11) delay = milliseconds(timeoutMs + 60);
            return AnswerOver(medium, request);
        });
        const std::unique_ptr<Link> link =
            MakeLink(Record(medium, device.Port(), timeoutMs), Options(medium, device.Path()));
        ASSERT_EQ(link->Open(), LinkError::None);
        for (int round = 0; round < 2; ++round) {
            ReplyBuffer reply{};
            const RequestFrame late = BuildReadRequest(1, 3, 11, 1);
            const size_t n11 = link->Exchange(late.data(), late.size(), true, reply);
            EXPECT_EQ(n11, 0u);
            const RequestFrame next = BuildReadRequest(1, 3, 50, 1);
            const size_t n = link->Exchange(next.data(), next.size(), true, reply);
            const Bytes expected = RegisterAnswer(Bytes(next.begin(), next.end()));
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(n)), expected) << "round " << round;
        }
    }
}

// A reply time-out of 0 against a silent device: every exchange still waits
// the medium's floor (5 ms on a serial line at 9600 baud, 20 ms on the
// network), so a second holds at most that many requests.
TEST(HostilePeer, ZeroTimeoutHasAFloor) {
    struct Case {
        Medium medium;
        size_t mostPerSecond;
    };
    for (const Case& c : {Case{Medium::SerialPty, 200}, Case{Medium::ModbusTcp, 50}, Case{Medium::RtuOverTcp, 50}}) {
        SCOPED_TRACE(MediumName(c.medium));
        MemoryLogSink log;
        ScopedLogSink scope(&log);
        AnyDevice device(c.medium, nullptr);
        const std::unique_ptr<Link> link = MakeLink(Record(c.medium, device.Port(), 0), Options(c.medium, device.Path()));
        ASSERT_EQ(link->Open(), LinkError::None);
        const RequestFrame request = BuildReadRequest(1, 3, 0, 1);
        ReplyBuffer reply{};
        size_t exchanges = 0;
        const auto end = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < end && exchanges < 100000) {
            EXPECT_EQ(link->Exchange(request.data(), request.size(), true, reply), 0u);
            ++exchanges;
        }
        EXPECT_LE(exchanges, c.mostPerSecond + 1);
        EXPECT_GE(exchanges, 1u);
    }
}

// The scan of a device that answers at once, with a time-out of 0 (a
// document's): the floor leaves it time to answer, so it is found.
TEST(HostilePeer, ZeroTimeoutScanStillFindsTheDevice) {
    LoopbackDevice device(kMbapRequestSize, [](const Bytes& request, milliseconds&) {
        // Unit 1 answers register 0 with 0x002A.
        if (request[6] != 1) return Bytes{};
        return Bytes{request[0], request[1], 0, 0, 0, 5, 1, 3, 2, 0x00, 0x2A};
    });
    LinkScanLine line(Record(Medium::ModbusTcp, device.Port(), 0), LinkOptions{});
    ScanOptions options;
    options.firstAddress = 1;
    options.lastAddress = 3;
    options.timeoutMs = 0;
    const ScanResult result = RunScan(line, options);
    ASSERT_EQ(result.finds.size(), 1u);
    EXPECT_EQ(result.finds[0].address, 1);
}

// A stop ends a poll at once whatever the reply time-out, in whichever wait
// the job is: the reply wait on each medium, the pause while a lost
// connection waits to be tried again.
TEST(HostilePeer, StopEndsEveryWaitOfThePoller) {
    struct Case {
        const char* name;
        Medium medium;
        bool dropsConnection;  // the peer closes every connection at once
    };
    const Case cases[] = {
        {"reply wait, serial line", Medium::SerialPty, false},
        {"reply wait, Modbus TCP", Medium::ModbusTcp, false},
        {"reply wait, RTU over TCP", Medium::RtuOverTcp, false},
        {"reconnect pause", Medium::ModbusTcp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDebugLevel(1);  // the loss of the connection is logged as an error
        MemoryLogSink log;
        ScopedLogSink scope(&log);
        AnyDevice device(c.medium, nullptr);
        std::unique_ptr<test::TcpPeer> closer;
        uint16_t port = device.Port();
        if (c.dropsConnection) {
            closer = std::make_unique<test::TcpPeer>();
            port = closer->Port();
        }
        nltConfigDoc doc;
        doc.device = Record(c.medium, port, 20000);
        doc.tags = {test::Param(1, 11)};
        PollerOptions options;
        options.link = Options(c.medium, device.Path());
        auto job = PollerJob::Start(doc, options);
        ASSERT_TRUE(job);
        if (c.dropsConnection) {
            ASSERT_GE(closer->Accept(), 0);
            closer->Shutdown();  // the first exchange finds the connection gone
            ASSERT_TRUE(test::WaitUntil([&] { return log.Contains("was lost"); }, std::chrono::seconds(5)));
        } else {
            ASSERT_TRUE(test::WaitUntil([&] { return device.Requests() >= 1; }, std::chrono::seconds(5)));
        }
        std::this_thread::sleep_for(milliseconds(100));  // well inside the wait
        const auto start = Clock::now();
        doc.Session().StopAndWait();
        // A hang check, not a speed goal: the wait would otherwise last 20 s.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_TRUE(job->Finished());
    }
}

// A peer that never stops sending: it is dropped and connected again (RTU over
// TCP), the line is given up on for the exchange (serial), and the link spends
// next to no CPU time on it.
TEST(HostilePeer, FloodIsDroppedCheaply) {
    for (const Medium medium : {Medium::RtuOverTcp, Medium::SerialPty}) {
        SCOPED_TRACE(MediumName(medium));
        MemoryLogSink log;
        ScopedLogSink scope(&log);
        std::unique_ptr<LoopbackDevice> tcp;
        std::unique_ptr<test::PtyPair> pty;
        std::atomic<bool> done{false};
        std::thread babbler;
        if (medium == Medium::RtuOverTcp) {
            tcp = std::make_unique<LoopbackDevice>(kRequestFrameSize, nullptr, true);
        } else {
            pty = std::make_unique<test::PtyPair>();
            ASSERT_TRUE(pty->ok());
            // Never blocked in a write: once the link stops reading, a full
            // line would otherwise keep the babbler from seeing `done`.
            ::fcntl(pty->Master(), F_SETFL, ::fcntl(pty->Master(), F_GETFL) | O_NONBLOCK);
            babbler = std::thread([&] {
                const Bytes junk(256, 0x55);
                while (!done) {
                    [[maybe_unused]] const ssize_t n = ::write(pty->Master(), junk.data(), junk.size());
                    pty->Drain(milliseconds(1));
                }
            });
        }
        const std::unique_ptr<Link> link = MakeLink(Record(medium, tcp ? tcp->Port() : 0, 100),
                                                    Options(medium, pty ? pty->SlavePath() : std::string()));
        ASSERT_EQ(link->Open(), LinkError::None);
        const RequestFrame request = BuildReadRequest(1, 3, 0, 2);
        ReplyBuffer reply{};
        const auto cpuStart = ThreadCpuTime();
        const auto start = Clock::now();
        size_t exchanges = 0;
        while (Clock::now() - start < std::chrono::seconds(3)) {
            const size_t n = link->Exchange(request.data(), request.size(), true, reply);
            EXPECT_TRUE(n == 0 || n > kReplyBufferSize) << n;  // never a reply
            ++exchanges;
        }
        const auto cpu = ThreadCpuTime() - cpuStart;
        const auto wall = Clock::now() - start;
        done = true;
        if (babbler.joinable()) babbler.join();
        EXPECT_GE(exchanges, 2u);
        // Near idle: well under a tenth of the time spent.
        EXPECT_LT(cpu, std::chrono::duration_cast<std::chrono::microseconds>(wall) / 10);
        if (tcp) {
            EXPECT_GE(tcp->Connections(), 2u);
        }
    }
}

}  // namespace
}  // namespace nlt
