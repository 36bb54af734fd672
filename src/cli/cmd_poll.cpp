// nltconfig-cli poll FILE... (--port | --host) ...: polls the devices described by
// documents, each by its own job, and shows their parameters; the final values and
// the exchange counters at the end.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "tag_value.h"
#include "json.h"
#include "grouped_recording.h"
#include "line_options.h"
#include "several_documents.h"
#include "texts.h"
#include "jobs/pass_recorder.h"
#include "jobs/poller.h"
#include "log/log.h"
#include "model/value_codec.h"
#include "model/value_recorder.h"
#include "text/encoding.h"
#include "words/interface_words.h"

namespace nlt::cli {

namespace {

struct CounterName {
    int index;
    const char* json;  // the counter's name in code; printed with CounterLabelText
};

// The order here is the order of the counters in both the text line and the JSON object. Each
// index selects an entry of the snapshot's counters.
constexpr CounterName kCounters[] = {
    {CounterFramesSent, "txCount"},
    {CounterGoodReplies, "goodCount"},
    {CounterCrcErrors, "crcErrorCount"},
    {CounterFailures, "failCount"},
    {CounterConsecutiveFailures, "consecutiveFailures"},
    {StateLinkUp, "linkUp"},
    {CounterExceptions, "exceptionCount"},
    {StateLastWrite, "writeStatus"},
};

std::string Engineering(const opcTagInfo& t) { return TagValueText(t); }

// Any status other than good or error, such as a tag not read yet, shows as "-".
const char* StatusText(const opcTagInfo& t) {
    if (t.status == kStatusGood) return PollWordText(PollWord::Ok);
    if (t.status == kStatusError) return PollWordText(PollWord::Error);
    return "-";
}

// A UTF-8 text cut or padded to `width` characters.
std::string Cell(const std::string& utf8, size_t width) {
    // Counts characters, not bytes, so Cyrillic names (two bytes each in UTF-8) line up. For
    // example, "ab" at width 3 becomes "ab " and a six-letter Cyrillic name at width 3 keeps its
    // first six bytes.
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Only a lead byte (anything but 10xxxxxx) starts a character. Stopping there keeps a
        // multi-byte character whole instead of cutting it between its bytes.
        if ((c & 0xC0) != 0x80) {
            if (chars == width) break;
            ++chars;
        }
        out += utf8[i];
    }
    // `chars` never exceeds `width`, so this padding count cannot wrap around.
    out.append(width - chars, ' ');
    return out;
}

// Every tag that is not a group, in the document's order. This is a wider set than
// PolledParameters, which keeps only polled tags.
std::vector<opcTagInfo> Parameters(const nltConfigDoc& doc) {
    std::vector<opcTagInfo> out;
    for (auto& t : doc.GetTags())
        if (t.kind != kKindGroup) out.push_back(std::move(t));
    return out;
}

// The table as lines: group, address, name, engineering value, status.
std::vector<std::string> TableLines(const std::vector<opcTagInfo>& tags, size_t maxRows) {
    // The first line is the column header, which counts toward maxRows.
    std::vector<std::string> lines;
    lines.push_back(Cell(PollWordText(PollWord::Group), 20) + " " + Cell(PollWordText(PollWord::Address), 7) + " " +
                    Cell(PollWordText(PollWord::Name), 28) + " " + Cell(PollWordText(PollWord::Value), 14) + " " +
                    PollWordText(PollWord::Status));
    for (size_t i = 0; i < tags.size(); ++i) {
        // Once maxRows lines exist and more than one tag is left, one notice replaces the rest. A
        // single remaining tag is shown instead, since it takes the same line. For example, with
        // maxRows 5 and 10 tags the header and 4 rows fill 5 lines, then the notice counts 6. The
        // table can therefore take maxRows + 1 lines.
        if (lines.size() >= maxRows && i + 1 < tags.size()) {
            lines.push_back(MoreRowsText(tags.size() - i));
            break;
        }
        const auto& t = tags[i];
        std::string status = StatusText(t);
        // An errored tag also shows its error count, as the error word followed by " (3)".
        if (t.status == kStatusError) status += " (" + std::to_string(t.errorCount) + ")";
        lines.push_back(Cell(Cp1251ToUtf8(t.groupName), 20) + " " + Cell(std::to_string(t.address), 7) + " " +
                        Cell(Cp1251ToUtf8(t.name), 28) + " " + Cell(Engineering(t), 14) + " " + status);
    }
    return lines;
}

// One line of label-value pairs separated by ", ". Link state prints as a word and every other
// counter as its number.
std::string CountersLine(const SessionSnapshot& d) {
    std::string line;
    for (const auto& c : kCounters) {
        if (!line.empty()) line += ", ";
        line += CounterLabelText(c.index);
        line += " ";
        if (c.index == StateLinkUp)
            line += PollWordText(d.counters[StateLinkUp] == 1 ? PollWord::LinkUp : PollWord::LinkDown);
        else
            line += std::to_string(d.counters[static_cast<size_t>(c.index)]);
    }
    return line;
}

// Falls back to 24 when standard output is not a terminal or reports 4 rows or fewer.
size_t TerminalRows() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 4) return ws.ws_row;
    return 24;
}

