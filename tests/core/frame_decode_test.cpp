// The decoded meaning of frames: one table of requests and replies (each with
// the request it answers) and the line a person reading the line gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/with_crc.h"
#include "protocol/frame_decode.h"

using namespace nlt;
using nlt::test::WithBadCrc;
using nlt::test::WithCrc;

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the decode table, checked by TableOfFrames with the row's name attached to any
// failure.
struct Case {
    const char* name;
    Bytes frame;
    // For a reply, an empty request still has to decode on its own, as ReplyWithoutRequest does,
    // without a start address in the text.
    Bytes request;  // empty: the frame is a request (or a reply whose request is not known, when isReply)
    // Chooses DecodeReply over DecodeRequest in the loop; request is passed only on that path.
    bool isReply;
    // Compared whole with the decoder's text, so any change in wording or spacing fails the row.
    std::string text;
    // Exceptions and replies from another device are flagged as errors even though they decode
    // into full text.
    bool error;
};

// Device 1, function 03, start 0x0064 = 100, quantity 2; WithCrc appends two CRC bytes, giving the
// 8-byte request the read-03 rows are measured against.
const Bytes kRead03 = WithCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x02});
// Start 0x000A = 10, quantity 3; kRead02 below starts at 0 with quantity 2.
const Bytes kRead01 = WithCrc({0x01, 0x01, 0x00, 0x0A, 0x00, 0x03});
const Bytes kRead02 = WithCrc({0x01, 0x02, 0x00, 0x00, 0x00, 0x02});
// Device 0x11 is shown as 17, reading 1 register from 8.
const Bytes kRead04 = WithCrc({0x11, 0x04, 0x00, 0x08, 0x00, 0x01});
// Coil 10 is set with 0xFF00, which the text shows as 1; the same frame serves as the request and,
// unchanged, as its own echo reply.
const Bytes kWrite05 = WithCrc({0x01, 0x05, 0x00, 0x0A, 0xFF, 0x00});
// Writes 0x04D2 = 1234 to register 0x11 = 17.
const Bytes kWrite06 = WithCrc({0x01, 0x06, 0x00, 0x11, 0x04, 0xD2});
// Quantity 3, byte count 1, data 0x05 = 0b101, read low bit first as coils 1 0 1.
const Bytes kWrite15 = WithCrc({0x01, 0x0F, 0x00, 0x0A, 0x00, 0x03, 0x01, 0x05});
// Byte count 4 carries 0x0001 and 0xFFFF, shown as 1 and 65535, so the values are read unsigned.
const Bytes kWrite16 = WithCrc({0x01, 0x10, 0x00, 0x64, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF});

