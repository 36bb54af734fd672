// The upload of a 500-parameter document (function 06 writes, reply time-out
// 500 ms, reading across gaps of up to 10 registers) to the paced simulator on
// a pseudo-terminal at 9600 baud, with the line options the CLI gives
// `nltconfig-cli upload FILE --port P` (early_end:1) or with --no-early-end
// (early_end:0): every parameter, and only the changed ones (`--changed`; the
// device holds 10 % of the values otherwise), each with its read-back.
//
// Beside each run, its floor: the line time of the frames the upload needs
// (every request and reply at 11 bits a character, with the 3.5-character
// silence before each), and the run's time as a share of it. Goals: within
// 1.1 of the floor for every parameter, 1.2 for the changed ones.
//
// The early_end:0 cases wait out the reply time-out after every reply and take
// about five minutes; --benchmark_filter=early_end:1 leaves them out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/line_options.h"
#include "jobs/upload.h"
#include "model/read_gap.h"
#include "protocol/planner.h"
#include "protocol/tag_write.h"
#include "session/write_journal.h"
#include "sim/device_simulator.h"

using namespace nlt;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kParameters = 500;
constexpr uint32_t kBaud = 9600;
constexpr unsigned kReadGap = 10;

void FillDocument(nltConfigDoc& doc) {
    doc.device.baudRate = kBaud;
    doc.device.responseTimeout = 500;
    SetReadGapSetting(doc.parameters, kReadGap);
    for (int i = 0; i < kParameters; ++i) {
        opcTagInfo t;
        t.id = 1000 + i;
        t.name = "P" + std::to_string(i);
        t.address = i;
        t.sizeBits = 16;
        t.rawValue = 1000 + i;
        t.readFunction = 3;
        t.deviceAddress = 1;
        t.kind = kKindPolled;
        t.writable = 1;
        t.writeFunction = 6;
        t.writeAddress = i;
        t.valueType = 2;
        doc.tags.push_back(t);
    }
}

// The parameters the device holds otherwise: every tenth.
bool Changed(int i) { return i % 10 == 0; }

// The line time of the frames that write `tags` once and read them once, as
// planned (PlanTagWrite, PlanRequests), counted as exchanges.
struct Floor {
    double seconds = 0;
    int exchanges = 0;

    void Exchange(size_t requestBytes, size_t replyBytes) {
        const double character = std::chrono::duration<double>(RtuCharacterTime(kBaud)).count();
        const double gap = std::chrono::duration<double>(RtuInterFrameGap(kBaud)).count();
        seconds += static_cast<double>(requestBytes + replyBytes) * character + 2 * gap;
        ++exchanges;
    }
    void Writes(const std::vector<opcTagInfo>& tags) {
        for (const opcTagInfo& t : tags) {
            const TagWrite plan = PlanTagWrite(t, static_cast<uint32_t>(t.rawValue));
            for (size_t i = 0; i < plan.count; ++i) Exchange(plan.frames[i].size(), kRequestFrameSize);
        }
    }
    void Reads(const std::vector<opcTagInfo>& tags, uint16_t maxRequestSize) {
        for (const modbusRequest& q : PlanRequests(tags, maxRequestSize, nullptr, kReadGap)) {
            const size_t data = q.BitsPerItem() == 1 ? (q.count + 7u) / 8u : 2u * q.count;
            Exchange(kRequestFrameSize, 5 + data);
        }
    }
};

// args: early end (0/1), only the changed values (0/1)
void BM_Upload500(benchmark::State& state) {
    const bool earlyEnd = state.range(0) != 0;
    const bool changedOnly = state.range(1) != 0;
    char journal[] = "/tmp/upload_bench_journal_XXXXXX";
    const int fd = ::mkstemp(journal);
    if (fd >= 0) ::close(fd);
    WriteJournal::SetPath(fd >= 0 ? journal : "");
    for (auto _ : state) {
        nltConfigDoc doc;
        FillDocument(doc);
        sim::SimulatorOptions so;
        so.baud = kBaud;
        so.pace = true;
        sim::DeviceSimulator device(sim::RegisterMap::FromDocument(doc), so);
        for (int i = 0; i < kParameters; ++i)
            if (Changed(i)) device.Set(sim::Table::HoldingRegisters, static_cast<uint16_t>(i), 7);
        std::vector<std::string> argv = {"--port", device.StartPty()};
        if (!earlyEnd) argv.push_back("--no-early-end");
        cli::Args args(argv);
        UploadOptions o;
        o.link = cli::ApplyLineFlags(cli::TakeLineFlags(args), doc);
        o.changedOnly = changedOnly;

        Floor floor;
        std::vector<opcTagInfo> changed;
        for (int i = 0; i < kParameters; ++i)
            if (Changed(i)) changed.push_back(doc.tags[static_cast<size_t>(i)]);
        if (changedOnly) floor.Reads(doc.tags, doc.device.maxRequestSize);
        floor.Writes(changedOnly ? changed : doc.tags);
        floor.Reads(changedOnly ? changed : doc.tags, doc.device.maxRequestSize);

        const auto start = Clock::now();
        auto job = UploadJob::Start(doc, o);
        if (!job) {
            state.SkipWithError("the upload was refused");
            break;
        }
        while (!job->Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        doc.Session().StopAndWait();
        const UploadResult r = job->Result();
        const ReadBackSummary check = job->Verification();
        const int expected = changedOnly ? static_cast<int>(changed.size()) : kParameters;
        if (r.uploaded != expected || !check.allVerified())
            state.SkipWithError(("uploaded " + std::to_string(r.uploaded) + ", verified " +
                                 std::to_string(check.verified) + " of " + std::to_string(check.checked))
                                    .c_str());
        state.SetIterationTime(seconds);
        state.counters["written"] = r.uploaded;
        state.counters["requests"] = static_cast<double>(device.Counters().requests);
        state.counters["floor_requests"] = floor.exchanges;
        state.counters["floor_s"] = floor.seconds;
        state.counters["share_of_floor"] = seconds / floor.seconds;
    }
    if (fd >= 0) ::unlink(journal);
}
BENCHMARK(BM_Upload500)
    ->ArgNames({"early_end", "changed"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
