/*
 * Tests the Modbus RTU frame helpers: the CRC-16, read and write request builders, hex dumps,
 * exception texts, reply checking, length prediction from partial frames, CRC validation and
 * inter-frame timing. Expected frames are written out by hand, usually through WithCrc, and
 * compared byte for byte with what the builders return. The CheckReplyTest fixture captures every
 * log line in a memory sink at debug level and counts beeps through the beep hook, so each reply
 * case can be checked for its outcome, its log lines in order and its beeps together. The fixture
 * restores the hook and the level on teardown.
 */
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "common/with_crc.h"
#include "link/frame_log.h"
#include "log/log.h"
#include "jobs/beep.h"
#include "jobs/reply_check.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::WithBadCrc;
using test::WithCrc;

// Copies a frame into a vector so gtest can compare it with a byte list and print both on failure.
Bytes ToBytes(const RequestFrame& f) { return Bytes(f.begin(), f.end()); }
Bytes ToBytes(const WriteFrame& f) { return Bytes(f.begin(), f.end()); }

// The expected CRC is given as two bytes in the order they go on the wire. The low byte is crc &
// 0xFF and the high byte is crc >> 8.
TEST(Frames, CrcMatchesPublishedFrames) {
    struct Case {
        Bytes data;
        uint8_t low, high;
    } cases[] = {
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x84, 0x0A},
        {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},  // the Modbus over serial line guide
        {{0x01, 0x06, 0x00, 0x01, 0x00, 0x03}, 0x98, 0x0B},
        {{0x01, 0x03, 0x02, 0x00, 0x2A}, 0x39, 0x9B},
    };
    for (const Case& c : cases) {
        uint16_t crc = ModbusCrc16(c.data.data(), c.data.size());
        EXPECT_EQ(crc & 0xFF, c.low);
        EXPECT_EQ(crc >> 8, c.high);
    }
    // A null pointer with length 0 must return the CRC register's start value of 0xFFFF, with no
    // byte folded in.
    EXPECT_EQ(ModbusCrc16(nullptr, 0), 0xFFFF);
}

// Each field is written high byte first and the CRC low byte first. The CRCs here are the ones
// checked above, for example 84 0A after 01 03 00 00 00 01.
TEST(Frames, RequestsAreBigEndianWithCrcLowFirst) {
    EXPECT_EQ(ToBytes(BuildReadRequest(0x01, 0x03, 0x0000, 0x0001)), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    EXPECT_EQ(ToBytes(BuildReadRequest(0x11, 0x03, 0x006B, 0x0003)), (Bytes{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87}));
    EXPECT_EQ(ToBytes(BuildWriteRequest(0x01, 0x06, 0x0001, 0x0003)), (Bytes{0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}));
}

// Each write function in its own layout; a write that no frame of the
// function can carry gives no frame at all.
TEST(Frames, WriteRequestsTakeTheLayoutOfTheirFunction) {
    // Single registers, a register pair and coil states, each fed to the span overload of
    // BuildWriteRequest.
    const uint16_t one[] = {0x1234};
    const uint16_t two[] = {0x0001, 0x1170};
    const uint16_t coils[] = {1, 0};
    struct Case {
        const char* name;
        uint8_t function;
        std::vector<uint16_t> values;
        Bytes expected;  // without the CRC; empty: no frame
    } cases[] = {
        {"06", 6, {one[0]}, {0xF7, 0x06, 0xAB, 0xCD, 0x12, 0x34}},
        {"05 on", 5, {7}, {0xF7, 0x05, 0xAB, 0xCD, 0xFF, 0x00}},
        {"05 off", 5, {0}, {0xF7, 0x05, 0xAB, 0xCD, 0x00, 0x00}},
        {"16 one register", 16, {one[0]}, {0xF7, 0x10, 0xAB, 0xCD, 0x00, 0x01, 0x02, 0x12, 0x34}},
        {"16 two registers", 16, {two[0], two[1]}, {0xF7, 0x10, 0xAB, 0xCD, 0x00, 0x02, 0x04, 0x00, 0x01, 0x11, 0x70}},
        {"15 one coil", 15, {1}, {0xF7, 0x0F, 0xAB, 0xCD, 0x00, 0x01, 0x01, 0x01}},
        {"15 two coils", 15, {coils[0], coils[1]}, {0xF7, 0x0F, 0xAB, 0xCD, 0x00, 0x02, 0x01, 0x01}},
        {"06 two values", 6, {1, 2}, {}},
        {"05 two values", 5, {1, 2}, {}},
        {"16 no values", 16, {}, {}},
        {"16 three values", 16, {1, 2, 3}, {}},
        {"read function", 3, {1}, {}},
        {"unknown function", 0x41, {1}, {}},
    };
    // Every case writes to device 0xF7 at address 0xABCD. Function 5 sends any nonzero value as FF
    // 00, so 7 becomes FF 00. Function 15 packs coils into bits starting at bit 0, so {1, 0} gives
    // count 00 02, byte count 01 and data 01. Function 16 gives count 00 02, byte count 04, then
    // both values. A single-value function given two values, function 16 with zero or three
    // values, a read function or an unknown code must each yield an empty frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteFrame f = BuildWriteRequest(0xF7, c.function, 0xABCD, std::span<const uint16_t>(c.values));
        // An empty expected list means the frame itself must be empty, not just a bare CRC.
        EXPECT_EQ(ToBytes(f), c.expected.empty() ? Bytes{} : WithCrc(c.expected));
    }
    // The published example of function 16: registers 1-2 of device 17.
    const uint16_t example[] = {0x000A, 0x0102};
    // The array converts to a span. The byte count 04 is two registers of two bytes each.
    EXPECT_EQ(ToBytes(BuildWriteRequest(0x11, 16, 0x0001, example)),
              WithCrc({0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}));
}

