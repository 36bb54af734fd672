// The splitter of a listened line: streams fed as reads with their times, and
// the frames, directions and pairs that come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/with_crc.h"
#include "protocol/frame_splitter.h"

using namespace nlt;
using namespace std::chrono_literals;
using nlt::test::WithBadCrc;
using nlt::test::WithCrc;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// One read from the line: its offset from the test's start time and the bytes it delivered
// together.
struct Read {
    std::chrono::microseconds at;
    Bytes bytes;
};

// Concatenates frames so several arrive in one read.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Half-open slice [from, to) of a frame, used to hand a frame over in pieces.
Bytes Part(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x02});
const Bytes kReply = WithCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E});
const Bytes kWrite = WithCrc({0x01, 0x06, 0x00, 0x11, 0x04, 0xD2});
// Device 2, coils 0 to 2; its reply's data byte 0x05 reads as 1 0 1.
const Bytes kCoils = WithCrc({0x02, 0x01, 0x00, 0x00, 0x00, 0x03});
const Bytes kCoilsReply = WithCrc({0x02, 0x01, 0x01, 0x05});

// Expected lines are the direction name, a colon and the decoder's text for the same frame.
const std::string kReadText = "request: read holding registers (03), device 1, from 100, 2 registers";
const std::string kReplyText = "reply: read holding registers (03) reply, device 1, from 100, 2 registers: 1234 5678";
const std::string kWriteText = "request: write single register (06), device 1, register 17 = 1234";
const std::string kEchoText = "reply: write single register (06) reply, device 1, register 17 = 1234";
const std::string kCoilsText = "request: read coils (01), device 2, from 0, 3 coils";
const std::string kCoilsReplyText = "reply: read coils (01) reply, device 2, from 0, 3 coils: 1 0 1";

struct Case {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::string> frames;  // "direction: meaning"
};

std::vector<Case> Cases() {
    // In ListeningStartsMidReply the slice starts at 0xD2, so its 5 bytes read as device 210,
    // function 16, and with no request before them they come out as noise. A request left without
    // a reply becomes a no-answer entry whose wait runs to the next read, 300 ms in NoAnswer, or
    // to Finish, 1000 ms in NoAnswerAtTheEnd and ReplyBadCrc. In ReplySplitAcrossReads the three
    // pieces still make one reply though the last comes 9.5 ms after the second.
    return {
        {"BackToBackInOneRead", {{0us, Join({kRead, kReply, kWrite, kWrite, kCoils, kCoilsReply})}},
         {kReadText, kReplyText, kWriteText, kEchoText, kCoilsText, kCoilsReplyText}},
        {"SilencesBetweenFrames", {{0us, kRead}, {20ms, kReply}, {100ms, kCoils}, {115ms, kCoilsReply}},
         {kReadText, kReplyText, kCoilsText, kCoilsReplyText}},
        // A USB adapter hands a reply over in pieces, once 10 ms apart.
        {"ReplySplitAcrossReads",
         {{0us, kRead}, {20ms, Part(kReply, 0, 3)}, {20500us, Part(kReply, 3, 6)}, {30ms, Part(kReply, 6, 9)}},
         {kReadText, kReplyText}},
        {"GarbageBetweenFrames", {{0us, Join({kRead, {0xFF, 0xFF, 0x00}, kReply, {0x55}, kCoils, kCoilsReply})}},
         {kReadText, "noise: noise: 3 bytes", kReplyText, "noise: noise: 1 byte", kCoilsText, kCoilsReplyText}},
        // The device stops in the middle of its reply; the master times out and goes on.
        {"FrameCutByTimeOut",
         {{0us, kRead}, {15ms, Part(kReply, 0, 5)}, {200ms, kCoils}, {215ms, kCoilsReply}},
         {kReadText, "reply: reply too short: 5 bytes, read holding registers (03) needs 9", kCoilsText,
          kCoilsReplyText}},
        {"CutFrameThenNextBackToBack", {{0us, kRead}, {15ms, Part(kReply, 0, 5)}, {18ms, Join({kCoils, kCoilsReply})}},
         {kReadText, "reply: reply too short: 5 bytes, read holding registers (03) needs 9", kCoilsText,
          kCoilsReplyText}},
        {"NoAnswer", {{0us, kRead}, {300ms, kCoils}, {310ms, kCoilsReply}},
         {kReadText, "no answer: no answer after 300 ms", kCoilsText, kCoilsReplyText}},
        {"NoAnswerAtTheEnd", {{0us, kCoils}}, {kCoilsText, "no answer: no answer after 1000 ms"}},
        {"ReplyBadCrc", {{0us, kRead}, {20ms, WithBadCrc({0x01, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E})}, {100ms, kCoils}},
         {kReadText, "reply: CRC error: 9 bytes, device 1, function 03", kCoilsText,
          "no answer: no answer after 1000 ms"}},
        {"ReplyFromAnotherDevice", {{0us, kRead}, {20ms, WithCrc({0x07, 0x03, 0x04, 0x04, 0xD2, 0x16, 0x2E})}},
         {kReadText, "reply: reply from another device: read holding registers (03) reply, device 7, 2 registers: 1234 "
                     "5678"}},
        {"ListeningStartsMidReply", {{0us, Part(kReply, 4, 9)}, {50ms, kRead}, {60ms, kReply}},
         {"noise: CRC error: 5 bytes, device 210, function 16", kReadText, kReplyText}},
    };
}

