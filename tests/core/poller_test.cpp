// The device poller end to end: a document polled over a pseudo-terminal by
// the in-process simulated device, observed through the document and the log.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "link/serial_port.h"
#include "common/files.h"
#include "support/job_rig.h"

using namespace nlt;
using namespace nlt::jobtest;
using nlt::test::TempDir;
using nlt::sim::FaultKind;
using nlt::sim::FaultSpec;
using nlt::sim::SimulatorOptions;

namespace {

SimulatorOptions Faults(std::vector<FaultSpec> faults) {
    SimulatorOptions o;
    o.faults = std::move(faults);
    return o;
}

SimulatorOptions SilentDevice() {
    SimulatorOptions o;
    o.address = 9;  // nothing in the documents below is addressed to it
    return o;
}

// "W" for a write step, else the register the read starts at.
std::vector<std::string> StepNames(const std::vector<StepRecord>& steps, size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < steps.size() && i < n; ++i)
        out.push_back(steps[i].write ? "W" : std::to_string(steps[i].start));
    return out;
}

}  // namespace

// A request of priority p is sent on every (p+1)-th pass, priority 0 on every pass.
class PriorityGate : public ::testing::TestWithParam<int> {};

TEST_P(PriorityGate, SendsOnEveryPPlusOnethPass) {
    const int p = GetParam();
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 20, 16, 0, 3, static_cast<uint8_t>(p))};
    rig.Serve();
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.log.StepCount() >= 14; }));
    rig.doc.Session().StopAndWait();

    std::vector<std::string> expected;
    for (int pass = 1; expected.size() < 12; ++pass) {
        expected.push_back("10");
        if (pass % (p + 1) == 0) expected.push_back("20");
    }
    expected.resize(12);
    EXPECT_EQ(StepNames(rig.log.Steps(), 12), expected);
}

INSTANTIATE_TEST_SUITE_P(Priorities, PriorityGate, ::testing::Values(0, 1, 2));

// A write already queued when polling starts goes out at the first step whose
// request passes the gate; that request is then taken again and meets the gate once more.
struct QueuedWriteCase {
    uint8_t priorityA, priorityB;
    std::vector<std::string> steps;
};

class QueuedWrite : public ::testing::TestWithParam<QueuedWriteCase> {};

TEST_P(QueuedWrite, TakesThePlaceOfTheNextOpenStep) {
    const auto& c = GetParam();
    Rig rig;
    rig.doc.tags = {Param(1, 10, 16, 0, 3, c.priorityA), Param(2, 20, 16, 0, 3, c.priorityB)};
    rig.Serve();
    rig.QueueWrite(2, 77);
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.log.StepCount() >= c.steps.size(); }));
    rig.doc.Session().StopAndWait();
    EXPECT_EQ(StepNames(rig.log.Steps(), c.steps.size()), c.steps);
    EXPECT_EQ(rig.sim->HoldingRegister(20), 77);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, QueuedWrite,
    // The write is read back at once ("20" right after "W"), then the gates go on.
    ::testing::Values(QueuedWriteCase{0, 0, {"W", "20", "10", "20", "10", "20"}},
                      QueuedWriteCase{0, 1, {"W", "20", "10", "10", "20", "10", "10", "20"}},
                      QueuedWriteCase{0, 2, {"W", "20", "10", "10", "10", "20", "10", "10"}},
                      QueuedWriteCase{1, 0, {"W", "20", "20", "10", "20", "20", "10", "20"}},
                      QueuedWriteCase{1, 1, {"W", "20", "20", "10", "20", "10", "20"}},
                      QueuedWriteCase{2, 0, {"W", "20", "20", "20", "10", "20", "20", "20"}}));

