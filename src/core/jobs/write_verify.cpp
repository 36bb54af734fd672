/*
 * Carries out one write attempt on one parameter, judges how it ended, and turns that outcome into
 * journal text and a tag write state. Write plans the requests and, for registers shared with
 * other parameters, first reads their current contents and merges those bits in. It then sends the
 * frames one at a time through the Transaction and passes any partly or wholly accepted write to
 * Judge, which reads the parameter back through ReadTag or ReadFormatRegisters. A stop reported by
 * the exchange or by active_ after the pre-read ends the attempt with stopped set and the outcome
 * still NotSent.
 */
#include "jobs/write_verify.h"

#include "log/format.h"
#include "model/tag_format.h"
#include "log/log.h"
#include "protocol/planner.h"
#include "protocol/register_unpack.h"
#include "session/write_journal.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// What the reply to the first write request says when it is not an acceptance.
WriteOutcome OutcomeOfRefusal(const ParsedReply& reply) {
    // An exception reply means Refused, and an echo that differs means WrongEcho; every other
    // failed reply, including mismatches for other reasons, counts as NoAnswer.
    if (reply.outcome == ReplyOutcome::ReplyException) return WriteOutcome::Refused;
    if (reply.outcome == ReplyOutcome::ReplyMismatch && reply.mismatch == MismatchReason::WriteEchoDiffers)
        return WriteOutcome::WrongEcho;
    return WriteOutcome::NoAnswer;
}

// The registers a read of the tag covers lie inside 0..65535.
bool ReadAddressInRange(const opcTagInfo& tag, uint16_t count) {
    // The address is widened to int64_t so the sum cannot overflow; e.g. address 65534 with count
    // 2 ends at 65535 and passes, while 65535 with count 2 ends at 65536 and fails; a negative
    // address always fails.
    return tag.address >= 0 && int64_t{tag.address} + count - 1 <= 0xFFFF;
}

}  // namespace

std::string JournalOutcomeText(const WriteResult& result, const opcTagInfo& tag) {
    // The held text stays empty unless the read-back produced a value; format tags show their
    // read-back registers, other tags show the single value.
    const std::string held = !result.held   ? std::string()
                             : tag.HasFormat() ? JournalRegistersText(tag, result.heldRegisters)
                                               : JournalValueText(tag, *result.held);
    switch (result.outcome) {
        case WriteOutcome::NotSent: return "not sent";
        case WriteOutcome::Verified: return "verified";
        case WriteOutcome::Accepted: return "accepted";
        case WriteOutcome::Differs: return "differs (device holds " + held + ")";
        case WriteOutcome::WrittenInPart:
            return result.held ? "written in part (device holds " + held + ")"
                               : "written in part (no answer to the read-back)";
        case WriteOutcome::NotVerified: return "not verified (no answer to the read-back)";
        case WriteOutcome::Refused: return "refused (code " + std::to_string(result.exceptionCode) + ")";
        case WriteOutcome::NoAnswer: return "no answer";
        case WriteOutcome::WrongEcho: return "wrong echo";
        case WriteOutcome::Broadcast: return "broadcast";
    }
    // Reached only for a value outside the listed enumerators, which yields an empty column.
    return {};
}

// Differs, WrittenInPart, Refused, NoAnswer, WrongEcho and NotSent all fall to the default and
// count as failed.
uint8_t WriteStateOf(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::Verified:
        case WriteOutcome::Accepted: return kWriteDone;
        case WriteOutcome::NotVerified:
        case WriteOutcome::Broadcast: return kWriteUnverified;
        default: return kWriteFailed;
    }
}

