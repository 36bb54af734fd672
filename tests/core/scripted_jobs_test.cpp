// The poller and the upload over a scripted link: each test states the
// exchanges the job must make and the replies it gets, and checks what the
// job made of them. (The same jobs over a real pty are in poller_test and
// upload_test.)
#include <gtest/gtest.h>

#include "common/files.h"
#include "common/records.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "link/scripted_link.h"
#include "jobs/poller.h"
#include "jobs/upload.h"
#include "model/read_gap.h"
#include "session/write_handover.h"
#include "session/write_journal.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Param;
using test::WaitUntil;
using test::WithCrc;

Bytes Read(uint8_t function, uint16_t start, uint16_t count) {
    const RequestFrame f = BuildReadRequest(1, function, start, count);
    return Bytes(f.begin(), f.end());
}
Bytes Write(uint16_t address, uint16_t value, uint8_t function = 6) {
    const WriteFrame f = BuildWriteRequest(1, function, address, value);
    return Bytes(f.begin(), f.end());
}
Bytes WriteTwo(uint16_t address, uint16_t high, uint16_t low) {
    const uint16_t values[] = {high, low};
    const WriteFrame f = BuildWriteRequest(1, 16, address, values);
    return Bytes(f.begin(), f.end());
}

// A function 16 request of any number of registers, written out.
Bytes WriteRegisters(uint16_t address, const std::vector<uint16_t>& values) {
    Bytes f = {1, 16, uint8_t(address >> 8), uint8_t(address), 0, uint8_t(values.size()), uint8_t(2 * values.size())};
    for (uint16_t v : values) f.insert(f.end(), {uint8_t(v >> 8), uint8_t(v)});
    return WithCrc(f);
}
Bytes Written(uint16_t address, uint16_t count) { return WithCrc({1, 16, 0, uint8_t(address), 0, uint8_t(count)}); }

uint32_t Counter(const nltConfigDoc& doc, ExchangeItem c) { return doc.Session().Snapshot().Counter(c); }

std::shared_ptr<PollerJob> PollOnce(nltConfigDoc& doc, LinkScript& script, uint64_t passes = 1) {
    PollerOptions o;
    o.link.factory = script.Factory();
    o.maxPasses = passes;
    return PollerJob::Start(doc, o);
}

TEST(ScriptedPoller, StoresTheDataOfOneRequestAndCountsTheReplies) {
    nltConfigDoc doc;
    doc.tags = {Param(1, 10, 16), Param(2, 11, 16), Param(3, 20, 1, 0, 1)};
    LinkScript script;
    script.Expect(Read(1, 20, 1), WithCrc({1, 1, 1, 0x01}));
    script.Expect(Read(3, 10, 2), WithCrc({1, 3, 4, 0x04, 0xD2, 0xFF, 0xFE}));
    auto job = PollOnce(doc, script);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
    EXPECT_EQ(job->Error(), LinkError::None);
    const auto tags = doc.GetTags();
    EXPECT_EQ(tags[0].rawValue, 1234);
    EXPECT_EQ(tags[1].rawValue, 0xFFFE);
    EXPECT_EQ(tags[2].rawValue, 1);
    EXPECT_EQ(Counter(doc, CounterFramesSent), 2u);
    EXPECT_EQ(Counter(doc, CounterGoodReplies), 2u);
    EXPECT_EQ(Counter(doc, StateLinkUp), 1u);
    EXPECT_EQ(doc.Session().JobRunning(), 0);
}