TEST(Poller, WriteQueuedWhilePollingIsSentInPlaceOfTheNextRequest) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 20)};
    rig.Serve();
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.log.StepCount() >= 3; }));
    rig.QueueWrite(1, 4321);
    ASSERT_TRUE(WaitUntil([&] { return rig.Tag(1).writeState != kWritePending; }));
    ASSERT_TRUE(WaitUntil([&] { return rig.log.StepCount() >= 12; }));
    rig.doc.Session().StopAndWait();

    const auto steps = rig.log.Steps();
    size_t w = 0;
    while (w < steps.size() && !steps[w].write) ++w;
    ASSERT_GT(w, 0u);
    ASSERT_LT(w + 1, steps.size());
    EXPECT_EQ(rig.log.WriteCount(), 1u);
    // The write took the step of the request after the previous one: it is
    // read back, and that request is polled right after it.
    const unsigned next = steps[w - 1].start == 10 ? 20 : 10;
    ASSERT_LT(w + 2, steps.size());
    EXPECT_FALSE(steps[w + 1].write);
    EXPECT_EQ(steps[w + 1].start, 10u);
    EXPECT_FALSE(steps[w + 2].write);
    EXPECT_EQ(steps[w + 2].start, next);
    EXPECT_EQ(steps[w].start, 10u);
    EXPECT_EQ(steps[w].value, 4321u);

    const opcTagInfo t = rig.Tag(1);
    EXPECT_EQ(t.writeState, kWriteDone);
    EXPECT_EQ(t.value, 0.0);
    EXPECT_EQ(t.rawValue16, 0);
    EXPECT_EQ(t.rawValue, 4321);  // read back after the write
    EXPECT_EQ(rig.PollerMode(), kPollerPolling);
    EXPECT_EQ(rig.Counter(StateLastWrite), 0u);
}

TEST(Poller, UnansweredWriteIsSentSixTimesThenFourAfterAnAbandonedOne) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 20)};
    rig.Serve(SilentDevice());
    rig.QueueWrite(1, 5);
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.PollerMode() == kPollerPolling; }));
    EXPECT_EQ(rig.log.WriteCount(), 6u);
    EXPECT_EQ(rig.Counter(StateLastWrite), 2u);
    EXPECT_EQ(rig.Tag(1).writeState, kWritePending);  // no reply says nothing about the value

    rig.QueueWrite(2, 6);
    ASSERT_TRUE(WaitUntil([&] { return rig.PollerMode() == kPollerPolling; }));
    rig.doc.Session().StopAndWait();
    size_t second = 0;
    for (const auto& s : rig.log.Steps()) second += (s.write && s.start == 20) ? 1 : 0;
    EXPECT_EQ(second, 4u);
    EXPECT_EQ(rig.Counter(StateLastWrite), 2u);
    EXPECT_EQ(rig.Counter(CounterGoodReplies), 0u);
}

struct WriteExceptionCase {
    unsigned code;
    bool abandoned;
    uint32_t writeStatus;
    uint8_t writeState;  // of the tag once the test stops the poller
};

class WriteException : public ::testing::TestWithParam<WriteExceptionCase> {};

TEST_P(WriteException, CodesOneToFourAbandonTheWriteOthersRepeatIt) {
    const auto& c = GetParam();
    Rig rig;
    rig.doc.tags = {Param(1, 10)};
    rig.Serve(Faults({FaultSpec{FaultKind::Exception, 1, c.code}}));
    rig.QueueWrite(1, 9);
    rig.Poll();
    if (c.abandoned) {
        ASSERT_TRUE(WaitUntil([&] { return rig.PollerMode() == kPollerPolling; }));
        ASSERT_TRUE(WaitUntil([&] { return rig.log.StepCount() >= 3; }));
        EXPECT_EQ(rig.log.WriteCount(), 1u);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return rig.log.WriteCount() >= 3; }));
        EXPECT_EQ(rig.log.WriteCount(), rig.log.StepCount());  // no read in between
        EXPECT_EQ(rig.PollerMode(), kPollerSingleWrite);
    }
    rig.doc.Session().StopAndWait();
    EXPECT_EQ(rig.Counter(StateLastWrite), c.writeStatus);
    EXPECT_EQ(rig.Tag(1).writeState, c.writeState);
    EXPECT_GE(rig.Counter(CounterExceptions), 1u);
    EXPECT_EQ(rig.Counter(CounterGoodReplies), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, WriteException,
                         // A busy device (6) keeps the write pending while it is tried again.
                         ::testing::Values(WriteExceptionCase{2, true, 2, kWriteFailed},
                                           WriteExceptionCase{4, true, 4, kWriteFailed},
                                           WriteExceptionCase{6, false, 1, kWritePending},
                                           WriteExceptionCase{7, false, 1, kWriteFailed}));

