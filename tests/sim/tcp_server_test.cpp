// The simulator served over TCP: answers to Modbus TCP and RTU-over-TCP
// requests, several clients in turn, the connection limit, silent and hostile
// clients, faults; and mbpoll, a master nobody here wrote, over Modbus TCP.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "common/mbap_frame.h"
#include "common/shell.h"
#include "common/tcp_peer.h"
#include "common/wait.h"
#include "link/tcp_socket.h"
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
        std::string error;
        ASSERT_TRUE(SplitHostPort(address_, where, error)) << error;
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

TEST_F(TcpServer, RefusesConnectionsPastTheLimit) {
    SimulatorOptions options;
    options.maxConnections = 4;
    Start(NetworkFraming::ModbusTcp, options);
    std::vector<std::unique_ptr<TcpSocket>> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(Connect());
    ASSERT_TRUE(test::WaitUntil([&] { return sim_->Counters().connections == 4; }));
    auto extra = Connect();
    EXPECT_TRUE(ClosedByServer(*extra));
    EXPECT_EQ(sim_->Counters().refused, 1u);
    EXPECT_EQ(Ask(*clients[3], MbapFrame(1, Body(ReadRequest(5, 3, 11, 1))), 11), MbapFrame(1, {5, 3, 2, 0x00, 0x42}));
    // A place that frees up is taken again.
    clients[0].reset();
    ASSERT_TRUE(test::WaitUntil([&] {
        auto again = Connect();
        return Ask(*again, MbapFrame(2, Body(ReadRequest(5, 3, 11, 1))), 11).size() == 11;
    }));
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
