// Several documents on one serial line: a bus played by a scripted slave that
// answers every address it is told to, polled by one job per document.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "common/files.h"
#include "common/records.h"
#include "common/scripted_slave.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "jobs/poller.h"
#include "link/shared_line.h"
#include "log/log.h"
#include "session/open_document.h"
#include "session/write_handover.h"

using namespace nlt;
using namespace std::chrono_literals;
using nlt::test::Param;
using nlt::test::ScriptedSlave;
using nlt::test::WaitUntil;
using nlt::test::WithCrc;

namespace {

// Devices on the bus: a read of function 3 from an answering address gets
// each register as address * 100; a write of function 6 is echoed.
class Bus {
public:
    // The slave calls Answer for each request it receives. slave_ is declared last, so the mutex,
    // the set and the delay already exist when the slave is built, and they still exist when the
    // slave is destroyed first.
    explicit Bus(std::set<uint8_t> answering, std::chrono::milliseconds delay = 0ms)
        : answering_(std::move(answering)), delay_(delay), slave_([this](const ScriptedSlave::Bytes& q) {
              return Answer(q);
          }) {}

    const std::string& Path() const { return slave_.Path(); }
    // Answer reads the set under the same mutex, so a device can be switched on or off while the
    // line is being polled.
    void SetAnswering(uint8_t device, bool on) {
        std::lock_guard lock(mutex_);
        if (on) answering_.insert(device);
        else answering_.erase(device);
    }
    // Requests to `device` that arrived after `after`.
    size_t RequestsTo(uint8_t device, std::chrono::steady_clock::time_point after = {}) const {
        size_t n = 0;
        for (const auto& r : slave_.Requests())
            if (r.bytes[0] == device && r.arrived > after) ++n;
        return n;
    }
    std::vector<ScriptedSlave::Request> Requests() const { return slave_.Requests(); }

private:
    // An empty reply leaves the request unanswered. Example: a read of one register from address 2
    // gives 02 03 02 00 C8 and then WithCrc's check bytes, since 2 × 100 = 200 = 0x00C8.
    ScriptedSlave::Bytes Answer(const ScriptedSlave::Bytes& q) {
        {
            std::lock_guard lock(mutex_);
            // The lock is released before the sleep, so SetAnswering never waits out a slow
            // answer.
            if (!answering_.count(q[0])) return {};
        }
        std::this_thread::sleep_for(delay_);
        // A write is answered with the request itself, its check bytes included.
        if (q[1] == 6) return q;
        // Only the low byte of the register count, the sixth byte of the request, is used, and
        // every register gets the same value.
        const unsigned count = q[5];
        ScriptedSlave::Bytes reply{q[0], 3, static_cast<uint8_t>(2 * count)};
        for (unsigned i = 0; i < count; ++i) {
            const unsigned value = q[0] * 100u;
            reply.push_back(static_cast<uint8_t>(value >> 8));
            reply.push_back(static_cast<uint8_t>(value & 0xFF));
        }
        return WithCrc(reply);
    }