TEST(Poller, LinkGoesDownAfterThreeFailuresAndUpAfterOneGoodReply) {
    Rig rig;
    rig.doc.tags = {Param(1, 10)};
    rig.Serve();
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) >= 2; }));
    rig.sim->SetFaults({FaultSpec{FaultKind::Silence, 1, 0}});
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterConsecutiveFailures) >= 5; }));
    const uint32_t good = rig.Counter(CounterGoodReplies);
    rig.sim->SetFaults({});
    // Two more good replies: the step after the first one records the link back up.
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) > good + 1; }));
    rig.doc.Session().StopAndWait();

    bool sawDown = false, sawBackUp = false, upAtTwo = false;
    bool linked = false;
    for (const auto& s : rig.log.Steps()) {
        const uint32_t cf = s.counters[CounterConsecutiveFailures];
        const uint32_t link = s.counters[StateLinkUp];
        if (link == 1) linked = true;
        if (!linked) continue;
        EXPECT_EQ(link, cf < 3 ? 1u : 0u) << "consecutive failures " << cf;
        if (cf == 2 && link == 1) upAtTwo = true;
        if (cf == 3 && link == 0) sawDown = true;
        if (sawDown && cf == 0 && link == 1) sawBackUp = true;
    }
    EXPECT_TRUE(upAtTwo);
    EXPECT_TRUE(sawDown);
    EXPECT_TRUE(sawBackUp);
    EXPECT_GE(rig.Counter(CounterFailures), 5u);
    EXPECT_EQ(rig.Counter(CounterCrcErrors), 0u);
    // One line when the device stops answering and one when it is back, however
    // many requests went unanswered in between.
    EXPECT_EQ(rig.log.Count("no answer from device 1 after 3 requests"), 1u);
    EXPECT_EQ(rig.log.Count("device 1 answers again"), 1u);
}

// The "no answer" line counts the failures that made the device silent in
// this run, not those of an earlier run of the same document.
TEST(Poller, NoAnswerLineCountsTheFailuresOfItsRun) {
    Rig rig;
    rig.doc.tags = {Param(1, 10)};
    rig.Serve(SilentDevice());
    for (size_t run = 1; run <= 2; ++run) {
        rig.Poll();
        ASSERT_TRUE(WaitUntil([&] { return rig.log.Count("no answer from device 1") == run; }));
        rig.doc.Session().StopAndWait();
    }
    EXPECT_EQ(rig.log.Count("no answer from device 1 after 3 requests"), 2u);
}

// On a serial line device 0 (a broadcast) and 255 are never read from:
// nothing goes on the line, nothing is counted, the parameters are left
// unmarked, and one line says why they are not read.
TEST(Poller, Devices0And255AreNeverReadFrom) {
    for (const uint8_t device : {0, 255}) {
        SCOPED_TRACE(int(device));
        Rig rig;
        rig.doc.tags = {Param(1, 10, 16, 0, 3, 0, device)};
        rig.Serve();
        PollerOptions o;
        o.link.portPath = rig.path;
        o.maxPasses = 3;
        auto job = PollerJob::Start(rig.doc, o);
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        EXPECT_EQ(rig.doc.Session().Snapshot().counters, ExchangeState{});
        EXPECT_EQ(rig.sim->Counters().bytesReceived, 0u);
        EXPECT_EQ(rig.Tag(1).status, 0);
        EXPECT_EQ(rig.Tag(1).errorCount, 0);
        EXPECT_EQ(rig.log.Count("are not read"), 1u);
    }
}