// Replies that are not good leave the data alone and mark the tags; the
// counter each one moves is its own. After a good reply, a run of as many bad
// ones as the failure limit takes the link down, unless they came from
// another device.
TEST(ScriptedPoller, EachBadReplyMovesItsCounter) {
    struct Case {
        const char* name;
        Bytes reply;
        ExchangeItem counter;
        uint8_t status;
        uint32_t linkAfter;
    };
    const Case cases[] = {
        {"silence", {}, CounterFailures, kStatusError, 0},
        {"bad crc", Bytes{1, 3, 2, 0, 7, 0, 0}, CounterCrcErrors, kStatusError, 0},
        {"too long", Bytes(kReplyBufferSize + 1, 1), CounterCrcErrors, kStatusError, 0},
        {"exception", WithCrc({1, 0x83, 2}), CounterExceptions, kStatusError, 0},
        {"other device", WithCrc({2, 3, 2, 0, 7}), CounterFailures, kStatusGood, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        doc.tags = {Param(1, 10, 16, 5)};
        LinkScript script;
        script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0, 5}));
        for (int n = 0; n < 3; ++n) script.Expect(Read(3, 10, 1), c.reply);
        auto job = PollOnce(doc, script, 4);
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
        EXPECT_EQ(Counter(doc, c.counter), 3u);
        EXPECT_EQ(Counter(doc, CounterGoodReplies), 1u);
        EXPECT_EQ(Counter(doc, CounterConsecutiveFailures), 3u);
        EXPECT_EQ(Counter(doc, StateLinkUp), c.linkAfter);
        EXPECT_EQ(doc.GetTags()[0].rawValue, 5);
        EXPECT_EQ(doc.GetTags()[0].status, c.status);
    }
}

// Two rows with one id: what a read does lands on the polled row itself, its
// twin (not polled, earlier in the list) is left alone.
TEST(ScriptedPoller, FailedReadMarksThePolledRowNotItsTwin) {
    nltConfigDoc doc;
    opcTagInfo twin = Param(1, 50, 16);
    twin.kind = 0;
    doc.tags = {twin, Param(1, 10, 16)};
    LinkScript script;
    script.Expect(Read(3, 10, 1), {});
    auto job = PollOnce(doc, script);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
    const auto tags = doc.GetTags();
    EXPECT_EQ(tags[1].status, kStatusError);
    EXPECT_EQ(tags[1].errorCount, 1);
    EXPECT_EQ(tags[0].status, 0);
    EXPECT_EQ(tags[0].errorCount, 0);
}

// A queued write takes the place of the next step, which then comes again.
TEST(ScriptedPoller, QueuedWriteGoesOutBeforeTheRead) {
    nltConfigDoc doc;
    doc.tags = {Param(1, 10, 16)};
    opcTagInfo row;
    ASSERT_TRUE(doc.FindTagById(1, row));
    ASSERT_EQ(HandOverWrite(doc, row, 70), WriteHandOverResult::Ok);
    LinkScript script;
    script.Expect(Write(10, 70), WithCrc({1, 6, 0, 10, 0, 70}));
    script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0, 70}));  // the write read back
    script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0, 70}));
    auto job = PollOnce(doc, script);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
    EXPECT_EQ(doc.GetTags()[0].writeState, kWriteDone);
    EXPECT_EQ(doc.GetTags()[0].rawValue, 70);
    EXPECT_EQ(doc.Session().Mailbox().pollerMode, kPollerPolling);
}

// A link that cannot be opened ends either job at once with its cause, and
// leaves the session free for the next start.
TEST(ScriptedJobs, OpenFailureEndsTheJobWithItsCause) {
    for (LinkError cause : {LinkError::PermissionDenied, LinkError::PortBusy, LinkError::NoSuchDevice}) {
        for (bool upload : {false, true}) {
            SCOPED_TRACE(std::string(LinkErrorText(cause)) + (upload ? " upload" : " poll"));
            nltConfigDoc doc;
            doc.tags = {Param(1, 10, 16)};
            LinkScript script;
            script.FailOpen(cause);
            std::shared_ptr<WorkerJob> job;
            LinkError error = LinkError::None;
            if (upload) {
                UploadOptions o;
                o.link.factory = script.Factory();
                auto u = UploadJob::Start(doc, o);
                ASSERT_TRUE(WaitUntil([&] { return u->Finished(); }));
                error = u->Error();
            } else {
                auto p = PollOnce(doc, script);
                ASSERT_TRUE(WaitUntil([&] { return p->Finished(); }));
                error = p->Error();
            }
            EXPECT_EQ(error, cause);
            EXPECT_EQ(script.Exchanges(), 0u);
            EXPECT_EQ(doc.Session().Job(), SessionJob::None);
            EXPECT_EQ(doc.Session().JobRunning(), 0);
        }
    }
}

