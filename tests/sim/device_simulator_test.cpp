// The simulator on a real pseudo-terminal, driven with hand-built frames.
#include <gtest/gtest.h>

#include <thread>

#include "protocol/crc.h"
#include "protocol/frames.h"
#include "link/serial_port.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"
#include "sim/rtu_slave.h"
#include "sim/support/line.h"

using namespace nlt;
using namespace nlt::sim;
using namespace nlt::simtest;
using namespace std::chrono_literals;

namespace {

// Function 3 at 20 reads 0x1234 0x5678, so the 32-bit tag is served high word first. The tag at
// 100 answers function 4 and the one at 5 answers function 1, while addresses 200 to 299 each hold
// their own address for the 100-register read below.
void FillDocument(nltConfigDoc& doc) {
    opcTagInfo group = Tag(0, 16, 0);
    group.kind = kKindGroup;
    doc.tags = {group, Tag(10, 16, 0x0102), Tag(11, 16, 0x0304), Tag(20, 32, 0x12345678), Tag(100, 16, 7, 4, 0),
                Tag(5, 1, 1, 1, 0)};
    for (int a = 200; a < 300; ++a) doc.tags.push_back(Tag(a, 16, a));
}

// Members are destroyed in reverse order: the line, then the simulator, then the document it was
// built from. The document is filled before the simulator is constructed from it.
struct Running {
    nltConfigDoc doc;
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<ClientLine> line;

    explicit Running(SimulatorOptions options = {}) {
        FillDocument(doc);
        sim = std::make_unique<DeviceSimulator>(doc, options);
        line = std::make_unique<ClientLine>(sim->StartPty());
        EXPECT_TRUE(line->ok());
    }
};

bool CrcOk(const Bytes& b) { return FrameCrcValid(b.data(), b.size()); }

}  // namespace