// Each byte is written as two upper-case hex digits plus one blank, including after the last byte.
// A length of 0 leaves only the prefix.
TEST(Frames, FrameDumpHasOneBlankAfterEveryByte) {
    Bytes f{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_EQ(FormatFrameDump("P: ", f.data(), f.size()), "P: 01 03 00 00 00 01 84 0A ");
    Bytes g{0xAB, 0xFF, 0x0C};
    EXPECT_EQ(FormatFrameDump("", g.data(), g.size()), "AB FF 0C ");
    EXPECT_EQ(FormatFrameDump("x", g.data(), 0), "x");
}

TEST(Frames, ExceptionTexts) {
    // Indexed by exception code from 0 to 12. Codes 0, 9, 10 and 12 have no text and must map to
    // "unknown error".
    const char* known[] = {nullptr,
                           "illegal function",
                           "illegal data address",
                           "illegal data value",
                           "slave device failure",
                           "acknowledge",
                           "slave device busy",
                           "negative acknowledge",
                           "memory parity error",
                           nullptr,
                           nullptr,
                           "(modbus/tcp) device failed to respond",
                           nullptr};
    // Streaming the code into the assertion labels a failure with the code that broke.
    for (unsigned code = 0; code < std::size(known); ++code)
        EXPECT_EQ(ModbusExceptionText(static_cast<uint8_t>(code)), known[code] ? known[code] : "unknown error") << code;
    // A code far past the table must also fall back to "unknown error".
    EXPECT_EQ(ModbusExceptionText(255), "unknown error");
}

// Gives each test a log sink and a beep counter that are shared by every case of that test.
class CheckReplyTest : public ::testing::Test {
protected:
    // Debug level lets the DEBUG dump and TRACE CRC lines reach the sink. The hook replaces
    // whatever beep action was set, so a beep only increments the counter.
    void SetUp() override {
        previousLevel_ = DebugLevel();
        SetDebugLevel(LogDebug);
        beeps_ = 0;
        SetBeepHook([this] { ++beeps_; });
    }
    // The hook captures this, so it is cleared before the fixture is destroyed. The level is
    // restored for later tests.
    void TearDown() override {
        SetBeepHook({});
        SetDebugLevel(previousLevel_);
    }

    MemoryLogSink sink_;
    // Declared after sink_, so it is constructed after the sink and destroyed before it, detaching
    // while the sink still exists.
    ScopedLogSink scoped_{&sink_};
    std::atomic<int> beeps_{0};
    int previousLevel_ = 0;
    // The name shows as "Dev" in log lines and the number as the port, as in "port COM4".
    FrameLogContext context_{"Dev", 4};
};

TEST_F(CheckReplyTest, OutcomesAndLogLines) {
    // read10 asks for 10 registers from 0x10, so its reply must carry 20 data bytes. bits8 and
    // bits9 read 8 and 9 bits with function 1, so they need 1 and 2 bytes. read0 uses function 0.
    const Bytes read10 = ToBytes(BuildReadRequest(0x01, 0x03, 0x0010, 10));
    const Bytes read1 = ToBytes(BuildReadRequest(0x01, 0x03, 0x0000, 1));
    const Bytes bits8 = ToBytes(BuildReadRequest(0x01, 0x01, 0x0000, 8));
    const Bytes bits9 = ToBytes(BuildReadRequest(0x01, 0x01, 0x0000, 9));
    const Bytes read0 = ToBytes(BuildReadRequest(0x01, 0x00, 0x0010, 10));
    const Bytes write = ToBytes(BuildWriteRequest(0x01, 0x06, 0x0005, 0x1234));
    const Bytes write16 = ToBytes(BuildWriteRequest(0x01, 0x10, 0x0005, 0x0001));
    // reply10 is the well-formed answer to read10: address 1, function 3, byte count 20, then
    // twenty bytes of 0x11.
    Bytes twenty(20, 0x11);
    Bytes reply10{0x01, 0x03, 20};
    reply10.insert(reply10.end(), twenty.begin(), twenty.end());

    struct Case {
        const char* name;
        Bytes request;
        Bytes reply;
        bool isRead;
        int bits;
        // When false, no reply was awaited, so even a well-formed reply yields ReplyNone and no
        // log line, as in "not expected".
        bool expected;
        // In "exception", 0x83 is 0x80 | 3, so it is logged as "function no 131". The error line
        // names the request's function 3 and code 2, with one beep. An exception from another
        // device or function, or one of the wrong length, is only a silent mismatch.
        ReplyOutcome outcome;
        std::vector<std::string> lines;  // substrings of lines that must appear, in order
        // Only a genuine exception from the addressed device beeps, once. CRC errors and
        // mismatches never beep.
        int beeps;
        // In "short data" the byte count says 2 but a 6-byte reply holds one data byte. In "write
        // echo of another register", 4660 is 0x1234, the value written.
        bool crcOk;
        uint8_t code;
    } cases[] = {
        {"nothing", read1, {}, true, 16, true, ReplyOutcome::ReplyNone, {}, 0, false, 0},
        {"not expected", read1, WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), true, 16, false, ReplyOutcome::ReplyNone, {}, 0,
         false, 0},
        {"good", read1, WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), true, 16, true, ReplyOutcome::ReplyGood,
         {"DEBUG: Dev device Dev, Modbus device 1, packet received (len=7): 01 03 02 00 2A 39 9B ",
          "TRACE: Dev port COM4, device 1 function no 3: CRC check OK"},
         0, true, 0},
        {"ten registers", read10, WithCrc(reply10), true, 16, true, ReplyOutcome::ReplyGood, {"CRC check OK"}, 0, true, 0},
        {"8 bits", bits8, WithCrc({0x01, 0x01, 0x01, 0x55}), true, 1, true, ReplyOutcome::ReplyGood, {}, 0, true, 0},
        {"9 bits", bits9, WithCrc({0x01, 0x01, 0x02, 0x55, 0x01}), true, 1, true, ReplyOutcome::ReplyGood, {}, 0, true, 0},
        {"exception", read10, WithCrc({0x01, 0x83, 0x02}), true, 16, true, ReplyOutcome::ReplyException,
         {"function no 131: CRC check OK",
          "ERROR: Dev Modbus device 1, function 3, start reg 16, number 10: error (0x80) returned, illegal data "
          "address, code=2"},
         1, true, 2},
        // Noise, a late reply or a cut one is not the device's exception.
        {"exception bad crc", read10, WithBadCrc({0x01, 0x83, 0x02}), true, 16, true, ReplyOutcome::ReplyCrcError,
         {"packet received (len=5)"}, 0, false, 0},
        {"exception other device", read10, WithCrc({0x3A, 0x83, 0x02}), true, 16, true, ReplyOutcome::ReplyMismatch,
         {}, 0, true, 0},
        {"exception other function", read10, WithCrc({0x01, 0x84, 0x02}), true, 16, true,
         ReplyOutcome::ReplyMismatch, {}, 0, true, 0},
        {"exception cut short", read10, WithCrc({0x01, 0x83}), true, 16, true, ReplyOutcome::ReplyMismatch, {}, 0,
         true, 0},
        {"exception too long", read10, WithCrc({0x01, 0x83, 0x02, 0x00}), true, 16, true, ReplyOutcome::ReplyMismatch,
         {}, 0, true, 0},
        {"exception 10", read10, WithCrc({0x01, 0x83, 0x0A}), true, 16, true, ReplyOutcome::ReplyException,
         {"unknown error, code=10"}, 1, true, 10},
        {"exception 11", read10, WithCrc({0x01, 0x83, 0x0B}), true, 16, true, ReplyOutcome::ReplyException,
         {"(modbus/tcp) device failed to respond, code=11"}, 1, true, 11},
        {"function 0x80", read0, WithCrc({0x01, 0x80, 0x01}), true, 16, true, ReplyOutcome::ReplyException,
         {"function 0, start reg 16"}, 1, true, 1},
        {"write exception number 1", write, WithCrc({0x01, 0x86, 0x04}), false, 16, true, ReplyOutcome::ReplyException,
         {"function 6, start reg 5, number 1: error (0x80) returned, slave device failure, code=4"}, 1, true, 4},
        {"crc error", read1, WithBadCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), true, 16, true, ReplyOutcome::ReplyCrcError,
         {"packet received (len=7)"}, 0, false, 0},
        {"one byte", read1, {0x01}, true, 16, true, ReplyOutcome::ReplyCrcError, {"(len=1): 01 "}, 0, false, 0},
        {"other device", read1, WithCrc({0x02, 0x03, 0x02, 0x00, 0x2A}), true, 16, true, ReplyOutcome::ReplyMismatch,
         {"CRC check OK"}, 0, true, 0},
        {"other function", read1, WithCrc({0x01, 0x04, 0x02, 0x00, 0x2A}), true, 16, true, ReplyOutcome::ReplyMismatch,
         {}, 0, true, 0},
        {"byte count", read10, WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), true, 16, true, ReplyOutcome::ReplyMismatch,
         {"ERROR: Dev packets mismatch: requested registers count 10, data bytes count expected 20, data bytes count "
          "in answer 2"},
         0, true, 0},
        {"bits byte count", bits9, WithCrc({0x01, 0x01, 0x01, 0x55}), true, 1, true, ReplyOutcome::ReplyMismatch,
         {"requested registers count 9, data bytes count expected 2, data bytes count in answer 1"}, 0, true, 0},
        {"short data", read1, WithCrc({0x01, 0x03, 0x02, 0x00}), true, 16, true, ReplyOutcome::ReplyMismatch,
         {"ERROR: Dev packets mismatch: data bytes count in answer 2, reply length 6"}, 0, true, 0},
        // A write is confirmed only by its echo.
        {"write echo", write, WithCrc({0x01, 0x06, 0x00, 0x05, 0x12, 0x34}), false, 16, true, ReplyOutcome::ReplyGood,
         {"CRC check OK"}, 0, true, 0},
        {"write echo of another register", write, WithCrc({0x01, 0x06, 0x00, 0x07, 0x12, 0x34}), false, 16, true,
         ReplyOutcome::ReplyMismatch,
         {"ERROR: Dev packets mismatch: write reply does not echo register 5, value 4660 (reply length 8)"}, 0, true,
         0},
        {"write echo of another value", write, WithCrc({0x01, 0x06, 0x00, 0x05, 0x12, 0x35}), false, 16, true,
         ReplyOutcome::ReplyMismatch, {"does not echo register 5, value 4660"}, 0, true, 0},
        {"write reply of four bytes", write, WithCrc({0x01, 0x06}), false, 16, true, ReplyOutcome::ReplyMismatch,
         {"does not echo register 5, value 4660 (reply length 4)"}, 0, true, 0},
        {"write reply too long", write, WithCrc({0x01, 0x06, 0x00, 0x05, 0x12, 0x34, 0x00}), false, 16, true,
         ReplyOutcome::ReplyMismatch, {"(reply length 9)"}, 0, true, 0},
        {"write 16 echoes start and count", write16, WithCrc({0x01, 0x10, 0x00, 0x05, 0x00, 0x01}), false, 16, true,
         ReplyOutcome::ReplyGood, {}, 0, true, 0},
        {"write 16 echo of another count", write16, WithCrc({0x01, 0x10, 0x00, 0x05, 0x00, 0x02}), false, 16, true,
         ReplyOutcome::ReplyMismatch, {"does not echo register 5, value 1"}, 0, true, 0},
        {"write exception other device", write, WithCrc({0x02, 0x86, 0x04}), false, 16, true,
         ReplyOutcome::ReplyMismatch, {}, 0, true, 0},
        {"write other device", write, WithCrc({0x03, 0x06, 0x00, 0x05, 0x12, 0x34}), false, 16, true,
         ReplyOutcome::ReplyMismatch, {}, 0, true, 0},
    };

    // The reply is copied to the front of a full-size buffer and only its length is passed in. The
    // sink and the beep count are reset so each case sees only its own effects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        beeps_ = 0;
        ReplyBuffer buffer{};
        std::copy(c.reply.begin(), c.reply.end(), buffer.begin());
        const ParsedReply detail =
            CheckReply(context_, c.request.data(), buffer.data(), c.reply.size(), c.expected);
        const ReplyOutcome outcome = detail.outcome;
        // Outcomes are compared by name so a failure prints readable values.
        EXPECT_EQ(ReplyOutcomeName(outcome), std::string(ReplyOutcomeName(c.outcome)));
        EXPECT_EQ(beeps_, c.beeps);
        EXPECT_EQ(detail.crcOk, c.crcOk);
        EXPECT_EQ(detail.exceptionCode, c.code);
        // at only moves forward, so wanted substrings must appear in the listed order. It is not
        // advanced after a match, so two substrings may both be found in the same line.
        auto lines = sink_.Lines();
        size_t at = 0;
        for (const std::string& want : c.lines) {
            while (at < lines.size() && lines[at].find(want) == std::string::npos) ++at;
            EXPECT_LT(at, lines.size()) << "missing line: " << want;
        }
        // A ReplyNone outcome must not log anything at all.
        if (c.outcome == ReplyOutcome::ReplyNone) {
            EXPECT_TRUE(lines.empty());
        }
        // A frame that failed the CRC must never produce the OK line, even at trace level.
        if (!c.crcOk) {
            EXPECT_FALSE(sink_.Contains("CRC check OK"));
        }
        // A mismatch whose case lists no lines must be dropped without any ERROR line, for example
        // a reply from another device.
        if (c.outcome == ReplyOutcome::ReplyMismatch && c.lines.empty()) {
            EXPECT_FALSE(sink_.Contains("ERROR"));
        }
    }
}