// Every writable parameter is written in address order; a 32-bit one as its
// high word, then its low word at the next register.
TEST(ScriptedUpload, WritesEveryWritableParameterInOrder) {
    nltConfigDoc doc;
    doc.tags = {Param(1, 30, 16, 7), Param(2, 10, 32, 0x00012345), Param(3, 20, 16, 9)};
    doc.tags[2].writable = 0;
    LinkScript script;
    script.Expect(Write(10, 0x0001), WithCrc({1, 6, 0, 10, 0x00, 0x01}));
    script.Expect(Write(11, 0x2345), WithCrc({1, 6, 0, 11, 0x23, 0x45}));
    script.Expect(Write(30, 7), WithCrc({1, 6, 0, 30, 0, 7}));
    // Then read back as polling would read them.
    script.Expect(Read(3, 10, 2), WithCrc({1, 3, 4, 0x00, 0x01, 0x23, 0x45}));
    script.Expect(Read(3, 30, 1), WithCrc({1, 3, 2, 0, 7}));
    UploadOptions o;
    o.link.factory = script.Factory();
    auto job = UploadJob::Start(doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
    EXPECT_EQ(job->Result().total, 2);
    EXPECT_EQ(job->Result().uploaded, 2);
    EXPECT_TRUE(job->Verification().allVerified());
    EXPECT_EQ(doc.GetTags()[0].writeState, kWriteDone);
    EXPECT_EQ(doc.GetTags()[1].writeState, kWriteDone);
    EXPECT_EQ(doc.GetTags()[2].writeState, kWritePending);
}

// Each parameter in the layout of its write function: a 32-bit one through 16
// in one request, a coil through 05. A write function that carries nothing
// is never sent and counts as not written. A busy device is asked again.
TEST(ScriptedUpload, EachWriteFunctionInItsOwnRequest) {
    nltConfigDoc doc;
    doc.tags = {Param(1, 10, 32, 70000), Param(2, 20, 1, 1, 1), Param(3, 30, 16, 5), Param(4, 40, 16, 9)};
    doc.tags[0].writeFunction = 16;
    doc.tags[1].writeFunction = 5;
    doc.tags[2].writeFunction = 3;
    LinkScript script;
    // In upload order: by read function, then address.
    script.Expect(Write(20, 1, 5), WithCrc({1, 5, 0, 20, 0xFF, 0x00}));
    script.Expect(WriteTwo(10, 0x0001, 0x1170), WithCrc({1, 16, 0, 10, 0, 2}));
    script.Expect(Write(40, 9), WithCrc({1, 0x86, 6}));  // busy
    script.Expect(Write(40, 9), WithCrc({1, 6, 0, 40, 0, 9}));
    // The read-back: the coil and the 32-bit value as written, 40 kept at 8.
    script.Expect(Read(1, 20, 1), WithCrc({1, 1, 1, 0x01}));
    script.Expect(Read(3, 10, 2), WithCrc({1, 3, 4, 0x00, 0x01, 0x11, 0x70}));
    script.Expect(Read(3, 40, 1), WithCrc({1, 3, 2, 0, 8}));
    UploadOptions o;
    o.link.factory = script.Factory();
    auto job = UploadJob::Start(doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
    EXPECT_EQ(job->Result().total, 4);
    EXPECT_EQ(job->Result().uploaded, 3);
    const ReadBackSummary check = job->Verification();
    EXPECT_TRUE(check.done);
    EXPECT_EQ(check.checked, 3);
    EXPECT_EQ(check.verified, 2);
    ASSERT_EQ(check.problems.size(), 1u);
    EXPECT_EQ(check.problems[0].id, 4);
    EXPECT_EQ(check.problems[0].outcome, ReadBackOutcome::Differs);
    EXPECT_EQ(check.problems[0].written, 9u);
    EXPECT_EQ(check.problems[0].deviceValue, 8u);
    const auto tags = doc.GetTags();
    EXPECT_EQ(tags[0].writeState, kWriteDone);
    EXPECT_EQ(tags[1].writeState, kWriteDone);
    EXPECT_EQ(tags[2].writeState, kWriteFailed);
    EXPECT_EQ(tags[3].writeState, kWriteFailed);  // taken, but not held
    EXPECT_EQ(tags[3].rawValue, 8);
}

// Parameters that follow one another in the registers and are written with
// 16 go out in one request; when the device refuses it they are written one
// by one, each on its own outcome. The read-back reads across the document's
// read gap: registers 14-19 are read and ignored rather than asked apart.
TEST(ScriptedUpload, JoinsRegisterWritesAndWritesOneByOneWhenRefused) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        nltConfigDoc doc;
        doc.tags = {Param(1, 10, 16, 7), Param(2, 11, 32, 0x00012345), Param(3, 13, 16, 9), Param(4, 20, 16, 5)};
        for (opcTagInfo& t : doc.tags) t.writeFunction = 16;
        SetReadGapSetting(doc.parameters, 8);
        LinkScript script;
        script.Expect(WriteRegisters(10, {7, 0x0001, 0x2345, 9}), refused ? WithCrc({1, 0x90, 2}) : Written(10, 4));
        if (refused) {
            script.Expect(WriteRegisters(10, {7}), Written(10, 1));
            script.Expect(WriteRegisters(11, {0x0001, 0x2345}), WithCrc({1, 0x90, 3}));
            script.Expect(WriteRegisters(13, {9}), Written(13, 1));
        }
        script.Expect(WriteRegisters(20, {5}), Written(20, 1));
        Bytes held = {1, 3, 22, 0, 7, 0x00, 0x01, 0x23, 0x45, 0, 9};
        held.resize(held.size() + 12, 0);
        held.insert(held.end(), {0, 5});
        script.Expect(Read(3, 10, 11), WithCrc(held));
        UploadOptions o;
        o.link.factory = script.Factory();
        auto job = UploadJob::Start(doc, o);
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
        EXPECT_EQ(job->Result().uploaded, refused ? 3 : 4);
        EXPECT_TRUE(job->Verification().done);
        EXPECT_EQ(job->Verification().verified, refused ? 3 : 4);
        const auto tags = doc.GetTags();
        EXPECT_EQ(tags[1].writeState, refused ? kWriteFailed : kWriteDone);
        for (size_t i : {0, 2, 3}) EXPECT_EQ(tags[i].writeState, kWriteDone) << i;
    }
}

