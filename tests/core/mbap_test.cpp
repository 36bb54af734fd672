/*
 * Tests the Modbus TCP framing. A request is built as the RTU request without its CRC, behind a
 * seven-byte MBAP header; that header is encoded, parsed back and judged well formed.
 * MbapReplyReader is made with the transaction id and unit it expects and takes bytes until it
 * holds a complete reply, finds the header malformed, or still wants more; earlier transactions
 * are dropped and counted as stale. The last test checks the log line written for a malformed
 * header.
 */
#include "protocol/mbap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mbap_frame.h"
#include "link/frame_log.h"
#include "log/log.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using State = MbapReplyReader::State;
using test::MbapFrame;

// The worked example of the Modbus application protocol (V1.1b): the read of
// three holding registers from 0x006B and its answer, here for unit 0x11.
const Bytes kReplyBody = {0x11, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64};

// A header up to its unit id, with any length field.
Bytes Header(uint16_t transaction, uint16_t protocol, uint16_t length, uint8_t unit) {
    // The unit id is passed as the only body byte and the length is given separately, so the seven
    // bytes returned are exactly a header whose length need not match what follows.
    return MbapFrame(transaction, {unit}, protocol, length);
}

// a is taken by value, so the copy is extended and returned and the caller's vectors stay as they
// were.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Mbap, RequestIsTheRtuRequestBehindAHeader) {
    const RequestFrame rtu = BuildReadRequest(0x11, 0x03, 0x006B, 3);
    const MbapRequest mbap = BuildMbapRequest(0x1234, rtu);
    // Transaction 0x1234 comes first, high byte first, then protocol 0, then length 6: the unit
    // byte plus the five bytes of function, address and count.
    EXPECT_EQ(Bytes(mbap.begin(), mbap.end()),
              (Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}));
    const MbapHeader h = ParseMbapHeader(mbap.data());
    EXPECT_EQ(h.transactionId, 0x1234);
    EXPECT_EQ(h.protocolId, 0);
    EXPECT_EQ(h.length, 6);
    EXPECT_EQ(h.unitId, 0x11);
}

TEST(Mbap, HeaderEncodesAsItParses) {
    // The second header has a nonzero protocol and the largest values, so the round trip is
    // checked apart from whether the header is well formed.
    for (const MbapHeader& h : {MbapHeader{0x1234, 0, 6, 0x11}, MbapHeader{0xFFFF, 0xBAD0, 0x0100, 0xFF}}) {
        uint8_t bytes[kMbapHeaderSize] = {};
        EncodeMbapHeader(h, bytes);
        EXPECT_EQ(Bytes(bytes, bytes + kMbapHeaderSize), Header(h.transactionId, h.protocolId, h.length, h.unitId));
        const MbapHeader back = ParseMbapHeader(bytes);
        EXPECT_EQ(back.transactionId, h.transactionId);
        EXPECT_EQ(back.protocolId, h.protocolId);
        EXPECT_EQ(back.length, h.length);
        EXPECT_EQ(back.unitId, h.unitId);
    }
}