void JournalWrite(const std::string& document, const Link& link, const opcTagInfo& tag,
                  std::optional<uint32_t> before, uint32_t written, const WriteResult& result,
                  const std::vector<uint16_t>& beforeRegisters) {
    // For a format tag the `written` and `before` arguments are ignored: the new column comes from
    // tag.registers, and the old one is left empty when beforeRegisters is empty.
    if (tag.HasFormat()) {
        WriteJournal::Append(JournalEntry{document, link.Name(), tag.deviceAddress, tag.id, Cp1251ToUtf8(tag.name),
                                          beforeRegisters.empty() ? std::string()
                                                                  : JournalRegistersText(tag, beforeRegisters),
                                          JournalRegistersText(tag, tag.registers), JournalOutcomeText(result, tag)});
        return;
    }
    // The before column stays empty when the previous value is unknown.
    WriteJournal::Append(JournalEntry{document, link.Name(), tag.deviceAddress, tag.id, Cp1251ToUtf8(tag.name),
                                      before ? JournalValueText(tag, *before) : std::string(),
                                      JournalValueText(tag, written), JournalOutcomeText(result, tag)});
}

WriteVerifier::WriteVerifier(Link& link, const FrameLogContext& context, AddressScheme scheme,
                             std::function<bool()> active, Counted counted)
    : exchange_(link, context, active, std::move(counted)), context_(context), scheme_(scheme),
      active_(std::move(active)) {}

WriteResult WriteVerifier::Write(const opcTagInfo& tag, uint32_t value, uint32_t keep, bool readBack) {
    WriteResult result;
    // Zeroing keep also means a format tag never takes the read-and-merge path below.
    if (tag.HasFormat()) {
        // Written whole: its registers are its own, nothing to merge.
        value = 0;
        keep = 0;
    }
    result.written = value;
    // More than 16 bits takes two registers, which is also the count read back for the merge.
    const bool wide = tag.sizeBits > 16;
    const auto registers = static_cast<uint16_t>(wide ? 2 : 1);
    TagWrite plan = PlanTagWrite(tag, value, scheme_);
    // Merging needs the device's current bits. A broadcast gets no reply to read, and a tag with
    // no register read function, a bit read function or an out-of-range address cannot be read
    // first, so these plans are refused before anything is sent.
    if (plan.refusal == TagWriteRefusal::None && keep != 0) {
        if (plan.broadcast)
            plan.refusal = TagWriteRefusal::SharedBroadcast;
        else if (!IsModbusReadFunction(tag.readFunction) || IsBitFunction(tag.readFunction) ||
                 !ReadAddressInRange(tag, registers))
            plan.refusal = TagWriteRefusal::SharedUnreadable;
    }
    if (plan.refusal != TagWriteRefusal::None) {
        result.refusal = plan.refusal;
        return result;
    }

    if (keep != 0) {
        // The other parameters' bits go back as the device holds them now.
        ParsedReply reply;
        // This read happens before any write request, so a failure here leaves `sent` at 0.
        const std::optional<uint32_t> held = ReadRegisters(tag, registers, reply);
        // A stop during the pre-read returns with stopped set and no write sent.
        if (!active_()) {
            result.stopped = true;
            return result;
        }
        // A failed pre-read means nothing was written: an exception reply keeps its code and
        // becomes Refused, and anything else becomes NoAnswer.
        if (!held) {
            result.reply = reply.outcome;
            result.exceptionCode = reply.exceptionCode;
            result.outcome =
                reply.outcome == ReplyOutcome::ReplyException ? WriteOutcome::Refused : WriteOutcome::NoAnswer;
            return result;
        }
        result.written = MergeSharedBits(value, *held, keep);
        // The plan is rebuilt for the merged value. It is checked again because the new plan can
        // be refused in its own right.
        plan = PlanTagWrite(tag, result.written, scheme_, keep);
        if (plan.refusal != TagWriteRefusal::None) {
            result.refusal = plan.refusal;
            return result;
        }
    }

    // Requests go out strictly in order, and the next is sent only after a good reply to the one
    // before. For a broadcast, every frame is sent without waiting for a reply.
    for (size_t i = 0; i < plan.count; ++i) {
        const WriteFrame& frame = plan.frames[i];
        const Exchanged done =
            exchange_.Run(std::span<const uint8_t>(frame.data(), frame.size()), RequestTrace{tag.deviceAddress, tag.writeFunction, plan.addresses[i], plan.values[i]},
                          ExchangePolicy{.replyExpected = !plan.broadcast});
        if (done.stopped) {
            result.stopped = true;
            return result;
        }
        // `sent` counts each request that went on the line, including one whose reply then failed.
        ++result.sent;
        const ParsedReply& reply = done.reply;
        result.reply = reply.outcome;
        if (plan.broadcast) continue;
        // Only an exception reply overwrites the code, so the code kept is that of the last
        // exception.
        if (reply.outcome == ReplyOutcome::ReplyException) result.exceptionCode = reply.exceptionCode;
        if (reply.outcome == ReplyOutcome::ReplyGood) continue;
        // A failure on the first request means nothing was written. A failure on a later one
        // leaves the earlier registers already written, so the device is read to find what it now
        // holds.
        if (i == 0) {
            result.outcome = OutcomeOfRefusal(reply);
        } else {
            // The first register took its word, the second may not have.
            Judge(tag, result, false);
        }
        return result;
    }
    if (plan.broadcast) {
        result.outcome = WriteOutcome::Broadcast;
        LogMessage(LogInfo, Format("INFO: %s parameter %s (id %d): sent to every device (broadcast), no reply expected",
                                   context_.deviceName.c_str(), Cp1251ToUtf8(tag.name).c_str(), tag.id));
        return result;
    }
    // Without a read-back, a wholly accepted write ends at Accepted.
    if (!readBack) {
        result.outcome = WriteOutcome::Accepted;
        return result;
    }
    Judge(tag, result, true);
    return result;
}

