// nltconfig-cli diff FILE... : one reading of the device each document
// describes, compared with the document. Nothing is written anywhere.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "tag_value.h"
#include "device_reading.h"
#include "json.h"
#include "model/value_codec.h"
#include "session/write_journal.h"
#include "texts.h"

namespace nlt::cli {

namespace {

// A file or a device that could not be read completely.
constexpr int kExitIncomplete = 3;

// The key is written first, then TagValueJson writes the tag's value under it.
void JsonValue(JsonWriter& json, const char* key, const opcTagInfo& t) {
    json.Key(key);
    TagValueJson(json, t);
}

// An unread parameter's reason in the JSON output.
const char* UnreadKey(TagUnread why) {
    // TagUnread::Silent breaks out of the switch and so gets "noAnswer", as does any value the
    // switch does not list.
    switch (why) {
        case TagUnread::NotAsked: return "notAsked";
        case TagUnread::Silent: break;
        case TagUnread::Damaged: return "damaged";
        case TagUnread::Mismatch: return "mismatch";
        case TagUnread::Refused: return "refused";
    }
    return "noAnswer";
}

// One document's comparison with its device.
struct Judged {
    // compared counts parameters with a read function; complete is set by Judge only when the pass
    // ran to its end with nothing unanswered.
    int compared = 0;
    std::vector<size_t> differing;  // indexes into the reading
    bool complete = false;

