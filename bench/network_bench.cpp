// Polling over the network, on the loopback only:
//  - the poller reading 100 holding registers per request from a libmodbus
//    Modbus TCP server (without and with a traffic log as its session's tap,
//    the one each document of the desktop program has), beside a plain libmodbus client loop reading the same
//    registers from the same kind of server in the same run (registers per
//    second, and CPU of the whole process per exchange, server included);
//  - CPU used while the poller's device is unreachable (the server went away
//    and every reconnect is refused).
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <chrono>
#include <memory>
#include <thread>

#include "cpu_window.h"
#include "common/libmodbus_peers.h"
#include "session/open_document.h"
#include "model/nlt_file.h"
#include "model/poll_period.h"
#include "jobs/poller.h"
#include "link/traffic.h"
#include "poll_run.h"

using namespace nlt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlt::test::LibmodbusTcpServer;

namespace {

constexpr int kRegisters = nlt::test::kPeerRegisters;
constexpr int kExchanges = 2000;

void FillDocument(nltConfigDoc& doc, uint16_t port) {
    doc.device.connectionType = kConnectionNetwork;
    doc.device.ipAddress = "127.0.0.1";
    doc.device.ipPort = port;
    doc.device.responseTimeout = 1000;
    SetNetworkFraming(doc, NetworkFraming::ModbusTcp);
    SetPollPeriodSetting(doc.parameters, 0, kConnectionNetwork);  // as fast as the server answers
    for (int i = 0; i < kRegisters; ++i) {
        opcTagInfo t;
        t.id = i + 1;
        t.address = i;
        t.sizeBits = 16;
        t.readFunction = 3;
        t.deviceAddress = 1;
        t.kind = kKindPolled;
        t.writable = 1;
        doc.tags.push_back(t);
    }
}

// Totals over the iterations of one benchmark; the rates are taken over all of them.
struct Totals {
    double seconds = 0;
    double cpu = 0;
    uint64_t exchanges = 0;

    void Add(benchmark::State& state, double s, double c, uint64_t n) {
        state.SetIterationTime(s);
        seconds += s;
        cpu += c;
        exchanges += n;
    }
    void Report(benchmark::State& state) const {
        if (exchanges == 0 || seconds <= 0) return;
        state.counters["registers_per_s"] = static_cast<double>(exchanges * kRegisters) / seconds;
        state.counters["exchanges_per_s"] = static_cast<double>(exchanges) / seconds;
        state.counters["cpu_us_per_exchange"] = 1e6 * cpu / static_cast<double>(exchanges);
    }
};

// arg: with a traffic log as the session's tap (0/1)
void BM_PollerModbusTcp(benchmark::State& state) {
    Totals totals;
    for (auto _ : state) {
        LibmodbusTcpServer server;
        if (!server.ok()) state.SkipWithError("cannot listen on the loopback");
        server.Serve();
        nltConfigDoc doc;
        FillDocument(doc, server.Port());
        if (state.range(0) != 0) doc.Session().SetTap(std::make_shared<TrafficLog>());
        PollerOptions o;
        o.maxPasses = kExchanges;
        const double cpu0 = nlt::bench::CpuSeconds();
        const double seconds = nlt::bench::PollToTheEnd(state, doc, o);
        const double cpu = nlt::bench::CpuSeconds() - cpu0;
        doc.Session().StopAndWait();
        if (doc.Session().Snapshot().Counter(CounterGoodReplies) != kExchanges)
            state.SkipWithError("not every request was answered");
        totals.Add(state, seconds, cpu, kExchanges);
    }
    totals.Report(state);
}
BENCHMARK(BM_PollerModbusTcp)->ArgNames({"tap"})->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LibmodbusClientLoop(benchmark::State& state) {
    Totals totals;
    for (auto _ : state) {
        LibmodbusTcpServer server;
        server.Serve();
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", server.Port());
        modbus_set_slave(ctx, 1);
        if (!server.ok() || modbus_connect(ctx) != 0) state.SkipWithError("cannot connect");
        uint16_t regs[kRegisters];
        int good = 0;
        const double cpu0 = nlt::bench::CpuSeconds();
        const auto start = Clock::now();
        for (int i = 0; i < kExchanges; ++i) good += modbus_read_registers(ctx, 0, kRegisters, regs) == kRegisters;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = nlt::bench::CpuSeconds() - cpu0;
        modbus_close(ctx);
        modbus_free(ctx);
        if (good != kExchanges) state.SkipWithError("not every request was answered");
        totals.Add(state, seconds, cpu, kExchanges);
    }
    totals.Report(state);
}
BENCHMARK(BM_LibmodbusClientLoop)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The server is gone for good after the poller connected: every exchange waits
// out its window and a reconnect is tried about once a second.
void BM_UnreachableHostCpu(benchmark::State& state) {
    for (auto _ : state) {
        nltConfigDoc doc;
        auto server = std::make_unique<LibmodbusTcpServer>();
        server->Serve();
        FillDocument(doc, server->Port());
        doc.device.responseTimeout = 100;
        auto job = PollerJob::Start(doc, PollerOptions{});
        const auto deadline = Clock::now() + 10s;
        while (doc.Session().Snapshot().Counter(CounterGoodReplies) < 2 && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        if (Clock::now() >= deadline) {
            doc.Session().StopAndWait();
            state.SkipWithError("the server never answered");
            break;
        }
        server.reset();
        while (job->PortUp()) std::this_thread::sleep_for(1ms);
        nlt::bench::ReportCpuOverWindow(state);
        doc.Session().StopAndWait();
    }
}
BENCHMARK(BM_UnreachableHostCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
