// The simulator served over TCP: answers to Modbus TCP and RTU-over-TCP
// requests, several clients in turn, the connection limit, silent and hostile
// clients, faults; and mbpoll, a master nobody here wrote, over Modbus TCP.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "common/mbap_frame.h"
#include "common/shell.h"
#include "common/tcp_peer.h"
#include "common/wait.h"
#include "link/tcp_socket.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"
#include "sim/support/line.h"

using namespace nlt;
using namespace nlt::sim;
using namespace nlt::simtest;
using namespace std::chrono_literals;
using test::MbapFrame;
using test::ReadBytes;
using test::WriteBytes;

namespace {

// The same request as an RTU frame without its CRC: unit id and PDU.
Bytes Body(const Bytes& rtu) { return Bytes(rtu.begin(), rtu.end() - 2); }

class TcpServer : public ::testing::Test {
protected:
    void Start(NetworkFraming framing, SimulatorOptions options = {}) {
        nltConfigDoc doc;
        doc.tags = {Tag(10, 16, 0x1234), Tag(11, 16, 0x0042)};
        options.address = 5;
        sim_ = std::make_unique<DeviceSimulator>(doc, options);
        address_ = sim_->StartTcp("127.0.0.1", 0, framing);
        HostAndPort where;
        ASSERT_EQ(SplitHostPort(address_, where), HostPortError::None) << address_;
        port_ = where.port;
    }

    std::unique_ptr<TcpSocket> Connect() {
        auto s = std::make_unique<TcpSocket>();
        EXPECT_TRUE(s->Connect("127.0.0.1", port_, 2s)) << s->LastError();
        return s;
    }

    Bytes Ask(TcpSocket& s, const Bytes& request, size_t replySize, std::chrono::milliseconds wait = 2s) {
        WriteBytes(s.NativeHandle(), request);
        return ReadBytes(s.NativeHandle(), replySize, wait);
    }

    // True once the server has closed the connection.
    static bool ClosedByServer(TcpSocket& s) {
        uint8_t b = 0;
        size_t got = 0;
        return s.ReadSome(&b, 1, std::chrono::steady_clock::now() + 3s, got) == TcpSocket::Io::Closed;
    }

    std::unique_ptr<DeviceSimulator> sim_;
    std::string address_;
    uint16_t port_ = 0;
};

TEST_F(TcpServer, AnswersModbusTcpUnderTheRequestsHeader) {
    Start(NetworkFraming::ModbusTcp);
    EXPECT_EQ(address_, "127.0.0.1:" + std::to_string(port_));
    auto s = Connect();
    EXPECT_EQ(Ask(*s, MbapFrame(0x0A0B, Body(ReadRequest(5, 3, 10, 2))), 13),
              MbapFrame(0x0A0B, {5, 3, 4, 0x12, 0x34, 0x00, 0x42}));
    EXPECT_EQ(Ask(*s, MbapFrame(7, Body(WriteSingle(5, 11, 9))), 12), MbapFrame(7, Body(WriteSingle(5, 11, 9))));
    EXPECT_EQ(Ask(*s, MbapFrame(8, Body(ReadRequest(5, 3, 14, 1))), 9), MbapFrame(8, {5, 0x83, 2}));
    EXPECT_EQ(sim_->HoldingRegister(11), 9);
}

TEST_F(TcpServer, AnswersRtuFramesOverTheStream) {
    Start(NetworkFraming::RtuOverTcp);
    auto s = Connect();
    EXPECT_EQ(Ask(*s, ReadRequest(5, 3, 10, 2), 9), WithCrc({5, 3, 4, 0x12, 0x34, 0x00, 0x42}));
    // Noise is dropped at the silence after it; the next request is answered.
    WriteBytes(s->NativeHandle(), {0xFF, 0x00, 0x13});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Ask(*s, WriteSingle(5, 10, 1), 8), WriteSingle(5, 10, 1));
    EXPECT_EQ(sim_->Counters().badFrames, 1u);
}

