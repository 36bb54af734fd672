// The parameter upload end to end against the simulated device: what it
// writes, the progress it reports, the questions it asks and how it ends.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/files.h"
#include "support/job_rig.h"

using namespace nlt;
using namespace nlt::jobtest;
using nlt::test::TempDir;
using nlt::sim::FaultKind;
using nlt::sim::FaultSpec;
using nlt::sim::SimulatorOptions;

namespace {

using Kind = JobQuestion::Kind;

// One parameterised upload scenario. The simulator is built from deviceTags when that list is
// given, else from tags. The document then carries tags with values set, so the upload has to put
// every value there itself. The remaining fields are what the run must produce.
struct UploadCase {
    const char* name;
    std::vector<opcTagInfo> tags;      // the device is built from these (rawValue 0)
    std::vector<int32_t> values;       // then the document's rawValues become these
    SimulatorOptions device;
    // Replies handed to the scripted prompt in the order its questions come, true for Yes.
    std::deque<bool> answers;
    // Every write request the rig's log records, repeats included, so a device that does not
    // answer gives more sends than there are parameters.
    size_t sends;
    std::vector<Kind> questions;
    std::vector<std::string> uploaded;  // the "uploaded" progress events
    UploadEnd closing;
    std::vector<uint8_t> writeStates;   // of the tags, in document order
    std::vector<std::pair<uint16_t, uint16_t>> registers;  // the device afterwards
    // Left empty by the cases that give no twelfth initializer; a non-empty list builds a device
    // lacking registers the document writes to.
    std::vector<opcTagInfo> deviceTags = {};                // the device's own, when not `tags`
};

// A simulator answering only at address a, which SilentDeviceAnsweredNo uses to leave the
// document's requests unanswered.
SimulatorOptions Address(uint8_t a) {
    SimulatorOptions o;
    o.address = a;
    return o;
}

// A simulator carrying a single fault of the given kind, with value as the fault's parameter.
SimulatorOptions Faulty(FaultKind kind, unsigned value = 0) {
    SimulatorOptions o;
    o.faults = {FaultSpec{kind, 1, value}};
    return o;
}

// Clearing writable leaves the tag out of the upload and out of the count in the "started" event.
opcTagInfo ReadOnly(opcTagInfo t) {
    t.writable = 0;
    return t;
}

// Sends the write to a register other than the one the tag is read from, so the device can refuse
// it while its reads still work.
opcTagInfo WritingTo(opcTagInfo t, int32_t address) {
    t.writeAddress = address;
    return t;
}

// Short names for the write states, so each row of the table stays on one line.
constexpr uint8_t Pending = kWritePending, Done = kWriteDone, Failed = kWriteFailed;

// ThirtyTwoBitsAsTwoRegisters traces a wide value: 0x12345678 lands as 0x1234 in register 20 and
// 0x5678 in register 21, and three sends serve two tags. In ThirtyTwoBitsSecondHalfRefused the
// first half lands and the second is refused, after two sends, so the tag is Failed. An exception
// reply asks no question and moves on to the next tag, but it still ends the run as Stopped.
std::vector<UploadCase> Cases() {
    return {
        {"ThreeAccepted",
         {Param(1, 10), Param(2, 11), Param(3, 12)},
         {100, 200, 300},
         {},
         {},
         3,
         {},
         {"uploaded 1", "uploaded 2", "uploaded 3"},
         UploadEnd::Done,
         {Done, Done, Done},
         {{10, 100}, {11, 200}, {12, 300}}},
        {"SilentDeviceAnsweredNo",
         {Param(1, 10), Param(2, 11)},
         {100, 200},
         Address(9),
         {false},
         4,
         {Kind::UploadNoReply},
         {},
         UploadEnd::Stopped,
         {Pending, Pending},
         {{10, 0}, {11, 0}}},
        {"ExceptionTwoMovesOn",
         {WritingTo(Param(1, 10), 500), Param(2, 11), Param(3, 12)},
         {100, 200, 300},
         {},
         {},
         3,
         {},
         {"uploaded 1", "uploaded 2"},
         UploadEnd::Stopped,
         {Failed, Done, Done},
         {{10, 0}, {11, 200}, {12, 300}},
         {Param(1, 10), Param(2, 11), Param(3, 12)}},  // the device has no register 500
        {"BadCrcAskedAfterFourthAndFifth",
         {Param(1, 10)},
         {100},
         Faulty(FaultKind::BadCrc),
         {true, false},
         5,
         {Kind::UploadWriteError, Kind::UploadWriteError},
         {},
         UploadEnd::Stopped,
         {Failed},
         {{10, 100}}},  // the device took it; only the reply was spoilt
        {"NothingWritable",
         {ReadOnly(Param(1, 10)), ReadOnly(Param(2, 11))},
         {100, 200},
         {},
         {},
         0,
         {},
         {},
         UploadEnd::Done,
         {Pending, Pending},
         {{10, 0}, {11, 0}}},
        {"ThirtyTwoBitsAsTwoRegisters",
         {Param(1, 20, 32), Param(2, 30)},
         {0x12345678, 7},
         {},
         {},
         3,
         {},
         {"uploaded 1", "uploaded 2"},
         UploadEnd::Done,
         {Done, Done},
         {{20, 0x1234}, {21, 0x5678}, {30, 7}}},
        {"ThirtyTwoBitsSecondHalfRefused",
         {Param(1, 20, 32)},
         {0x12345678},
         {},
         {},
         2,
         {},
         {},
         UploadEnd::Stopped,
         {Failed},
         {{20, 0x1234}},
         {Param(1, 20, 16)}},  // the device has no register 21
    };
}

class Upload : public ::testing::TestWithParam<UploadCase> {};

}  // namespace