// What a document that could not be read shows in the JSON (the text: FileNotReadText).
constexpr const char* kNotRead = "the file could not be read";

// One document of the command and its job.
struct PolledDocument {
    CommandDocument document;
    std::shared_ptr<TrafficLog> traffic;  // the exchange's statistics for --json
    std::shared_ptr<PassObserver> observer;  // --csv
    std::shared_ptr<PollerJob> job;

    // True once a job started and has no link error. A job that is still running without an error
    // counts as polled.
    bool Polled() const { return job && job->Error() == LinkError::None; }
};

// A document's block of the live table and the final text: its heading when
// there are several, the parameters (at most maxRows lines of them), the
// counters; a job that could not open its line shows why instead.
std::vector<std::string> BlockLines(const PolledDocument& p, bool heading, size_t maxRows, bool portDown) {
    // The live table and the final plain-text output both use this block; the final output passes
    // an unlimited row count.
    std::vector<std::string> lines;
    if (heading) lines.push_back(DocumentHeading(p.document.file));
    // RunPoll starts jobs only for documents that loaded, so a missing job means the file was not
    // read.
    if (!p.job) {
        lines.push_back(FileNotReadText());
        return lines;
    }
    // A link error replaces the table only after the job has finished. While the job runs, its
    // parameters are still drawn.
    if (p.job->Finished() && p.job->Error() != LinkError::None) {
        lines.push_back(LinkErrorMessage(p.job->Error()));
        return lines;
    }
    for (auto& l : TableLines(Parameters(*p.document.doc), maxRows)) lines.push_back(std::move(l));
    // The port-down note is appended to the counters line rather than given a line of its own.
    lines.push_back(CountersLine(p.document.doc->Session().Snapshot()) + (portDown ? std::string(", ") + PollWordText(PollWord::PortDown) : std::string()));
    return lines;
}

// Redraws the live table in place (cursor up over the previous drawing): one
// block per document, the terminal's rows shared among them.
class LiveTable {
public:
    // Each call moves the cursor back up over the previous drawing and writes the new one over it.
    // `final` drops the port-down note, so the last drawing shows only the counters.
    void Draw(const std::vector<const PolledDocument*>& shown, bool final) {
        if (shown.empty()) return;
        const size_t rows = TerminalRows();
        const bool headings = shown.size() > 1;
        // Three terminal rows are kept back and the rest are split evenly. For example, 24 rows
        // and two documents give 21/2 = 10 lines per block, and 8 lines for TableLines once the
        // heading and counters are taken out.
        const size_t perBlock = (rows > 4 ? rows - 3 : 1) / shown.size();
        const size_t fixed = headings ? 2 : 1;  // the heading and the counters
        std::vector<std::string> lines;
        for (const PolledDocument* p : shown) {
            const bool portDown = !final && p->job && !p->job->Finished() && !p->job->PortUp();
            // When a block is too small to spare more than its fixed lines, TableLines still gets
            // 1.
            for (auto& l : BlockLines(*p, headings, perBlock > fixed + 1 ? perBlock - fixed : 1, portDown))
                lines.push_back(std::move(l));
        }
        std::string out;
        // ESC[nF moves to the start of the line n lines up, which is where the previous drawing
        // began.
        if (drawn_ > 0) out += "\x1b[" + std::to_string(drawn_) + "F";
        // ESC[2K clears each line before it is written, so a shorter new line leaves nothing of
        // the old one behind.
        for (const auto& l : lines) out += "\x1b[2K" + l + "\n";
        // Clears everything below, removing the extra lines of a previous drawing that was longer.
        out += "\x1b[J";
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
        // Remembered so that the next drawing knows how far up to move.
        drawn_ = lines.size();
    }

private:
    size_t drawn_ = 0;
};

// Exception counts are keyed by their code as a decimal string. responseMs stays an empty object
// until at least one response has been timed.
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

