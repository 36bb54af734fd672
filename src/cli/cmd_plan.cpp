// nltconfig-cli plan FILE [--max-request-size N] [--read-gap N] [--json]: the read requests the
// poller would send for a document, in the order it sends them.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "commands.h"
#include "docio/docio.h"
#include "jobs/plan_log.h"
#include "json.h"
#include "protocol/planner.h"
#include "model/read_gap.h"
#include "session/open_document.h"
#include "text/encoding.h"
#include "texts.h"

namespace nlt::cli {

namespace {

// Writes the requests as a JSON array in the order the planner returned them. Each object carries
// its tag ids, and only a request that has parts gets a "joinedFrom" list. The newline added to
// the writer's text ends the printed output.
std::string PlanJson(const std::vector<modbusRequest>& requests) {
    JsonWriter w(2);
    w.BeginArray();
    for (const modbusRequest& r : requests) {
        w.BeginObject();
        w.Field("device", r.device);
        w.Field("function", r.function);
        w.Field("start", r.start);
        w.Field("last", r.last);
        w.Field("count", r.count);
        w.Field("priority", r.priority);
        w.Field("sizeBits", r.sizeBits);
        w.Key("tags").BeginArray();
        for (const opcTagInfo& t : r.tags) w.Int(t.id);
        w.EndArray();
        if (!r.parts.empty()) {
            w.Key("joinedFrom").BeginArray();
            // In JSON each part is given by its start and count. The text form below prints the
            // same part as its first and last register.
            for (const modbusRequest& part : r.parts) w.BeginObject().Field("start", part.start).Field("count", part.count).EndObject();
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();
    return w.Text() + "\n";
}

// Builds the summary line, then for each request a line of its fields with its index, a line of
// its tag ids and, only for a joined request, a line of the ranges it was joined from.
std::string PlanText(const std::string& deviceName, const std::vector<modbusRequest>& requests, uint16_t maxRequestSize,
                     unsigned readGap, size_t polledCount) {
    std::string out = PlanSummaryText(requests.size(), polledCount, maxRequestSize, readGap) + "\n";
    for (size_t i = 0; i < requests.size(); ++i) {
        // Decimal, as the JSON and every option are (the log line of the same
        // request is hexadecimal).
        const modbusRequest& r = requests[i];
        out += PlanRequestText(deviceName, i, r.device, r.function, r.start, r.count, r.priority) + "\n";
        out += std::string("    ") + PlanTagsText();
        for (const opcTagInfo& t : requests[i].tags) out += " " + std::to_string(t.id);
        out += "\n";
        if (!requests[i].parts.empty()) {
            out += std::string("    ") + PlanJoinedText();
            // Each part prints as first-last, e.g. parts 10-12 and 15-15 give " 10-12 15-15": a
            // request joined across the two unused registers 13 and 14.
            for (const modbusRequest& part : requests[i].parts)
                out += " " + std::to_string(part.start) + "-" + std::to_string(part.last);
            out += "\n";
        }
    }
    return out;
}

// Every option is read and range-checked before the document is opened, then the plan is printed
// for the device that GetDevice returns.
int RunPlan(const std::vector<std::string>& argv) {
    Args args(argv);
    const bool json = args.Flag("--json");
    std::string sizeText;
    const bool sizeGiven = args.Option("--max-request-size", sizeText);
    // The 0-65535 range keeps the uint16_t cast below exact. When the option is absent this 0 is
    // never used, because sizeGiven picks the document's value.
    const long long sizeOption = sizeGiven ? ParseInteger("--max-request-size", sizeText, 0, 65535) : 0;
    std::string gapText;
    const bool gapGiven = args.Option("--read-gap", gapText);
    const long long gapOption = gapGiven ? ParseInteger("--read-gap", gapText, 0, kMaxReadGap) : 0;
    const auto files = args.Positional();
    // The plan is for exactly one document; no file or several files is a usage error.
    if (files.size() != 1) throw UsageError{UsageText(Usage::ExactlyOneFile)};
    const std::string& path = files[0];

    // A name that KnownDocumentName refuses ends the run with a failure before anything is loaded.
    if (!KnownDocumentName("plan", path)) return kExitFailure;
    nltConfigDoc doc;
    LoadDocument(path, doc);  // FileError names the file; main prints it

    std::vector<opcTagInfo> tags = doc.GetTags();
    const opcDeviceInfo device = doc.GetDevice();
    // A given option wins over the document's own setting, and the same holds for the read gap.
    const uint16_t maxRequestSize = sizeGiven ? static_cast<uint16_t>(sizeOption) : device.maxRequestSize;
    const unsigned readGap = gapGiven ? static_cast<unsigned>(gapOption) : ReadGapSetting(doc.parameters);
    std::vector<opcTagInfo> polled;
    // PlanRequests returns the requests and fills `polled`, whose size the text summary reports.
    const std::vector<modbusRequest> requests = PlanRequests(tags, maxRequestSize, &polled, readGap);
    // Device names are held as CP1251 and converted to UTF-8 wherever they are printed.
    LogUnpolledTags(Cp1251ToUtf8(device.name), polled);

    const std::string text = json ? PlanJson(requests)
                                  : PlanText(Cp1251ToUtf8(device.name), requests, maxRequestSize, readGap, polled.size());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;  // output that does not arrive fails the run when standard output closes
}

}  // namespace

// A function-local static, built on the first call and returned by reference afterwards.
const Command& PlanCommand() {
    static const Command command{
        "plan",
        "plan FILE [--max-request-size N] [--read-gap N] [--json]",
        "Prints the read requests that polling plans for the document: device, function, first\n"
        "register, register count, priority and the ids of the tags each request carries.\n"
        "  --max-request-size N   size limit instead of the document's DEVICE_MAX_REQUESTS_SIZE;\n"
        "                         a read never asks for more than 125 registers or 2000 bits\n"
        "  --read-gap N           read across at most N unused registers (0-125) instead of the\n"
        "                         document's DEVICE_MAX_READ_GAP (default 0: stop at every gap);\n"
        "                         a joined request lists the requests it was joined from\n"
        "  --json                 a JSON list of {device, function, start, last, count, priority,\n"
        "                         sizeBits, tags[, joinedFrom]}",
        RunPlan,
    };
    return command;
}

}  // namespace nlt::cli