    // An incomplete reading gives 3 whatever was found; otherwise 0 when nothing differs and 1
    // when anything does.
    int Code() const {
        if (!complete) return kExitIncomplete;
        return differing.empty() ? kExitOk : kExitFailure;
    }
};

// Parameters without a read function are skipped and not counted; every other one is checked
// against the document by DiffersFromDocument.
Judged Judge(const DeviceReading& reading) {
    Judged j;
    for (size_t i = 0; i < reading.tags.size(); ++i) {
        if (reading.reads[i].outcome == TagReadOutcome::NoReadFunction) continue;
        ++j.compared;
        if (DiffersFromDocument(reading.tags[i], reading.reads[i])) j.differing.push_back(i);
    }
    j.complete = reading.done && reading.Unanswered() == 0;
    return j;
}

// The fields of a document's JSON object.
void JudgedJson(JsonWriter& w, const DeviceReading& reading, const Judged& judged) {
    // Writes fields only, into an object the caller has opened, so the several-document form can
    // put "file" ahead of them in the same object.
    w.Field("compared", judged.compared).Field("complete", judged.complete).Key("differences").BeginArray();
    for (const size_t i : judged.differing) {
        const opcTagInfo& t = reading.tags[i];
        w.BeginObject().Field("id", t.id).Field("name", std::string_view(NameOf(t)));
        JsonValue(w, "document", t);
        // WithDeviceValue here takes the whole read, so the device's value is written with the
        // tag's own conversion.
        JsonValue(w, "device", WithDeviceValue(t, reading.reads[i]));
        w.EndObject();
    }
    w.EndArray().Key("unread").BeginArray();
    for (size_t i = 0; i < reading.tags.size(); ++i) {
        const TagRead& r = reading.reads[i];
        if (r.outcome != TagReadOutcome::NoAnswer) continue;
        w.BeginObject().Field("id", reading.tags[i].id).Field("name", std::string_view(NameOf(reading.tags[i])));
        // why names the reason for each unanswered parameter; exceptionCode is added only for a
        // refusal.
        w.Field("why", UnreadKey(r.unread));
        if (r.unread == TagUnread::Refused) w.Field("exceptionCode", unsigned{r.exceptionCode});
        w.EndObject();
    }
    w.EndArray();
}

// The differing parameters on stdout, the unread ones on stderr (after "FILE: "
// when `file` is given).
void JudgedText(const DeviceReading& reading, const Judged& judged, const std::string& file) {
    for (const size_t i : judged.differing) {
        const opcTagInfo& t = reading.tags[i];
        std::printf("%s\n", DifferenceText(t.id, NameOf(t), TagValueText(t),
                                           TagValueText(WithDeviceValue(t, reading.reads[i])))
                                .c_str());
    }
    // Unread parameters go to stderr, prefixed with the file when several documents are judged and
    // with nothing when there is one.
    PrintUnread("diff", reading, file);
}

int RunDiff(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool json = args.Flag("--json");
    const bool all = args.Flag("--all");
    const auto files = args.Positional();
    // At least one FILE is required; any number beyond that is read together.
    if (files.empty()) throw UsageError{UsageText(Usage::FileOrSeveral)};

    std::vector<CommandDocument> documents = LoadDocuments("diff", files, line);
    // With one file a load failure ends the run with 3 before any device is opened; with several,
    // an unloaded one stays in the list with doc empty and is reported in its place.
    if (files.size() == 1 && !documents[0].doc) return kExitIncomplete;
    // readings[n] belongs to documents[n]; a document whose device could not be read has no
    // reading and carries an error text.
    const std::vector<DocumentReading> readings = ReadDevices("diff", documents, line, !all);

    // One document gives one bare object, not an array holding one object.
    if (files.size() == 1) {
        // One document: one object, as before several could be given.
        if (!readings[0].reading) return kExitIncomplete;
        const DeviceReading& reading = *readings[0].reading;
        const Judged judged = Judge(reading);
        if (json) {
            JsonWriter w(2);
            w.BeginObject();
            JudgedJson(w, reading, judged);
            w.EndObject();
            std::printf("%s\n", w.Text().c_str());
        } else {
            JudgedText(reading, judged, {});
        }
        return judged.Code();
    }

    // Several: each judged on its own, under its heading (in an array of
    // objects with "file" first); the exit code is the worst of them.
    int code = kExitOk;
    // The writer is built in both modes but printed only with --json.
    JsonWriter w(2);
    w.BeginArray();
    for (size_t n = 0; n < documents.size(); ++n) {
        const DocumentReading& r = readings[n];
        std::optional<Judged> judged;
        if (r.reading) judged = Judge(*r.reading);
        // max picks the worst because the codes rank 0 < 1 < 3: with documents ending equal,
        // differing and unread, the run exits 3.
        code = std::max(code, judged ? judged->Code() : kExitIncomplete);
        if (json) {
            w.BeginObject().Field("file", std::string_view(documents[n].file));
            if (judged) JudgedJson(w, *r.reading, *judged);
            else w.Field("error", std::string_view(r.error));
            w.EndObject();
        } else {
            // A blank line separates each heading from the previous document's output, except
            // before the first.
            std::printf("%s%s\n", n == 0 ? "" : "\n", DocumentHeading(documents[n].file).c_str());
            // For a document without a judgement the line says why: the device error when the file
            // loaded, else the file-not-read text.
            if (judged) JudgedText(*r.reading, *judged, documents[n].file);
            else std::printf("%s\n", documents[n].doc ? r.error.c_str() : FileNotReadText());
        }
    }
    w.EndArray();
    if (json) std::printf("%s\n", w.Text().c_str());
    return code;
}

}  // namespace

const Command& DiffCommand() {
    static const Command command{
        "diff",
        "diff FILE... [--port COMn|PATH | --host HOST[:PORT]] [line flags] [--all] [--json]",
        "Reads the device once, as one poll pass would, and prints the parameters whose\n"
        "value on the device differs from the document's: id, name, the document's value\n"
        "and the device's, as the grid shows them (compared on the parameter's own bits).\n"
        "It compares the writable parameters (the configuration an upload writes) unless\n"
        "--all is given. Nothing is written to the device or to the file.\n\n" +
            std::string(kLineFlagsHelp) +
            "  --all                compare every parameter with a read function\n"
            "  --json               one JSON object: compared, complete, differences, unread\n"
            "                       (each with why: noAnswer, refused with its exceptionCode,\n"
            "                       damaged, mismatch or notAsked); with several documents an\n"
            "                       array of one object per document, each with its \"file\"\n"
            "                       first (\"error\" instead for one whose device was not read)\n\n"
            "Several documents are read at once (as poll takes them), each judged on its own\n"
            "under a heading \"== FILE ==\".\n\n"
            "Exit codes: 0 equal, 1 they differ, 2 usage, 3 the file or the device could not\n"
            "be read completely; with several documents the worst of them.",
        RunDiff,
    };
    return command;
}

}  // namespace nlt::cli