// A write of a 32-bit parameter through 06 is two requests, high word first,
// read back after the second. When the device refuses the second, the poller's
// single write and the upload both read the parameter back and report it as
// written in part, with what the device now holds: in the tag's state, the
// job's result and the journal.
TEST(ScriptedJobs, WideWriteRefusedInPartSaysWhatTheDeviceHolds) {
    const std::string journal = test::TempDir() + "/torn.csv";
    WriteJournal::SetPath(journal);
    struct Case {
        const char* name;
        Bytes secondReply;
        Bytes held;  // the read-back's data
        uint8_t writeState;
        const char* journaled;
    } cases[] = {
        {"both accepted", WithCrc({1, 6, 0, 11, 0x11, 0x70}), {0, 1, 0x11, 0x70}, kWriteDone, "verified"},
        {"second refused", WithCrc({1, 0x86, 2}), {0, 1, 0, 5}, kWriteFailed, "written in part (device holds 65541)"},
    };
    for (const bool upload : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (upload ? " upload" : " poll"));
            nltConfigDoc doc;
            doc.tags = {Param(1, 10, 32, 70000)};
            LinkScript script;
            script.Expect(Write(10, 0x0001), WithCrc({1, 6, 0, 10, 0, 1}));
            script.Expect(Write(11, 0x1170), c.secondReply);
            Bytes readReply{1, 3, 4};
            readReply.insert(readReply.end(), c.held.begin(), c.held.end());
            script.Expect(Read(3, 10, 2), WithCrc(readReply));
            const uint32_t held = uint32_t{c.held[0]} << 24 | uint32_t{c.held[1]} << 16 | c.held[2] << 8 | c.held[3];
            if (upload) {
                UploadOptions o;
                o.link.factory = script.Factory();
                auto job = UploadJob::Start(doc, o);
                ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
                const ReadBackSummary check = job->Verification();
                EXPECT_EQ(check.allVerified(), c.writeState == kWriteDone);
                if (c.writeState != kWriteDone) {
                    ASSERT_EQ(check.problems.size(), 1u);
                    EXPECT_EQ(check.problems[0].outcome, ReadBackOutcome::WrittenInPart);
                    EXPECT_TRUE(check.problems[0].held);
                    EXPECT_EQ(check.problems[0].deviceValue, held);
                }
            } else {
                ASSERT_EQ(HandOverWrite(doc, doc.tags[0], 70000), WriteHandOverResult::Ok);
                script.Expect(Read(3, 10, 2), WithCrc(readReply));  // the poll
                auto job = PollOnce(doc, script);
                ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
                ASSERT_TRUE(job->LastWrite().has_value());
                EXPECT_EQ(job->LastWrite()->held, held);
            }
            EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
            EXPECT_EQ(doc.GetTags()[0].writeState, c.writeState);
            EXPECT_EQ(static_cast<uint32_t>(doc.GetTags()[0].rawValue), held);
            const auto rows = WriteJournal::Read(journal);
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front()[8], c.journaled);
        }
    }
    WriteJournal::SetPath(WriteJournal::DefaultPath());
}