// The fields of one document's JSON object after its "file" (when there are several).
void DocumentJson(JsonWriter& w, const nltConfigDoc& doc, const TrafficStatistics& statistics) {
    // Taken once, so every counter written comes from the same snapshot.
    const SessionSnapshot d = doc.Session().Snapshot();
    w.Key("counters").BeginObject();
    // Unlike the text line, link state and write status are written here as plain numbers.
    for (const auto& c : kCounters) w.Field(c.json, uint64_t{d.counters[static_cast<size_t>(c.index)]});
    w.EndObject().Key("tags").BeginArray();
    for (const auto& t : Parameters(doc)) {
        w.BeginObject()
            .Field("id", int64_t{t.id})
            .Field("name", Cp1251ToUtf8(t.name).c_str())
            .Field("address", int64_t{t.address})
            .Field("rawValue", DisplayedRaw(t));
        w.Key("engineeringValue");
        TagValueJson(w, t);
        w.Field("status", int64_t{t.status}).Field("errorCount", int64_t{t.errorCount}).EndObject();
    }
    w.EndArray().Key("statistics").BeginObject().Key("line");
    StatisticsJson(w, statistics.line);
    w.Key("devices").BeginObject();
    // Statistics for each device, keyed by the device number as a decimal string, after those for
    // the whole line.
    for (const auto& [device, s] : statistics.devices) {
        w.Key(std::to_string(device));
        StatisticsJson(w, s);
    }
    w.EndObject().EndObject();
}

// One document: one object, as before several could be given. Several: an
// array of one object per document, each with its "file" first; one that
// was not polled has the reason in "error" instead of the values.
void PrintJson(const std::vector<PolledDocument>& polled) {
    // The one-document branch has no "error" case. RunPoll has already returned when that document
    // was unread or its job failed. The TrafficLog always exists, because RunPoll makes one for
    // every document.
    JsonWriter w(2);
    if (polled.size() == 1) {
        w.BeginObject();
        DocumentJson(w, *polled[0].document.doc, polled[0].traffic->Statistics());
        w.EndObject();
    } else {
        w.BeginArray();
        for (const PolledDocument& p : polled) {
            w.BeginObject().Field("file", std::string_view(p.document.file));
            // A job that exists but did not poll reports its link error; a document with no job
            // was not read.
            if (p.Polled()) DocumentJson(w, *p.document.doc, p.traffic->Statistics());
            else if (p.job) w.Field("error", LinkErrorMessage(p.job->Error()));
            else w.Field("error", kNotRead);
            w.EndObject();
        }
        w.EndArray();
    }
    std::printf("%s\n", w.Text().c_str());
}

// The polled parameters, in the document's order: the columns of --csv.
std::vector<opcTagInfo> PolledParameters(const nltConfigDoc& doc) {
    std::vector<opcTagInfo> out;
    for (auto& t : doc.GetTags())
        if (t.kind == kKindPolled) out.push_back(std::move(t));
    return out;
}

// --csv OUT: a row for every pass that ran to its end, written by the poller
// as the pass ends; with several documents a column group for each. A file
// that cannot be made at all stops the command before it polls; a failure
// later (a full disk) only ends the recording.
class Recording {
public:
    // Records only the documents that loaded. An observer is handed to a document only after the
    // file opened, so a failed open leaves every job without one.
    bool Open(const std::string& path, std::vector<PolledDocument>& polled) {
        std::vector<PolledDocument*> recorded;
        for (PolledDocument& p : polled)
            if (p.document.doc) recorded.push_back(&p);
        bool opened = false;
        // One document given means one PassRecorder. RunPoll returns before this when no document
        // loaded, so recorded[0] exists here.
        if (polled.size() == 1) {
            single_ = std::make_shared<PassRecorder>();
            opened = single_->Open(path, PolledParameters(*recorded[0]->document.doc), UserDecimalMark(),
                                   TimeHeaderIn(Language()));
            observers_.push_back(single_);
        } else {
            std::vector<GroupedRecording::Group> groups;
            for (const PolledDocument* p : recorded)
                groups.push_back({p->document.file, PolledParameters(*p->document.doc)});
            opened = grouped_.Open(path, groups, UserDecimalMark());
            // Observer i belongs to group i, and both follow the order of `recorded`.
            for (size_t i = 0; i < recorded.size(); ++i) observers_.push_back(grouped_.Observer(i));
        }
        if (!opened) return false;
        // Each observer is shared by the document that hands it to its job and by observers_.
        for (size_t i = 0; i < recorded.size(); ++i) recorded[i]->observer = observers_[i];
        return true;
    }
    void Close() {
        if (single_) single_->Close();
        else grouped_.Close();
    }
    // Close, Failed and Error all pick the single or grouped recorder by whether single_ was set
    // in Open.
    bool Failed() const { return single_ ? single_->Failed() : grouped_.Failed(); }
    std::string Error() const { return single_ ? single_->Error() : grouped_.Error(); }

private:
    std::shared_ptr<PassRecorder> single_;
    GroupedRecording grouped_;
    std::vector<std::shared_ptr<PassObserver>> observers_;
};

