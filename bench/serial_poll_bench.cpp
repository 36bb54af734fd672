// The poller beside a libmodbus RTU master on one serial line: the paced
// simulator on a pseudo-terminal serves 100 holding registers, and both
// masters read all of them in one request, over and over, in turns on the same
// line (the poller with the early end of reply, then libmodbus, then the other
// way round, and so on), at 115200 and at 9600 baud. Each turn includes opening
// and closing the port. Counters: polls a second of each, the poller's rate
// over libmodbus's, and that ratio for a master that would differ from
// libmodbus only by the silence it keeps before each request. With tap:1 the
// poller's link carries the traffic log a desktop document has (its ring and
// statistics), as with the traffic view open.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "jobs/poller.h"
#include "link/traffic.h"
#include "model/poll_period.h"
#include "protocol/frames.h"
#include "poll_run.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRegisters = 100;

void FillDocument(nltConfigDoc& doc, uint32_t baud) {
    doc.device.connectionType = kConnectionSerial;
    doc.device.baudRate = baud;
    doc.device.responseTimeout = 500;  // libmodbus's own default
    SetPollPeriodSetting(doc.parameters, 0, kConnectionSerial);
    for (int i = 0; i < kRegisters; ++i) {
        opcTagInfo t;
        t.id = i + 1;
        t.address = i;
        t.sizeBits = 16;
        t.rawValue = i;
        t.readFunction = 3;
        t.writeFunction = 6;
        t.writeAddress = i;
        t.deviceAddress = 1;
        t.kind = kKindPolled;
        t.writable = 1;
        doc.tags.push_back(t);
    }
}

// The poller's turn: `polls` passes of one request each. Seconds, or a
// negative number when a request went unanswered.
double PollerTurn(benchmark::State& state, nltConfigDoc& doc, const std::string& path, uint64_t polls) {
    const auto before = doc.Session().Snapshot();
    PollerOptions o;
    o.link.portPath = path;
    o.link.earlyEnd = true;
    o.maxPasses = polls;
    const double seconds = nlt::bench::PollToTheEnd(state, doc, o);
    doc.Session().StopAndWait();
    const auto after = doc.Session().Snapshot();
    auto grew = [&](ExchangeItem c) { return uint64_t{after.Counter(c)} - before.Counter(c); };
    if (grew(CounterGoodReplies) != polls || grew(CounterFramesSent) != polls) return -1;
    return seconds;
}

// libmodbus's turn: the same reads with a plain modbus_read_registers loop.
double LibmodbusTurn(const std::string& path, uint32_t baud, int polls) {
    const auto start = Clock::now();
    modbus_t* ctx = modbus_new_rtu(path.c_str(), static_cast<int>(baud), 'N', 8, 1);
    if (ctx == nullptr) return -1;
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 0, 500000);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return -1;
    }
    uint16_t registers[kRegisters];
    int good = 0;
    for (int i = 0; i < polls; ++i) {
        if (modbus_read_registers(ctx, 0, kRegisters, registers) == kRegisters) ++good;
    }
    modbus_close(ctx);
    modbus_free(ctx);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return good == polls ? seconds : -1;
}

// args: baud, tap (0/1)
void BM_PollerBesideLibmodbus(benchmark::State& state) {
    const auto baud = static_cast<uint32_t>(state.range(0));
    const bool tap = state.range(1) != 0;
    // About a second of polling per turn at either speed.
    const int polls = baud >= 100000 ? 40 : 4;
    const int turns = baud >= 100000 ? 6 : 3;
    nltConfigDoc doc;
    FillDocument(doc, baud);
    const auto traffic = std::make_shared<TrafficLog>();
    if (tap) doc.Session().SetTap(traffic);
    sim::SimulatorOptions so;
    so.baud = baud;
    so.pace = true;
    sim::DeviceSimulator device(doc, so);
    const std::string path = device.StartPty();

    for (auto _ : state) {
        double own = 0, theirs = 0;
        for (int turn = 0; turn < turns; ++turn) {
            const bool ownFirst = turn % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == ownFirst) {
                    const double s = PollerTurn(state, doc, path, static_cast<uint64_t>(polls));
                    if (s < 0) state.SkipWithError("the poller missed a reply");
                    own += s;
                } else {
                    const double s = LibmodbusTurn(path, baud, polls);
                    if (s < 0) state.SkipWithError("libmodbus missed a reply");
                    theirs += s;
                }
            }
        }
        state.SetIterationTime(own + theirs);
        const double total = static_cast<double>(polls) * turns;
        const double ownRate = own > 0 ? total / own : 0;
        const double theirRate = theirs > 0 ? total / theirs : 0;
        state.counters["poller_polls_per_s"] = ownRate;
        state.counters["libmodbus_polls_per_s"] = theirRate;
        state.counters["ratio"] = theirRate > 0 ? ownRate / theirRate : 0;
        // libmodbus sends as soon as it has read a reply, the poller only after
        // the inter-frame silence: the ratio of a master that differs from
        // libmodbus by that silence alone.
        const double gap = std::chrono::duration<double>(RtuInterFrameGap(baud)).count();
        state.counters["ratio_with_gap_alone"] = 1 / (1 + gap * theirRate);
        if (tap && traffic->Statistics().line.good != static_cast<uint64_t>(total))
            state.SkipWithError("the tap did not see every exchange");
    }
}
BENCHMARK(BM_PollerBesideLibmodbus)
    ->ArgNames({"baud", "tap"})
    ->Args({115200, 0})
    ->Args({115200, 1})
    ->Args({9600, 0})
    ->Args({9600, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