TEST_P(Upload, Scenario) {
    const UploadCase& c = GetParam();
    Rig rig;
    // The simulator is set up from the document's tags as they stand when Serve runs. The document
    // is only then switched to the case's own tags.
    rig.doc.tags = c.deviceTags.empty() ? c.tags : c.deviceTags;
    rig.Serve(c.device);
    rig.doc.tags = c.tags;
    // The values go in after the device exists, so its registers stay at 0 and any non-zero
    // register afterwards was written by the upload.
    for (size_t i = 0; i < c.values.size(); ++i) rig.doc.tags[i].rawValue = c.values[i];

    ScriptedPrompt prompt(c.answers);
    RecordingProgress progress;
    auto job = rig.Upload(&prompt, &progress);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    // Even a stopped upload reports no link error; how it ended is read from the progress events
    // instead.
    EXPECT_EQ(job->Error(), LinkError::None);

    EXPECT_EQ(rig.log.WriteCount(), c.sends);
    EXPECT_EQ(prompt.Asked(), c.questions);
    EXPECT_EQ(progress.Of("uploaded"), c.uploaded);
    // The expected "started" count is derived from the case's tags. For NothingWritable this gives
    // "started 0", no sends and an "ended done".
    const int writable = static_cast<int>(std::count_if(c.tags.begin(), c.tags.end(), [](auto& t) { return t.writable == 1; }));
    const auto events = progress.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "started " + std::to_string(writable));
    EXPECT_EQ(events.back(), std::string("ended ") + UploadEndName(c.closing));
    // One progress step per send, each showing the count written so far.
    const auto steps = progress.Of("step");
    // Steps track sends rather than accepted writes, so every repeat counts as a step. The last
    // step carries the number uploaded so far.
    EXPECT_EQ(steps.size(), c.sends);
    if (!steps.empty()) {
        EXPECT_EQ(steps.back(), "step " + std::to_string(c.uploaded.size()));
    }

    // Tags are looked up by id in the rig's document, and writeStates is indexed in the order of
    // the case's tags.
    for (size_t i = 0; i < c.writeStates.size(); ++i)
        EXPECT_EQ(rig.Tag(c.tags[i].id).writeState, c.writeStates[i]) << "tag " << c.tags[i].id;
    for (const auto& [address, value] : c.registers) EXPECT_EQ(rig.sim->HoldingRegister(address), value) << address;
    // The session's job flag must be back at 0 once the job has finished, whatever the ending.
    EXPECT_EQ(rig.doc.Session().JobRunning(), 0);
    // The count in the job's result must equal the number of "uploaded" events.
    EXPECT_EQ(job->Result().uploaded, static_cast<int>(c.uploaded.size()));
}

// gtest takes the case names as test names, so each must consist only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Upload, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The upload writes the register value the document holds, what the grid
// shows, whatever the scaling steps and whatever was last typed: uploading the
// same document twice gives the same device.
TEST(UploadValues, WritesTheRegisterValueTheDocumentHolds) {
    Rig rig;
    opcTagInfo real = Param(1, 10);
    opcTagInfo integer = Param(2, 11);
    opcTagInfo plain = Param(3, 12);
    // valueType 4 and 5 with a multiply-by-0.1 step, to show that the scaling is not applied to
    // the uploaded number.
    real.valueType = 4;
    integer.valueType = 5;
    for (auto* t : {&real, &integer}) t->corrections = {CorrectionInfo{CorrectionMultiply, 0, 0.1}};
    real.rawValue = 600;
    integer.rawValue = 70;
    plain.rawValue = 0xFFFF;
    for (auto* t : {&real, &integer, &plain}) {
        // value and rawValue16 are zeroed, so a register equal to rawValue can only have come from
        // rawValue.
        t->value = 0.0;  // nothing typed since the file was read
        t->rawValue16 = 0;
    }
    rig.doc.tags = {real, integer, plain};
    rig.Serve();
    // A second run against the same device must write the same registers, so the first run leaves
    // rawValue unchanged.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RecordingProgress progress;
        auto job = rig.Upload(nullptr, &progress);
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        EXPECT_TRUE(job->Result().allWritten());
        EXPECT_EQ(rig.sim->HoldingRegister(10), 600);
        EXPECT_EQ(rig.sim->HoldingRegister(11), 70);
        EXPECT_EQ(rig.sim->HoldingRegister(12), 0xFFFF);
    }
}