// The request reads 145 registers. The reply's byte count of 0xFF disagrees with that, and the
// frame is padded to 294 bytes plus the CRC to reach exactly kReplyBufferSize.
TEST_F(CheckReplyTest, LengthLimitIsTheReceiveBuffer) {
    const Bytes request = ToBytes(BuildReadRequest(0x01, 0x03, 0, 145));
    Bytes full{0x01, 0x03, 0xFF};  // 296 bytes: 3 + 291 + CRC; byte count wrong but still interpreted
    full.resize(294, 0x00);
    full = WithCrc(full);
    ASSERT_EQ(full.size(), kReplyBufferSize);
    ReplyBuffer buffer{};
    std::copy(full.begin(), full.end(), buffer.begin());
    // At exactly the buffer size, the frame is still dumped and checked, so the wrong byte count
    // gives ReplyMismatch.
    EXPECT_EQ(CheckReply(context_, request.data(), buffer.data(), 296).outcome, ReplyOutcome::ReplyMismatch);
    EXPECT_TRUE(sink_.Contains("packet received (len=296)"));

    sink_.Clear();
    // One byte over the buffer size gives ReplyTooLong with a single fixed line and no dump.
    EXPECT_EQ(CheckReply(context_, request.data(), buffer.data(), 297).outcome, ReplyOutcome::ReplyTooLong);
    ASSERT_EQ(sink_.Lines().size(), 1u);
    EXPECT_EQ(sink_.Lines()[0], "WriteData: port COM4, packet received too long");
}