// A byte parameter whose register also holds another parameter's byte: the
// register is read first, and the other byte goes back as the device holds it.
TEST(ScriptedPoller, WriteKeepsTheBitsOfParametersSharingItsRegister) {
    nltConfigDoc doc;
    opcTagInfo low = Param(1, 10, 8);
    opcTagInfo high = Param(2, 10, 16);
    high.corrections = {test::Step(CorrectionShiftRight, 8)};
    doc.tags = {low, high};
    ASSERT_EQ(HandOverWrite(doc, low, 0x56), WriteHandOverResult::Ok);
    LinkScript script;
    script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0x12, 0x34}));  // the register as the device holds it
    script.Expect(Write(10, 0x1256), WithCrc({1, 6, 0, 10, 0x12, 0x56}));
    script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0x12, 0x56}));  // read back
    script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0x12, 0x56}));  // the poll
    auto job = PollOnce(doc, script);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
    ASSERT_TRUE(job->LastWrite().has_value());
    EXPECT_EQ(job->LastWrite()->outcome, WriteOutcome::Verified);
    EXPECT_EQ(doc.GetTags()[0].writeState, kWriteDone);
    EXPECT_EQ(doc.GetTags()[1].rawValue, 0x1256);
}

// A single write the device acknowledges but does not keep is shown as
// refused, with what the device holds stored.
TEST(ScriptedPoller, SingleWriteReadBackAsAnotherValueIsRefused) {
    nltConfigDoc doc;
    doc.tags = {Param(1, 10, 16)};
    opcTagInfo row = doc.tags[0];
    ASSERT_EQ(HandOverWrite(doc, row, 700), WriteHandOverResult::Ok);
    LinkScript script;
    script.Expect(Write(10, 700), WithCrc({1, 6, 0, 10, 0x02, 0xBC}));
    script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0x01, 0xF4}));  // clamped to 500
    auto job = PollOnce(doc, script, 0);
    ASSERT_TRUE(WaitUntil([&] { return script.Exchanges() >= 2 && doc.Session().Mailbox().pollerMode == kPollerPolling; }));
    doc.Session().StopAndWait();
    EXPECT_EQ(doc.GetTags()[0].writeState, kWriteFailed);
    EXPECT_EQ(doc.GetTags()[0].rawValue, 500);
}