std::vector<std::string> Split(const std::vector<Read>& reads) {
    FrameSplitter splitter(9600);
    const Clock::time_point t0{};
    for (const Read& r : reads) {
        // Idle at each read's time comes before Feed, so the splitter can close a pending frame or
        // report a missing answer from the silence before the new bytes join what it holds.
        splitter.Idle(t0 + r.at);
        splitter.Feed(r.bytes, t0 + r.at);
    }
    // Finish 1000 ms after the last read flushes what is still open, which is where the 1000 ms
    // no-answer texts come from.
    splitter.Finish(t0 + reads.back().at + 1000ms);
    std::vector<std::string> out;
    // Take hands over the finished frames in line order.
    for (const LineFrame& f : splitter.Take())
        out.push_back(std::string(LineDirectionName(f.direction)) + ": " + f.meaning.text);
    return out;
}

TEST(FrameSplitter, StreamsOfTheLine) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.reads), c.frames);
    }
}

// Even without Idle calls, two frames in one read still split, and pairing links them by number.
TEST(FrameSplitter, PairsEachReplyWithItsRequest) {
    FrameSplitter splitter(19200);
    const Clock::time_point t0{};
    splitter.Feed(Join({kRead, kReply}), t0);
    splitter.Feed(kWrite, t0 + 50ms);
    // The write went out at 50 ms, so the reported wait is 2000 - 50 = 1950 ms.
    splitter.Idle(t0 + 2s);  // the write's echo never comes
    const std::vector<LineFrame> frames = splitter.Take();
    ASSERT_EQ(frames.size(), 4u);
    // answers holds the number of the request that a reply or no-answer entry belongs to.
    EXPECT_EQ(frames[1].answers, frames[0].number);
    EXPECT_EQ(frames[1].bytes, kReply);
    // Each frame keeps the time of the read it arrived in.
    EXPECT_EQ(frames[2].time, t0 + 50ms);
    EXPECT_EQ(frames[3].direction, LineDirection::NoAnswer);
    EXPECT_EQ(frames[3].answers, frames[2].number);
    EXPECT_EQ(frames[3].meaning.text, "no answer after 1950 ms");
}

TEST(FrameSplitter, EndlessNoiseIsGivenOutAndForgotten) {
    FrameSplitter splitter(9600);
    const Clock::time_point t0{};
    const Bytes noise(100, 0x00);
    size_t given = 0;
    // Twenty reads of 100 zero bytes, 100 µs apart, with Take after each one.
    for (int i = 0; i < 20; ++i) {
        splitter.Feed(noise, t0 + std::chrono::microseconds(100 * i));
        for (const LineFrame& f : splitter.Take()) given += f.bytes.size();
    }
    // The request comes 1.1 ms after the last noise read at 1.9 ms.
    splitter.Feed(kRead, t0 + 3ms);
    splitter.Finish(t0 + 5ms);
    const std::vector<LineFrame> last = splitter.Take();
    for (const LineFrame& f : last) given += f.bytes.size();
    // Every noise byte and every request byte must be handed out exactly once: 20 × 100 = 2000
    // plus the 8-byte request, so whatever follows the request adds no bytes.
    EXPECT_EQ(given, 2000u + kRead.size());
    ASSERT_GE(last.size(), 2u);
    // The request is the second-to-last entry, with the entry produced by Finish after it.
    EXPECT_EQ(last[last.size() - 2].bytes, kRead);
}

}  // namespace