// Three clients with requests in flight at once: each gets its own answers.
TEST_F(TcpServer, ServesSeveralClientsInTurn) {
    Start(NetworkFraming::ModbusTcp);
    std::vector<std::unique_ptr<TcpSocket>> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(Connect());
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < clients.size(); ++i)
            WriteBytes(clients[i]->NativeHandle(),
                       MbapFrame(static_cast<uint16_t>(100 * i + round), Body(ReadRequest(5, 3, 10, 1))));
        for (size_t i = 0; i < clients.size(); ++i)
            EXPECT_EQ(ReadBytes(clients[i]->NativeHandle(), 11, 2s),
                      MbapFrame(static_cast<uint16_t>(100 * i + round), {5, 3, 2, 0x12, 0x34}));
    }
    EXPECT_EQ(sim_->Counters().connections, 3u);
}

// Clients that trickle a byte now and then hold every place: a new client
// takes the place of the one longest without a complete request.
TEST_F(TcpServer, ANewClientTakesThePlaceOfTheLongestQuiet) {
    Start(NetworkFraming::ModbusTcp);
    std::vector<std::unique_ptr<TcpSocket>> tricklers;
    for (int i = 0; i < 16; ++i) {
        tricklers.push_back(Connect());
        // Keep the accept order, so that the first one is the longest quiet.
        ASSERT_TRUE(test::WaitUntil([&] { return sim_->Counters().connections == static_cast<uint64_t>(i + 1); }));
    }
    for (auto& t : tricklers) WriteBytes(t->NativeHandle(), {0});
    auto fresh = Connect();
    EXPECT_EQ(Ask(*fresh, MbapFrame(1, Body(ReadRequest(5, 3, 11, 1))), 11), MbapFrame(1, {5, 3, 2, 0x00, 0x42}));
    EXPECT_TRUE(ClosedByServer(*tricklers[0]));
    EXPECT_EQ(sim_->Counters().dropped, 1u);
    // A client that asks keeps its place: the next newcomer takes the next quiet one.
    auto second = Connect();
    EXPECT_EQ(Ask(*second, MbapFrame(2, Body(ReadRequest(5, 3, 10, 1))), 11), MbapFrame(2, {5, 3, 2, 0x12, 0x34}));
    EXPECT_TRUE(ClosedByServer(*tricklers[1]));
    EXPECT_EQ(Ask(*fresh, MbapFrame(3, Body(ReadRequest(5, 3, 11, 1))), 11), MbapFrame(3, {5, 3, 2, 0x00, 0x42}));
    // A place that frees up is taken without anybody giving theirs.
    tricklers.back().reset();
    auto third = Connect();
    EXPECT_EQ(Ask(*third, MbapFrame(4, Body(ReadRequest(5, 3, 10, 1))), 11), MbapFrame(4, {5, 3, 2, 0x12, 0x34}));
    EXPECT_EQ(sim_->Counters().dropped, 2u);
    EXPECT_EQ(sim_->Counters().refused, 0u);
}