void WriteVerifier::Judge(const opcTagInfo& tag, WriteResult& result, bool whole) {
    const std::string name = Cp1251ToUtf8(tag.name);
    const char* device = context_.deviceName.c_str();
    const bool format = tag.HasFormat();
    // The read-back span is TagRegisterCount for a format tag, otherwise 2 registers for exactly
    // 32 bits and 1 for anything else.
    const auto count = static_cast<uint16_t>(format ? TagRegisterCount(tag) : tag.sizeBits == 32 ? 2 : 1);
    // A read is attempted only when the tag has a register read function (no bit function for
    // format tags), its span fits the address range, and the device answers under the address
    // scheme. Otherwise `held` stays empty without any request.
    const bool readable = IsModbusReadFunction(tag.readFunction) && (!format || !IsBitFunction(tag.readFunction)) &&
                          ReadAddressInRange(tag, count) && DeviceAnswers(scheme_, tag.deviceAddress);
    if (format) {
        std::optional<std::vector<uint16_t>> registers = readable ? ReadFormatRegisters(tag) : std::nullopt;
        if (registers) {
            // A format tag marks a successful read by setting `held` to 0 and keeping the actual
            // contents in heldRegisters.
            result.held = 0u;
            result.heldRegisters = std::move(*registers);
        } else {
            result.held = std::nullopt;
        }
    } else {
        result.held = readable ? ReadTag(tag) : std::nullopt;
    }
    // With nothing read back: a partial write ends as WrittenInPart and is logged as an error. A
    // whole write whose tag cannot be read ends quietly as Accepted. A whole write whose read got
    // no good reply ends as NotVerified with a warning.
    if (!result.held) {
        if (!whole) {
            result.outcome = WriteOutcome::WrittenInPart;
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): written in part, and what the device holds "
                                        "could not be read",
                                        device, name.c_str(), tag.id));
        } else if (!readable) {
            result.outcome = WriteOutcome::Accepted;
        } else {
            result.outcome = WriteOutcome::NotVerified;
            LogMessage(LogWarning, Format("WARNING: %s parameter %s (id %d): the write could not be read back, "
                                          "not verified",
                                          device, name.c_str(), tag.id));
        }
        return;
    }
    if (format) {
        // Format tags are compared register by register against what was written from
        // tag.registers.
        if (!RegistersDiffer(tag, tag.registers, result.heldRegisters)) {
            result.outcome = WriteOutcome::Verified;
            return;
        }
        result.outcome = whole ? WriteOutcome::Differs : WriteOutcome::WrittenInPart;
        LogMessage(LogError, Format(whole ? "ERROR: %s parameter %s (id %d): written %s, the device holds %s"
                                          : "ERROR: %s parameter %s (id %d): written %s in part, the device holds %s",
                                    device, name.c_str(), tag.id, JournalRegistersText(tag, tag.registers).c_str(),
                                    JournalRegistersText(tag, result.heldRegisters).c_str()));
        return;
    }
    const uint32_t held = *result.held;
    // Only the parameter's own bits are compared, so other parameters' bits that were merged in
    // and changed meanwhile on the device do not count as a difference.
    if (OwnBits(tag, result.written) == OwnBits(tag, held)) {
        // A second request whose reply was lost may have been carried out all the same.
        result.outcome = WriteOutcome::Verified;
        return;
    }
    // A mismatch after a partial write stays WrittenInPart rather than Differs, so the caller
    // still sees that only part of the write was accepted.
    result.outcome = whole ? WriteOutcome::Differs : WriteOutcome::WrittenInPart;
    LogMessage(LogError, Format(whole ? "ERROR: %s parameter %s (id %d): written %u, the device holds %u"
                                      : "ERROR: %s parameter %s (id %d): written %u in part, the device holds %u",
                                device, name.c_str(), tag.id, result.written, held));
}