// A document of two devices: the session counts each device's exchanges on
// its own (the simulator is device 1, so device 2 never answers), and the two
// add up to the line's counters.
TEST(Poller, CountsEachDeviceOfTheDocumentOnItsOwn) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 20, 16, 0, 3, 0, 2)};
    rig.Serve();
    PollerOptions o;
    o.link.portPath = rig.path;
    o.maxPasses = 4;
    o.silentPasses = 0;  // device 2 is asked on every pass
    auto job = PollerJob::Start(rig.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
    const SessionSnapshot s = rig.doc.Session().Snapshot();
    ASSERT_EQ(s.devices.size(), 2u);
    const ExchangeState& one = s.devices.at(1);
    const ExchangeState& two = s.devices.at(2);
    EXPECT_EQ(one, (ExchangeState{4, 4, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(two, (ExchangeState{4, 0, 0, 4, 4, 0, 0, 0}));
    for (const ExchangeItem c :
         {CounterFramesSent, CounterGoodReplies, CounterCrcErrors, CounterFailures, CounterExceptions})
        EXPECT_EQ(one[c] + two[c], s.Counter(c)) << c;
}

// The data of a good reply is cut apart by each tag's address and size.
TEST(Poller, StoresReplyDataByAddressAndSize) {
    Rig rig;
    // Registers 10..13 hold the bytes 11 22 33 44 55 66 77 88; coils 16..18 hold 0 1 0.
    rig.doc.tags = {Param(1, 10, 32, 0x11223344), Param(2, 11, 16), Param(3, 12, 8, 0x55), Param(4, 13, 16, 0x7788),
                    Param(5, 16, 1, 0, 1), Param(6, 17, 1, 1, 1), Param(7, 18, 1, 0, 1)};
    rig.Serve();
    ASSERT_TRUE(rig.sim->Set(sim::Table::HoldingRegisters, 12, 0x5566));
    for (auto& t : rig.doc.tags) {
        t.rawValue = 0x7F7F;
        t.status = kStatusError;
        t.errorCount = 9;
    }
    rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) >= 2; }));
    rig.doc.Session().StopAndWait();

    const struct {
        int32_t id;
        int32_t raw;
    } expected[] = {
        {1, 0x11223344},  // 32 bits: data bytes 0..3, first register high
        {2, 0x3344},      // 16 bits at 11: data bytes 2 and 3 (a second name inside the 32-bit value)
        {3, 0x66},        // 8 bits at 12: the low byte of register 12 (data byte 5)
        {4, 0x7788},      // 16 bits at 13: data bytes 6 and 7
        {5, 0},           // bit 0 of data byte 0
        {6, 1},           // bit 1
        {7, 0},           // bit 2
    };
    for (const auto& e : expected) {
        const opcTagInfo t = rig.Tag(e.id);
        EXPECT_EQ(t.rawValue, e.raw) << "tag " << e.id;
        EXPECT_EQ(t.status, kStatusGood) << "tag " << e.id;
        EXPECT_EQ(t.errorCount, 0) << "tag " << e.id;
    }
    EXPECT_EQ(rig.log.Count("data 16 bit, 3344"), rig.log.Count("data 16 bit, 7788"));
    EXPECT_GE(rig.log.Count("data 8 bit, 66"), 1u);
}

TEST(Poller, StopWhileAReplyIsAwaitedEndsAfterThatExchange) {
    Rig rig;
    rig.doc.device.responseTimeout = 300;
    rig.doc.tags = {Param(1, 10)};
    rig.Serve(SilentDevice());
    auto job = rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.log.StepCount() >= 1; }));
    const size_t before = rig.log.StepCount();
    rig.doc.Session().StopAndWait();
    EXPECT_TRUE(job->Finished());
    EXPECT_EQ(job->Error(), LinkError::None);
    EXPECT_LE(rig.log.StepCount(), before + 1);
    EXPECT_EQ(rig.doc.Session().JobRunning(), 0);
    EXPECT_EQ(rig.doc.Session().workerThread(), nullptr);
    EXPECT_EQ(rig.log.Count("INFO: COM polling finished normally"), 1u);
    SerialPort again;
    EXPECT_EQ(again.OpenPath(rig.path, 9600, 0, 0), LinkError::None) << "the port was not released";
}