// What a view compares between two ticks: the tags, the counters and the
// mailbox, with the generation read first (as a view reads it).
struct Seen {
    uint64_t generation = 0;
    std::vector<opcTagInfo> tags;
    ExchangeState counters{};
    WriteMailbox mailbox;

    bool SameState(const Seen& o) const { return tags == o.tags && counters == o.counters && mailbox == o.mailbox; }
};

Seen Look(const nltConfigDoc& doc) {
    Seen s;
    s.generation = doc.Session().Generation();
    s.tags = doc.GetTags();
    s.counters = doc.Session().Snapshot().counters;
    s.mailbox = doc.Session().Mailbox();
    return s;
}

// A view that skips a tick while the generation stands must miss nothing: at
// every exchange (held there, so the job is still) whatever the job changed
// since the last one has moved the generation too.
TEST(ScriptedJobs, EveryChangeAJobMakesMovesTheGeneration) {
    for (bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "poll");
        nltConfigDoc doc;
        doc.tags = {Param(1, 10, 16, 5), Param(2, 11, 16, 6)};
        LinkScript script;
        if (upload) {
            script.Expect(Write(10, 5), WithCrc({1, 6, 0, 10, 0, 5}));        // written
            script.Expect(Write(11, 6), WithCrc({1, 0x86, 2}));               // refused
            script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0, 5}));          // the written one read back
        } else {
            script.Expect(Read(3, 10, 2), WithCrc({1, 3, 4, 0, 42, 0, 43}));  // values
            script.Expect(Read(3, 10, 2), WithCrc({1, 0x83, 4}));             // exception: tags failed
            script.Expect(Write(10, 70), WithCrc({1, 6, 0, 10, 0, 70}));      // the queued write
            script.Expect(Read(3, 10, 1), WithCrc({1, 3, 2, 0, 70}));         // read back
            script.Expect(Read(3, 10, 2), {});                                // silence
        }
        const size_t steps = upload ? 3 : 5;
        script.AllowExchanges(0);
        Seen last = Look(doc);
        std::shared_ptr<WorkerJob> job;
        if (upload) {
            UploadOptions o;
            o.link.factory = script.Factory();
            job = UploadJob::Start(doc, o);
        } else {
            PollerOptions o;
            o.link.factory = script.Factory();
            o.maxPasses = 3;  // the write takes a step of its own
            job = PollerJob::Start(doc, o);
        }
        ASSERT_NE(job, nullptr);
        auto expectSeen = [&](const Seen& now) {
            EXPECT_FALSE(now.SameState(last)) << "nothing changed";
            EXPECT_GT(now.generation, last.generation);
            last = now;
        };
        for (size_t k = 1; k <= steps; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(script.WaitForArrivals(k, std::chrono::seconds(5)));
            if (k > 1)
                expectSeen(Look(doc));  // what exchange k-1 did
            else
                last = Look(doc);
            if (!upload && k == 2) {
                // A write queued meanwhile goes out at the step after the held one.
                opcTagInfo row;
                ASSERT_TRUE(doc.FindTagById(1, row));
                ASSERT_EQ(HandOverWrite(doc, row, 70), WriteHandOverResult::Ok);
                expectSeen(Look(doc));
            }
            script.AllowExchanges(k);
        }
        // The last exchange and the end of the job.
        ASSERT_TRUE(WaitUntil([&] { return doc.Session().Job() == SessionJob::None; }));
        expectSeen(Look(doc));
        doc.Session().StopAndWait();
        EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
        const auto tags = doc.GetTags();
        if (upload) {
            EXPECT_EQ(tags[0].writeState, kWriteDone);
            EXPECT_EQ(tags[1].writeState, kWriteFailed);
        } else {
            EXPECT_EQ(tags[0].writeState, kWriteDone);
            EXPECT_EQ(tags[0].status, kStatusError);
            EXPECT_EQ(tags[1].rawValue, 43);
        }
    }
}

}  // namespace
}  // namespace nlt