TEST(Mbap, WellFormedHeaders) {
    struct Case {
        uint16_t protocol, length;
        bool wellFormed;
    } cases[] = {{0, 2, true}, {0, kMbapMaxBody, true}, {0, 1, false}, {0, kMbapMaxBody + 1, false}, {1, 6, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MbapHeaderWellFormed(MbapHeader{1, c.protocol, c.length, 1}), c.wellFormed)
            << c.protocol << " " << c.length;
}

// Each stream is fed whole and one byte at a time; both must end alike and
// neither may take a byte past the end of the reply it settles on.
TEST(Mbap, ReaderTakesOnlyTheAnswerToItsRequest) {
    struct Case {
        const char* name;
        Bytes stream;
        State state;
        // Counted across all Feed calls; a malformed header stops the reader after its seven
        // bytes.
        size_t taken;  // bytes the reader consumed
        // Replies to earlier transactions that the reader skipped.
        unsigned stale;
        Bytes body = kReplyBody;  // of a complete reply
    };
    // Transaction 0x0100 is the one both readers below expect.
    const Bytes good = MbapFrame(0x0100, kReplyBody);
    // A three-byte stale body makes a 9-byte frame. Transactions 0x00FE and 0x00FF count as stale,
    // but 0x0100 − 257 wraps to 0xFFFF and is refused as malformed, as is a newer transaction.
    // Length 254 completes while 255 is refused.
    const Case cases[] = {
        {"good", good, State::Complete, good.size(), 0},
        {"longer than its length", good + Bytes{0xDE, 0xAD}, State::Complete, good.size(), 0},
        {"stale first", MbapFrame(0x00FF, kReplyBody) + good, State::Complete, 2 * good.size(), 1},
        {"two stale", MbapFrame(0x00FE, {0x11, 0x83, 0x02}) + MbapFrame(0x00FF, kReplyBody) + good, State::Complete,
         9 + 2 * good.size(), 2},
        {"stale, other unit", MbapFrame(0x00FF, {0x07, 0x83, 0x02}) + good, State::Complete, 9 + good.size(), 1},
        {"protocol 1", MbapFrame(0x0100, kReplyBody, 1), State::Malformed, 7, 0},
        {"length 0", Header(0x0100, 0, 0, 0x11) + kReplyBody, State::Malformed, 7, 0},
        {"length 1", Header(0x0100, 0, 1, 0x11) + kReplyBody, State::Malformed, 7, 0},
        {"length 300", Header(0x0100, 0, 300, 0x11) + Bytes(299, 0), State::Malformed, 7, 0},
        {"length 255", Header(0x0100, 0, 255, 0x11) + Bytes(254, 0), State::Malformed, 7, 0},
        {"length 254", Header(0x0100, 0, 254, 0x11) + Bytes(253, 0), State::Complete, 7 + 253, 0,
         Bytes{0x11} + Bytes(253, 0)},
        {"other unit", MbapFrame(0x0100, {0x12, 0x03, 0x00}), State::Malformed, 7, 0},
        {"newer transaction", MbapFrame(0x0101, kReplyBody), State::Malformed, 7, 0},
        {"far older transaction", MbapFrame(0x0100 - 257, kReplyBody), State::Malformed, 7, 0},
        {"stale with a bad length", Header(0x00FF, 0, 0, 0x11) + good, State::Malformed, 7, 0},
        {"header only", Header(0x0100, 0, 9, 0x11), State::Reading, 7, 0},
        {"half a header", Bytes{0x01, 0x00, 0x00}, State::Reading, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbapReplyReader whole(0x0100, 0x11);
        EXPECT_EQ(whole.Feed(c.stream.data(), c.stream.size()), c.taken);

        MbapReplyReader single(0x0100, 0x11);
        size_t taken = 0;
        // Byte-by-byte feeding must consume exactly as many bytes as feeding the stream whole.
        for (uint8_t b : c.stream) taken += single.Feed(&b, 1);
        EXPECT_EQ(taken, c.taken);

        for (const MbapReplyReader* r : {&whole, &single}) {
            EXPECT_EQ(r->state(), c.state);
            EXPECT_EQ(r->StaleDropped(), c.stale);
            if (c.state != State::Reading) {
                // Once the reader is complete or malformed it asks for nothing more.
                EXPECT_EQ(r->Wanted(), 0u);
            }
            if (c.state == State::Complete) {
                EXPECT_EQ(Bytes(r->Body(), r->Body() + r->BodySize()), c.body);
            }
        }
    }
}

TEST(Mbap, ReaderAsksForTheDeclaredBodyAndNoMore) {
    MbapReplyReader r(7, 1);
    // Before any input it wants a whole header.
    EXPECT_EQ(r.Wanted(), kMbapHeaderSize);
    const Bytes header = Header(7, 0, 5, 1);
    EXPECT_EQ(r.Feed(header.data(), 4), 4u);
    EXPECT_EQ(r.Wanted(), 3u);
    EXPECT_TRUE(r.MidMessage());
    EXPECT_EQ(r.Feed(header.data() + 4, 3), 3u);
    // The length of 5 counts the unit byte, so after the seven header bytes four body bytes
    // remain.
    EXPECT_EQ(r.Wanted(), 4u);
    const Bytes rest = {0x06, 0x00, 0x01, 0x00, 0x99};
    // The fifth byte, 0x99, lies past the declared length and is left unconsumed.
    EXPECT_EQ(r.Feed(rest.data(), rest.size()), 4u);
    EXPECT_EQ(r.state(), State::Complete);
    // The body starts with the unit id 0x01, followed by the four PDU bytes.
    EXPECT_EQ(Bytes(r.Body(), r.Body() + r.BodySize()), (Bytes{0x01, 0x06, 0x00, 0x01, 0x00}));
}

TEST(Mbap, MalformedHeaderLineNamesEveryField) {
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    SetDebugLevel(1);
    MbapReplyReader r(0x0100, 0x11);
    // Only the protocol field, 3, is wrong; every other field matches what the reader expects.
    const Bytes bad = Header(0x0100, 3, 9, 0x11);
    r.Feed(bad.data(), bad.size());
    ASSERT_EQ(r.state(), State::Malformed);
    LogMalformedMbapHeader(FrameLogContext{"Pump", 1}, r);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The line gives each field in decimal: transaction 0x0100 as 256 and unit 0x11 as 17, each
    // beside the value the reader expected.
    EXPECT_NE(log.Lines()[0].find("ERROR: Pump packets mismatch: MBAP header transaction 256 (expected 256), "
                                  "protocol 3, length 9, unit 17 (expected 17)"),
              std::string::npos)
        << log.Lines()[0];
}

}  // namespace
}  // namespace nlt
