// nltconfig-cli diff FILE ... and pull FILE --output OUT ...: one reading of
// the device the document describes, compared with the document or written
// into a copy of it. Neither sends a write.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "docio/docio.h"
#include "jobs/device_read.h"
#include "json.h"
#include "line_options.h"
#include "model/value_codec.h"
#include "session/write_journal.h"
#include "text/encoding.h"

namespace nlt::cli {

namespace {

// diff's code for a file or a device that could not be read completely.
constexpr int kExitIncomplete = 3;

// Reads the device once (Ctrl+C stops it); empty, with the reason on stderr,
// when the link could not be opened.
std::optional<DeviceReading> ReadDevice(const char* command, const std::string& file, const LineFlags& line,
                                        nltConfigDoc& doc, bool writableOnly) {
    // The options take the line from ApplyLineFlags, which works on doc itself; this is why pull
    // reads the device through doc but writes a separately loaded copy. writableOnly narrows the
    // reading to the writable parameters, which diff asks for unless --all is given.
    DeviceReadOptions options;
    options.line = ApplyLineFlags(line, doc);
    options.writableOnly = writableOnly;
    // Installed before the job starts, so a Ctrl+C at any moment of the reading is seen by
    // StopSignalled in the loop below and becomes a request to stop the session.
    CatchStopSignals();
    auto job = DeviceReadJob::Start(doc, options);
    // Polls every 10 ms until the job itself reports finished; a stop request does not leave the
    // loop, so a stopped job still hands back what it read, which pull then sees as not done.
    while (!job->Finished()) {
        if (StopSignalled()) doc.Session().RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The session is stopped and waited for after every run, finished or stopped, before the job's
    // results are looked at.
    doc.Session().StopAndWait();
    // A nonzero code means the link failed; the reason is printed against FILE and the line
    // target, and the caller gets no reading at all rather than an empty one.
    if (job->ExitCode() != 0) {
        PortFailure(command, file, LinkTarget(line, doc), job->Error());
        return std::nullopt;
    }
    return job->Reading();
}

// Parameter names are held in CP1251; every name printed or put into JSON here goes through this
// as UTF-8.
std::string Name(const opcTagInfo& t) { return Cp1251ToUtf8(t.name); }

// reads[i] belongs to tags[i]. Only the NoAnswer outcome is listed, on stderr, so stdout keeps
// just the differences or the JSON object; parameters without a read function are not reported.
void PrintUnread(const char* command, const DeviceReading& reading) {
    for (size_t i = 0; i < reading.tags.size(); ++i)
        if (reading.reads[i].outcome == TagReadOutcome::NoAnswer)
            std::fprintf(stderr, "nltconfig-cli %s: %d (%s): no answer\n", command, reading.tags[i].id,
                         Name(reading.tags[i]).c_str());
}

// Real parameters go out as a JSON float, others as an integer; the static_cast drops any
// fraction, so an engineering value of 12.7 on a non-real parameter would print as 12.
void JsonValue(JsonWriter& json, const char* key, const opcTagInfo& t) {
    json.Key(key);
    if (t.IsReal())
        json.Float(static_cast<float>(EngineeringValue(t)));
    else
        json.Int(static_cast<int64_t>(EngineeringValue(t)));
}

// The line flags are taken before the positional arguments are read.
int RunDiff(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool json = args.Flag("--json");
    const bool all = args.Flag("--all");
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{"expects one FILE"};

    nltConfigDoc doc;
    // Both ways a file can fail, a false return and a FileError, give 3 here: an unread file
    // counts as incomplete, not as a difference.
    try {
        if (!LoadDocumentFor("diff", files[0], doc)) return kExitIncomplete;
    } catch (const FileError& e) {
        std::fprintf(stderr, "nltconfig-cli diff: %s\n", e.what());
        return kExitIncomplete;
    }
    const std::optional<DeviceReading> reading = ReadDevice("diff", files[0], line, doc, !all);
    if (!reading) return kExitIncomplete;

    // compared counts only parameters that have a read function; differing keeps indexes into the
    // reading, not copies, so tags and reads stay paired.
    int compared = 0;
    std::vector<size_t> differing;
    for (size_t i = 0; i < reading->tags.size(); ++i) {
        if (reading->reads[i].outcome == TagReadOutcome::NoReadFunction) continue;
        ++compared;
        if (DiffersFromDocument(reading->tags[i], reading->reads[i])) differing.push_back(i);
    }
    // Complete needs the pass to have run to its end and every parameter to have answered: with 20
    // compared, none differing and one unanswered, diff exits 3, not 0.
    const bool complete = reading->done && reading->Unanswered() == 0;
    if (json) {
        JsonWriter w(2);
        w.BeginObject().Field("compared", compared).Field("complete", complete).Key("differences").BeginArray();
        for (const size_t i : differing) {
            const opcTagInfo& t = reading->tags[i];
            w.BeginObject().Field("id", t.id).Field("name", std::string_view(Name(t)));
            JsonValue(w, "document", t);
            // The device's value is shown through the same conversion as the document's by handing
            // JsonValue the tag that WithDeviceValue builds from the read value.
            JsonValue(w, "device", WithDeviceValue(t, reading->reads[i].value));
            w.EndObject();
        }
        w.EndArray().Key("unread").BeginArray();
        for (size_t i = 0; i < reading->tags.size(); ++i) {
            // The unread array carries only NoAnswer outcomes, each with id and name.
            if (reading->reads[i].outcome != TagReadOutcome::NoAnswer) continue;
            w.BeginObject().Field("id", reading->tags[i].id).Field("name", std::string_view(Name(reading->tags[i])));
            w.EndObject();
        }
        w.EndArray().EndObject();
        std::printf("%s\n", w.Text().c_str());
    } else {
        for (const size_t i : differing) {
            const opcTagInfo& t = reading->tags[i];
            // In text, both values go through JournalValueText on raw bits: the document's
            // rawValue cast to 32 bits and the device's read value.
            const uint32_t device = reading->reads[i].value;
            std::printf("%d (%s): document %s, device %s\n", t.id, Name(t).c_str(),
                        JournalValueText(t, static_cast<uint32_t>(t.rawValue)).c_str(),
                        JournalValueText(t, device).c_str());
        }
        PrintUnread("diff", *reading);
    }
    // Incompleteness outranks differences: a run that found differences but missed a parameter
    // still exits 3.
    if (!complete) return kExitIncomplete;
    return differing.empty() ? kExitOk : kExitFailure;
}

int RunPull(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool partial = args.Flag("--partial");
    std::string out;
    if (!args.Option("--output", out)) throw UsageError{"--output OUT is required"};
    // OUT must name a document file, checked before the file count, so a report or .scf OUT is
    // refused as usage.
    if (ExportKindForPath(out, true) != ExportKind::DocumentFile) throw UsageError{"--output must name a .nlt file"};
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{"expects one FILE"};

    nltConfigDoc doc;
    if (!LoadDocumentFor("pull", files[0], doc)) return kExitFailure;
    // The copy written out is FILE as it stands: the line flags reach the device
    // only, not the file.
    DocumentContent copy;
    // copy is loaded from FILE on its own so that the line flags applied to doc in ReadDevice
    // never reach OUT.
    LoadDocument(files[0], copy);
    // pull reads every parameter, not only the writable ones.
    const std::optional<DeviceReading> reading = ReadDevice("pull", files[0], line, doc, false);
    if (!reading) return kExitFailure;
    const bool complete = reading->done && reading->Unanswered() == 0;
    PrintUnread("pull", *reading);
    // A stopped pass writes nothing, even with --partial; only a pass that ran to its end can be
    // written partly.
    if (!reading->done) {
        std::fprintf(stderr, "nltconfig-cli pull: stopped, %s not written\n", out.c_str());
        return kExitFailure;
    }
    // --partial lets OUT be written with unanswered parameters in it; the help text says those
    // keep FILE's values.
    if (!complete && !partial) {
        std::fprintf(stderr, "nltconfig-cli pull: %d parameters could not be read, %s not written (--partial writes it)\n",
                     reading->Unanswered(), out.c_str());
        return kExitFailure;
    }
    // StoreReadings puts the read values into copy and returns how many it stored, which is the
    // count printed.
    const int read = StoreReadings(copy, *reading);
    SaveDocument(out, copy);
    std::printf("%d parameters read into %s\n", read, out.c_str());
    return kExitOk;
}

}  // namespace

const Command& DiffCommand() {
    static const Command command{
        "diff",
        "diff FILE [--port COMn|PATH | --host HOST[:PORT]] [line flags] [--all] [--json]",
        "Reads the device once, as one poll pass would, and prints the parameters whose\n"
        "value on the device differs from the document's: id, name, the document's value\n"
        "and the device's, as the grid shows them (compared on the parameter's own bits).\n"
        "It compares the writable parameters (the configuration an upload writes) unless\n"
        "--all is given. Nothing is written to the device or to the file.\n\n" +
            std::string(kLineFlagsHelp) +
            "  --all                compare every parameter with a read function\n"
            "  --json               one JSON object: compared, complete, differences, unread\n\n"
            "Exit codes: 0 equal, 1 they differ, 2 usage, 3 the file or the device could not\n"
            "be read completely.",
        RunDiff,
    };
    return command;
}

const Command& PullCommand() {
    static const Command command{
        "pull",
        "pull FILE --output OUT.nlt [--port COMn|PATH | --host HOST[:PORT]] [line flags] [--partial]",
        "Reads every parameter of the document from the device once and writes OUT: FILE\n"
        "with the values the device holds (a backup to upload later). When any parameter\n"
        "could not be read it writes nothing and lists them; --partial writes OUT anyway,\n"
        "with those parameters as FILE has them. Line flags reach the device only; OUT\n"
        "keeps FILE's settings.\n\n" +
            std::string(kLineFlagsHelp) +
            "  --output OUT.nlt     the document to write\n"
            "  --partial            write OUT even when some parameters could not be read\n\n"
            "Exit codes: 0 written, 1 not written (a parameter unread, the port, the file), 2 usage.",
        RunPull,
    };
    return command;
}

}  // namespace nlt::cli
