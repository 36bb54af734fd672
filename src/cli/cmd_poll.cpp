// nltconfig-cli poll FILE (--port | --host) ...: polls the device described by a document
// and shows its parameters; the final values and the exchange counters at the end.
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "json.h"
#include "line_options.h"
#include "jobs/pass_recorder.h"
#include "jobs/poller.h"
#include "log/log.h"
#include "model/value_codec.h"
#include "model/value_recorder.h"
#include "text/encoding.h"

namespace nlt::cli {

namespace {

struct CounterName {
    int index;
    const char* json;   // the counter's name in code
    const char* label;  // as printed
};

constexpr CounterName kCounters[] = {
    {CounterFramesSent, "txCount", "frames sent"},
    {CounterGoodReplies, "goodCount", "good replies"},
    {CounterCrcErrors, "crcErrorCount", "CRC errors"},
    {CounterFailures, "failCount", "failures"},
    {CounterConsecutiveFailures, "consecutiveFailures", "consecutive failures"},
    {StateLinkUp, "linkUp", "link"},
    {CounterExceptions, "exceptionCount", "exceptions"},
    {StateLastWrite, "writeStatus", "write status"},
};

std::string Engineering(const opcTagInfo& t) {
    const double v = EngineeringValue(t);
    char buf[40];
    std::to_chars_result r = t.IsReal() ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                        : std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
    return std::string(buf, r.ptr);
}

const char* StatusText(const opcTagInfo& t) {
    if (t.status == kStatusGood) return "ok";
    if (t.status == kStatusError) return "error";
    return "-";
}

// A UTF-8 text cut or padded to `width` characters.
std::string Cell(const std::string& utf8, size_t width) {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) != 0x80) {
            if (chars == width) break;
            ++chars;
        }
        out += utf8[i];
    }
    out.append(width - chars, ' ');
    return out;
}

std::vector<opcTagInfo> Parameters(const nltConfigDoc& doc) {
    std::vector<opcTagInfo> out;
    for (auto& t : doc.GetTags())
        if (t.kind != kKindGroup) out.push_back(std::move(t));
    return out;
}

// The table as lines: group, address, name, engineering value, status.
std::vector<std::string> TableLines(const std::vector<opcTagInfo>& tags, size_t maxRows) {
    std::vector<std::string> lines;
    lines.push_back(Cell("Group", 20) + " " + Cell("Address", 7) + " " + Cell("Name", 28) + " " + Cell("Value", 14) +
                    " Status");
    for (size_t i = 0; i < tags.size(); ++i) {
        if (lines.size() >= maxRows && i + 1 < tags.size()) {
            lines.push_back("... " + std::to_string(tags.size() - i) + " more");
            break;
        }
        const auto& t = tags[i];
        std::string status = StatusText(t);
        if (t.status == kStatusError) status += " (" + std::to_string(t.errorCount) + ")";
        lines.push_back(Cell(Cp1251ToUtf8(t.groupName), 20) + " " + Cell(std::to_string(t.address), 7) + " " +
                        Cell(Cp1251ToUtf8(t.name), 28) + " " + Cell(Engineering(t), 14) + " " + status);
    }
    return lines;
}

std::string CountersLine(const SessionSnapshot& d) {
    std::string line;
    for (const auto& c : kCounters) {
        if (!line.empty()) line += ", ";
        line += c.label;
        line += " ";
        if (c.index == StateLinkUp)
            line += d.counters[StateLinkUp] == 1 ? "up" : "down";
        else
            line += std::to_string(d.counters[static_cast<size_t>(c.index)]);
    }
    return line;
}

size_t TerminalRows() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 4) return ws.ws_row;
    return 24;
}

// Redraws the live table in place (cursor up over the previous drawing).
class LiveTable {
public:
    void Draw(const nltConfigDoc& doc, bool portDown) {
        const size_t rows = TerminalRows();
        auto lines = TableLines(Parameters(doc), rows > 4 ? rows - 3 : 1);
        lines.push_back(CountersLine(doc.Session().Snapshot()) + (portDown ? ", port down" : ""));
        std::string out;
        if (drawn_ > 0) out += "\x1b[" + std::to_string(drawn_) + "F";
        for (const auto& l : lines) out += "\x1b[2K" + l + "\n";
        out += "\x1b[J";
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
        drawn_ = lines.size();
    }

private:
    size_t drawn_ = 0;
};

void StatisticsJson(JsonWriter& w, const ExchangeStatistics& s) {
    w.BeginObject()
        .Field("requests", s.requests)
        .Field("good", s.good)
        .Field("timeouts", s.timeouts)
        .Field("crcErrors", s.crcErrors)
        .Field("mismatches", s.mismatches)
        .Key("exceptions")
        .BeginObject();
    for (const auto& [code, count] : s.exceptions) w.Field(std::to_string(code), count);
    w.EndObject().Key("responseMs").BeginObject();
    if (s.timed > 0)
        w.Field("last", s.lastMs).Field("min", s.minMs).Field("mean", s.meanMs).Field("max", s.maxMs).Field("p95", s.p95Ms);
    w.EndObject().EndObject();
}

