/*
 * Reads a set of tags once and reports, per tag, what came back or why nothing did. ReadTagsOnce
 * copies the tags, marks the readable ones as first-priority polled tags and lets the planner
 * build the requests. Each request then goes to a ReadPass, which sends it through a Transaction
 * and writes into a results vector indexed by each tag's position in the input. A good reply is
 * unpacked per tag. A refused joined request is retried part by part. Any other failure records
 * the reason the tag stayed unread. The remaining functions turn such a result into log text or
 * compare it with a document tag.
 */
#include "jobs/read_pass.h"

#include <cstdio>
#include <span>

#include "jobs/job_line.h"
#include "jobs/transaction.h"
#include "protocol/frame_decode.h"
#include "protocol/planner.h"
#include "protocol/register_unpack.h"

namespace nlt {

namespace {

constexpr int kReadAttempts = 3;
constexpr unsigned kErrorPauseMs = 100;

// The end of the request is computed in 64 bits so that start plus count cannot wrap. For example,
// start 100 with count 10 covers addresses 100 to 109.
bool InRequest(const modbusRequest& q, const opcTagInfo& t) {
    return t.kind == kKindPolled && t.deviceAddress == q.device && t.readFunction == q.function &&
           t.address >= q.start && t.address < int64_t{q.start} + q.count;
}

// Writes into the caller's results by reference, so those results must outlive the pass and hold
// an entry for every tag index the planner hands back.
class ReadPass {
public:
    ReadPass(Link& link, const FrameLogContext& context, std::vector<TagRead>& results,
             const std::function<bool()>& active)
        : exchange_(link, context, active), results_(results) {}

    void Read(const modbusRequest& q, const std::vector<opcTagInfo>& sorted) {
        // Once the run is no longer active, nothing is sent, and the request's tags keep NoAnswer
        // with NotAsked.
        if (!exchange_.Active()) return;
        const Exchanged done = exchange_.Read(q.device, q.function, q.start, q.count,
                                              ExchangePolicy{.attempts = kReadAttempts, .damagedPauseMs = kErrorPauseMs});
        // A stop during the exchange records nothing, so these tags also stay NotAsked.
        if (done.stopped) return;
        const ParsedReply& reply = done.reply;
        switch (reply.outcome) {
            case ReplyOutcome::ReplyGood:
                Store(q, reply.data, sorted);
                return;
            case ReplyOutcome::ReplyException:
                // A request joined across unused registers that the device
                // will not read: its parts, one by one.
                if (q.parts.empty()) Unread(q, sorted, TagUnread::Refused, reply.exceptionCode);
                for (const modbusRequest& part : q.parts) Read(part, sorted);
                return;
            // Every remaining failure leaves the request's tags unread, with the last attempt's
            // reason.
            case ReplyOutcome::ReplyMismatch: Unread(q, sorted, TagUnread::Mismatch); return;
            case ReplyOutcome::ReplyCrcError:
            case ReplyOutcome::ReplyTooLong: Unread(q, sorted, TagUnread::Damaged); return;
            case ReplyOutcome::ReplyNone: Unread(q, sorted, TagUnread::Silent); return;
        }
    }

private:
    // The tags of `q` were asked for and not read, for this reason (the last
    // try's).
    void Unread(const modbusRequest& q, const std::vector<opcTagInfo>& sorted, TagUnread why, uint8_t code = 0) {
        for (const opcTagInfo& t : sorted) {
            if (!InRequest(q, t)) continue;
            // A tag's index is its position in the caller's tag list, which is also its slot in
            // the results.
            TagRead& r = results_[static_cast<size_t>(t.index)];
            // A tag that is already Read, for instance from another part of a joined request,
            // keeps its value. A tag still unread gets its reason overwritten by each later
            // failure.
            if (r.outcome != TagReadOutcome::NoAnswer) continue;
            r.unread = why;
            r.exceptionCode = code;
        }
    }