// At error level a good reply logs nothing, because its dump is DEBUG and its CRC line is TRACE.
// Here the reply is read straight from the vector.
TEST_F(CheckReplyTest, QuietBelowTheirLevels) {
    SetDebugLevel(LogError);
    const Bytes request = ToBytes(BuildReadRequest(0x01, 0x03, 0, 1));
    Bytes reply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
    EXPECT_EQ(CheckReply(context_, request.data(), reply.data(), reply.size()).outcome, ReplyOutcome::ReplyGood);
    EXPECT_TRUE(sink_.Lines().empty());
}

// Each request log goes out at its own level: the read at TRACE with hex fields, the write at
// NOTICE and the sent-packet dump at DEBUG. All three appear because the level is set to debug.
TEST(Frames, RequestLogLines) {
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    int previous = DebugLevel();
    SetDebugLevel(LogDebug);
    FrameLogContext context{"Dev", 2};
    LogReadRequest(context, 0x01, 0x03, 0x0010, 0x000A);
    LogWriteRequest(context, 0x11, 0x06, 0x0100, 0xBEEF);
    RequestFrame f = BuildReadRequest(1, 3, 0, 1);
    LogPacketSent(context, f.data(), f.size());
    // The level is restored before the checks, so a failing expectation does not leave debug level
    // set for later tests.
    SetDebugLevel(previous);
    EXPECT_EQ(sink.Lines(),
              (std::vector<std::string>{
                  "TRACE: Dev request data: device 01, function 03, start 0010, number 000A, packet length 6",
                  "NOTICE: Dev send data: device 11, function 06, address 0100, value BEEF",
                  "DEBUG: Dev device Dev, Modbus device 1, packet sent: 01 03 00 00 00 01 84 0A "}));
}

