// nltconfig-cli write-registers (--port | --host) --start R VALUE...: writes a
// plain run of registers (or coils) of a device without a document, in one
// request, and reads it back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "journal_flags.h"
#include "register_flags.h"
#include "texts.h"
#include "jobs/register_range.h"
#include "protocol/range_write.h"

namespace nlt::cli {

namespace {

// The registers (or coil bits) that hold the values typed.
std::vector<uint16_t> EncodeValues(const RangeLayout& layout, bool coils, const std::vector<std::string>& texts) {
    // With --coils each VALUE must be exactly "0" or "1" and gives one entry, so "01" or "true" is
    // a usage error.
    std::vector<uint16_t> registers;
    if (coils) {
        for (const std::string& t : texts) {
            if (t != "0" && t != "1") throw UsageError{UsageText(Usage::CoilValue) + GotText(t)};
            registers.push_back(t == "1" ? 1 : 0);
        }
        return registers;
    }
    // A text spreads over as many registers as it needs, so it must be the only VALUE.
    if (layout.format == ValueFormat::Text && texts.size() != 1)
        throw UsageError{UsageText(Usage::TextOneValue)};
    for (const std::string& t : texts) {
        // Two bytes of the typed text to a register, rounded up and at least one: "abc" (3 bytes)
        // takes (3+1)/2 = 2 registers, an empty text 1; for other formats the count is 0 and the
        // format decides the width.
        const int textRegisters =
            layout.format == ValueFormat::Text ? std::max<int>(1, static_cast<int>((t.size() + 1) / 2)) : 0;
        // The parser gets the count capped at kMaxTextRegisters; a word it cannot parse is a usage
        // error naming the word.
        const auto parsed = ParseValueText(layout.format, t, std::min(textRegisters, kMaxTextRegisters));
        if (const auto* error = std::get_if<ValueTextError>(&parsed))
            throw UsageError{ValueWordsText(t, *error)};
        const std::vector<uint16_t> r =
            EncodeValue(layout.format, layout.order, textRegisters, std::get<DeviceValue>(parsed));
        // Each VALUE's registers are appended in the order the VALUEs were typed.
        registers.insert(registers.end(), r.begin(), r.end());
    }
    return registers;
}

int RunWriteRegisters(const std::vector<std::string>& argv) {
    Args args(argv);
    LineFlags line = TakeLineFlags(args);
    std::string v;
    if (!args.Option("--start", v)) throw UsageError{RequiredText("--start R")};
    // The bounds 0 to 65535 make the uint16_t cast exact.
    const auto start = static_cast<uint16_t>(ParseInteger("--start", v, 0, 65535));
    const bool coils = args.Flag("--coils");
    bool formatGiven = false;
    const RangeLayout layout = TakeRangeLayout(args, formatGiven);
    TakeJournalFlags(args);
    // A coil write takes no format, so a given format is refused.
    if (coils && formatGiven) throw UsageError{UsageText(Usage::FormatOnCoils)};
    const std::vector<std::string> texts = args.Positional();
    if (texts.empty()) throw UsageError{UsageText(Usage::ValueOrSeveral)};

    RegisterWriteOptions options;
    // Device 1 is used when the line flags name no address.
    options.device = line.address.value_or(1);
    options.coils = coils;
    options.start = start;
    options.layout = layout;
    options.values = EncodeValues(layout, coils, texts);
    // RangeWriteFunction gives 0 when that many values cannot go in one request, which is refused
    // as usage.
    if (RangeWriteFunction(coils, options.values.size()) == 0)
        throw UsageError{UsageText(coils ? Usage::CoilsPerWrite : Usage::RegistersPerWrite)};
    // Computed in size_t so the last address cannot wrap: start 65534 with 3 registers ends at
    // 65536, past 0xFFFF, and is refused.
    if (size_t{start} + options.values.size() - 1 > 0xFFFF) throw UsageError{UsageText(Usage::WritePast65535)};

    // Function code 1 for coils and 3 for holding registers; the range also gives the name used in
    // every message.
    const RegisterRange range{options.device, static_cast<uint8_t>(coils ? 1 : 3), start,
                              static_cast<int>(options.values.size())};
    const std::string name = RegisterRangeName(range);
    // No file is read; the empty document gives the job its session.
    nltConfigDoc doc;
    options.link = ApplyRangeLine(line, doc, name);

    CatchStopSignals();
    auto job = RegisterWriteJob::Start(doc, options);
    // The loop waits only for the job to finish; Ctrl+C asks the session to stop.
    while (!job->Finished()) {
        if (StopSignalled()) doc.Session().RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The session is stopped before the result is read, and a link error outranks the result.
    doc.Session().StopAndWait();
    if (job->Error() != LinkError::None) return PortFailure("write-registers", name, LinkTarget(line, doc), job->Error());
    const RegisterWriteResult result = job->Result();
    if (result.stopped) {
        std::printf("%s: %s\n", name.c_str(), WriteStoppedText());
        return kExitFailure;
    }
    if (result.outcome == WriteOutcome::NotSent) {
        std::fprintf(stderr, "nltconfig-cli write-registers: %s: %s\n", name.c_str(), RangeNotSentText());
        return kExitFailure;
    }
    // Only the outcome and exception code are copied into a WriteResult, so the outcome reads as
    // it does for write.
    WriteResult shown;
    shown.outcome = result.outcome;
    shown.exceptionCode = result.exceptionCode;
    const std::string held = RangeValuesText(layout, coils, result.held);
    std::printf("%s: %s\n", name.c_str(), WriteOutcomeText(shown, held).c_str());
    // Only a matching read-back gives exit 0.
    return result.outcome == WriteOutcome::Verified ? kExitOk : kExitFailure;
}

}  // namespace

// Built once on first call and returned by reference.
const Command& WriteRegistersCommand() {
    static const Command command{
        "write-registers",
        "write-registers (--port COMn|PATH | --host HOST[:PORT]) [line flags] [--address A] --start R [--coils] "
        "[--format F] [--order O] VALUE...",
        "Writes VALUEs to a run of holding registers from R on, without a document: one\n"
        "register with 06, several with 16 in one request (coils with --coils: 05 for\n"
        "one, 15 for several, each VALUE 0 or 1). Each VALUE takes the registers of its\n"
        "format (a float32 two, a float64 four, in --order); a text is one VALUE of as\n"
        "many registers as its characters need, two a register. The run is then read\n"
        "back (03, or 01 for coils) and compared.\n\n" +
            std::string(kLineFlagsHelp) + kJournalFlagsHelp +
            "  --start R            the protocol's first register or coil, 0-based\n"
            "  --coils              write coils instead of holding registers\n" +
            kRangeFormatHelp +
            "\nThe write goes into the write journal as \"write-registers\".\n\n"
            "Exit codes: 0 the device holds the values, 1 refused, not answered, read back\n"
            "as other values or not read back, 2 usage.",
        RunWriteRegisters,
    };
    return command;
}

}  // namespace nlt::cli