void PrintJson(const nltConfigDoc& doc, const TrafficStatistics& statistics) {
    const SessionSnapshot d = doc.Session().Snapshot();
    JsonWriter w(2);
    w.BeginObject().Key("counters").BeginObject();
    for (const auto& c : kCounters) w.Field(c.json, uint64_t{d.counters[static_cast<size_t>(c.index)]});
    w.EndObject().Key("tags").BeginArray();
    for (const auto& t : Parameters(doc)) {
        w.BeginObject()
            .Field("id", int64_t{t.id})
            .Field("name", Cp1251ToUtf8(t.name).c_str())
            .Field("address", int64_t{t.address})
            .Field("rawValue", DisplayedRaw(t));
        const double v = EngineeringValue(t);
        w.Key("engineeringValue");
        if (t.IsReal()) w.Float(static_cast<float>(v));
        else w.Int(static_cast<int64_t>(v));
        w.Field("status", int64_t{t.status}).Field("errorCount", int64_t{t.errorCount}).EndObject();
    }
    w.EndArray().Key("statistics").BeginObject().Key("line");
    StatisticsJson(w, statistics.line);
    w.Key("devices").BeginObject();
    for (const auto& [device, s] : statistics.devices) {
        w.Key(std::to_string(device));
        StatisticsJson(w, s);
    }
    w.EndObject().EndObject().EndObject();
    std::printf("%s\n", w.Text().c_str());
}

// The polled parameters, in the document's order: the columns of --csv.
std::vector<opcTagInfo> PolledParameters(const nltConfigDoc& doc) {
    std::vector<opcTagInfo> out;
    for (auto& t : doc.GetTags())
        if (t.kind == kKindPolled) out.push_back(std::move(t));
    return out;
}

int RunPoll(const std::vector<std::string>& argv) {
    Args args(argv);
    LineFlags line = TakeLineFlags(args);
    TakeIntervalFlag(args, line);
    const bool json = args.Flag("--json");
    std::string v;
    std::string csv;
    if (args.Option("--csv", csv) && csv.empty()) throw UsageError{"--csv expects a file name"};
    uint64_t passes = 0;
    long long seconds = 0;
    if (args.Option("--passes", v)) passes = static_cast<uint64_t>(ParseInteger("--passes", v, 1, 1000000000));
    if (args.Option("--seconds", v)) seconds = ParseInteger("--seconds", v, 1, 100000000);
    if (passes != 0 && seconds != 0) throw UsageError{"give either --passes or --seconds"};
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{"expects one FILE"};

    nltConfigDoc doc;
    if (!LoadDocumentFor("poll", files[0], doc)) return kExitFailure;
    PollerOptions options;
    options.link = ApplyLineFlags(line, doc);
    options.maxPasses = passes;
    // The exchange's statistics for --json; with --trace its frames go on stderr as well.
    const auto traffic = std::make_shared<TrafficLog>(0);
    options.link.tap = line.trace ? TraceTap(traffic) : std::shared_ptr<FrameTap>(traffic);

    // --csv OUT: a row for every pass that ran to its end, written by the poller
    // as the pass ends. A file that cannot be made at all stops the command
    // before it polls; a failure later (a full disk) only ends the recording.
    std::shared_ptr<PassRecorder> recording;
    if (!csv.empty()) {
        recording = std::make_shared<PassRecorder>();
        if (!recording->Open(csv, PolledParameters(doc), UserDecimalMark())) {
            std::fprintf(stderr, "nltconfig-cli poll: %s: %s\n", csv.c_str(), recording->Error().c_str());
            return kExitFailure;
        }
        options.passObserver = recording;
    }

    CatchStopSignals();
    const bool live = !json && ::isatty(STDOUT_FILENO) == 1;
    LiveTable table;
    auto job = PollerJob::Start(doc, options);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned sinceDraw = 500;
    while (!job->Finished()) {
        if (StopSignalled() || (seconds != 0 && std::chrono::steady_clock::now() >= end)) doc.Session().RequestStop();
        if (live && sinceDraw >= 500 && job->Passes() > 0) {
            table.Draw(doc, !job->PortUp());
            sinceDraw = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sinceDraw += 20;
    }
    doc.Session().StopAndWait();
    if (recording) {
        recording->Close();
        if (recording->Failed())
            std::fprintf(stderr, "nltconfig-cli poll: %s: recording stopped: %s\n", csv.c_str(),
                         recording->Error().c_str());
    }
    if (job->Error() != LinkError::None) return PortFailure("poll", files[0], LinkTarget(line, doc), job->Error());

    if (json) {
        PrintJson(doc, traffic->Statistics());
    } else {
        if (live) {
            table.Draw(doc, false);  // the counters are its last line
        } else {
            for (const auto& l : TableLines(Parameters(doc), SIZE_MAX)) std::printf("%s\n", l.c_str());
            std::printf("%s\n", CountersLine(doc.Session().Snapshot()).c_str());
        }
    }
    return recording && recording->Failed() ? kExitFailure : kExitOk;
}

}  // namespace

const Command& PollCommand() {
    static const Command command{
        "poll",
        "poll FILE [--port COMn|PATH | --host HOST[:PORT]] [line flags] [--interval MS] [--passes N | --seconds S] "
        "[--json] [--csv OUT]",
        "Polls the device that the document describes and shows its parameters: a live\n"
        "table on a terminal, then the final values and the exchange counters.\n"
        "Line settings come from the document unless a flag gives them.\n\n" +
            std::string(kLineFlagsHelp) + kIntervalFlagHelp +
            "  --passes N           stop after N passes through the read requests\n"
            "  --seconds S          stop after S seconds (default: run until Ctrl+C)\n"
            "  --json               print one JSON object at the end: counters, tags and the\n"
            "                       exchange's statistics (per device and for the line)\n"
            "  --csv OUT            record the values to OUT: a header of parameter names, then\n"
            "                       a row for every pass that ended (local time, each converted\n"
            "                       value); ';' between fields where the locale writes a decimal\n"
            "                       comma\n\n"
            "Exit codes: 0 polled, 1 the port could not be opened, the file not read or the\n"
            "recording failed (polling goes on), 2 usage.",
        RunPoll,
    };
    return command;
}

}  // namespace nlt::cli