TEST(DeviceSimulator, AnswersOverThePty) {
    Running r;
    EXPECT_EQ(r.line->Exchange(ReadRequest(1, 3, 20, 2)), WithCrc({1, 3, 4, 0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(r.line->Exchange(ReadRequest(1, 4, 100, 1)), WithCrc({1, 4, 2, 0, 7}));
    EXPECT_EQ(r.line->Exchange(ReadRequest(1, 1, 5, 1)), WithCrc({1, 1, 1, 1}));
    // No tag covers register 12, so the device replies with function 0x83 (0x80 | 3) and exception
    // code 2.
    EXPECT_EQ(r.line->Exchange(ReadRequest(1, 3, 12, 1)), WithCrc({1, 0x83, 2}));
    // A single write's reply echoes the request byte for byte, and a multiple write's reply echoes
    // its address and count.
    EXPECT_EQ(r.line->Exchange(WriteSingle(1, 11, 0xABCD)), WriteSingle(1, 11, 0xABCD));
    EXPECT_EQ(r.sim->HoldingRegister(11), 0xABCD);
    EXPECT_EQ(r.line->Exchange(WriteMultiple(1, 20, {0xAAAA, 0x5555})), WithCrc({1, 16, 0, 20, 0, 2}));
    EXPECT_EQ(r.sim->HoldingRegister32(20), 0xAAAA5555u);
    EXPECT_EQ(r.line->Exchange(ReadRequest(1, 3, 10, 2)), WithCrc({1, 3, 4, 0x01, 0x02, 0xAB, 0xCD}));

    Bytes big = r.line->Exchange(ReadRequest(1, 3, 200, 100));
    // 100 registers give 3 header bytes, 200 data bytes and 2 CRC bytes, 205 in all.
    ASSERT_EQ(big.size(), 205u);
    EXPECT_TRUE(CrcOk(big));
    // Byte 3 + 2*99 + 1 is the low byte of the 100th register, address 299, which is 299 & 0xFF =
    // 43.
    EXPECT_EQ(big[3 + 2 * 99 + 1], 299 & 0xFF);

    // The document itself is not touched by the device's writes.
    EXPECT_EQ(r.doc.tags[2].rawValue, 0x0304);
    const SimulatorCounters c = r.sim->Counters();
    // All eight exchanges above count as requests and replies, the exception reply among them.
    EXPECT_EQ(c.requests, 8u);
    EXPECT_EQ(c.replies, 8u);
    EXPECT_EQ(c.exceptions, 1u);
}

TEST(DeviceSimulator, IgnoresOtherAddressesAndBadFramesAndServesBroadcastWrites) {
    Running r;
    EXPECT_TRUE(r.line->Exchange(ReadRequest(2, 3, 10, 1)).empty());
    Bytes corrupt = ReadRequest(1, 3, 10, 1);
    // The 8-byte request's index 7 is its last CRC byte, so the frame fails its CRC.
    corrupt[7] ^= 0x01;
    EXPECT_TRUE(r.line->Exchange(corrupt).empty());
    // A broadcast to address 0 is carried out but gets no reply.
    EXPECT_TRUE(r.line->Exchange(WriteSingle(0, 10, 0x7777)).empty());
    EXPECT_EQ(r.sim->HoldingRegister(10), 0x7777);
    // Still answers afterwards.
    EXPECT_EQ(r.line->Exchange(ReadRequest(1, 3, 10, 1)), WithCrc({1, 3, 2, 0x77, 0x77}));
    const SimulatorCounters c = r.sim->Counters();
    EXPECT_EQ(c.otherAddress, 1u);
    EXPECT_EQ(c.badFrames, 1u);
    EXPECT_EQ(c.broadcasts, 1u);
    // Other addresses, bad frames and broadcasts are counted apart, so only the final read is a
    // request.
    EXPECT_EQ(c.requests, 1u);
}

TEST(DeviceSimulator, FramesEndAtTheInterFrameSilence) {
    SimulatorOptions options;
    // A character is 11 bits, so at 600 baud it takes 18.3 ms.
    options.baud = 600;  // 3.5 characters are 64 ms: room for a busy machine
    Running r(options);
    const Bytes request = ReadRequest(1, 3, 10, 1);
    // Pieces closer than the gap make one frame.
    r.line->Send(Bytes(request.begin(), request.begin() + 3));
    r.line->Send(Bytes(request.begin() + 3, request.end()));
    EXPECT_EQ(r.line->Receive(), WithCrc({1, 3, 2, 0x01, 0x02}));
    // A pause longer than the gap splits it into two pieces of noise.
    r.line->Send(Bytes(request.begin(), request.begin() + 3));
    std::this_thread::sleep_for(300ms);
    r.line->Send(Bytes(request.begin() + 3, request.end()));
    // Each piece fails its CRC on its own, which makes the two bad frames counted next.
    EXPECT_TRUE(r.line->Receive().empty());
    EXPECT_EQ(r.sim->Counters().badFrames, 2u);
    // A request of a function without a fixed shape ends at the silence.
    EXPECT_EQ(r.line->Exchange(WithCrc({1, 0x2B, 0x0E, 0x01, 0x00})), WithCrc({1, 0xAB, 1}));
}

// Each fault is given a period of 2: the first and third requests get normal replies and only the
// second is faulted, so the fault counter ends at 1. Each check sees the timed chunks of the
// faulted reply. A late reply must come at least 290 ms after sending, allowing 10 ms slack on
// 300. A split reply must come as two pieces at least 150 ms apart that join into the normal
// reply. Bad CRC and garbage keep the normal length but fail the CRC.
TEST(DeviceSimulator, InjectsEachFaultOnEveryNthRequest) {
    const Bytes request = ReadRequest(1, 3, 10, 2);
    const Bytes normal = WithCrc({1, 3, 4, 0x01, 0x02, 0x03, 0x04});
    struct Case {
        const char* faultText;
        void (*check)(const std::vector<Chunk>& chunks, const Bytes& normal, std::chrono::steady_clock::time_point sent);
    } cases[] = {
        {"silence:2", [](const auto& chunks, const Bytes&, auto) { EXPECT_TRUE(chunks.empty()); }},
        {"badcrc:2",
         [](const auto& chunks, const Bytes& n, auto) {
             Bytes got;
             for (auto& c : chunks) got.insert(got.end(), c.bytes.begin(), c.bytes.end());
             ASSERT_EQ(got.size(), n.size());
             EXPECT_TRUE(std::equal(n.begin(), n.end() - 2, got.begin()));
             EXPECT_FALSE(CrcOk(got));
         }},
        {"exception:2:6",
         [](const auto& chunks, const Bytes&, auto) {
             ASSERT_FALSE(chunks.empty());
             EXPECT_EQ(chunks[0].bytes, WithCrc({1, 0x83, 6}));
         }},
        {"late:2:300",
         [](const auto& chunks, const Bytes& n, auto sent) {
             ASSERT_FALSE(chunks.empty());
             EXPECT_GE(chunks[0].at - sent, 290ms);
             EXPECT_EQ(chunks[0].bytes, n);
         }},
        {"split:2:200",
         [](const auto& chunks, const Bytes& n, auto) {
             ASSERT_EQ(chunks.size(), 2u);
             EXPECT_GE(chunks[1].at - chunks[0].at, 150ms);
             Bytes got = chunks[0].bytes;
             got.insert(got.end(), chunks[1].bytes.begin(), chunks[1].bytes.end());
             EXPECT_EQ(got, n);
         }},
        {"garbage:2",
         [](const auto& chunks, const Bytes& n, auto) {
             Bytes got;
             for (auto& c : chunks) got.insert(got.end(), c.bytes.begin(), c.bytes.end());
             EXPECT_EQ(got.size(), n.size());
             EXPECT_NE(got, n);
             EXPECT_FALSE(CrcOk(got));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faultText);
        SimulatorOptions options;
        options.faults = {FaultSpec::Parse(c.faultText)};
        Running r(options);
        EXPECT_EQ(r.line->Exchange(request), normal) << "the first request is not faulted";
        r.line->Send(request);
        const auto sent = std::chrono::steady_clock::now();
        c.check(r.line->ReceiveChunks(1000ms, 400ms), normal, sent);
        EXPECT_EQ(r.line->Exchange(request), normal) << "the third request is not faulted";
        EXPECT_EQ(r.sim->Counters().faults, 1u);
    }
}

// With silence the write is still applied, though no reply comes, so the test waits on the handled
// count instead of a reply. An injected exception leaves register 10 at its document value 0x0102.
TEST(DeviceSimulator, WritesAreCarriedOutUnlessAnExceptionIsInjected) {
    for (const char* faultText : {"silence:1", "exception:1:4"}) {
        SimulatorOptions options;
        options.faults = {FaultSpec::Parse(faultText)};
        Running r(options);
        r.line->Send(WriteSingle(1, 10, 0x4242));
        ASSERT_TRUE(r.sim->WaitForHandled(1, 2s));
        EXPECT_EQ(r.sim->HoldingRegister(10), std::string(faultText) == "silence:1" ? 0x4242 : 0x0102) << faultText;
    }
}

TEST(DeviceSimulator, PacedRepliesTakeTheLineTime) {
    SimulatorOptions options;
    options.baud = 1200;  // 9.17 ms a character
    options.pace = true;
    options.turnaroundMs = 20;
    Running r(options);
    // Ten registers give 3 + 20 + 2 = 25 bytes, and the request is 8 bytes.
    r.line->Send(ReadRequest(1, 3, 200, 10));  // 25-byte reply
    const auto sent = std::chrono::steady_clock::now();
    const auto chunks = r.line->ReceiveChunks(2000ms, 200ms);
    ASSERT_FALSE(chunks.empty());
    Bytes got;
    for (auto& c : chunks) got.insert(got.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(got.size(), 25u);
    EXPECT_TRUE(CrcOk(got));
    // Lower bounds only: request 8 chars + gap 3.5 + turnaround, then 25 chars.
    // A first read that came late holds more bytes; the bytes after it still
    // take their line time (byte i leaves i characters after the first).
    const auto charTime = CharacterTime(1200);
    EXPECT_GE(chunks.front().at - sent, charTime * 8 + InterFrameGap(1200) + 20ms);
    const auto firstRead = static_cast<int>(chunks.front().bytes.size());
    EXPECT_GE(chunks.back().at - chunks.front().at, charTime * (24 - firstRead));
    EXPECT_GE(chunks.size(), 5u) << "bytes trickle in at the line rate";
}

TEST(DeviceSimulator, LineTiming) {
    // A character is 11 bits: 11 / 9600 s = 1145833.3 ns, truncated to whole nanoseconds. The gap
    // is 3.5 characters, 4010416.7 ns, also truncated. Above 19200 baud the gap is the fixed 1.75
    // ms of the Modbus serial line standard, not 3.5 characters (1.0 ms at 38400).
    EXPECT_EQ(CharacterTime(9600), std::chrono::nanoseconds(1145833));
    EXPECT_EQ(InterFrameGap(9600), std::chrono::nanoseconds(4010416));
    EXPECT_EQ(InterFrameGap(19200), std::chrono::nanoseconds(2005208));
    EXPECT_EQ(InterFrameGap(38400), 1750us);
}

// The reply is held for 60 s. Stop must still return within 5 s, and no reply is counted.
TEST(DeviceSimulator, StopsPromptlyInTheMiddleOfALateReply) {
    SimulatorOptions options;
    options.faults = {FaultSpec::Parse("late:1:60000")};
    Running r(options);
    r.line->Send(ReadRequest(1, 3, 10, 1));
    // Waits up to 2 s for the request to be counted, so that Stop lands while the late reply is
    // pending.
    for (int i = 0; i < 200 && r.sim->Counters().requests == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(r.sim->Counters().requests, 1u);
    const auto before = std::chrono::steady_clock::now();
    r.sim->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_FALSE(r.sim->Running());
    EXPECT_EQ(r.sim->Counters().replies, 0u);
}

// An empty register map is enough here: the path fails to open, Start throws std::system_error,
// and the simulator is left not running.
TEST(DeviceSimulator, StartOnAMissingPathThrows) {
    RegisterMap map;
    DeviceSimulator sim(map);
    EXPECT_THROW(sim.Start("/nonexistent/tty"), std::system_error);
    EXPECT_FALSE(sim.Running());
}

// A master opens the simulator's pty with its own settings (this program's
// serial port, as a scan would); the device answers only at its own.
TEST(DeviceSimulator, AnswersOnlyAMasterAtItsOwnLineSettings) {
    SimulatorOptions options;
    options.baud = 19200;
    options.parity = 2;
    options.checkLine = true;
    Running r(options);
    struct Case {
        uint32_t baud;
        uint8_t parity;
        uint8_t stopBits;
        bool answers;
    } cases[] = {
        {19200, 2, 0, true}, {9600, 2, 0, false}, {19200, 0, 0, false},
        {19200, 1, 0, false}, {19200, 2, 2, false}, {115200, 2, 0, false},
    };
    uint64_t mismatches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + " parity " + std::to_string(c.parity) + " stop " +
                     std::to_string(c.stopBits));
        SerialPort master;
        ASSERT_EQ(master.OpenPath(r.sim->Path(), c.baud, c.parity, c.stopBits), LinkError::None);
        ReplyBuffer reply{};
        const RequestFrame request = BuildReadRequest(1, 3, 10, 1);
        const size_t n = master.ExchangeWithin(request.data(), request.size(), true, 150, reply);
        if (c.answers) {
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(n)), WithCrc({1, 3, 2, 0x01, 0x02}));
        } else {
            EXPECT_EQ(n, 0u);
            ++mismatches;
        }
        // lineMismatches grows by one for each refused master and stays unchanged for the matching
        // one.
        EXPECT_EQ(r.sim->Counters().lineMismatches, mismatches);
    }
}

TEST(DeviceSimulator, WithoutTheLineCheckAnySettingsDo) {
    Running r;
    SerialPort master;
    ASSERT_EQ(master.OpenPath(r.sim->Path(), 115200, 1, 2), LinkError::None);
    ReplyBuffer reply{};
    const RequestFrame request = BuildReadRequest(1, 3, 10, 1);
    // With checkLine left at its default, a master at other settings still gets the 7-byte reply:
    // address, function, byte count, two data bytes and the CRC.
    EXPECT_EQ(master.ExchangeWithin(request.data(), request.size(), true, 150, reply), 7u);
}