// A second job on a port that a poller holds fails to open it, and its failure
// stops the poller too.
class HeldPort : public ::testing::TestWithParam<bool> {};

// A second job on the same document is refused with a reason; the running
// poller goes on and the device is not written to.
TEST_P(HeldPort, SecondJobIsRefusedWhileOneRuns) {
    const bool upload = GetParam();
    Rig rig;
    rig.doc.tags = {Param(1, 10, 16, 1234)};
    rig.Serve();
    auto first = rig.Poll();
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) >= 1; }));
    rig.doc.tags[0].rawValue = 999;  // what an upload would write

    SessionJob refusedBy = SessionJob::None;
    const bool started = upload ? UploadJob::Start(rig.doc, {}, &refusedBy) != nullptr
                                : PollerJob::Start(rig.doc, {}, &refusedBy) != nullptr;
    EXPECT_FALSE(started);
    EXPECT_EQ(refusedBy, SessionJob::Polling);
    const uint32_t good = rig.Counter(CounterGoodReplies);
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) > good; }));
    EXPECT_FALSE(first->Finished());
    EXPECT_EQ(rig.doc.Session().JobRunning(), 1);
    EXPECT_EQ(rig.doc.Session().workerThread(), first);
    EXPECT_EQ(rig.log.Count("FATAL"), 0u);
    EXPECT_EQ(rig.log.WriteCount(), 0u);
    EXPECT_EQ(rig.sim->HoldingRegister(10), 1234);
}

// Another program holds the port: the job ends at once with "port busy", and
// the session is free again.
TEST_P(HeldPort, PortHeldElsewhereEndsTheJobAsBusy) {
    const bool upload = GetParam();
    Rig rig;
    rig.doc.tags = {Param(1, 10, 16, 1234)};
    rig.Serve();
    SerialPort other;
    ASSERT_EQ(other.OpenPath(rig.path, 9600, 0, 0), LinkError::None);

    RecordingProgress progress;
    LinkError error = LinkError::None;
    if (upload) {
        auto job = rig.Upload(nullptr, &progress);
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        error = job->Error();
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"ended port failed"});
    } else {
        auto job = rig.Poll();
        ASSERT_TRUE(WaitUntil([&] { return job->Finished(); }));
        error = job->Error();
    }
    EXPECT_EQ(error, LinkError::PortBusy);
    EXPECT_EQ(rig.log.Count("FATAL: Cannot open serial port " + rig.path), 1u);
    EXPECT_EQ(rig.log.Count(std::string("Can't open ") + rig.path + ": " + LinkErrorText(LinkError::PortBusy)), 1u);
    EXPECT_EQ(rig.doc.Session().JobRunning(), 0);
    EXPECT_EQ(rig.doc.Session().workerThread(), nullptr);
    EXPECT_EQ(rig.log.WriteCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, HeldPort, ::testing::Values(false, true));

// The adapter vanishes (the device path goes away) and comes back under the
// same path: polling goes on by itself.
TEST(Poller, ResumesWhenAVanishedPortComesBack) {
    Rig rig;
    rig.doc.tags = {Param(1, 10, 16, 42)};
    rig.Serve();
    const std::filesystem::path dir(TempDir());
    const auto link = dir / "ttyNLT0";
    std::filesystem::create_symlink(rig.path, link);
    auto repoint = [&](const std::string& target) {
        const auto tmp = dir / "next";
        std::filesystem::remove(tmp);
        std::filesystem::create_symlink(target, tmp);
        std::filesystem::rename(tmp, link);
    };

    PollerOptions o;
    o.link.portPath = link.string();
    o.link.reopenIntervalMs = 100;
    auto job = PollerJob::Start(rig.doc, o);
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) >= 2; }));

    rig.sim.reset();  // the adapter is pulled
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(StateLinkUp) == 0; }));
    const uint32_t good = rig.Counter(CounterGoodReplies);
    const uint32_t failures = rig.Counter(CounterFailures);
    EXPECT_FALSE(job->PortUp());
    EXPECT_GE(failures, 3u);

    rig.Serve();  // plugged in again, under a new device node
    repoint(rig.path);
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) > good + 1; }));
    EXPECT_EQ(rig.Counter(StateLinkUp), 1u);
    EXPECT_TRUE(job->PortUp());
    rig.doc.Session().StopAndWait();
    EXPECT_EQ(rig.log.Count("was lost"), 1u);
    EXPECT_GE(rig.log.Count(" reopened"), 1u);
    EXPECT_EQ(rig.Tag(1).rawValue, 42);
    EXPECT_EQ(rig.Tag(1).status, kStatusGood);
}

