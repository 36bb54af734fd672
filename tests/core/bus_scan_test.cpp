// The scan's pure parts: the order of settings, what counts as a find, and the
// run over a line that answers from a table; and the scan as a job over a
// scripted link.
#include "jobs/bus_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "common/wait.h"
#include "common/with_crc.h"
#include "jobs/scan_job.h"
#include "link/scripted_link.h"

namespace nlt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::WithBadCrc;
using test::WithCrc;

// Settings compare as {baud, parity, third value}. The first setting moves to the front and is not
// repeated. The rest follow baud by baud and parity by parity, with the last list varying fastest.
TEST(BusScan, OrderStartsWithTheFirstSettingWhenTheListsHoldIt) {
    const auto order = ScanOrder({19200, 2, 0}, {9600, 19200}, {0, 2}, {0});
    EXPECT_EQ(order, (std::vector<ScanSetting>{{19200, 2, 0}, {9600, 0, 0}, {9600, 2, 0}, {19200, 0, 0}}));
    // A first setting outside the lists is not tried.
    EXPECT_EQ(ScanOrder({4800, 0, 0}, {9600}, {0, 1}, {0, 2}),
              (std::vector<ScanSetting>{{9600, 0, 0}, {9600, 0, 2}, {9600, 1, 0}, {9600, 1, 2}}));
    // An empty first setting matches no list entry, so the defaults are the plain cross product.
    // Three parities per baud give 24 entries: indices 0–2 use the first baud, 3–5 the second, and
    // index 6 starts the third.
    const auto defaults = ScanOrder({}, {std::begin(kScanBauds), std::end(kScanBauds)},
                                    {std::begin(kScanParities), std::end(kScanParities)}, {0});
    ASSERT_EQ(defaults.size(), 24u);
    EXPECT_EQ(defaults[1], (ScanSetting{9600, 2, 0}));
    EXPECT_EQ(defaults[3], (ScanSetting{19200, 0, 0}));
    EXPECT_EQ(defaults[6], (ScanSetting{115200, 0, 0}));
}

// Found covers a good reply and an exception from the probed address and function. Noise is any
// mismatch. Silence is neither.
TEST(BusScan, OnlyAWellFormedReplyFromTheProbedDeviceIsAFind) {
    const RequestFrame registers = BuildReadRequest(7, 3, 0, 1);
    const RequestFrame coils = BuildReadRequest(7, 1, 5, 1);
    struct Case {
        const char* name;
        const RequestFrame& request;
        Bytes reply;
        ReplyOutcome outcome;
        uint8_t code;
        Bytes data;
    } cases[] = {
        {"data", registers, WithCrc({7, 3, 2, 1, 2}), ReplyOutcome::ReplyGood, 0, {1, 2}},
        {"one bit", coils, WithCrc({7, 1, 1, 1}), ReplyOutcome::ReplyGood, 0, {1}},
        {"exception", registers, WithCrc({7, 0x83, 2}), ReplyOutcome::ReplyException, 2, {}},
        {"silence", registers, {}, ReplyOutcome::ReplyNone, 0, {}},
        {"wrong CRC", registers, WithBadCrc({7, 3, 2, 1, 2}), ReplyOutcome::ReplyMismatch, 0, {}},
        {"exception with a wrong CRC", registers, {7, 0x83, 2, 0, 0}, ReplyOutcome::ReplyMismatch, 0, {}},
        {"other address", registers, WithCrc({8, 3, 2, 1, 2}), ReplyOutcome::ReplyMismatch, 0, {}},
        {"other function", registers, WithCrc({7, 4, 2, 1, 2}), ReplyOutcome::ReplyMismatch, 0, {}},
        {"exception of another function", registers, WithCrc({7, 0x84, 2}), ReplyOutcome::ReplyMismatch, 0, {}},
        {"wrong byte count", registers, WithCrc({7, 3, 4, 1, 2, 3, 4}), ReplyOutcome::ReplyMismatch, 0, {}},
        {"one stray byte", registers, {0xFF}, ReplyOutcome::ReplyMismatch, 0, {}},
    };
    // Mismatch cases check Noise but not the exact outcome.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedReply r = ClassifyReply(c.request.data(), c.reply.data(), c.reply.size());
        // ProbeReply copies the parsed outcome, the exception code and the data bytes.
        const ProbeReply probe{r.outcome, r.exceptionCode, {r.data.begin(), r.data.end()}};
        EXPECT_EQ(probe.Found(), c.outcome == ReplyOutcome::ReplyGood || c.outcome == ReplyOutcome::ReplyException);
        EXPECT_EQ(probe.Noise(), c.outcome == ReplyOutcome::ReplyMismatch);
        if (c.outcome != ReplyOutcome::ReplyMismatch) {
            EXPECT_EQ(r.outcome, c.outcome);
        }
        EXPECT_EQ(r.exceptionCode, c.code);
        EXPECT_EQ(probe.data, c.data);
    }
    // Function 3 reads as a register, so the bytes 1, 2 give 0x0102 = 258. Function 1 reads as a
    // coil. Exception 2 gets its Modbus name.
    EXPECT_EQ(DescribeProbeReply({3, 0}, {ReplyOutcome::ReplyGood, 0, {1, 2}}), "register 0 = 0x0102 (258)");
    EXPECT_EQ(DescribeProbeReply({1, 5}, {ReplyOutcome::ReplyGood, 0, {1}}), "coil 5 = 1");
    EXPECT_EQ(DescribeProbeReply({3, 0}, {ReplyOutcome::ReplyException, 2, {}}), "exception 2 (illegal data address)");
}

