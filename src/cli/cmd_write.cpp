// nltconfig-cli write FILE (--port | --host) ... --id ID --value V: writes one parameter
// value the way an edit in the grid does, through the poller.
#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "journal_flags.h"
#include "line_options.h"
#include "texts.h"
#include "jobs/job_line.h"
#include "jobs/poller.h"
#include "model/tag_format.h"
#include "model/value_codec.h"
#include "session/write_handover.h"
#include "session/write_journal.h"
#include "text/encoding.h"

namespace nlt::cli {

namespace {

// A number with a point or a comma as its decimal mark.
double ParseValue(const std::string& text) {
    // The comma is swapped for a point before parsing, so "1,5" and "1.5" both give 1.5; a text
    // with both marks, such as "1,000.5", becomes "1.000.5" and is refused below.
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    try {
        size_t used = 0;
        const double v = std::stod(number, &used);
        // std::stod skips leading blanks and stops at the first character it cannot use, so the
        // whole text must have been used: "12abc" stops after 2 characters and is refused.
        if (used == number.size()) return v;
    } catch (const std::exception&) {
    }
    // Reached both for left-over text and for the std::invalid_argument or std::out_of_range that
    // std::stod throws; the message quotes the text as typed, before the comma was replaced.
    throw UsageError{UsageText(Usage::ValueNumber) + GotText(text)};
}

int RunWrite(const std::vector<std::string>& argv) {
    // Every option is taken off Args before Positional is called, since Positional throws on any
    // word still starting with "--".
    Args args(argv);
    LineFlags line = TakeLineFlags(args);
    std::string idText, valueText;
    if (!args.Option("--id", idText)) throw UsageError{RequiredText("--id ID")};
    if (!args.Option("--value", valueText)) throw UsageError{RequiredText("--value V")};
    // ParseInteger keeps the id within the int32 range, so the cast cannot change it.
    const auto id = static_cast<int32_t>(ParseInteger("--id", idText, INT32_MIN, INT32_MAX));
    TakeJournalFlags(args);
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{UsageText(Usage::OneFile)};

    nltConfigDoc doc;
    if (!LoadDocumentFor("write", files[0], doc)) return kExitFailure;
    PollerOptions options;
    options.link = ApplyLineFlags(line, doc);
    options.journalDocument = files[0];

    opcTagInfo tag;
    // A group entry is no parameter, so it is refused the same way as an unknown id.
    if (!doc.FindTagById(id, tag) || tag.kind == kKindGroup) {
        std::fprintf(stderr, "nltconfig-cli write: %s\n", NoParameterText(files[0], id).c_str());
        return kExitFailure;
    }
    // A read-only parameter is refused before the value is parsed, so a bad value never hides this
    // message.
    if (tag.writable == 0) {
        std::fprintf(stderr, "nltconfig-cli write: %s\n", ReadOnlyText(id, Cp1251ToUtf8(tag.name)).c_str());
        return kExitFailure;
    }
    // A value format takes the value in its own terms (hex and binary for
    // integers, text), through its add and multiply steps.
    std::vector<uint16_t> registers;
    double value = 0.0;
    if (tag.HasFormat()) {
        // EnteredToRegisters returns either a ValueTextError or the register words; the words are
        // also stored in the local copy of the tag, which the plan and hand-over calls below
        // receive.
        auto entered = EnteredToRegisters(tag, valueText);
        if (const auto* error = std::get_if<ValueTextError>(&entered)) {
            std::fprintf(stderr, "nltconfig-cli write: %s: %s %s\n", ParameterText(id, Cp1251ToUtf8(tag.name)).c_str(),
                         ValueTextErrorMessage(*error, tag).c_str(), ValueRangeText(TagValueRange(tag)).c_str());
            return kExitFailure;
        }
        registers = std::get<std::vector<uint16_t>>(std::move(entered));
        tag.registers = registers;
    } else {
        // Throws UsageError for text that is not a number.
        value = ParseValue(valueText);
    }
    // Device 255 over RTU framing is refused before anything is sent.
    if (const TagWriteRefusal refusal =
            PlanTagWrite(tag, 0, LineAddressScheme(doc.GetDevice(), options.link)).refusal;
        refusal != TagWriteRefusal::None) {
        std::fprintf(stderr, "nltconfig-cli write: %s\n",
                     NothingWrittenText(id, Cp1251ToUtf8(tag.name), WriteRefusalText(tag, refusal)).c_str());
        return kExitFailure;
    }
    // Formatted parameters hand over their register words, the others the engineering value; only
    // Ok goes on to the poller, and every other result ends the command with exit 1 before the
    // poller is started.
    switch (const WriteHandOverResult handed =
                tag.HasFormat() ? HandOverFormatWrite(doc, tag, registers) : HandOverWrite(doc, tag, value)) {
        case WriteHandOverResult::Ok: break;
        case WriteHandOverResult::TagNotFound:
            std::fprintf(stderr, "nltconfig-cli write: %s\n", WriteHandOverText(handed));
            return kExitFailure;
        case WriteHandOverResult::ConversionFailed:
            // Nothing was sent: the parameter cannot hold the value.
            std::fprintf(stderr, "nltconfig-cli write: %s %s\n", WriteHandOverText(handed),
                         ValueRangeText(TagValueRange(tag)).c_str());
            return kExitFailure;
        case WriteHandOverResult::AddressOutOfRange:
        case WriteHandOverResult::WriteFunctionRefused:
            // Here the refusal text comes from a plan of the tag alone, without the line's address
            // scheme.
            std::fprintf(stderr, "nltconfig-cli write: %s\n",
                         NothingWrittenText(id, Cp1251ToUtf8(tag.name), WriteRefusalText(tag, PlanTagWrite(tag, 0).refusal))
                             .c_str());
            return kExitFailure;
    }

    // The poller sends the write at its first step; it is settled when the
    // poller has gone back to polling (written or abandoned) or the device has
    // refused it.
    CatchStopSignals();
    // The loop wakes every 5 ms; Ctrl+C asks the session to stop and the loop goes on until the
    // job finishes or the write settles. settled reads the tag again on each turn, since its write
    // state changes while the poller runs.
    auto job = PollerJob::Start(doc, options);
    auto settled = [&] {
        opcTagInfo t;
        doc.FindTagById(id, t);
        return !doc.Session().Snapshot().WriteQueued() || t.writeState == kWriteFailed;
    };
    while (!job->Finished() && !settled()) {
        if (StopSignalled()) doc.Session().RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The session is always stopped and waited for, so the poller, which goes on polling after the
    // write, is finished before its results are read.
    doc.Session().StopAndWait();
    // A link error outranks any write result.
    if (job->Error() != LinkError::None) return PortFailure("write", files[0], LinkTarget(line, doc), job->Error());

    opcTagInfo t;
    // The tag is read again after the run so its name and state are the document's latest.
    doc.FindTagById(id, t);
    const std::string name = Cp1251ToUtf8(t.name);
    const std::optional<WriteResult> result = job->LastWrite();
    // No write result means the run stopped before the write was settled; that is printed on
    // stdout and ends with exit 1.
    if (!result) {
        std::printf("%d (%s): %s\n", id, name.c_str(), WriteStoppedText());
        return kExitFailure;
    }
    if (result->outcome == WriteOutcome::NotSent) {
        std::fprintf(stderr, "nltconfig-cli write: %s\n",
                     NothingWrittenText(id, name, WriteRefusalText(t, result->refusal)).c_str());
        return kExitFailure;
    }
    // What the device holds, as the grid shows it.
    std::string held;
    if (result->held && t.HasFormat()) {
        held = JournalRegistersText(t, result->heldRegisters);
    } else if (result->held) {
        // The held raw value goes into a copy of the tag so EngineeringValue can scale it without
        // touching the document; %.10g keeps up to ten significant digits, so 12.5 prints as 12.5
        // and 1234567.891 as 1234567.891.
        opcTagInfo shown = t;
        shown.rawValue = static_cast<int32_t>(*result->held);
        char text[64];
        std::snprintf(text, sizeof text, "%.10g", EngineeringValue(shown));
        held = text;
    }
    std::printf("%d (%s): %s\n", id, name.c_str(), WriteOutcomeText(*result, held).c_str());
    // Done when the device was read back holding the value (or has no read
    // function to read it back with), and a broadcast, which is only sent.
    const WriteOutcome o = result->outcome;
    return o == WriteOutcome::Verified || o == WriteOutcome::Accepted || o == WriteOutcome::Broadcast ? kExitOk
                                                                                                       : kExitFailure;
}

}  // namespace

// Built once on first call; every call returns the same object, so the address Commands() keeps
// stays valid.
const Command& WriteCommand() {
    static const Command command{
        "write",
        "write FILE [--port COMn|PATH | --host HOST[:PORT]] --id ID --value V [line flags]",
        "Writes one parameter's value to the device as an edit in the grid does: the\n"
        "value is converted through the parameter's scaling steps and sent by the\n"
        "poller, which retries a write that gets no answer or a busy device. It goes\n"
        "out in the layout of the parameter's write function (05, 06, 15 or 16); a\n"
        "32-bit parameter is written whole: with 16 in one request, with 06 as two,\n"
        "high word first. Another write function is refused before anything is sent.\n\n" +
            std::string(kLineFlagsHelp) + kJournalFlagsHelp +
            "  --id ID              the parameter's id\n"
            "  --value V            the engineering value, to the parameter's step (a point\n"
            "                       or a comma as the decimal mark); it is sent as the\n"
            "                       nearest register value, and a value the parameter\n"
            "                       cannot hold (beyond its bits and steps, or between two\n"
            "                       steps) is refused with its range, nothing sent; a\n"
            "                       parameter with a value format takes V in its terms\n"
            "                       (0x... and 0b... for integers, text as shown) and\n"
            "                       is written whole (more than one register with 16)\n\n"
            "The written parameter is then read back once; a device that took the value but\n"
            "holds another, or that does not answer the read-back, is a failure. Where its\n"
            "register also holds other parameters of the document, the register is read\n"
            "first and their bits are written back as the device holds them. On a serial\n"
            "line or RTU over TCP device 255 is refused and device 0 is a broadcast: sent\n"
            "once, answered by no device, not read back.\n\n"
            "Exit codes: 0 written (or broadcast), 1 rejected, abandoned, written in part,\n"
            "not verified, not convertible, or read back as another value, 2 usage.",
        RunWrite,
    };
    return command;
}

}  // namespace nlt::cli