// Loads every document, starts one job per loaded document, then waits in 20 ms steps until every
// job has finished, drawing the live table along the way. Afterwards it stops the sessions, closes
// the recording and reports. The exit code is the worst outcome seen.
int RunPoll(const std::vector<std::string>& argv) {
    Args args(argv);
    LineFlags line = TakeLineFlags(args);
    TakeIntervalFlag(args, line);
    const bool json = args.Flag("--json");
    std::string v;
    std::string csv;
    // `--csv` given with an empty value is a usage error; when it is absent, `csv` stays empty and
    // nothing is recorded.
    if (args.Option("--csv", csv) && csv.empty()) throw UsageError{UsageText(Usage::CsvFileName)};
    uint64_t passes = 0;
    long long seconds = 0;
    if (args.Option("--passes", v)) passes = static_cast<uint64_t>(ParseInteger("--passes", v, 1, 1000000000));
    if (args.Option("--seconds", v)) seconds = ParseInteger("--seconds", v, 1, 100000000);
    // A 0 means the option was not given; the parsed ranges start at 1, so both being non-zero
    // means both were given.
    if (passes != 0 && seconds != 0) throw UsageError{UsageText(Usage::PassesOrSeconds)};
    const auto files = args.Positional();
    if (files.empty()) throw UsageError{UsageText(Usage::FileOrSeveral)};

    // Declared before the documents: the jobs' observers point into it.
    Recording recording;
    std::vector<PolledDocument> polled;
    int code = kExitOk;
    // An unread document marks the run as failed but keeps its place, so the output can still name
    // it.
    for (CommandDocument& d : LoadDocuments("poll", files, line)) {
        if (!d.doc) code = kExitFailure;
        polled.push_back({std::move(d), std::make_shared<TrafficLog>(0), nullptr, nullptr});
    }
    // With a single file, an unread document ends the run at once.
    if (files.size() == 1 && code != kExitOk) return code;

    // When no document loaded there is nothing to poll or record, and `code` is already a failure.
    if (std::none_of(polled.begin(), polled.end(), [](const PolledDocument& p) { return p.document.doc != nullptr; }))
        return code;
    // The file is opened before any job starts, so a file that cannot be made stops the command
    // before anything is polled.
    if (!csv.empty()) {
        if (!recording.Open(csv, polled)) {
            std::fprintf(stderr, "nltconfig-cli poll: %s: %s\n", csv.c_str(), recording.Error().c_str());
            return kExitFailure;
        }
    }

    // Installed before the jobs start; the wait loop below checks StopSignalled on every step.
    CatchStopSignals();
    std::vector<const CommandDocument*> documents;
    for (const PolledDocument& p : polled) documents.push_back(&p.document);
    // Built from every document, unread ones included, and kept until RunPoll returns.
    const SharedSerialLines held(documents);
    // Documents without a doc get no job, and a null job marks them as unread everywhere after
    // this.
    for (PolledDocument& p : polled) {
        if (!p.document.doc) continue;
        PollerOptions options;
        options.link = p.document.link;
        // Stays 0 when --passes was not given.
        options.maxPasses = passes;
        // With --trace the frames go on stderr as well.
        options.link.tap = line.trace ? TraceTap(p.traffic) : std::shared_ptr<FrameTap>(p.traffic);
        // Stays null without --csv.
        options.passObserver = p.observer;
        p.job = PollerJob::Start(*p.document.doc, options);
    }

    // Every document, each in its place; one that could not be read says so.
    std::vector<const PolledDocument*> shown;
    for (const PolledDocument& p : polled) shown.push_back(&p);
    // The live table is drawn only for text output on a terminal; piped output gets the blocks
    // once at the end.
    const bool live = !json && ::isatty(STDOUT_FILENO) == 1;
    LiveTable table;
    // Computed even when seconds is 0, but then it is never compared.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const auto finished = [&] {
        return std::all_of(shown.begin(), shown.end(),
                           [](const PolledDocument* p) { return !p->job || p->job->Finished(); });
    };
    const auto anyPass = [&] {
        return std::any_of(shown.begin(), shown.end(),
                           [](const PolledDocument* p) { return p->job && p->job->Passes() > 0; });
    };
    // Starting at 500 lets the first drawing appear as soon as any pass has finished. After that,
    // a redraw comes every 25 sleeps of 20 ms.
    unsigned sinceDraw = 500;
    while (!finished()) {
        // Stop is requested again on every step after a signal or the deadline. The loop still
        // waits until every job reports Finished.
        if (StopSignalled() || (seconds != 0 && std::chrono::steady_clock::now() >= end))
            for (const PolledDocument* p : shown)
                if (p->job) p->document.doc->Session().RequestStop();
        if (live && sinceDraw >= 500 && anyPass()) {
            table.Draw(shown, false);
            sinceDraw = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sinceDraw += 20;
    }
    // Every started session is stopped and waited for before the recording is closed.
    for (const PolledDocument* p : shown)
        if (p->job) p->document.doc->Session().StopAndWait();
    if (!csv.empty()) {
        recording.Close();
        if (recording.Failed()) {
            std::fprintf(stderr, "nltconfig-cli poll: %s\n", RecordingStoppedText(csv, recording.Error()).c_str());
            code = kExitFailure;
        }
    }
    const auto failed = [](const PolledDocument* p) { return p->job && p->job->Error() != LinkError::None; };
    // With one document, a failed job ends the run with PortFailure's result: no table and no JSON
    // are printed.
    if (polled.size() == 1 && failed(shown.front()))
        return PortFailure("poll", files[0], LinkTarget(line, *polled[0].document.doc), polled[0].job->Error());
    // The live table's last drawing goes up over what it drew before: the
    // failures come after it.
    if (live) table.Draw(shown, true);  // the counters are each block's last line
    // Each failed job is reported, and `code` becomes PortFailure's result.
    for (const PolledDocument* p : shown)
        if (failed(p)) code = PortFailure("poll", p->document.file, LinkTarget(line, *p->document.doc), p->job->Error());
    if (json) {
        PrintJson(polled);
    } else if (!live) {
        for (const PolledDocument* p : shown) {
            if (p != shown.front()) std::printf("\n");
            for (const auto& l : BlockLines(*p, polled.size() > 1, SIZE_MAX, false)) std::printf("%s\n", l.c_str());
        }
    }
    return code;
}

}  // namespace