// Devices by (setting index, address): what each probe gets back.
class TableLine : public ScanLine {
public:
    // The key is the baud of the latest Open plus the address byte of the request, not a setting
    // index.
    std::map<std::pair<uint32_t, uint8_t>, Bytes> answers;  // (baud, address)
    std::vector<ScanSetting> opened;
    bool failOpen = false;
    bool network = false;

    // Records each opened setting, unless failOpen is set, in which case nothing is recorded.
    LinkError Open(const ScanSetting& s, unsigned) override {
        if (failOpen) return LinkError::NoSuchDevice;
        opened.push_back(s);
        return LinkError::None;
    }
    size_t Exchange(const RequestFrame& request, ReplyBuffer& reply) override {
        auto it = answers.find({opened.back().baud, request[0]});
        // No entry means silence: zero bytes come back.
        if (it == answers.end()) return 0;
        std::copy(it->second.begin(), it->second.end(), reply.begin());
        return it->second.size();
    }
    void Close() override {}
    // When true, the scan treats settings as irrelevant and opens the line only once.
    bool IgnoresSettings() const override { return network; }
};

TEST(BusScan, RunStopsAtTheFirstFindUnlessAllAndCountsNoise) {
    ScanOptions options;
    options.settings = {{9600, 0, 0}, {19200, 0, 0}, {38400, 0, 0}};
    options.firstAddress = 1;
    options.lastAddress = 5;
    TableLine line;
    // Two bytes that are not a valid reply count as noise at 9600, not as a find.
    line.answers[{9600, 2}] = {0x55, 0x12};  // noise
    line.answers[{19200, 4}] = WithCrc({4, 3, 2, 0, 9});
    line.answers[{38400, 1}] = WithCrc({1, 0x83, 2});

    std::vector<uint8_t> progressAddresses;
    ScanCallbacks callbacks;
    callbacks.progress = [&](const ScanProgress& p) { progressAddresses.push_back(p.address); };
    // Without all, the scan stops at the first find. Five probes at 9600 plus four at 19200 give
    // 9, and progress reports addresses 1–5, then 1–4.
    const ScanResult first = RunScan(line, options, callbacks);
    ASSERT_EQ(first.finds.size(), 1u);
    EXPECT_EQ(first.finds[0].address, 4);
    EXPECT_EQ(first.finds[0].setting.baud, 19200u);
    EXPECT_EQ(first.probes, 9u);
    EXPECT_EQ(progressAddresses, (std::vector<uint8_t>{1, 2, 3, 4, 5, 1, 2, 3, 4}));
    // Noise is summed per setting: one reply at 9600.
    ASSERT_EQ(first.noise.size(), 1u);
    EXPECT_EQ(first.noise[0].setting.baud, 9600u);
    EXPECT_EQ(first.noise[0].replies, 1u);
    EXPECT_FALSE(first.stopped);

    // With all set, every setting and address is probed, 3 × 5 = 15. That finds address 4 at 19200
    // and the exception from address 1 at 38400.
    options.all = true;
    const ScanResult all = RunScan(line, options);
    ASSERT_EQ(all.finds.size(), 2u);
    EXPECT_EQ(all.finds[1].reply.outcome, ReplyOutcome::ReplyException);
    EXPECT_EQ(all.probes, 15u);

    int asked = 0;
    ScanCallbacks stopAfterThree;
    // The first four calls allow the setting and three probes. The fifth call ends the scan with 3
    // probes and stopped set.
    stopAfterThree.keepGoing = [&] { return ++asked <= 4; };  // once for the setting, then per probe
    const ScanResult stopped = RunScan(line, options, stopAfterThree);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.probes, 3u);

    // A network line ignores settings, so it is opened once and the five addresses are probed
    // once.
    line.network = true;
    line.opened.clear();
    EXPECT_EQ(RunScan(line, options).probes, 5u);
    EXPECT_EQ(line.opened.size(), 1u);

    // A failed Open is reported in openError, and no probe is made.
    line.failOpen = true;
    const ScanResult failed = RunScan(line, options);
    EXPECT_EQ(failed.openError, LinkError::NoSuchDevice);
    EXPECT_EQ(failed.probes, 0u);
}

