// Several devices on one paced simulated line (four devices of 100 registers
// each, one request of 100 registers a pass, at 115200 and 9600 baud):
//  - exchanges per second over the whole line with four documents polling,
//    against one device alone on the same line (goal: at least 0.97);
//  - each document's share of the passes (goal: within 10 % of an equal share);
//  - with the fourth device silent, the other three's pass rate against all
//    four answering (goal: at least 0.9);
//  - a libmodbus master that switches between the four addresses in one loop
//    (modbus_set_slave) on the same line, in the same run, for scale.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jobs/poller.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDevices = 4;
constexpr int kRegisters = 100;

void FillDocument(nltConfigDoc& doc, uint8_t address, uint32_t baud) {
    doc.device.baudRate = baud;
    doc.device.responseTimeout = 100;
    doc.parameters = {{"DEVICE_POLL_PERIOD", "0"}};
    doc.Session().SetName("device " + std::to_string(address));
    for (int i = 0; i < kRegisters; ++i) {
        opcTagInfo t;
        t.id = i + 1;
        t.address = i;
        t.sizeBits = 16;
        t.rawValue = address * 1000 + i;
        t.readFunction = 3;
        t.writeFunction = 6;
        t.writeAddress = i;
        t.deviceAddress = address;
        t.kind = kKindPolled;
        t.writable = 1;
        doc.tags.push_back(t);
    }
}

// The line: `answering` devices (addresses 1..answering) served by the paced
// simulator; documents for all four.
struct Bus {
    std::vector<std::unique_ptr<nltConfigDoc>> docs;
    std::unique_ptr<sim::DeviceSimulator> line;
    std::string path;

    Bus(uint32_t baud, int answering) {
        for (int d = 1; d <= kDevices; ++d) {
            docs.push_back(std::make_unique<nltConfigDoc>());
            FillDocument(*docs.back(), static_cast<uint8_t>(d), baud);
        }
        sim::SimulatorOptions so;
        so.baud = baud;
        so.pace = true;
        so.address = 1;
        line = std::make_unique<sim::DeviceSimulator>(*docs[0], so);
        for (int d = 2; d <= answering; ++d) {
            sim::SimulatedDeviceOptions o;
            o.address = static_cast<uint8_t>(d);
            line->AddDevice(*docs[static_cast<size_t>(d - 1)], o);
        }
        path = line->StartPty();
    }
    ~Bus() {
        for (auto& doc : docs) doc->Session().StopAndWait();
    }

    void Poll(int d) {
        PollerOptions o;
        o.link.portPath = path;
        PollerJob::Start(*docs[static_cast<size_t>(d)], o);
    }
    uint32_t Good(int d) const { return docs[static_cast<size_t>(d)]->Session().Snapshot().Counter(CounterGoodReplies); }
    bool Resting(int d) const { return !docs[static_cast<size_t>(d)]->Session().Snapshot().resting.empty(); }
};

// Good replies of each of the first `count` documents over `window`.
std::vector<double> Rates(const Bus& bus, int count, std::chrono::duration<double> window) {
    std::vector<uint32_t> start;
    for (int d = 0; d < count; ++d) start.push_back(bus.Good(d));
    std::this_thread::sleep_for(window);
    std::vector<double> rates;
    for (int d = 0; d < count; ++d) rates.push_back((bus.Good(d) - start[static_cast<size_t>(d)]) / window.count());
    return rates;
}

double Sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

// libmodbus reading the four devices in turn on the same kind of line.
double LibmodbusRate(uint32_t baud, std::chrono::duration<double> window) {
    Bus bus(baud, kDevices);
    modbus_t* ctx = modbus_new_rtu(bus.path.c_str(), static_cast<int>(baud), 'N', 8, 1);
    if (ctx == nullptr) return 0;
    modbus_set_response_timeout(ctx, 1, 0);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return 0;
    }
    uint16_t registers[kRegisters];
    uint64_t good = 0;
    const auto start = Clock::now();
    for (int d = 0; Clock::now() - start < window; d = (d + 1) % kDevices) {
        modbus_set_slave(ctx, d + 1);
        if (modbus_read_registers(ctx, 0, kRegisters, registers) == kRegisters) ++good;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    modbus_close(ctx);
    modbus_free(ctx);
    return static_cast<double>(good) / seconds;
}

void BM_SharedLine(benchmark::State& state) {
    const auto baud = static_cast<uint32_t>(state.range(0));
    const std::chrono::duration<double> window = baud >= 100000 ? 4s : 12s;
    for (auto _ : state) {
        // One device alone on the line.
        double alone = 0;
        {
            Bus bus(baud, kDevices);
            bus.Poll(0);
            std::this_thread::sleep_for(500ms);
            alone = Rates(bus, 1, window)[0];
        }
        // Four documents on the line.
        std::vector<double> four;
        {
            Bus bus(baud, kDevices);
            for (int d = 0; d < kDevices; ++d) bus.Poll(d);
            std::this_thread::sleep_for(500ms);
            four = Rates(bus, kDevices, window);
        }
        // The fourth device switched off: measured once it rests.
        std::vector<double> silent;
        {
            Bus bus(baud, kDevices - 1);
            for (int d = 0; d < kDevices; ++d) bus.Poll(d);
            const auto limit = Clock::now() + 30s;
            while (!bus.Resting(kDevices - 1) && Clock::now() < limit) std::this_thread::sleep_for(10ms);
            if (!bus.Resting(kDevices - 1)) state.SkipWithError("the silent device was never put at rest");
            silent = Rates(bus, kDevices - 1, window);
        }
        const double theirs = LibmodbusRate(baud, window);

        const double total = Sum(four);
        const double equal = total / kDevices;
        const auto [least, most] = std::minmax_element(four.begin(), four.end());
        const double threeBefore = (four[0] + four[1] + four[2]) / 3;
        const double threeAfter = Sum(silent) / 3;
        state.SetIterationTime(window.count() * 4);
        state.counters["alone_per_s"] = alone;
        state.counters["line_per_s"] = total;
        state.counters["line_vs_alone"] = alone > 0 ? total / alone : 0;
        state.counters["share_min"] = equal > 0 ? *least / equal : 0;
        state.counters["share_max"] = equal > 0 ? *most / equal : 0;
        state.counters["silent_one_rate_ratio"] = threeBefore > 0 ? threeAfter / threeBefore : 0;
        state.counters["libmodbus_per_s"] = theirs;
        state.counters["line_vs_libmodbus"] = theirs > 0 ? total / theirs : 0;
    }
}
BENCHMARK(BM_SharedLine)
    ->ArgNames({"baud"})
    ->Arg(115200)
    ->Arg(9600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
