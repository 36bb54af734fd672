// Poller figures against the paced simulator on a pseudo-terminal:
//  - throughput in registers per second for 200 parameters in four requests,
//    at 9600 and 115200 baud, with the reply ended by silence (the reply
//    time-out) or early (as soon as a complete frame has come);
//  - mbpoll reading the same registers on the same simulated line, for scale
//    (each run is a process of its own, so its start-up is included);
//  - CPU used while polling a silent device or a port that has vanished.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "cpu_window.h"
#include "log/log.h"
#include "session/open_document.h"
#include "jobs/poller.h"
#include "poll_run.h"
#include "sim/device_simulator.h"

using namespace nlt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBlocks = 4;
constexpr int kBlockSize = 50;
constexpr int kBlockStride = 100;  // blocks at 0, 100, 200, 300: never one request

void FillDocument(nltConfigDoc& doc, uint32_t baud, uint16_t timeoutMs) {
    doc.device.baudRate = baud;
    doc.device.responseTimeout = timeoutMs;
    int id = 1;
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kBlockSize; ++i) {
            opcTagInfo t;
            t.id = id++;
            t.address = b * kBlockStride + i;
            t.sizeBits = 16;
            t.rawValue = t.address;
            t.readFunction = 3;
            t.writeFunction = 6;
            t.writeAddress = t.address;
            t.deviceAddress = 1;
            t.kind = kKindPolled;
            t.writable = 1;
            doc.tags.push_back(t);
        }
    }
}

// The filled document served by the simulated device at `baud`, paced like a
// real line, on a pseudo-terminal at `path`.
struct PacedDevice {
    nltConfigDoc doc;
    std::unique_ptr<sim::DeviceSimulator> device;
    std::string path;

    explicit PacedDevice(uint32_t baud) {
        FillDocument(doc, baud, 100);
        sim::SimulatorOptions so;
        so.baud = baud;
        so.pace = true;
        device = std::make_unique<sim::DeviceSimulator>(doc, so);
        path = device->StartPty();
    }
};

// args: baud, early end (0/1)
void BM_PollThroughput(benchmark::State& state) {
    const auto baud = static_cast<uint32_t>(state.range(0));
    const bool early = state.range(1) != 0;
    const uint64_t passes = baud >= 100000 ? 20 : 4;
    for (auto _ : state) {
        PacedDevice line(baud);
        nltConfigDoc& doc = line.doc;
        PollerOptions o;
        o.link.portPath = line.path;
        o.link.earlyEnd = early;
        o.maxPasses = passes;
        const double seconds = nlt::bench::PollToTheEnd(state, doc, o);
        doc.Session().StopAndWait();
        const auto good = doc.Session().Snapshot().Counter(CounterGoodReplies);
        if (good != passes * kBlocks) state.SkipWithError("not every request was answered");
        state.SetIterationTime(seconds);
        state.counters["registers_per_s"] = static_cast<double>(passes * kBlocks * kBlockSize) / seconds;
        state.counters["requests_per_s"] = static_cast<double>(passes * kBlocks) / seconds;
    }
}
BENCHMARK(BM_PollThroughput)
    ->ArgNames({"baud", "early"})
    ->Args({9600, 0})
    ->Args({9600, 1})
    ->Args({115200, 0})
    ->Args({115200, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// mbpoll reads the four blocks once per run (-1), repeated `reps` times.
void BM_MbpollSameRegisters(benchmark::State& state) {
    if (::access("/usr/bin/mbpoll", X_OK) != 0) {
        state.SkipWithError("mbpoll is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const auto baud = static_cast<uint32_t>(state.range(0));
    const int reps = baud >= 100000 ? 10 : 2;
    for (auto _ : state) {
        PacedDevice line(baud);
        const std::string& path = line.path;
        int failures = 0;
        const auto start = Clock::now();
        for (int r = 0; r < reps; ++r) {
            for (int b = 0; b < kBlocks; ++b) {
                const std::string cmd = "/usr/bin/mbpoll -m rtu -b " + std::to_string(baud) +
                                        " -P none -a 1 -t 4 -0 -r " + std::to_string(b * kBlockStride) + " -c " +
                                        std::to_string(kBlockSize) + " -1 -o 1 " + path + " > /dev/null 2>&1";
                if (std::system(cmd.c_str()) != 0) ++failures;
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (failures != 0) state.SkipWithError("mbpoll failed");
        state.SetIterationTime(seconds);
        state.counters["registers_per_s"] = static_cast<double>(reps * kBlocks * kBlockSize) / seconds;
    }
}
BENCHMARK(BM_MbpollSameRegisters)
    ->ArgNames({"baud"})
    ->Arg(9600)
    ->Arg(115200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// CPU while the poller gets nothing back: arg 0 a silent device, 1 a port that
// vanished (the poller keeps counting its steps and tries to reopen it).
void BM_IdleCpu(benchmark::State& state) {
    const bool vanished = state.range(0) != 0;
    for (auto _ : state) {
        nltConfigDoc doc;
        FillDocument(doc, 115200, 100);
        sim::SimulatorOptions so;
        so.baud = 115200;
        so.address = vanished ? 1 : 9;  // 9: the requests are for somebody else
        auto device = std::make_unique<sim::DeviceSimulator>(doc, so);
        PollerOptions o;
        o.link.portPath = device->StartPty();
        auto job = PollerJob::Start(doc, o);
        while (doc.Session().Snapshot().Counter(CounterFramesSent) < 2) std::this_thread::sleep_for(1ms);
        if (vanished) {
            device.reset();
            while (job->PortUp()) std::this_thread::sleep_for(1ms);
        }
        nlt::bench::ReportCpuOverWindow(state);
        doc.Session().StopAndWait();
    }
}
BENCHMARK(BM_IdleCpu)
    ->ArgNames({"vanished"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