// The request the script expects for each address: function 3, one register starting at 0.
Bytes Probe(uint8_t address) {
    const RequestFrame f = BuildReadRequest(address, 3, 0, 1);
    return Bytes(f.begin(), f.end());
}

// A job over the scripted link with one setting and addresses 1–3, so three probes at most.
ScanJobOptions JobOver(LinkScript& script) {
    ScanJobOptions o;
    o.link.factory = script.Factory();
    o.scan.settings = {{9600, 0, 0}};
    o.scan.firstAddress = 1;
    o.scan.lastAddress = 3;
    return o;
}

// When the line opens, addresses 1 and 2 stay silent and 3 answers, giving one find after three
// probes. When Open fails with PortBusy, no probe is sent, and both the job and its result report
// the error.
TEST(ScanJob, EndsWithWhatItFoundOrWhyItsLineDidNotOpen) {
    struct Case {
        const char* name;
        LinkError openError;
        size_t finds;
        uint64_t probes;
    } cases[] = {{"opens", LinkError::None, 1, 3}, {"busy", LinkError::PortBusy, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkScript script;
        script.FailOpen(c.openError);
        script.Expect(Probe(1), {});
        script.Expect(Probe(2), {});
        script.Expect(Probe(3), WithCrc({3, 3, 2, 0, 7}));
        ScanJobOptions options = JobOver(script);
        std::vector<uint8_t> heard;
        ScanResult ended;
        // found fires once for each find, and ended receives the final result.
        options.callbacks.found = [&](const ScanFind& f) { heard.push_back(f.address); };
        options.ended = [&](const ScanResult& r) { ended = r; };
        const auto job = ScanJob::Start(options);
        // The job runs on its own thread, so the test polls Finished; the wait gives up after 20
        // s.
        ASSERT_TRUE(test::WaitUntil([&] { return job->Finished(); }));
        EXPECT_EQ(job->Error(), c.openError);
        const ScanResult result = job->Result();
        EXPECT_EQ(result.openError, c.openError);
        ASSERT_EQ(result.finds.size(), c.finds);
        EXPECT_EQ(result.probes, c.probes);
        EXPECT_EQ(ended.probes, c.probes);
        EXPECT_EQ(heard, c.finds ? std::vector<uint8_t>{3} : std::vector<uint8_t>{});
        if (c.finds) {
            // The register data is the two bytes that follow the byte count.
            EXPECT_EQ(result.finds[0].reply.data, (Bytes{0, 7}));
        }
        EXPECT_FALSE(result.stopped);
    }
}

TEST(ScanJob, AStopEndsTheScanAfterTheProbeUnderWay) {
    LinkScript script;
    script.Expect(Probe(1), {});
    script.Expect(Probe(2), {});
    script.Expect(Probe(3), WithCrc({3, 3, 2, 0, 7}));
    // Only one exchange may complete, so the second probe blocks inside the link.
    script.AllowExchanges(1);  // the second probe waits
    const auto job = ScanJob::Start(JobOver(script));
    // Two arrivals mean the second probe is under way when the stop is requested.
    ASSERT_TRUE(script.WaitForArrivals(2, std::chrono::seconds(20)));
    job->RequestStop();
    // Releases the blocked probe. The scan must then end before probe 3.
    script.AllowExchanges(SIZE_MAX);
    ASSERT_TRUE(test::WaitUntil([&] { return job->Finished(); }));
    const ScanResult result = job->Result();
    EXPECT_TRUE(result.stopped);
    // The probe under way when the stop came still counts.
    EXPECT_EQ(result.probes, 2u);
    EXPECT_TRUE(result.finds.empty());
    EXPECT_EQ(job->Error(), LinkError::None);
}

}  // namespace
}  // namespace nlt
