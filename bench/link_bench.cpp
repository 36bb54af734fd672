// One Modbus exchange over a paced simulator line, against the time the bytes
// and gaps take on a real line. Silence mode ends each reply only after one
// reply time-out of quiet; early-end mode stops as soon as the reply is whole.
//
// Arguments: baud, registers read, early end (0/1). Counters: line_ms is the
// line time of one exchange ((8 + reply bytes) x 11 / baud plus the inter-frame
// gap after the request and after the reply); ratio is the mean measured time
// over it and over_line_ms the difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "protocol/frames.h"
#include "link/link_error.h"
#include "link/serial_port.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kReplyTimeoutMs = 100;  // a new document's response time-out

double LineTimeSeconds(uint32_t baud, size_t requestBytes, size_t replyBytes) {
    const auto chars = std::chrono::duration<double>(nlt::sim::CharacterTime(baud)).count();
    const auto gap = std::chrono::duration<double>(nlt::sim::InterFrameGap(baud)).count();
    return static_cast<double>(requestBytes + replyBytes) * chars + 2 * gap;
}

void BM_Exchange(benchmark::State& state) {
    const auto baud = static_cast<uint32_t>(state.range(0));
    const auto registers = static_cast<uint16_t>(state.range(1));
    const bool earlyEnd = state.range(2) != 0;

    nlt::nltConfigDoc doc;
    for (int a = 0; a < 100; ++a) {
        nlt::opcTagInfo t;
        t.kind = nlt::kKindPolled;
        t.address = a;
        t.sizeBits = 16;
        t.rawValue = a;
        t.readFunction = 3;
        doc.tags.push_back(t);
    }
    nlt::sim::SimulatorOptions options;
    options.baud = baud;
    options.pace = true;
    nlt::sim::DeviceSimulator sim(doc, options);
    const std::string path = sim.StartPty();

    nlt::SerialPort port;
    if (port.OpenPath(path, baud, 0, 0) != nlt::LinkError::None) {
        state.SkipWithError("cannot open the simulator's pty");
        return;
    }
    port.SetEarlyEnd(earlyEnd);
    const auto request = nlt::BuildReadRequest(1, 3, 0, registers);
    const size_t replyBytes = 5u + 2u * registers;
    nlt::ReplyBuffer reply{};
    double total = 0;
    int64_t exchanges = 0;

    for (auto _ : state) {
        const auto start = Clock::now();
        const size_t got = port.ExchangeWithin(request.data(), request.size(), true, kReplyTimeoutMs, reply);
        const auto end = Clock::now();
        if (got != replyBytes) {
            state.SkipWithError("short or missing reply");
            break;
        }
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++exchanges;
    }
    if (exchanges == 0) return;
    const double mean = total / static_cast<double>(exchanges);
    const double line = LineTimeSeconds(baud, request.size(), replyBytes);
    state.counters["line_ms"] = line * 1000.0;
    state.counters["timeout_ms"] = earlyEnd ? 0.0 : kReplyTimeoutMs;
    state.counters["over_line_ms"] = (mean - line) * 1000.0;
    state.counters["ratio"] = mean / line;
    state.SetLabel(earlyEnd ? "early-end" : "silence");
}

}  // namespace

BENCHMARK(BM_Exchange)
    ->ArgNames({"baud", "regs", "early"})
    ->ArgsProduct({{9600, 115200}, {1, 100}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();
