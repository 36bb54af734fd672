// Commissioning figures against the paced simulator on a pseudo-terminal:
//  - the poll cycle of the bundled sample at 9600 baud, reading across gaps of
//    up to N registers (N = 0 and N = 16 in one run; the N = 16 rows also give
//    their time as a share of the N = 0 time), with the early end of reply and
//    with replies ended by the silence of the document's reply time-out, from
//    a device whose unused registers can be read;
//  - a scan of 247 silent addresses at one line setting with a 50 ms reply
//    time-out, against its floor of 247 x 50 ms.
// (The upload of a 500-parameter document is upload_bench.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "docio/docio.h"
#include "jobs/bus_scan.h"
#include "jobs/poller.h"
#include "jobs/link_scan_line.h"
#include "model/read_gap.h"
#include "poll_run.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

double g_cycleAtGap0[2] = {0, 0};  // by early end

// args: the read gap, early end (0/1)
void BM_SampleCycle(benchmark::State& state) {
    const auto gap = static_cast<unsigned>(state.range(0));
    const bool early = state.range(1) != 0;
    constexpr uint64_t kPasses = 20;
    for (auto _ : state) {
        nltConfigDoc doc;
        if (!LoadDocument(kSample, doc)) {
            state.SkipWithError("the sample cannot be read");
            break;
        }
        doc.device.baudRate = 9600;
        SetReadGapSetting(doc.parameters, gap);
        sim::SimulatorOptions so;
        so.baud = 9600;
        so.pace = true;
        // A device whose register map has no holes: the unused registers between
        // the sample's runs read as 0.
        sim::RegisterMap map = sim::RegisterMap::FromDocument(doc);
        for (uint16_t a = 0; a < 64; ++a) map.Add(sim::Table::HoldingRegisters, a, 0);
        sim::DeviceSimulator device(std::move(map), so);
        PollerOptions o;
        o.link.portPath = device.StartPty();
        o.link.earlyEnd = early;
        o.maxPasses = kPasses;
        const double seconds = nlt::bench::PollToTheEnd(state, doc, o);
        doc.Session().StopAndWait();
        const auto c = doc.Session().Snapshot().counters;
        if (c[CounterGoodReplies] != c[CounterFramesSent])
            state.SkipWithError(("not every request was answered: " + std::to_string(c[CounterGoodReplies]) + " of " +
                                 std::to_string(c[CounterFramesSent]) + ", " + std::to_string(c[CounterFailures]) +
                                 " failures, " + std::to_string(c[CounterCrcErrors]) + " damaged")
                                    .c_str());
        state.SetIterationTime(seconds);
        const double cycle = seconds / kPasses;
        state.counters["cycle_ms"] = cycle * 1000;
        state.counters["requests_per_cycle"] = static_cast<double>(c[CounterFramesSent]) / kPasses;
        if (gap == 0) g_cycleAtGap0[early] = cycle;
        if (gap != 0 && g_cycleAtGap0[early] > 0) state.counters["share_of_gap0"] = cycle / g_cycleAtGap0[early];
    }
}
BENCHMARK(BM_SampleCycle)
    ->ArgNames({"gap", "early"})
    ->Args({0, 1})
    ->Args({16, 1})
    ->Args({0, 0})
    ->Args({16, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScanSilentAddresses(benchmark::State& state) {
    constexpr unsigned kTimeoutMs = 50;
    for (auto _ : state) {
        nltConfigDoc doc;
        sim::SimulatorOptions so;
        so.address = 250;  // outside the scanned range: every probe goes unanswered
        sim::DeviceSimulator device(doc, so);
        LinkOptions link;
        link.portPath = device.StartPty();
        opcDeviceInfo serial;
        serial.connectionType = kConnectionSerial;
        LinkScanLine line(serial, link);
        ScanOptions options;
        options.settings = {ScanSetting{}};
        options.timeoutMs = kTimeoutMs;
        const auto start = Clock::now();
        const ScanResult result = RunScan(line, options);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result.probes != 247 || !result.finds.empty()) state.SkipWithError("the scan did not probe 247 addresses");
        state.SetIterationTime(seconds);
        const double floor = 247 * kTimeoutMs / 1000.0;
        state.counters["floor_s"] = floor;
        state.counters["share_of_floor"] = seconds / floor;
        state.counters["ms_over_floor_per_probe"] = (seconds - floor) * 1000 / 247;
    }
}
BENCHMARK(BM_ScanSilentAddresses)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