// A client that sends requests and never reads the answers is no longer read
// once its answers back up, and goes after a few seconds without progress;
// the others are served as before.
TEST_F(TcpServer, AClientThatNeverReadsCostsTheOthersNothing) {
    nltConfigDoc doc;
    for (int32_t a = 0; a < 125; ++a) doc.tags.push_back(Tag(a, 16, a));
    SimulatorOptions options;
    options.address = 5;
    sim_ = std::make_unique<DeviceSimulator>(doc, options);
    HostAndPort where;
    ASSERT_EQ(SplitHostPort(sim_->StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp), where), HostPortError::None);
    port_ = where.port;

    // A small receive window from the start, so that the answers back up soon.
    const int hog = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(hog, 0);
    const int small = 4096;
    ::setsockopt(hog, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(hog, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    // 125-register reads, 50 at a time, until the server takes no more for a while.
    Bytes batch;
    for (int i = 0; i < 50; ++i) {
        const Bytes rq = MbapFrame(static_cast<uint16_t>(i), Body(ReadRequest(5, 3, 0, 125)));
        batch.insert(batch.end(), rq.begin(), rq.end());
    }
    auto lastTaken = std::chrono::steady_clock::now();
    for (auto end = lastTaken + 15s; std::chrono::steady_clock::now() < end;) {
        if (::send(hog, batch.data(), batch.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0)
            lastTaken = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - lastTaken > 500ms)
            break;
        else
            std::this_thread::sleep_for(1ms);
    }

    auto good = Connect();
    for (uint16_t i = 0; i < 3; ++i) {
        const Bytes reply = Ask(*good, MbapFrame(i, Body(ReadRequest(5, 3, 7, 1))), 11, 3s);
        EXPECT_EQ(reply, MbapFrame(i, {5, 3, 2, 0x00, 0x07}));
    }
    EXPECT_TRUE(test::WaitUntil([&] { return sim_->Counters().dropped == 1; }));
    EXPECT_EQ(Ask(*good, MbapFrame(9, Body(ReadRequest(5, 3, 8, 1))), 11), MbapFrame(9, {5, 3, 2, 0x00, 0x08}));
    ::close(hog);
}

// A client that stays silent is dropped; one that talks stays.
TEST_F(TcpServer, DropsASilentClient) {
    SimulatorOptions options;
    options.idleDrop = 300ms;
    Start(NetworkFraming::ModbusTcp, options);
    auto silent = Connect();
    auto talker = Connect();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Ask(*talker, MbapFrame(static_cast<uint16_t>(i), Body(ReadRequest(5, 3, 10, 1))), 11).size(), 11u);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(ClosedByServer(*silent));
    EXPECT_EQ(Ask(*talker, MbapFrame(9, Body(ReadRequest(5, 3, 10, 1))), 11).size(), 11u);
    EXPECT_EQ(sim_->Counters().dropped, 1u);
}

// A header no request can have costs its sender the connection, nobody else anything.
TEST_F(TcpServer, DropsAClientWithAHostileHeader) {
    const Bytes hostile[] = {
        {0, 1, 0, 0, 0xEA, 0x60, 5, 3, 0, 10, 0, 1},  // length 60000
        {0, 1, 0, 0, 0, 0, 5},                        // length 0
        {0, 1, 0, 7, 0, 6, 5, 3, 0, 10, 0, 1},        // protocol 7
    };
    Start(NetworkFraming::ModbusTcp);
    auto good = Connect();
    uint64_t dropped = 0;
    for (const Bytes& h : hostile) {
        auto bad = Connect();
        WriteBytes(bad->NativeHandle(), h);
        EXPECT_TRUE(ClosedByServer(*bad));
        EXPECT_EQ(sim_->Counters().dropped, ++dropped);
        EXPECT_EQ(Ask(*good, MbapFrame(3, Body(ReadRequest(5, 3, 10, 1))), 11), MbapFrame(3, {5, 3, 2, 0x12, 0x34}));
    }
}

