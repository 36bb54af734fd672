// The jobs against a device played byte for byte by the test: what a write
// reply must hold to count as written, what an exception reply must be to
// count as the device's, where writes may land, what polling may send and how
// long an exchange waits at the least.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/scripted_slave.h"
#include "common/with_crc.h"
#include "support/job_rig.h"

using namespace nlt;
using namespace nlt::jobtest;
using nlt::test::ScriptedSlave;
using nlt::test::WithBadCrc;
using nlt::test::WithCrc;
using Bytes = std::vector<uint8_t>;

namespace {

// The request's first six bytes with a fresh CRC: the echo of a write.
Bytes Echo(const Bytes& request) { return WithCrc(Bytes(request.begin(), request.begin() + 6)); }

// The echo with one byte replaced: from another device (byte 0), of another
// register (3) or of another value (5).
std::function<Bytes(const Bytes&)> EchoAltered(size_t at, uint8_t byte) {
    return [at, byte](const Bytes& request) {
        Bytes b(request.begin(), request.begin() + 6);
        b[at] = byte;
        return WithCrc(b);
    };
}

// Answers writes (function 6) with `write`; reads get no answer.
ScriptedSlave::Script Writes(std::function<Bytes(const Bytes&)> write) {
    return [write = std::move(write)](const Bytes& request) { return request[1] == 6 ? write(request) : Bytes{}; };
}

struct WriteReplyCase {
    const char* name;
    std::function<Bytes(const Bytes&)> reply;
    size_t sends;        // writes sent before the poller gives up or is done
    uint8_t writeState;  // of the tag afterwards
    uint32_t exceptions;
    uint32_t crcErrors;
};

std::vector<WriteReplyCase> WriteReplyCases() {
    auto fixed = [](Bytes b) { return [b](const Bytes&) { return b; }; };
    return {
        // Taken, but the read-back gets no answer: not confirmed.
        {"Echo", Echo, 1, kWriteUnverified, 0, 0},
        {"FourByteReply", fixed(WithCrc({0x01, 0x06})), 6, kWritePending, 0, 0},
        {"EchoOfAnotherRegister", EchoAltered(3, 0x0B), 6, kWritePending, 0, 0},
        {"EchoOfAnotherValue", EchoAltered(5, 0x4E), 6, kWritePending, 0, 0},
        {"EchoFromAnotherDevice", EchoAltered(0, 0x3A), 6, kWritePending, 0, 0},
        {"ExceptionWithBadCrc", fixed(WithBadCrc({0x01, 0x86, 0x02})), 6, kWritePending, 0, 6},
        {"ExceptionFromAnotherDevice", fixed(WithCrc({0x3A, 0x86, 0x02})), 6, kWritePending, 0, 0},
        {"ExceptionForAnotherFunction", fixed(WithCrc({0x01, 0x83, 0x02})), 6, kWritePending, 0, 0},
        {"ExceptionCutShort", fixed(WithCrc({0x01, 0x86})), 6, kWritePending, 0, 0},
        {"Exception", fixed(WithCrc({0x01, 0x86, 0x02})), 1, kWriteFailed, 1, 0},
    };
}

class WriteReply : public ::testing::TestWithParam<WriteReplyCase> {};

}  // namespace

// A single write counts as written only on its echo and as refused only on a
// whole exception reply of the addressed device; anything else is retried as
// often as an unanswered write and then abandoned.
TEST_P(WriteReply, DecidesTheSingleWrite) {
    const auto& c = GetParam();
    Rig rig;
    rig.doc.tags = {Param(1, 10)};
    ScriptedSlave slave(Writes(c.reply));
    rig.path = slave.Path();
    rig.QueueWrite(1, 77);
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.PollerMode() == kPollerPolling; }));
    rig.doc.Session().StopAndWait();

    EXPECT_EQ(slave.Count(6), c.sends);
    EXPECT_EQ(rig.Tag(1).writeState, c.writeState);
    EXPECT_EQ(rig.Counter(CounterExceptions), c.exceptions);
    EXPECT_EQ(rig.Counter(CounterCrcErrors), c.crcErrors);
    EXPECT_EQ(rig.Counter(StateLastWrite), c.writeState == kWriteUnverified ? 0u : 2u);
    EXPECT_EQ(rig.log.Count("error (0x80) returned"), c.exceptions);
}