// Clearing pollingActive (the polling command, closing the document) ends the
// upload after its current step; an open question then counts as No.
TEST(UploadValues, StopFromOutsideEndsTheRun) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 11)};
    // At address 9 the first write goes unanswered, and after the repeats the job asks a question.
    rig.Serve(Address(9));

    // Holds each question unanswered. The mutex is there because Ask runs on the job's thread
    // while the test polls held.
    class NeverAnswers final : public JobPrompt {
    public:
        void Ask(std::shared_ptr<JobQuestion> q) override {
            std::lock_guard lock(m);
            held.push_back(std::move(q));
        }
        std::mutex m;
        std::vector<std::shared_ptr<JobQuestion>> held;
    } prompt;
    RecordingProgress progress;
    auto job = rig.Upload(&prompt, &progress);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(prompt.m);
        return !prompt.held.empty();
    }));
    // Stopping while the question is open makes it count as No, which ends the run.
    rig.doc.Session().RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_EQ(progress.Events().back(), std::string("ended stopped"));
    // Four sends come before the question, as in SilentDeviceAnsweredNo.
    EXPECT_EQ(rig.log.WriteCount(), 4u);
    // held keeps the question alive past the job's end, so answering it now still reaches a valid
    // object.
    prompt.held.front()->Answer(true);  // too late: ignored
}

// The adapter is pulled after the first parameter and plugged in again while
// the job asks whether to go on: after Yes the job reopens the port and finishes.
TEST(UploadValues, GoesOnAfterTheAdapterComesBack) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 11)};
    rig.Serve();
    rig.doc.tags[0].rawValue = 321;
    rig.doc.tags[1].rawValue = 654;
    // The job opens the symlink and not the simulator's own path, so the test can point it at a
    // new device later.
    const std::filesystem::path dir(TempDir());
    const auto link = dir / "ttyNLT0";
    std::filesystem::create_symlink(rig.path, link);

    // Keeps the stopped simulator alive once rig.sim is replaced by the new one.
    std::unique_ptr<sim::DeviceSimulator> pulled;
    class PullAfterFirst final : public UploadProgress {
    public:
        explicit PullAfterFirst(std::function<void()> pull) : pull_(std::move(pull)) {}
        void Started(int) override {}
        void Uploaded(int n) override {
            // Stops the device right after the first parameter is accepted, so the second write
            // gets no answer.
            if (n == 1) pull_();
        }
        void Step(int) override {}
        void Ended(UploadEnd end, int uploaded, int total) override {
            closing = end;
            counts = {uploaded, total};
        }
        // Starts at PortFailed, so a run that never calls Ended fails the check for Done.
        UploadEnd closing = UploadEnd::PortFailed;
        std::pair<int, int> counts;

    private:
        std::function<void()> pull_;
    } progress([&] { rig.sim->Stop(); });

    class PlugInAndRetry final : public JobPrompt {
    public:
        explicit PlugInAndRetry(std::function<void()> plug) : plug_(std::move(plug)) {}
        void Ask(std::shared_ptr<JobQuestion> q) override {
            // On the first question, the device comes back before the answer is given.
            if (asked++ == 0) plug_();
            EXPECT_EQ(q->kind(), JobQuestion::Kind::UploadNoReply);
            // Answers Yes up to the 19th question and then No, so a device that never returns ends
            // the run instead of looping.
            q->Answer(asked < 20);
        }
        int asked = 0;

    private:
        std::function<void()> plug_;
    } prompt([&] {
        // A new simulator with a new path is served. The symlink is retargeted by renaming a fresh
        // link over it, which replaces it in one step, so the job never finds the path missing.
        pulled = std::move(rig.sim);
        rig.Serve();
        const auto tmp = dir / "next";
        std::filesystem::create_symlink(rig.path, tmp);
        std::filesystem::rename(tmp, link);
    });

    UploadOptions o;
    o.link.portPath = link.string();
    // A short reopen interval lets the job retry the port quickly once the link points at the new
    // device.
    o.link.reopenIntervalMs = 100;
    o.prompt = &prompt;
    o.progress = &progress;
    auto job = UploadJob::Start(rig.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    EXPECT_EQ(progress.closing, UploadEnd::Done);
    EXPECT_EQ(progress.counts, std::make_pair(2, 2));
    EXPECT_GE(prompt.asked, 1);
    // Register 11 is read from the new simulator, the one served after the pull.
    EXPECT_EQ(rig.sim->HoldingRegister(11), 654);
    // The log must show at least one reopen of the port.
    EXPECT_GE(rig.log.Count(" reopened"), 1u);
}
