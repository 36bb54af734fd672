/*
 * Turns a register window into a document of one polled tag per register or bit, and reads the
 * polled values back into displayable values. Reading runs RegisterRangeTags, then
 * SetRegisterRange, then the ordinary jobs, then RegisterRangeValues, and finally RangeValuesOf
 * cuts the registers by the layout. Writing goes through RegisterWriteJob. It builds one write
 * frame, sends it, reads the range back with 01 or 03, compares the two and appends one journal
 * line per outcome, except when the job was stopped or nothing was sent.
 */
#include "jobs/register_range.h"

#include <algorithm>

#include "jobs/job_line.h"
#include "jobs/transaction.h"
#include "link/frame_log.h"
#include "log/format.h"
#include "log/log.h"
#include "protocol/range_write.h"
#include "session/write_journal.h"

namespace nlt {

std::string RegisterRangeName(const RegisterRange& range) {
    static const char* const kTables[] = {"coils", "discrete inputs", "holding registers", "input registers"};
    // Functions outside 01 to 04 are named plainly "registers".
    const char* table = range.function >= 1 && range.function <= 4 ? kTables[range.function - 1] : "registers";
    // A count below 1 is treated as 1, and unsigned arithmetic keeps start+count from wrapping.
    // For example, start 100 with count 10 gives last 109 and "holding registers 03 100-109",
    // while a single coil at 7 gives "coils 01 7".
    const unsigned last = unsigned{range.start} + static_cast<unsigned>(std::max(range.count, 1)) - 1;
    if (last == range.start) return Format("%s %02u %u", table, unsigned{range.function}, last);
    return Format("%s %02u %u-%u", table, unsigned{range.function}, unsigned{range.start}, last);
}

std::vector<opcTagInfo> RegisterRangeTags(const RegisterRange& range) {
    std::vector<opcTagInfo> tags;
    // An invalid range (function outside 01 to 04, a count below 1, or a run past 0xFFFF) yields
    // no tags.
    if (!range.Valid()) return tags;
    tags.reserve(static_cast<size_t>(range.count));
    const bool bits = range.Bits();
    for (int i = 0; i < range.count; ++i) {
        opcTagInfo t;
        t.id = i + 1;
        t.index = i;
        t.kind = kKindPolled;
        t.deviceAddress = range.device;
        t.readFunction = range.function;
        t.address = range.start + i;
        t.sizeBits = bits ? 1 : 16;
        t.name = std::to_string(t.address);
        if (range.Writable()) {
            t.writable = 1;
            // Coils are written with 05 and holding registers with 06. Functions 02 and 04 leave
            // the tag unwritable.
            t.writeFunction = range.function == 1 ? 5 : 6;
            t.writeAddress = t.address;
        }
        tags.push_back(std::move(t));
    }
    return tags;
}

void SetRegisterRange(DocumentContent& doc, const RegisterRange& range) {
    std::vector<opcTagInfo> tags = RegisterRangeTags(range);
    // The tags are built before the lock is taken, so the lock covers only the swap.
    std::lock_guard lock(doc.Mutex());
    doc.tags = std::move(tags);
}

RangeValues RegisterRangeValues(const std::vector<opcTagInfo>& tags) {
    RangeValues values;
    for (const opcTagInfo& t : tags) {
        // Group entries are skipped so that items line up with register addresses. Only the low 16
        // bits of each raw value are kept.
        if (t.kind == kKindGroup) continue;
        values.items.push_back(static_cast<uint16_t>(static_cast<uint32_t>(t.rawValue) & 0xFFFF));
        values.good.push_back(t.status == kStatusGood);
    }
    return values;
}

int ValueRegisters(const RangeLayout& layout, int registers) {
    // Text spans the whole run, clamped to between 1 and kMaxTextRegisters. Other formats take
    // their fixed register count, with at least 1 so that the loop always advances.
    if (layout.format == ValueFormat::Text) return std::clamp(registers, 1, kMaxTextRegisters);
    return std::max(FormatRegisters(layout.format, 0), 1);
}

namespace {

std::string BitText(uint16_t bit) { return bit != 0 ? "1" : "0"; }

}  // namespace

std::vector<RangeValue> RangeValuesOf(const RegisterRange& range, const RangeLayout& layout,
                                      const RangeValues& values) {
    std::vector<RangeValue> out;
    // The count is bounded by the number of items read, so a short RangeValues is never indexed
    // past its end.
    const int count = std::min<int>(range.count, static_cast<int>(values.items.size()));
    if (range.Bits()) {
        for (int i = 0; i < count; ++i) {
            RangeValue v;
            v.address = static_cast<uint16_t>(range.start + i);
            // Each bit is its own value. An unread bit keeps an empty value and empty text.
            if (values.good[static_cast<size_t>(i)]) {
                v.value = DeviceValue(uint64_t{values.items[static_cast<size_t>(i)]});
                v.text = BitText(values.items[static_cast<size_t>(i)]);
            }
            out.push_back(std::move(v));
        }
        return out;
    }
    const int n = ValueRegisters(layout, range.count);
    // Values are taken whole. Registers left over that cannot fill a value are not shown: five
    // registers in a two-register format give values at start and start+2, and start+4 is dropped.
    for (int i = 0; i + n <= count; i += n) {
        RangeValue v;
        v.address = static_cast<uint16_t>(range.start + i);
        const auto first = values.good.begin() + i;
        // A single unread register leaves the whole value empty.
        if (std::all_of(first, first + n, [](bool good) { return good; })) {
            const std::span<const uint16_t> regs(values.items.data() + i, static_cast<size_t>(n));
            v.value = DecodeRegisters(layout.format, layout.order, regs);
            v.text = FormatValueText(layout.format, *v.value, layout.display);
        }
        out.push_back(std::move(v));
    }
    return out;
}

std::string RangeValuesText(const RangeLayout& layout, bool bits, const std::vector<uint16_t>& registers) {
    // A throwaway range whose function only sets Bits(). Its start of 0 does not matter, because
    // only the texts are used.
    RegisterRange range;
    range.function = bits ? 1 : 3;
    range.count = static_cast<int>(registers.size());
    const RangeValues values{registers, std::vector<bool>(registers.size(), true)};
    std::string text;
    for (const RangeValue& v : RangeValuesOf(range, layout, values)) {
        if (!text.empty()) text += ' ';
        text += v.text;
    }
    return text;
}

RegisterWriteJob::RegisterWriteJob(nltConfigDoc& doc, RegisterWriteOptions options)
    : ThreadedJob(doc), options_(std::move(options)) {
    // The link's stop is tied to this job's stop signal, so stopping the job can end the line's
    // wait.
    options_.link.stop = stopSignal_;
}

RegisterWriteJob::~RegisterWriteJob() { Join(); }

std::shared_ptr<RegisterWriteJob> RegisterWriteJob::Start(nltConfigDoc& doc, RegisterWriteOptions options,
                                                          SessionJob* running) {
    return StartInSession<RegisterWriteJob>(doc, SessionJob::Writing, std::move(options), running);
}

LinkError RegisterWriteJob::Run() {
    const opcDeviceInfo device = doc_.GetDevice();
    RegisterWriteResult result;
    const LinkError error = OnOpenLine(device, options_.link, [&](Link& link) { result = Write(link, device); });
    // The result is stored only when the line worked. Otherwise Result() keeps the default
    // NotSent.
    if (error == LinkError::None) {
        std::lock_guard lock(resultMutex_);
        result_ = std::move(result);
    }
    // The session hears of the end only after the result is stored.
    doc_.Session().Ended(this);
    return error;
}

RegisterWriteResult RegisterWriteJob::Write(Link& link, const opcDeviceInfo& device) {
    RegisterWriteResult result;
    const RegisterWriteOptions& o = options_;
    const AddressScheme scheme = LineAddressScheme(device, o.link);
    const std::vector<uint8_t> frame = BuildRangeWriteRequest(o.device, o.coils, o.start, o.values);
    const RegisterRange range{o.device, static_cast<uint8_t>(o.coils ? 1 : 3), o.start,
                              static_cast<int>(o.values.size())};
    const std::string name = RegisterRangeName(range);
    // An empty frame, or device 255 over RTU, returns NotSent without sending anything and without
    // a journal line.
    if (frame.empty() || (scheme == AddressScheme::Rtu && o.device == 255)) return result;
    // A device that cannot answer on this scheme is treated as a broadcast, and no reply is
    // awaited.
    const bool broadcast = !DeviceAnswers(scheme, o.device);
    const FrameLogContext context = MakeFrameLogContext(device);
    auto active = [this] { return doc_.Session().KeepGoing() && !stop_.load(); };
    Transaction exchange(link, context, active);

    const Exchanged sent = exchange.Run(frame, RequestTrace{o.device, frame[1], o.start, o.values.front()},
                                        ExchangePolicy{.replyExpected = !broadcast});
    const std::string written = RangeValuesText(o.layout, o.coils, o.values);
    // Each outcome below, except a stop, appends exactly one journal line through this closure.
    auto journal = [&](const std::string& outcome) {
        WriteJournal::Append(JournalEntry{o.journalName, link.Name(), o.device, o.start, name, std::string(),
                                          written, outcome});
    };
    // A stopped send leaves no journal line and keeps the outcome NotSent.
    if (sent.stopped) {
        result.stopped = true;
        return result;
    }
    if (broadcast) {
        result.outcome = WriteOutcome::Broadcast;
        journal("broadcast");
        return result;
    }
    const ParsedReply& reply = sent.reply;
    // An exception becomes Refused, carrying the code. A mismatch whose echo differs becomes
    // WrongEcho. Anything else counts as NoAnswer.
    if (reply.outcome != ReplyOutcome::ReplyGood) {
        WriteResult w;
        if (reply.outcome == ReplyOutcome::ReplyException) {
            w.outcome = WriteOutcome::Refused;
            w.exceptionCode = result.exceptionCode = reply.exceptionCode;
        } else if (reply.outcome == ReplyOutcome::ReplyMismatch && reply.mismatch == MismatchReason::WriteEchoDiffers) {
            w.outcome = WriteOutcome::WrongEcho;
        } else {
            w.outcome = WriteOutcome::NoAnswer;
        }
        result.outcome = w.outcome;
        journal(JournalOutcomeText(w, opcTagInfo{}));
        return result;
    }

    const auto count = static_cast<uint16_t>(o.values.size());
    const Exchanged back = exchange.Read(o.device, o.coils ? 1 : 3, o.start, count);
    // Without a good read-back the write is NotVerified. A stop during the read-back is still
    // reported through `stopped`.
    if (back.stopped || back.reply.outcome != ReplyOutcome::ReplyGood) {
        result.stopped = back.stopped;
        result.outcome = WriteOutcome::NotVerified;
        LogMessage(LogWarning, Format("WARNING: %s %s: the write could not be read back, not verified",
                                      context.deviceName.c_str(), name.c_str()));
        journal("not verified (no answer to the read-back)");
        return result;
    }
    result.held = RangeReplyItems(o.coils, back.reply.data, count);
    std::vector<uint16_t> wanted = o.values;
    // The device reads coils back as 0 or 1, so a written 5 is expected back as 1.
    if (o.coils)
        for (uint16_t& v : wanted) v = v != 0 ? 1 : 0;
    // The comparison includes the length: a read-back holding fewer items counts as Differs.
    if (result.held == wanted) {
        result.outcome = WriteOutcome::Verified;
        journal("verified");
        return result;
    }
    result.outcome = WriteOutcome::Differs;
    const std::string held = RangeValuesText(o.layout, o.coils, result.held);
    LogMessage(LogError, Format("ERROR: %s %s: written %s, the device holds %s", context.deviceName.c_str(),
                                name.c_str(), written.c_str(), held.c_str()));
    journal("differs (device holds " + held + ")");
    return result;
}

}  // namespace nlt