// Over Modbus TCP unit ids 0 and 255 address the server itself: answered
// under the request's unit id, a write carried out and echoed. RTU frames over
// the stream keep the line's rules: 0 is a broadcast (carried out, never
// answered), 255 another device.
TEST_F(TcpServer, UnitIdsZeroAnd255) {
    struct Case {
        const char* name;
        NetworkFraming framing;
        uint8_t unit;
        bool answered;
        uint16_t written;  // register 11 afterwards
    } cases[] = {
        {"Modbus TCP, unit 0", NetworkFraming::ModbusTcp, 0, true, 100},
        {"Modbus TCP, unit 255", NetworkFraming::ModbusTcp, 255, true, 255},
        {"Modbus TCP, unit 6", NetworkFraming::ModbusTcp, 6, false, 0x42},
        {"RTU over TCP, unit 0", NetworkFraming::RtuOverTcp, 0, false, 100},
        {"RTU over TCP, unit 255", NetworkFraming::RtuOverTcp, 255, false, 0x42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.framing);
        auto s = Connect();
        const bool mbap = c.framing == NetworkFraming::ModbusTcp;
        const uint16_t value = c.unit == 0 ? 100 : c.unit;
        const Bytes read = ReadRequest(c.unit, 3, 10, 1), write = WriteSingle(c.unit, 11, value);
        const Bytes readReply = mbap ? Ask(*s, MbapFrame(4, Body(read)), 11, 300ms) : Ask(*s, read, 7, 300ms);
        const Bytes writeReply = mbap ? Ask(*s, MbapFrame(5, Body(write)), 12, 300ms) : Ask(*s, write, 8, 300ms);
        if (c.answered) {
            EXPECT_EQ(readReply, MbapFrame(4, {c.unit, 3, 2, 0x12, 0x34}));
            EXPECT_EQ(writeReply, MbapFrame(5, Body(write)));
        } else {
            EXPECT_TRUE(readReply.empty());
            EXPECT_TRUE(writeReply.empty());
        }
        EXPECT_EQ(sim_->HoldingRegister(11), c.written);
        sim_.reset();
    }
}

// Several devices over TCP. Modbus TCP makes the simulator a gateway in front
// of their line: the unit id is the device address, 0 a broadcast (carried
// out by every device, never answered), a unit no device has gets exception
// 0x0B. RTU frames over the stream keep the line's rules: no device, no answer.
TEST_F(TcpServer, UnitIdsOfSeveralDevices) {
    struct Case {
        const char* name;
        NetworkFraming framing;
        uint8_t unit;
        Bytes reply;  // to a read of register 10 (RTU frame without its CRC); empty: none
        uint16_t written5, written6;  // register 11 of devices 5 and 6 after a write of 77
    } cases[] = {
        {"Modbus TCP, unit 5", NetworkFraming::ModbusTcp, 5, {5, 3, 2, 0x12, 0x34}, 77, 0x0066},
        {"Modbus TCP, unit 6", NetworkFraming::ModbusTcp, 6, {6, 3, 2, 0x00, 0x65}, 0x0042, 77},
        {"Modbus TCP, unit 0", NetworkFraming::ModbusTcp, 0, {}, 77, 77},
        {"Modbus TCP, unit 7", NetworkFraming::ModbusTcp, 7, {7, 0x83, 0x0B}, 0x0042, 0x0066},
        {"Modbus TCP, unit 255", NetworkFraming::ModbusTcp, 255, {255, 0x83, 0x0B}, 0x0042, 0x0066},
        {"RTU over TCP, unit 6", NetworkFraming::RtuOverTcp, 6, {6, 3, 2, 0x00, 0x65}, 0x0042, 77},
        {"RTU over TCP, unit 0", NetworkFraming::RtuOverTcp, 0, {}, 77, 77},
        {"RTU over TCP, unit 7", NetworkFraming::RtuOverTcp, 7, {}, 0x0042, 0x0066},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc second;
        second.tags = {Tag(10, 16, 0x0065), Tag(11, 16, 0x0066)};
        SimulatedDeviceOptions at6;
        at6.address = 6;
        nltConfigDoc first;
        first.tags = {Tag(10, 16, 0x1234), Tag(11, 16, 0x0042)};
        SimulatorOptions options;
        options.address = 5;
        sim_ = std::make_unique<DeviceSimulator>(first, options);
        sim_->AddDevice(second, at6);
        address_ = sim_->StartTcp("127.0.0.1", 0, c.framing);
        HostAndPort where;
        ASSERT_EQ(SplitHostPort(address_, where), HostPortError::None) << address_;
        port_ = where.port;
        auto s = Connect();
        const bool mbap = c.framing == NetworkFraming::ModbusTcp;
        const Bytes write = WriteSingle(c.unit, 11, 77);
        // What a read gets, the write the same: an echo, or the same exception.
        Bytes writeAnswer;
        if (!c.reply.empty()) writeAnswer = (c.reply[1] & 0x80) != 0 ? Bytes{c.unit, 0x86, 0x0B} : Body(write);
        auto ask = [&](uint16_t transaction, const Bytes& rtu, const Bytes& answer) {
            const size_t size = answer.empty() ? rtu.size() : answer.size() + (mbap ? 6 : 2);
            const Bytes got = mbap ? Ask(*s, MbapFrame(transaction, Body(rtu)), size, 300ms) : Ask(*s, rtu, size, 300ms);
            if (answer.empty())
                EXPECT_TRUE(got.empty());
            else
                EXPECT_EQ(got, mbap ? MbapFrame(transaction, answer) : WithCrc(answer));
        };
        ask(4, ReadRequest(c.unit, 3, 10, 1), c.reply);
        ask(5, write, writeAnswer);
        EXPECT_EQ(sim_->HoldingRegister(Unit{5}, 11), c.written5);
        EXPECT_EQ(sim_->HoldingRegister(Unit{6}, 11), c.written6);
        sim_.reset();
    }
}