ParsedReply WriteVerifier::ReadOnce(uint8_t device, uint8_t function, uint16_t start, uint16_t count) {
    // Only the parsed reply is kept; its data are valid for the caller to unpack.
    return exchange_.Read(device, function, start, count).reply;
}

std::optional<uint32_t> WriteVerifier::ReadRegisters(const opcTagInfo& tag, uint16_t count, ParsedReply& reply) {
    reply = ReadOnce(tag.deviceAddress, tag.readFunction, static_cast<uint16_t>(tag.address), count);
    if (reply.outcome != ReplyOutcome::ReplyGood) return std::nullopt;
    const uint8_t* d = reply.data.data();
    uint32_t value = 0;
    // Words are packed high word first; e.g. count 2 with words 0x0001 and 0x0002 gives
    // 0x00010002. With count 1 the value is just that word.
    for (uint16_t i = 0; i < count; ++i) value = value << 16 | FrameWord(d + 2 * i);
    return value;
}

std::optional<std::vector<uint16_t>> WriteVerifier::ReadFormatRegisters(const opcTagInfo& tag) {
    modbusRequest q;
    q.device = tag.deviceAddress;
    q.function = tag.readFunction;
    q.start = static_cast<uint16_t>(tag.address);
    // The request is described as a run of 16-bit registers covering the whole format, and q.last
    // is the last register of that run, for UnpackTagRegisters.
    q.count = static_cast<uint16_t>(TagRegisterCount(tag));
    q.last = static_cast<uint16_t>(q.start + q.count - 1);
    q.sizeBits = 16;
    const ParsedReply reply = ReadOnce(q.device, q.function, q.start, q.count);
    if (reply.outcome != ReplyOutcome::ReplyGood) return std::nullopt;
    return UnpackTagRegisters(q, reply.data, tag);
}

std::optional<uint32_t> WriteVerifier::ReadTag(const opcTagInfo& tag) {
    modbusRequest q;
    q.device = tag.deviceAddress;
    q.function = tag.readFunction;
    q.start = static_cast<uint16_t>(tag.address);
    // The count follows the same rule as Judge: 2 registers only for exactly 32 bits. sizeBits is
    // passed on so UnpackTagValue extracts the tag's own width.
    q.count = tag.sizeBits == 32 ? 2 : 1;
    q.last = static_cast<uint16_t>(q.start + q.count - 1);
    q.sizeBits = tag.sizeBits;
    const ParsedReply reply = ReadOnce(q.device, q.function, q.start, q.count);
    if (reply.outcome != ReplyOutcome::ReplyGood) return std::nullopt;
    return UnpackTagValue(q, reply.data, tag);
}

}  // namespace nlt
