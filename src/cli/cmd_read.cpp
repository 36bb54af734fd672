// nltconfig-cli read (--port | --host) --function F --start R --count N: reads a
// plain run of registers or bits of a device, without a document, through the
// same reading job as a document's, and shows them in a value format.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "json.h"
#include "register_flags.h"
#include "texts.h"
#include "jobs/device_read.h"
#include "jobs/register_range.h"

namespace nlt::cli {

namespace {

// Writes one decoded value as a JSON number or string, picking the writer call by the variant's
// held type: int64_t goes to Int, uint64_t to Uint, double to Float or Double, and any other
// alternative is read as a std::string.
void ValueJson(JsonWriter& w, ValueFormat format, const DeviceValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) w.Int(*i);
    else if (const auto* u = std::get_if<uint64_t>(&value)) w.Uint(*u);
    else if (const auto* d = std::get_if<double>(&value)) {
        // A Float32 value arrives widened to double, so it is narrowed back to float first and
        // Float writes it at float precision, not as the longer double expansion.
        if (format == ValueFormat::Float32) w.Float(static_cast<float>(*d));
        else w.Double(*d);
    } else w.String(std::get<std::string>(value));
}

// Prints one pass of the loop in RunRead, so it runs once per pass. With --json it writes one JSON
// object for the pass. Without it, it writes one "address text" line per value.
void PrintPass(const RegisterRange& range, const RangeLayout& layout, const std::vector<RangeValue>& values,
               bool json) {
    if (json) {
        JsonWriter w;
        w.BeginObject();
        w.Field("device", uint64_t{range.device}).Field("function", uint64_t{range.function});
        w.Field("start", uint64_t{range.start});
        // A bit range reports its format as "bit" whatever --format parsed to, since a format is
        // refused on bits.
        w.Field("format", range.Bits() ? "bit" : ValueFormatName(layout.format));
        w.Field("order", WordOrderName(layout.order));
        w.Key("values").BeginArray();
        for (const RangeValue& v : values) {
            w.BeginObject().Field("address", uint64_t{v.address}).Key("value");
            // A bit's value is written with the UInt16 format because the layout's format does not
            // describe bits; a value that was not read becomes JSON null, but its text is still
            // written.
            if (v.value) ValueJson(w, range.Bits() ? ValueFormat::UInt16 : layout.format, *v.value);
            else w.Null();
            w.Key("text").String(v.text).EndObject();
        }
        w.EndArray().EndObject();
        std::printf("%s\n", w.Text().c_str());
    } else {
        // The plain listing shows "-" instead of the text for a value that was not read, matching
        // the help text of the read command.
        for (const RangeValue& v : values)
            std::printf("%u %s\n", unsigned{v.address}, v.value ? v.text.c_str() : "-");
    }
    // Each pass is flushed at once, so --passes and --seconds output reaches a pipe pass by pass
    // instead of when the buffer fills.
    std::fflush(stdout);
}

// One line per run of neighbours that were not read for the same reason.
bool ReportUnread(const RegisterRange& range, const DeviceReading& reading) {
    // Returns true if any read has a non-empty unread message, which makes RunRead exit with
    // failure.
    bool any = false;
    // Groups neighbouring reads that share one message. For example, start 100 and messages "",
    // "t", "t", "" give a single line for 101-102. Index i is printed as address start + i.
    for (size_t i = 0; i < reading.reads.size();) {
        const std::string why = TagUnreadMessage(reading.reads[i]);
        size_t j = i + 1;
        while (j < reading.reads.size() && TagUnreadMessage(reading.reads[j]) == why) ++j;
        // An empty message means the item was read, so its run is skipped without output.
        if (!why.empty()) {
            any = true;
            const unsigned first = range.start + static_cast<unsigned>(i);
            const unsigned last = range.start + static_cast<unsigned>(j - 1);
            // A run of one item uses the singular item word and one address; a longer run uses the
            // plural word and a first-last span.
            if (first == last)
                std::fprintf(stderr, "nltconfig-cli read: %s %u: %s\n", RangeItemsText(range.Bits(), false), first,
                             why.c_str());
            else
                std::fprintf(stderr, "nltconfig-cli read: %s %u-%u: %s\n", RangeItemsText(range.Bits(), true), first,
                             last, why.c_str());
        }
        // j is already past the run just handled, so each read is inspected once for grouping.
        i = j;
    }
    return any;
}

// Parses and checks every flag before opening any line. This way a usage error (exit 2) never
// costs an I/O attempt.
int RunRead(const std::vector<std::string>& argv) {
    Args args(argv);
    LineFlags line = TakeLineFlags(args);
    std::string v;
    RegisterRange range;
    if (!args.Option("--function", v)) throw UsageError{RequiredText("--function 1|2|3|4")};
    range.function = static_cast<uint8_t>(ParseInteger("--function", v, 1, 4));
    if (!args.Option("--start", v)) throw UsageError{RequiredText("--start R")};
    range.start = static_cast<uint16_t>(ParseInteger("--start", v, 0, 65535));
    if (!args.Option("--count", v)) throw UsageError{RequiredText("--count N")};
    // The count is in values, not registers, so it is bounded here at 65536 and turned into a
    // register count below.
    const long long count = ParseInteger("--count", v, 1, 65536);
    bool formatGiven = false;
    const RangeLayout layout = TakeRangeLayout(args, formatGiven);
    const bool json = args.Flag("--json");
    // The values 0 for passes and 0 for seconds mean "not given". Giving both is refused, and
    // giving neither means a single pass.
    uint64_t passes = 0;
    long long seconds = 0;
    if (args.Option("--passes", v)) passes = static_cast<uint64_t>(ParseInteger("--passes", v, 1, 1000000000));
    if (args.Option("--seconds", v)) seconds = ParseInteger("--seconds", v, 1, 100000000);
    if (passes != 0 && seconds != 0) throw UsageError{UsageText(Usage::PassesOrSeconds)};
    // The read command takes no document, so any positional argument is a usage error.
    if (!args.Positional().empty()) throw UsageError{UsageText(Usage::NoFile)};
    if (passes == 0 && seconds == 0) passes = 1;

    // For bits, the count is the number of bits, and any --format flag is refused.
    if (range.Bits()) {
        if (formatGiven) throw UsageError{UsageText(Usage::FormatOnBits)};
        range.count = static_cast<int>(count);
    } else if (layout.format == ValueFormat::Text) {
        if (count > kMaxTextRegisters)
            throw UsageError{TextRegistersText(kMaxTextRegisters)};
        range.count = static_cast<int>(count);
    } else {
        // For the other formats, values are multiplied by registers per value. For example,
        // --count 3 of a format taking two registers reads 6 registers.
        range.count = static_cast<int>(count * FormatRegisters(layout.format, 0));
    }
    // Without --address, the device address defaults to 1.
    range.device = line.address.value_or(1);
    // Refuses a range that Valid rejects, with the usage text for reading past register 65535.
    if (!range.Valid()) throw UsageError{UsageText(Usage::ReadPast65535)};

    // A temporary document holding only this range lets the document reading job read it
    // unchanged.
    nltConfigDoc doc;
    SetRegisterRange(doc, range);
    DeviceReadOptions options;
    // Puts the line flags into the document and takes the link options the job uses.
    options.link = ApplyRangeLine(line, doc, RegisterRangeName(range));

    CatchStopSignals();
    // With seconds 0, end is simply now, but it is only compared when seconds is non-zero.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool unread = false;
    for (uint64_t pass = 0; passes == 0 || pass < passes; ++pass) {
        // The time limit is checked only from the second pass on, so --seconds always gives at
        // least one pass. A stop signal ends the loop before a new job starts.
        if (StopSignalled() || (seconds != 0 && pass > 0 && std::chrono::steady_clock::now() >= end)) break;
        auto job = DeviceReadJob::Start(doc, options);
        // Polls the job every 5 ms. On a signal it asks the session to stop but keeps waiting
        // until the job reports Finished.
        while (!job->Finished()) {
            if (StopSignalled()) doc.Session().RequestStop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The session is stopped and waited on before the job's error and reading are taken.
        doc.Session().StopAndWait();
        // A link error ends the whole command at once, and later passes are not tried.
        if (job->Error() != LinkError::None)
            return PortFailure("read", RegisterRangeName(range), LinkTarget(line, doc), job->Error());
        const DeviceReading reading = job->Reading();
        // A reading that did not complete, for example after a stop, prints nothing and ends the
        // loop.
        if (!reading.done) break;
        RangeValues values;
        for (const TagRead& r : reading.reads) {
            // Each read contributes its low 16 bits as one register or bit word, and a good flag
            // only when its outcome is Read.
            values.items.push_back(static_cast<uint16_t>(r.value & 0xFFFF));
            values.good.push_back(r.outcome == TagReadOutcome::Read);
        }
        PrintPass(range, layout, RangeValuesOf(range, layout, values), json);
        // Unread values only mark the exit code; later passes still run.
        if (ReportUnread(range, reading)) unread = true;
    }
    return unread ? kExitFailure : kExitOk;
}

}  // namespace

// The command record is built once, on first call, and the same object is returned afterwards.
const Command& ReadCommand() {
    static const Command command{
        "read",
        "read (--port COMn|PATH | --host HOST[:PORT] [--rtu-over-tcp]) [line flags] [--address A] --function 1|2|3|4 "
        "--start R --count N [--format F] [--order ABCD|CDAB|BADC|DCBA] [--json] [--passes N | --seconds S]",
        "Reads a run of registers or bits of a device without a document, through the\n"
        "same reading job as a document's (its log, trace and reply checks), and prints\n"
        "one line per value: its first address and the value (\"-\" when not read).\n\n" +
            std::string(kLineFlagsHelp) +
            "  --function F         1 coils, 2 discrete inputs, 3 holding registers, 4 input\n"
            "                       registers\n"
            "  --start R            the protocol's first register or bit, 0-based\n"
            "  --count N            values of the format: N x its registers are read (2 for\n"
            "                       int32, uint32 and float32, 4 for 64-bit values); for text,\n"
            "                       one value of N registers; for 1 and 2, N bits\n" +
            kRangeFormatHelp +
            "  --json               one JSON object a pass: device, function, start, format,\n"
            "                       order and values (address, value, text)\n"
            "  --passes N           read N times (default 1)\n"
            "  --seconds S          read again and again for S seconds\n\n"
            "Exit codes: 0 every value read, 1 a value refused or not answered (each run of\n"
            "them named on standard error with why) or the line could not be opened, 2 usage.",
        RunRead,
    };
    return command;
}

}  // namespace nlt::cli