// Built once on the first call and returned by reference afterwards.
const Command& PollCommand() {
    static const Command command{
        "poll",
        "poll FILE... [--port COMn|PATH | --host HOST[:PORT]] [line flags] [--interval MS] [--passes N | --seconds S] "
        "[--json] [--csv OUT]",
        "Polls the device that the document describes and shows its parameters: a live\n"
        "table on a terminal, then the final values and the exchange counters.\n"
        "Line settings come from the document unless a flag gives them.\n\n"
        "Several documents are polled at once, each by its own job with its own address,\n"
        "time-out and period; documents on one line (the port of --port or --host, or the\n"
        "same port or host of their own) share it and take turns, the others run on their\n"
        "own lines at the same time. Each is shown under a heading \"== FILE ==\". Documents\n"
        "on one serial port must agree on its speed, parity and stop bits: a later one\n"
        "that does not is not polled, with the reason, and the others are.\n\n" +
            std::string(kLineFlagsHelp) + kIntervalFlagHelp +
            "  --passes N           stop after N passes through the read requests\n"
            "  --seconds S          stop after S seconds (default: run until Ctrl+C)\n"
            "  --json               print one JSON object at the end: counters, tags and the\n"
            "                       exchange's statistics (per device and for the line); with\n"
            "                       several documents an array of one object per document,\n"
            "                       each with its \"file\" first (\"error\" instead of the values\n"
            "                       for one that was not polled)\n"
            "  --csv OUT            record the values to OUT: a header of parameter names, then\n"
            "                       a row for every pass that ended (local time, each converted\n"
            "                       value); ';' between fields where the locale writes a decimal\n"
            "                       comma. With several documents a column group per document:\n"
            "                       each header name is \"FILE: PARAMETER\", and a row holds the\n"
            "                       values of the document whose pass ended, the other groups\n"
            "                       empty\n\n"
            "Exit codes: 0 polled, 1 the port could not be opened, the file not read or the\n"
            "recording failed (polling goes on), 2 usage; with several documents 1 when any\n"
            "of them was not polled.",
        RunPoll,
    };
    return command;
}

}  // namespace nlt::cli