std::vector<Case> Cases() {
    // A read-03 reply with byte count 40 holding 20 registers valued 0 to 19; its text lists the
    // first 16 values and ends with "... and 4 more".
    Bytes longRead = {0x01, 0x03, 40};
    for (uint8_t i = 0; i < 20; ++i) longRead.insert(longRead.end(), {0x00, i});
    // Byte counts in the texts include the CRC: RequestTooLong is 7 + 2 = 9 bytes against 8,
    // Write16TooShort is 4 + 2 = 6 against the 9 a function-10 request needs, TooShort and
    // ReplyCutShort get no CRC so they stay at 3 and 5 bytes, and ReplyTooLong has 8 + 2 = 10
    // while its byte count 4 makes 3 + 4 + 2 = 9. Exception codes are the request's function with
    // 0x80 set, so 0x90 answers 0x10.
    return {
        // Requests, every function this program sends.
        {"Read01", kRead01, {}, false, "read coils (01), device 1, from 10, 3 coils", false},
        {"Read02", kRead02, {}, false, "read discrete inputs (02), device 1, from 0, 2 inputs", false},
        {"Read03", kRead03, {}, false, "read holding registers (03), device 1, from 100, 2 registers", false},
        {"Read04", kRead04, {}, false, "read input registers (04), device 17, from 8, 1 register", false},
        {"Write05", kWrite05, {}, false, "write single coil (05), device 1, coil 10 = 1", false},
        {"Write06", kWrite06, {}, false, "write single register (06), device 1, register 17 = 1234", false},
        {"Write15", kWrite15, {}, false, "write multiple coils (0F), device 1, from 10, 3 coils: 1 0 1", false},
        {"Write16", kWrite16, {}, false, "write multiple registers (10), device 1, from 100, 2 registers: 1 65535",
         false},
        {"Broadcast", WithCrc({0x00, 0x06, 0x00, 0x01, 0x00, 0x07}), {}, false,
         "write single register (06), device 0 (broadcast), register 1 = 7", false},
        {"OtherFunction", WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), {}, false,
         "function 2B, device 1, 3 bytes of data", false},
        {"RequestTooLong", WithCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x02, 0x00}), {}, false,
         "request too long: 9 bytes, read holding registers (03) has 8", true},
        {"RequestBadCrc", WithBadCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x02}), {}, false,
         "CRC error: 8 bytes, device 1, function 03", true},
        {"TooShort", {0x01, 0x03, 0x00}, {}, false, "frame too short: 3 bytes", true},
        {"Write16TooShort", WithCrc({0x01, 0x10, 0x00, 0x64}), {}, false,
         "request too short: 6 bytes, write multiple registers (10) needs 9", true},

        // Replies to them.
        {"Reply01", WithCrc({0x01, 0x01, 0x01, 0x05}), kRead01, true,
         "read coils (01) reply, device 1, from 10, 3 coils: 1 0 1", false},
        {"Reply02", WithCrc({0x01, 0x02, 0x01, 0x02}), kRead02, true,
         "read discrete inputs (02) reply, device 1, from 0, 2 inputs: 0 1", false},
        {"Reply03", WithCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E}), kRead03, true,
         "read holding registers (03) reply, device 1, from 100, 2 registers: 1234 5678", false},
        {"Reply04", WithCrc({0x11, 0x04, 0x02, 0x80, 0x00}), kRead04, true,
         "read input registers (04) reply, device 17, from 8, 1 register: 32768", false},
        {"Reply05", kWrite05, kWrite05, true, "write single coil (05) reply, device 1, coil 10 = 1", false},
        {"Reply06", kWrite06, kWrite06, true, "write single register (06) reply, device 1, register 17 = 1234", false},
        {"Reply15", WithCrc({0x01, 0x0F, 0x00, 0x0A, 0x00, 0x03}), kWrite15, true,
         "write multiple coils (0F) reply, device 1, from 10, 3 coils written", false},
        {"Reply16", WithCrc({0x01, 0x10, 0x00, 0x64, 0x00, 0x02}), kWrite16, true,
         "write multiple registers (10) reply, device 1, from 100, 2 registers written", false},
        {"ReplyWithoutRequest", WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), {}, true,
         "read holding registers (03) reply, device 1, 1 register: 42", false},
        {"LongListShortened", WithCrc(longRead), WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x14}), true,
         "read holding registers (03) reply, device 1, from 0, 20 registers: 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 "
         "... and 4 more",
         false},

        // Exceptions.
        {"Exception01", WithCrc({0x01, 0x83, 0x01}), kRead03, true,
         "exception 01 (illegal function) to read holding registers (03), device 1", true},
        {"Exception02", WithCrc({0x01, 0x83, 0x02}), kRead03, true,
         "exception 02 (illegal data address) to read holding registers (03), device 1", true},
        {"Exception06", WithCrc({0x01, 0x86, 0x06}), kWrite06, true,
         "exception 06 (server device busy) to write single register (06), device 1", true},
        {"Exception0B", WithCrc({0x01, 0x90, 0x0B}), kWrite16, true,
         "exception 0B (gateway target failed) to write multiple registers (10), device 1", true},
        {"ExceptionUnknown", WithCrc({0x01, 0x83, 0x42}), kRead03, true,
         "exception 42 (unknown exception) to read holding registers (03), device 1", true},

        // Replies that do not fit.
        {"ReplyBadCrc", WithBadCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E}), kRead03, true,
         "CRC error: 9 bytes, device 1, function 03", true},
        {"OtherDevice", WithCrc({0x02, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E}), kRead03, true,
         "reply from another device: read holding registers (03) reply, device 2, 2 registers: 1234 5678", true},
        {"OtherFunctionReply", WithCrc({0x01, 0x04, 0x04, 0x04, 0xD2, 0x16, 0x2E}), kRead03, true,
         "reply from another device: read input registers (04) reply, device 1, 2 registers: 1234 5678", true},
        {"OtherDeviceException", WithCrc({0x05, 0x83, 0x02}), kRead03, true,
         "reply from another device: exception 02 (illegal data address) to read holding registers (03), device 5",
         true},
        {"ByteCountDiffers", WithCrc({0x01, 0x03, 0x02, 0x04, 0xD2}), kRead03, true,
         "read holding registers (03) reply, device 1, byte count 2 does not fit 2 registers", true},
        {"ReplyCutShort", {0x01, 0x03, 0x04, 0x04, 0xD2}, kRead03, true,
         "reply too short: 5 bytes, read holding registers (03) needs 9", true},
        {"ReplyTooLong", WithCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E, 0x00}), kRead03, true,
         "reply too long: 10 bytes, its byte count 4 makes 9", true},
        {"EchoDiffers", WithCrc({0x01, 0x06, 0x00, 0x11, 0x00, 0x07}), kWrite06, true,
         "write single register (06) reply, device 1, echo differs from the request: register 17 = 7", true},
        {"EchoTooShort", WithCrc({0x01, 0x10, 0x00, 0x64}), kWrite16, true,
         "reply too short: 6 bytes, write multiple registers (10) echoes 8", true},
    };
}

