// A long run of the desktop program polling a simulated device over TCP: the
// main window with the document's grid, a chart of three parameters and the
// output pane, on the offscreen platform, with every shown log line going to
// the pane. The device is `nltconfig-cli simulate --tcp` in a process of its
// own, so the figures are the desktop program's alone.
//
// Counters: resident memory when polling has settled and at the end, the
// growth per minute, the peak, and the share of one core the program used.
//
//   soak_bench [--seconds=600] [--benchmark_filter=...]
//
// The cases are the debug level, the poll period (-1: the document's own,
// which for a network document is the default period) and whether the pane
// starts full, as after a long run at a busy level.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "chart/chart_recorder.h"
#include "child_frame.h"
#include "device/device_commands.h"
#include "device/ui_job_prompt.h"
#include "docio/docio.h"
#include "document.h"
#include "log/log.h"
#include "main_window.h"
#include "jobs/poller.h"
#include "model/line_settings.h"
#include "output_pane.h"
#include "text/encoding.h"

namespace {

using namespace nlt;
using Clock = std::chrono::steady_clock;

int g_seconds = 600;

double RssMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 20 parameters of a network device: 16 holding registers in two runs and four
// input registers.
void WriteDocument(const std::string& path) {
    nltConfigDoc doc;
    opcTagInfo group;
    group.id = 1;
    group.kind = kKindGroup;
    group.name = Utf8ToCp1251("Агрегат");
    doc.tags.push_back(group);
    for (int i = 0; i < 20; ++i) {
        opcTagInfo t;
        t.id = 100 + i;
        t.groupId = 1;
        t.kind = kKindPolled;
        t.name = Utf8ToCp1251("Параметр " + std::to_string(i + 1));
        t.deviceAddress = 1;
        t.sizeBits = 16;
        t.readFunction = i < 16 ? 3 : 4;
        t.address = i < 8 ? i : i < 16 ? 100 + i : 200 + i;
        t.writable = i < 16 ? 1 : 0;
        t.writeFunction = 6;
        t.writeAddress = t.address;
        doc.tags.push_back(t);
    }
    doc.device.connectionType = kConnectionNetwork;
    doc.device.ipAddress = "127.0.0.1";
    doc.device.ipPort = 502;
    doc.device.responseTimeout = 1000;
    SaveDocument(path, doc);
}

// `nltconfig-cli simulate FILE --tcp 127.0.0.1:0 --live` as a child process.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const std::string& document) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string cli = std::string(NLT_BIN_DIR) + "/nltconfig-cli";
            ::execl(cli.c_str(), cli.c_str(), "simulate", document.c_str(), "--tcp", "127.0.0.1:0", "--live",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line is the address clients connect to.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const size_t colon = line.rfind(':');
        if (colon != std::string::npos) port_ = static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
    }
    ~SimulatorProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// Runs the event loop for `ms`, as the desktop program does between user actions.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_Soak(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const long long period = state.range(1);
    const bool full = state.range(2) != 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nlt-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "soak.nlt").string();
    WriteDocument(path);

    for (auto _ : state) {
        SimulatorProcess simulator(path);
        if (simulator.Port() == 0) {
            state.SkipWithError("the simulator did not start");
            break;
        }
        CMainFrame frame;
        frame.resize(1200, 800);
        CChildFrame* grid = frame.OpenDocumentFile(QString::fromStdString(path));
        if (grid == nullptr) {
            state.SkipWithError("the document did not open");
            break;
        }
        frame.show();
        nltConfigDoc& doc = grid->Document()->Doc();
        NetworkLineSettings line;
        line.port = simulator.Port();
        LineSettings settings{line, {}, {}, {}};
        if (period >= 0) settings.pollPeriod = static_cast<unsigned>(period);
        (void)ApplyLineSettings(doc, settings);
        const std::vector<opcTagInfo> tags = doc.GetTags();
        OpenChartWindow(frame, *grid, &tags[1]);
        ChartRecorder* recorder = ChartRecorder::For(doc, grid->Document().get());
        recorder->Track(tags[9]);
        recorder->Track(tags[17]);
        if (full) {
            std::deque<std::string> lines;
            for (qsizetype i = 0; i < frame.Output()->Model()->MaxLines(); ++i)
                lines.push_back("DEBUG: line " + std::to_string(i) + " of an earlier run, as long as most lines are");
            frame.Output()->Model()->Append(lines);
        }
        SetDebugLevel(level);

        PollerOptions options;
        options.prompt = &UiJobPrompt::Shared();
        const auto job = PollerJob::Start(doc, options);
        if (!job) {
            state.SkipWithError("the poller was refused");
            break;
        }
        // Start-up allocations are not growth: measure from a settled run.
        RunEventLoop(5000);
        const double rss0 = RssMegabytes();
        const double cpu0 = CpuSeconds();
        const uint64_t passes0 = job->Passes();
        const auto start = Clock::now();
        double peak = rss0;
        for (int left = g_seconds * 1000; left > 0; left -= 10000) {
            RunEventLoop(std::min(left, 10000));
            peak = std::max(peak, RssMegabytes());
            std::fprintf(stderr, "\rlevel %d, period %lld: %.0f s, RSS %.1f MB   ", level, period,
                         std::chrono::duration<double>(Clock::now() - start).count(), RssMegabytes());
        }
        std::fprintf(stderr, "\n");
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpu0;
        const double rss1 = RssMegabytes();
        const uint64_t passes = job->Passes() - passes0;
        const qsizetype lines = frame.Output()->Model()->LineCount();
        SetDebugLevel(0);
        doc.Session().StopAndWait();
        state.SetIterationTime(wall);
        state.counters["rss_start_MB"] = rss0;
        state.counters["rss_end_MB"] = rss1;
        state.counters["rss_peak_MB"] = peak;
        state.counters["growth_MB_per_min"] = (rss1 - rss0) * 60.0 / wall;
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.counters["passes_per_s"] = static_cast<double>(passes) / wall;
        state.counters["pane_lines"] = static_cast<double>(lines);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Soak)
    ->ArgNames({"level", "period", "full"})
    ->Args({7, -1, 0})
    ->Args({7, -1, 1})
    ->Args({3, -1, 0})
    ->Args({7, 0, 0})
    ->Args({3, 0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // --seconds=N: the length of each run (ten minutes unless given).
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(1, std::atoi(argv[i] + 10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