INSTANTIATE_TEST_SUITE_P(Replies, WriteReply, ::testing::ValuesIn(WriteReplyCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The upload under the same rules: a reply that is not the echo never counts
// as written, and line noise is a wrong CRC, not the device's exception.
TEST(UploadReplies, OnlyTheEchoCountsAsWritten) {
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> reply;
        size_t sends;
        UploadEnd closing;
    } cases[] = {
        {"echo", Echo, 2, UploadEnd::Unconfirmed},  // the read-back gets no answer
        {"four-byte reply", [](const Bytes&) { return WithCrc({0x01, 0x06}); }, 2, UploadEnd::Stopped},
        {"another value", EchoAltered(5, 0x63), 2, UploadEnd::Stopped},
        // Four wrong CRCs on the first parameter, then the question, answered No.
        {"noise", [](const Bytes&) { return WithBadCrc({0x01, 0x86, 0x02}); }, 4, UploadEnd::Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.doc.tags = {Param(1, 10, 16, 5), Param(2, 11, 16, 6)};
        ScriptedSlave slave(Writes(c.reply));
        rig.path = slave.Path();
        ScriptedPrompt prompt;
        RecordingProgress progress;
        auto job = rig.Upload(&prompt, &progress);
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        EXPECT_EQ(slave.Count(6), c.sends);
        EXPECT_EQ(progress.Of("ended"), std::vector<std::string>{std::string("ended ") + UploadEndName(c.closing)});
        EXPECT_EQ(rig.log.Count("error (0x80) returned"), 0u);
    }
}

// A write address outside 0..65535, or a 32-bit value whose second register
// would wrap to 0, is never sent: its low 16 bits would name another register.
TEST(UploadReplies, WriteAddressOutsideTheRegisterSpaceIsNotSent) {
    Rig rig;
    opcTagInfo far = Param(2, 11);
    far.writeAddress = 65552;
    opcTagInfo negative = Param(3, 12);
    negative.writeAddress = -1;
    opcTagInfo wide = Param(4, 13, 32);
    wide.writeAddress = 65535;
    rig.doc.tags = {Param(1, 10), far, negative, wide, Param(5, 14)};
    ScriptedSlave slave(Writes(Echo));
    rig.path = slave.Path();
    RecordingProgress progress;
    auto job = rig.Upload(nullptr, &progress);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));

    std::vector<unsigned> registers;
    for (const auto& r : slave.Requests())
        if (r.bytes[1] == 6) registers.push_back(r.bytes[2] * 256u + r.bytes[3]);  // the read-back aside
    EXPECT_EQ(registers, (std::vector<unsigned>{10, 14}));
    EXPECT_EQ(job->Result().uploaded, 2);
    EXPECT_EQ(job->Result().total, 5);
    EXPECT_EQ(progress.Of("ended"), std::vector<std::string>{"ended stopped"});
    EXPECT_EQ(rig.log.Count("parameter P2 (id 2): write address 65552 lies outside 0..65535, not written"), 1u);
    EXPECT_EQ(rig.log.Count("parameter P3 (id 3): write address -1 lies outside"), 1u);
    EXPECT_EQ(rig.log.Count("parameter P4 (id 4): write address 65535 with its second register lies outside 0..65535, not written"), 1u);
}

// A value the document holds beyond the parameter's bits (300 in 8 bits) is
// never sent, since it would change bits of the register that are not the
// parameter's; the upload's line names what the parameter holds.
TEST(UploadReplies, ValueBeyondTheParametersBitsIsNotSent) {
    Rig rig;
    opcTagInfo byte = Param(2, 11, 8, 300);
    opcTagInfo word = Param(3, 12, 16, 0x1FFFF);
    rig.doc.tags = {Param(1, 10), byte, word};
    ScriptedSlave slave(Writes(Echo));
    rig.path = slave.Path();
    auto job = rig.Upload(nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));

    std::vector<unsigned> registers;
    for (const auto& r : slave.Requests())
        if (r.bytes[1] == 6) registers.push_back(r.bytes[2] * 256u + r.bytes[3]);
    EXPECT_EQ(registers, std::vector<unsigned>{10});
    EXPECT_EQ(job->Result().uploaded, 1);
    EXPECT_EQ(rig.log.Count("parameter P2 (id 2): the value 300 lies outside what the parameter holds, 0 to 255 in "
                            "steps of 1, not written"),
              1u);
    EXPECT_EQ(rig.log.Count("parameter P3 (id 3): the value 131071 lies outside what the parameter holds, 0 to "
                            "65535 in steps of 1, not written"),
              1u);
}

// Polling only reads: a tag with another read function is left out, with one
// warning, and no frame of its function ever reaches the line.
TEST(PollerReads, OtherReadFunctionsAreNeverSent) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 20, 16, 0, 6), Param(3, 30, 16, 0, 16), Param(4, 40, 16, 0, 5)};
    ScriptedSlave slave([](const Bytes&) { return Bytes{}; });
    rig.path = slave.Path();
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return slave.Requests().size() >= 3; }));
    rig.doc.Session().StopAndWait();
    for (const auto& r : slave.Requests()) EXPECT_EQ(r.bytes[1], 3) << "register " << r.bytes[2] * 256 + r.bytes[3];
    EXPECT_EQ(rig.log.Count("is not a read function, the tag is not polled"), 3u);
    EXPECT_EQ(rig.log.Count("WARNING: COM tag P2, register addr 20: read function 6 is not a read function"), 1u);
}

// However short the configured reply time-out, an exchange waits at least 3.5
// character times of the line and never less than a few milliseconds.
TEST(PollerReads, ReplyTimeOutHasAFloor) {
    struct Case {
        uint32_t baud;
        uint16_t timeout;
        unsigned waitMs;  // at least, per exchange
        size_t lines;     // the warning
    } cases[] = {{9600, 0, 5, 1}, {1200, 10, 33, 1}, {9600, 30, 30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        Rig rig;
        rig.doc.device.baudRate = c.baud;
        rig.doc.device.responseTimeout = c.timeout;
        rig.doc.tags = {Param(1, 10)};
        ScriptedSlave slave([](const Bytes&) { return Bytes{}; });
        rig.path = slave.Path();
        rig.Poll();
        ASSERT_TRUE(WaitUntil([&] { return slave.Requests().size() >= 11; }));
        rig.doc.Session().StopAndWait();
        // Ten exchanges, less one wait for how late the test's side saw a request.
        const auto requests = slave.Requests();
        const auto spent = requests[10].arrived - requests[0].arrived;
        EXPECT_GE(spent, std::chrono::milliseconds(9 * c.waitMs));
        EXPECT_EQ(rig.log.Count("reply time-out " + std::to_string(c.timeout) + " ms is shorter than the line allows"),
                  c.lines);
        EXPECT_EQ(rig.log.Count(std::to_string(c.waitMs) + " ms used"), c.lines);
    }
}
