// nltconfig-cli diff FILE ...: one reading of the device the document
// describes, compared with the document. Nothing is written anywhere.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "device_reading.h"
#include "json.h"
#include "model/file_error.h"
#include "model/value_codec.h"
#include "session/write_journal.h"

namespace nlt::cli {

namespace {

// A file or a device that could not be read completely.
constexpr int kExitIncomplete = 3;

void JsonValue(JsonWriter& json, const char* key, const opcTagInfo& t) {
    json.Key(key);
    if (t.IsReal())
        json.Float(static_cast<float>(EngineeringValue(t)));
    else
        json.Int(static_cast<int64_t>(EngineeringValue(t)));
}

// An unread parameter's reason in the JSON output.
const char* UnreadKey(TagUnread why) {
    switch (why) {
        case TagUnread::NotAsked: return "notAsked";
        case TagUnread::Silent: break;
        case TagUnread::Damaged: return "damaged";
        case TagUnread::Mismatch: return "mismatch";
        case TagUnread::Refused: return "refused";
    }
    return "noAnswer";
}

int RunDiff(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool json = args.Flag("--json");
    const bool all = args.Flag("--all");
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{"expects one FILE"};

    nltConfigDoc doc;
    try {
        if (!LoadDocumentFor("diff", files[0], doc)) return kExitIncomplete;
    } catch (const FileError& e) {
        std::fprintf(stderr, "nltconfig-cli diff: %s\n", e.what());
        return kExitIncomplete;
    }
    const std::optional<DeviceReading> reading = ReadDevice("diff", files[0], line, doc, !all);
    if (!reading) return kExitIncomplete;

    int compared = 0;
    std::vector<size_t> differing;
    for (size_t i = 0; i < reading->tags.size(); ++i) {
        if (reading->reads[i].outcome == TagReadOutcome::NoReadFunction) continue;
        ++compared;
        if (DiffersFromDocument(reading->tags[i], reading->reads[i])) differing.push_back(i);
    }
    const bool complete = reading->done && reading->Unanswered() == 0;
    if (json) {
        JsonWriter w(2);
        w.BeginObject().Field("compared", compared).Field("complete", complete).Key("differences").BeginArray();
        for (const size_t i : differing) {
            const opcTagInfo& t = reading->tags[i];
            w.BeginObject().Field("id", t.id).Field("name", std::string_view(NameOf(t)));
            JsonValue(w, "document", t);
            JsonValue(w, "device", WithDeviceValue(t, reading->reads[i].value));
            w.EndObject();
        }
        w.EndArray().Key("unread").BeginArray();
        for (size_t i = 0; i < reading->tags.size(); ++i) {
            const TagRead& r = reading->reads[i];
            if (r.outcome != TagReadOutcome::NoAnswer) continue;
            w.BeginObject().Field("id", reading->tags[i].id).Field("name", std::string_view(NameOf(reading->tags[i])));
            w.Field("why", UnreadKey(r.unread));
            if (r.unread == TagUnread::Refused) w.Field("exceptionCode", unsigned{r.exceptionCode});
            w.EndObject();
        }
        w.EndArray().EndObject();
        std::printf("%s\n", w.Text().c_str());
    } else {
        for (const size_t i : differing) {
            const opcTagInfo& t = reading->tags[i];
            const uint32_t device = reading->reads[i].value;
            std::printf("%d (%s): document %s, device %s\n", t.id, NameOf(t).c_str(),
                        JournalValueText(t, static_cast<uint32_t>(t.rawValue)).c_str(),
                        JournalValueText(t, device).c_str());
        }
        PrintUnread("diff", *reading);
    }
    if (!complete) return kExitIncomplete;
    return differing.empty() ? kExitOk : kExitFailure;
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
            "  --json               one JSON object: compared, complete, differences, unread\n"
            "                       (each with why: noAnswer, refused with its exceptionCode,\n"
            "                       damaged, mismatch or notAsked)\n\n"
            "Exit codes: 0 equal, 1 they differ, 2 usage, 3 the file or the device could not\n"
            "be read completely.",
        RunDiff,
    };
    return command;
}

}  // namespace nlt::cli