// Each row goes through the decoder its isReply picks, and SCOPED_TRACE names the row in any
// failure so the loop shows which frame broke.
TEST(FrameDecode, TableOfFrames) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const FrameMeaning m = c.isReply ? DecodeReply(c.frame, c.request) : DecodeRequest(c.frame);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.error, c.error);
    }
}

TEST(FrameDecode, FieldsForNamingParameters) {
    // A read reply carries only a byte count, so start 100 and count 2 can come only from kRead03;
    // values are the data read as big-endian pairs, 0x04D2 = 1234 and 0x162E = 5678, while data
    // keeps the raw bytes after the byte count.
    const FrameMeaning reply = DecodeReply(WithCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E}), kRead03);
    EXPECT_EQ(reply.kind, FrameKind::ReadReply);
    EXPECT_EQ(reply.start, 100);
    EXPECT_EQ(reply.count, 2);
    EXPECT_EQ(reply.values, (std::vector<uint16_t>{1234, 5678}));
    EXPECT_EQ(reply.data, (Bytes{0x04, 0xD2, 0x16, 0x2E}));
    // For a write request the values come from the frame itself, after its byte count.
    const FrameMeaning write = DecodeRequest(kWrite16);
    EXPECT_EQ(write.kind, FrameKind::WriteRequest);
    EXPECT_EQ(write.start, 100);
    EXPECT_EQ(write.values, (std::vector<uint16_t>{1, 65535}));
}

TEST(FrameDecode, NoAnswerAndModbusTcp) {
    // The given wait is put into the text as is, and the meaning is marked an error.
    EXPECT_EQ(NoAnswerMeaning(250).text, "no answer after 250 ms");
    EXPECT_TRUE(NoAnswerMeaning(250).error);
    // MBAP header with transaction 0x0007, protocol 0 and length 6, which counts unit 1 and the
    // five PDU bytes; no CRC follows.
    const Bytes request = {0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x64, 0x00, 0x02};
    // Same transaction; length 7 covers unit, function, byte count and four data bytes.
    const Bytes reply = {0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E};
    EXPECT_EQ(DecodeMbapRequest(request).text, "read holding registers (03), device 1, from 100, 2 registers");
    EXPECT_EQ(DecodeMbapReply(reply, request).text,
              "read holding registers (03) reply, device 1, from 100, 2 registers: 1234 5678");
    Bytes stale = reply;
    // Transaction 6 no longer matches the request's 7, so the reply is flagged an error.
    stale[1] = 0x06;
    EXPECT_TRUE(DecodeMbapReply(stale, request).error);
    Bytes badLength = reply;
    // Length 9 while only 13 - 6 = 7 bytes follow the length field, reported as "length 9 for 7
    // bytes".
    badLength[5] = 0x09;
    EXPECT_EQ(DecodeMbapReply(badLength, request).text, "malformed MBAP header: protocol 0, length 9 for 7 bytes");
}

}  // namespace