    void Store(const modbusRequest& q, std::span<const uint8_t> data, const std::vector<opcTagInfo>& sorted) {
        for (const opcTagInfo& t : sorted) {
            // Every sorted tag is tried, and any tag whose value cannot be taken from this reply
            // is skipped.
            const std::optional<uint32_t> held = UnpackTagValue(q, data, t);
            if (!held) continue;
            TagRead& r = results_[static_cast<size_t>(t.index)];
            r.outcome = TagReadOutcome::Read;
            r.value = *held;
            // A formatted tag also keeps its raw registers. If those cannot be unpacked, it gets
            // an empty vector.
            if (t.HasFormat()) r.registers = UnpackTagRegisters(q, data, t).value_or(std::vector<uint16_t>());
        }
    }

    Transaction exchange_;
    std::vector<TagRead>& results_;
};

}  // namespace

std::vector<TagRead> ReadTagsOnce(Link& link, const FrameLogContext& context, const std::vector<opcTagInfo>& tags,
                                  uint16_t maxRequestSize, unsigned readGap, const std::function<bool()>& active,
                                  AddressScheme scheme) {
    // Each result starts as NoAnswer with NotAsked, and only a sent request changes that.
    std::vector<TagRead> results(tags.size());
    // Every readable one as a polled tag of the first priority, so that the
    // planner takes it whatever the document says of its polling.
    std::vector<opcTagInfo> readable;
    readable.reserve(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        results[i].id = tags[i].id;
        opcTagInfo copy = tags[i];
        // Kind 0 keeps the planner from taking the tag while its position in the list stays the
        // same.
        if (!IsModbusReadFunction(copy.readFunction)) {
            results[i].outcome = TagReadOutcome::NoReadFunction;
            copy.kind = 0;  // not planned, but keeps its place
        } else if (!DeviceAnswers(scheme, copy.deviceAddress)) {
            // The result stays NoAnswer with NotAsked.
            copy.kind = 0;  // never asked: no reply can come
        } else {
            copy.kind = kKindPolled;
        }
        copy.writable = copy.writable == 1 ? 1 : 0;
        copy.priority = 0;
        readable.push_back(std::move(copy));
    }
    std::vector<opcTagInfo> sorted;  // index: the position in `tags`
    // The planner fills `sorted` with the planned copies, and Read and Store walk that list.
    const std::vector<modbusRequest> requests = PlanRequests(readable, maxRequestSize, &sorted, readGap);
    ReadPass pass(link, context, results, active);
    for (const modbusRequest& q : requests) {
        // The check runs before each request, so a stop leaves the remaining requests' tags
        // NotAsked.
        if (!active()) break;
        pass.Read(q, sorted);
    }
    return results;
}

std::string TagUnreadLogText(const TagRead& read) {
    if (read.outcome != TagReadOutcome::NoAnswer) return {};
    switch (read.unread) {
        case TagUnread::NotAsked: return "not asked: the reading stopped first";
        // Silent falls through to the same "no answer" text returned after the switch.
        case TagUnread::Silent: break;
        case TagUnread::Damaged: return "damaged replies";
        case TagUnread::Mismatch: return "a reply that does not fit the request";
        case TagUnread::Refused: {
            char code[8];
            // Two upper-case hex digits, so exception code 2 prints as "02".
            std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(read.exceptionCode));
            return "the device refused: " + ModbusExceptionName(read.exceptionCode) + " (" + code + ")";
        }
    }
    return "no answer";
}

opcTagInfo WithDeviceValue(const opcTagInfo& tag, uint32_t value, const std::vector<uint16_t>& registers) {
    opcTagInfo t = tag;
    // The register bits are kept as they are, so a reading of 0xFFFFFFFF is stored as -1.
    t.rawValue = static_cast<int32_t>(value);
    if (t.HasFormat()) t.registers = registers;
    t.status = kStatusGood;
    t.errorCount = 0;
    return t;
}

// Any reading that is not Read never counts as different. Formatted tags are compared by their
// registers, and all other tags only on their own bits.
bool DiffersFromDocument(const opcTagInfo& tag, const TagRead& read) {
    if (tag.HasFormat())
        return read.outcome == TagReadOutcome::Read && RegistersDiffer(tag, tag.registers, read.registers);
    return read.outcome == TagReadOutcome::Read &&
           OwnBits(tag, static_cast<uint32_t>(tag.rawValue)) != OwnBits(tag, read.value);
}

}  // namespace nlt