TEST_F(TcpServer, FaultsActAsOnTheLine) {
    SimulatorOptions options;
    options.faults = {FaultSpec::Parse("silence:2"), FaultSpec::Parse("badcrc:3"), FaultSpec::Parse("exception:5:6")};
    Start(NetworkFraming::ModbusTcp, options);
    auto s = Connect();
    const Bytes rq = Body(ReadRequest(5, 3, 10, 1));
    EXPECT_EQ(Ask(*s, MbapFrame(1, rq), 11), MbapFrame(1, {5, 3, 2, 0x12, 0x34}));
    EXPECT_TRUE(Ask(*s, MbapFrame(2, rq), 11, 300ms).empty());  // silence
    const Bytes third = Ask(*s, MbapFrame(3, rq), 11);
    ASSERT_EQ(third.size(), 11u);
    EXPECT_NE(third[2] | third[3], 0);  // a bad CRC has nothing to spoil but the protocol id
    EXPECT_TRUE(Ask(*s, MbapFrame(4, rq), 11, 300ms).empty());  // every second request
    EXPECT_EQ(Ask(*s, MbapFrame(5, rq), 9), MbapFrame(5, {5, 0x83, 6}));
    EXPECT_TRUE(Ask(*s, MbapFrame(6, rq), 11, 300ms).empty());
    EXPECT_EQ(Ask(*s, MbapFrame(7, rq), 11), MbapFrame(7, {5, 3, 2, 0x12, 0x34}));
}

class MbpollTcp : public TcpServer {
protected:
    void SetUp() override {
        if (!test::Installed("mbpoll")) GTEST_SKIP() << "mbpoll is not installed";
        Start(NetworkFraming::ModbusTcp);
    }
    test::ShellResult Mbpoll(const std::string& options, const std::string& values = "") {
        return test::RunShell("timeout 20 mbpoll -m tcp -p " + std::to_string(port_) + " -o 1 -1 " + options +
                              " 127.0.0.1 " + values + " 2>&1");
    }
};

TEST_F(MbpollTcp, ReadsWritesAndSeesExceptions) {
    test::ShellResult r = Mbpoll("-a 5 -t 4 -r 11 -c 2");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("[11]: \t4660"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[12]: \t66"), std::string::npos) << r.out;
    r = Mbpoll("-a 5 -t 4 -r 12", "1234");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(sim_->HoldingRegister(11), 1234);
    r = Mbpoll("-a 5 -t 4 -r 15 -c 1");
    EXPECT_NE(r.out.find("Illegal data address"), std::string::npos) << r.out;
}

}  // namespace