TEST(Poller, TagThatVanishedFromTheDocumentRaisesTheMessage) {
    Rig rig;
    rig.doc.tags = {Param(1, 10), Param(2, 11)};
    rig.Serve();
    ScriptedPrompt prompt;
    // Planned with both tags; then the second one goes away.
    auto job = rig.Poll(&prompt);
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) >= 1; }));
    {
        std::lock_guard lock(rig.doc.Mutex());
        rig.doc.tags.pop_back();
    }
    const uint32_t good = rig.Counter(CounterGoodReplies);
    ASSERT_TRUE(WaitUntil([&] { return rig.Counter(CounterGoodReplies) >= good + 2; }));
    rig.doc.Session().StopAndWait();
    const auto asked = prompt.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), JobQuestion::Kind::PollerTagMissing);
    EXPECT_EQ(rig.Tag(1).status, kStatusGood);
}

// The poll period is the least time between the starts of two passes: over a
// window the passes stay within what the period allows; at 0 the poller goes
// as fast as the device answers, many times what the network default allows.
TEST(Poller, PassesKeepThePollPeriod) {
    struct Case {
        const char* name;
        std::vector<opcParameter> settings;
        unsigned period;  // 0: as fast as the device answers
    };
    const Case cases[] = {
        {"network default", {}, 100},
        {"200 ms", {{"DEVICE_POLL_PERIOD", "200"}}, 200},
        {"as fast as the device answers", {{"DEVICE_POLL_PERIOD", "0"}}, 0},
    };
    using Clock = std::chrono::steady_clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        doc.tags = {Param(1, 10), Param(2, 40)};
        doc.parameters = c.settings;
        sim::DeviceSimulator device(doc);
        const std::string where = device.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
        doc.device.connectionType = kConnectionNetwork;
        doc.device.ipAddress = "127.0.0.1";
        doc.device.ipPort = static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
        doc.device.responseTimeout = 1000;
        auto job = PollerJob::Start(doc);
        ASSERT_TRUE(WaitUntil([&] { return job->Passes() >= 2; }));
        const uint64_t first = job->Passes();
        const auto start = Clock::now();
        std::this_thread::sleep_for(1s);
        const uint64_t passes = job->Passes() - first;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        doc.Session().StopAndWait();
        // Passes begun in the window: one at its start at most, then one per period.
        const double networkDefaultMost = ms / 100 + 2;
        if (c.period != 0)
            EXPECT_LE(static_cast<double>(passes), ms / c.period + 2) << passes << " passes in " << ms << " ms";
        else
            EXPECT_GT(static_cast<double>(passes), 2 * networkDefaultMost) << passes << " passes in " << ms << " ms";
        EXPECT_GE(passes, 1u);
    }
}

// The wait between passes ends at once when the job is told to stop.
TEST(Poller, StopEndsTheWaitBetweenPasses) {
    nltConfigDoc doc;
    doc.tags = {Param(1, 10)};
    doc.parameters = {{"DEVICE_POLL_PERIOD", "3600000"}};
    sim::DeviceSimulator device(doc);
    const std::string where = device.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
    doc.device.ipAddress = "127.0.0.1";
    doc.device.ipPort = static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
    auto job = PollerJob::Start(doc);
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().Snapshot().Counter(CounterGoodReplies) >= 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(job->Passes(), 1u);
    doc.Session().RequestStop();
    EXPECT_TRUE(WaitUntil([&] { return job->Finished(); }, 2s));
}