// Predicts a reply's full length from its first bytes, or 0 while unknown. For reads the
// prediction waits for the byte count, so 01 03 04 gives 3 + 4 + 2 = 9 and a coil reply with count
// 1 gives 6. For an exception it is 5, and for a function 6 echo it is 8, both known from two
// bytes. An unknown function such as 0x41 stays 0.
TEST(Frames, ExpectedReplyLength) {
    const RequestFrame read = BuildReadRequest(1, 3, 0, 2);
    const RequestFrame coils = BuildReadRequest(1, 1, 0, 2);
    const WriteFrame write = BuildWriteRequest(1, 6, 0, 2);
    const RequestFrame odd = BuildReadRequest(1, 0x41, 0, 2);
    struct Case {
        const uint8_t* request;
        Bytes reply;
        size_t expected;
    } cases[] = {
        {read.data(), {}, 0},
        {read.data(), {0x01, 0x03}, 0},
        {read.data(), {0x01, 0x03, 0x04}, 9},
        {coils.data(), {0x01, 0x01, 0x01}, 6},
        {read.data(), {0x01, 0x83}, 5},
        {write.data(), {0x01, 0x06}, 8},
        {write.data(), {0x01, 0x86}, 5},
        {odd.data(), {0x01, 0x41, 0x02}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpectedReplyLength(c.request, c.reply.data(), c.reply.size()), c.expected);
}

// A device tells a request's end by its shape: as soon as enough bytes have
// come, the length it judges is that of the whole request the master built.
TEST(Frames, RequestLengthByShapeAgreesWithTheBuiltRequests) {
    const uint16_t two[] = {0x0001, 0x1170};
    std::vector<Bytes> requests;
    // Covers reads with functions 1 to 4, single-value writes with 5, 6, 15 and 16, and two-value
    // writes with 15 and 16.
    for (uint8_t function : {1, 2, 3, 4}) requests.push_back(ToBytes(BuildReadRequest(7, function, 0x10, 3)));
    for (uint8_t function : {5, 6, 15, 16}) requests.push_back(ToBytes(BuildWriteRequest(7, function, 0x20, 0xBEEF)));
    for (uint8_t function : {15, 16}) requests.push_back(ToBytes(BuildWriteRequest(7, function, 0x20, two)));
    for (const Bytes& r : requests) {
        // Functions 15 and 16 carry their byte count at index 6, so their length only shows once 7
        // bytes are in. All other functions here have a fixed length that shows from the function
        // byte.
        const size_t told = r[1] == 15 || r[1] == 16 ? 7 : 2;  // bytes needed before the length shows
        // Every prefix length from 0 to the whole frame is tried. For example, function 16 with
        // two registers is 7 + 4 + 2 = 13 bytes, so 6 bytes give 0 and 7 bytes give 13.
        for (size_t k = 0; k <= r.size(); ++k)
            EXPECT_EQ(RequestLengthByShape(r.data(), k), k < told ? 0u : r.size())
                << "function " << int{r[1]} << ", " << k << " bytes";
    }
    // Function 0x2B has no known shape, so even five bytes give 0.
    const Bytes noShape = {7, 0x2B, 0x0E, 0x01, 0x00};
    EXPECT_EQ(RequestLengthByShape(noShape.data(), noShape.size()), 0u);
}

// Bodies of 0 to 3 bytes give frames of 2 to 5 bytes. Only frames of 4 bytes or more, an address,
// a function and the CRC, may pass FrameCrcValid, so a correctly checksummed 2- or 3-byte frame
// still fails.
TEST(Frames, FrameCrcNeedsAnAddressAFunctionAndTheCrc) {
    for (const Bytes& body : {Bytes{}, Bytes{0x01}, Bytes{0x01, 0x03}, Bytes{0x01, 0x83, 0x02}}) {
        Bytes frame = body;
        AppendCrc(frame);
        EXPECT_EQ(frame, WithCrc(body));
        EXPECT_EQ(FrameCrcValid(frame.data(), frame.size()), frame.size() >= 4) << frame.size();
        if (frame.size() < 4) continue;
        // Flipping one bit of the last body byte must break the CRC. In the 4-byte frame that is
        // the function byte.
        frame[frame.size() - 3] ^= 1;
        EXPECT_FALSE(FrameCrcValid(frame.data(), frame.size()));
    }
}

// 3.5 characters of 11 bits each, 1.75 ms on faster lines; an unknown speed
// is taken as 9600 baud, never as the short gap of a fast line.
TEST(Frames, InterFrameGapIsThreeAndAHalfCharacters) {
    // 2·gap ≤ 7·char + 7 and 2·gap + 2 ≥ 7·char allow the gap to sit up to 3.5 ticks above or 1
    // tick below 3.5 character times, to absorb rounding.
    for (uint32_t baud : {1200u, 2400u, 4800u, 9600u, 19200u}) {
        const LineDuration gap = RtuInterFrameGap(baud);
        EXPECT_LE(gap * 2, RtuCharacterTime(baud) * 7 + LineDuration(7)) << baud;
        EXPECT_GE(gap * 2 + LineDuration(2), RtuCharacterTime(baud) * 7) << baud;
    }
    // Above 19200 baud the gap is fixed at 1750 µs rather than computed from the speed.
    EXPECT_EQ(RtuInterFrameGap(38400), std::chrono::microseconds(1750));
    EXPECT_EQ(RtuInterFrameGap(115200), std::chrono::microseconds(1750));
    // A speed of 0 takes the 9600-baud values for both the character time and the gap.
    EXPECT_EQ(RtuInterFrameGap(0), RtuInterFrameGap(9600));
    EXPECT_EQ(RtuCharacterTime(0), RtuCharacterTime(9600));
}

// Checks what CheckReply hands back besides the outcome, called with the default for whether a
// reply was expected.
TEST_F(CheckReplyTest, ParsedReplyCarriesFunctionCodeAndData) {
    struct Case {
        const char* name;
        Bytes request;
        Bytes reply;
        bool isRead;
        int bits;
        uint8_t function;
        uint8_t code;
        Bytes data;
    };
    // function is the request's function even for an exception, so 0x84 gives 4 and code 2. data
    // holds the bytes after the byte count for a read, or after the function for a write echo
    // (start then value). It is empty for an exception and for the case named "bad crc".
    const Case cases[] = {
        {"registers", ToBytes(BuildReadRequest(1, 3, 0, 2)), WithCrc({1, 3, 4, 0x12, 0x34, 0xAB, 0xCD}), true, 16, 3, 0,
         {0x12, 0x34, 0xAB, 0xCD}},
        {"coils", ToBytes(BuildReadRequest(1, 1, 0, 9)), WithCrc({1, 1, 2, 0x05, 0x01}), true, 1, 1, 0, {0x05, 0x01}},
        {"write echo", ToBytes(BuildWriteRequest(1, 6, 7, 0x1234)), WithCrc({1, 6, 0, 7, 0x12, 0x34}), false, 16, 6, 0,
         {0, 7, 0x12, 0x34}},
        {"exception", ToBytes(BuildReadRequest(1, 4, 0, 1)), WithCrc({1, 0x84, 2}), true, 16, 4, 2, {}},
        {"bad crc", ToBytes(BuildReadRequest(1, 3, 0, 1)), Bytes{1, 3, 2, 0, 1, 0, 0}, true, 16, 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyBuffer buffer{};
        std::copy(c.reply.begin(), c.reply.end(), buffer.begin());
        const ParsedReply parsed = CheckReply(context_, c.request.data(), buffer.data(), c.reply.size());
        EXPECT_EQ(parsed.function, c.function);
        EXPECT_EQ(parsed.exceptionCode, c.code);
        EXPECT_EQ(Bytes(parsed.data.begin(), parsed.data.end()), c.data);
    }
}

}  // namespace
}  // namespace nlt