    std::mutex mutex_;
    std::set<uint8_t> answering_;
    std::chrono::milliseconds delay_;
    ScriptedSlave slave_;
};

// Keeps every line the log sends, so a test can count how many lines contain a text. Append and
// Count share the mutex.
class LogLines final : public LogSink {
public:
    void Append(std::string line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    size_t Count(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One document of one device on the bus, polling as fast as it is answered.
struct Device {
    nltConfigDoc doc;
    std::shared_ptr<PollerJob> job;

    // The document has a poll period of 0 and one tag, id 1, on the given device address. Value
    // reads that tag back.
    Device(const std::string& name, uint8_t address, uint32_t baud = 9600) {
        doc.device.name = name;
        doc.device.baudRate = baud;
        doc.device.responseTimeout = 100;
        doc.parameters = {{"DEVICE_POLL_PERIOD", "0"}};
        doc.tags = {Param(1, 10, 16, 0, 3, 0, address)};
        doc.Session().SetName(name);
    }
    // Stops the document's session before the document goes away.
    ~Device() { doc.Session().StopAndWait(); }

    void Poll(const std::string& path, PollerOptions o = {}) {
        o.link.portPath = path;
        job = PollerJob::Start(doc, o);
    }
    uint32_t Good() const { return doc.Session().Snapshot().counters[CounterGoodReplies]; }
    int32_t Value() const {
        opcTagInfo t;
        // Returns -1 when tag 1 is missing. No device on the bus can return that, since its values
        // are multiples of 100.
        return doc.FindTagById(1, t) ? t.rawValue : -1;
    }
};

}  // namespace

TEST(SharedLine, DocumentsPollOnePortTogetherAndStopOnTheirOwn) {
    Bus bus({1, 2});
    Device a("A.nlt", 1), b("B.nlt", 2);
    a.Poll(bus.Path());
    b.Poll(bus.Path());
    // Both documents are given the same path and must each collect five good replies.
    ASSERT_TRUE(WaitUntil([&] { return a.Good() >= 5 && b.Good() >= 5; }));
    EXPECT_EQ(a.job->Error(), LinkError::None);
    EXPECT_EQ(b.job->Error(), LinkError::None);
    // 100 and 200 are address × 100, so each document got its own device's answers.
    EXPECT_EQ(a.Value(), 100);
    EXPECT_EQ(b.Value(), 200);
    // Two documents on one path make one line in use with two owners.
    ASSERT_EQ(LinesInUse().size(), 1u);
    EXPECT_EQ(LinesInUse()[0].owners.size(), 2u);

    // Stopping A only drops A from the owners. B gets five more good replies, its job keeps
    // running, and the line goes only when B stops too.
    a.doc.Session().StopAndWait();
    const uint32_t good = b.Good();
    ASSERT_TRUE(WaitUntil([&] { return b.Good() >= good + 5; }));
    EXPECT_FALSE(b.job->Finished());
    EXPECT_EQ(LinesInUse()[0].owners, std::vector<std::string>{"B.nlt"});
    b.doc.Session().StopAndWait();
    EXPECT_TRUE(LinesInUse().empty());
}

TEST(SharedLine, OtherLineSettingsAreRefusedBeforeAnythingIsSent) {
    LogLines log;
    ScopedLogSink sink(&log);
    Bus bus({1, 2});
    Device a("A.nlt", 1, 9600), b("B.nlt", 2, 19200);
    a.Poll(bus.Path());
    // A opens the line first at 9600 baud, so B's 19200 is the setting refused.
    ASSERT_TRUE(WaitUntil([&] { return a.Good() >= 2; }));
    b.Poll(bus.Path());
    ASSERT_TRUE(WaitUntil([&] { return b.job->Finished(); }));
    EXPECT_EQ(b.job->Error(), LinkError::LineSettingsDiffer);
    // B is refused before it sends anything to address 2, and the refusal is logged once with both
    // documents' settings.
    EXPECT_EQ(bus.RequestsTo(2), 0u);
    EXPECT_EQ(log.Count("FATAL: B.nlt cannot use "), 1u);
    EXPECT_EQ(log.Count("A.nlt uses it at 9600 baud, parity none, stop bits 1, this document asks 19200 baud, "
                        "parity none, stop bits 1"),
              1u);
    // A keeps polling after B is refused.
    const uint32_t good = a.Good();
    ASSERT_TRUE(WaitUntil([&] { return a.Good() > good + 2; }));
}

// Four documents keep a slow line busy; a write queued in one goes out after
// at most the exchange on the line and its own document's waiting read.
TEST(SharedLine, WriteWaitsForNoOtherDocumentsPass) {
    // Each answer takes 20 ms, well inside the 500 ms response timeout set below, so the line
    // stays busy without timeouts.
    Bus bus({1, 2, 3, 4}, 20ms);
    Device d1("1.nlt", 1), d2("2.nlt", 2), d3("3.nlt", 3), d4("4.nlt", 4);
    for (Device* d : {&d1, &d2, &d3, &d4}) {
        d->doc.device.responseTimeout = 500;
        d->Poll(bus.Path());
    }
    ASSERT_TRUE(WaitUntil([&] { return d1.Good() >= 3 && d4.Good() >= 3; }));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Writes already on the bus are counted so that the wait below looks only for a new one.
        const auto sofar = bus.Requests();
        const auto writes = std::count_if(sofar.begin(), sofar.end(), [](const auto& r) { return r.bytes[1] == 6; });
        // Requests that arrive after this time point came after the write was queued.
        const auto queued = std::chrono::steady_clock::now();
        opcTagInfo t;
        ASSERT_TRUE(d1.doc.FindTagById(1, t));
        ASSERT_EQ(HandOverWrite(d1.doc, t, 7 + round), WriteHandOverResult::Ok);
        ASSERT_TRUE(WaitUntil([&] {
            const auto all = bus.Requests();
            return std::count_if(all.begin(), all.end(), [](const auto& r) { return r.bytes[1] == 6; }) > writes;
        }));
        size_t before = 0;
        std::string seen;
        // Reads that arrive after queuing and before the first write are counted. `seen` lists
        // each request as address/function for the failure message.
        for (const auto& r : bus.Requests()) {
            if (r.arrived <= queued) continue;
            seen += std::to_string(r.bytes[0]) + "/" + std::to_string(r.bytes[1]) + " ";
            if (r.bytes[1] == 6) break;
            ++before;
        }
        EXPECT_LE(before, 2u) << seen;
        // The next round starts only once d1 is back in polling mode after its write.
        ASSERT_TRUE(WaitUntil([&] { return d1.doc.Session().Snapshot().pollerMode == kPollerPolling; }));
    }
}

TEST(SharedLine, SilentDeviceIsAskedOnlyNowAndThenUntilItAnswers) {
    Bus bus({1});
    Device a("A.nlt", 1), b("B.nlt", 3);
    PollerOptions rest;
    // A device unanswered for three passes is put at rest and asked again every 400 ms.
    rest.silentPasses = 3;
    rest.restIntervalMs = 400;
    a.Poll(bus.Path(), rest);
    b.Poll(bus.Path(), rest);
    // Address 3 does not answer, so B's device enters the resting list.
    ASSERT_TRUE(WaitUntil([&] { return !b.doc.Session().Snapshot().resting.empty(); }));
    EXPECT_EQ(b.doc.Session().Snapshot().resting[0].address, 3);

    // From here, over the 1 s sleep, one request per 400 ms makes two or three requests to address
    // 3, and four leaves a margin.
    const auto since = std::chrono::steady_clock::now();
    const uint32_t good = a.Good();
    std::this_thread::sleep_for(1s);
    // About one request per rest interval, while the answering device keeps the line.
    EXPECT_LE(bus.RequestsTo(3, since), 4u);
    // Address 1 still collects at least 20 good replies in that second.
    EXPECT_GE(a.Good() - good, 20u);

    // Once address 3 answers, B leaves the resting list and reads 3 × 100 = 300.
    bus.SetAnswering(3, true);
    ASSERT_TRUE(WaitUntil([&] { return b.Good() >= 3; }));
    EXPECT_TRUE(b.doc.Session().Snapshot().resting.empty());
    EXPECT_EQ(b.Value(), 300);
}

TEST(SharedLine, DeviceAloneOnItsLineIsNeverPutAtRest) {
    Bus bus({});
    Device b("B.nlt", 3);
    PollerOptions rest;
    rest.silentPasses = 2;
    b.Poll(bus.Path(), rest);
    // Six passes is three times silentPasses = 2. The lone device is still not resting, and at
    // least five requests reached address 3.
    ASSERT_TRUE(WaitUntil([&] { return b.job->Passes() >= 6; }));
    EXPECT_TRUE(b.doc.Session().Snapshot().resting.empty());
    EXPECT_GE(bus.RequestsTo(3), 5u);
}

// The adapter is pulled and plugged in again under a new node: both documents
// on it lose the port and get it back together.
TEST(SharedLine, PortLostAndBackInEveryDocumentOnIt) {
    auto bus = std::make_unique<Bus>(std::set<uint8_t>{1, 2});
    const std::filesystem::path dir(nlt::test::TempDir());
    const auto node = dir / "ttyNLTBUS";
    // Both documents open the symlink rather than the slave's path, so the node can later point at
    // a new slave.
    std::filesystem::create_symlink(bus->Path(), node);
    Device a("A.nlt", 1), b("B.nlt", 2);
    PollerOptions o;
    o.link.reopenIntervalMs = 100;
    a.Poll(node.string(), o);
    b.Poll(node.string(), o);
    ASSERT_TRUE(WaitUntil([&] { return a.Good() >= 2 && b.Good() >= 2; }));

    // Destroying the bus removes its port, so both documents report portLost and their jobs' ports
    // are down.
    bus.reset();
    ASSERT_TRUE(WaitUntil([&] { return a.doc.Session().Snapshot().portLost && b.doc.Session().Snapshot().portLost; }));
    EXPECT_FALSE(a.job->PortUp());
    EXPECT_FALSE(b.job->PortUp());

    // The new link is made under another name and renamed over the old one, which replaces it in
    // one step, so the node path never disappears.
    bus = std::make_unique<Bus>(std::set<uint8_t>{1, 2});
    const auto next = dir / "next";
    std::filesystem::create_symlink(bus->Path(), next);
    std::filesystem::rename(next, node);
    // With reopenIntervalMs at 100, both jobs reopen the node. Each gets at least two more good
    // replies, and they again share a single line.
    const uint32_t goodA = a.Good(), goodB = b.Good();
    ASSERT_TRUE(WaitUntil([&] { return a.Good() > goodA + 1 && b.Good() > goodB + 1; }));
    EXPECT_FALSE(a.doc.Session().Snapshot().portLost);
    EXPECT_FALSE(b.doc.Session().Snapshot().portLost);
    EXPECT_EQ(LinesInUse().size(), 1u);
}
