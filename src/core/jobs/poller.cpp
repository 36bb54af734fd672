#include "jobs/poller.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "jobs/job_line.h"
#include "jobs/plan_log.h"
#include "jobs/transaction.h"
#include "jobs/write_verify.h"
#include "link/frame_log.h"
#include "link/network_link.h"
#include "link/shared_line.h"
#include "log/format.h"
#include "log/log.h"
#include "model/poll_period.h"
#include "model/tag_index.h"
#include "model/value_codec.h"
#include "protocol/frames.h"
#include "protocol/planner.h"
#include "protocol/register_unpack.h"
#include "protocol/tag_write.h"
#include "session/write_handover.h"
#include "text/encoding.h"

namespace nlt {

namespace {

constexpr unsigned kErrorPauseMs = 50;
// Between the tries of a write that a busy device put off.
constexpr unsigned kBusyPauseMs = 200;
constexpr unsigned kIdleSliceMs = 50;
constexpr int kFirstRetries = 5;
constexpr int kLaterRetries = 3;
constexpr uint8_t kExceptionIllegalDataAddress = 2;

}  // namespace

class PollerRun {
public:
    explicit PollerRun(PollerJob& job) : job_(job), doc_(job.doc_) {}
    LinkError Run();

private:
    bool Active() const { return doc_.Session().KeepGoing() && !job_.stop_.load(); }
    void Finish();
    // One step at request k; returns true when the same request is to be taken again.
    bool Step(size_t k);
    void ReadOutcome(const modbusRequest& q, const ParsedReply& reply);
    // The queued single write, in place of request k's step: one attempt of
    // the write-and-verify step (write_verify.h), read back at once.
    void WriteStep(const opcTagInfo& pending, uint32_t singleWriteValue, std::optional<uint32_t> before,
                   const std::vector<uint16_t>& beforeRegisters);
    // Settles the attempt in the mailbox, the tag's write state and the retry
    // count. True when the write has ended (done, refused or given up), false
    // when it stays queued to be sent again.
    bool EndWriteStep(const WriteResult& result, const opcTagInfo& pending, uint32_t singleWriteValue);
    // What the device was read back holding: a reading of the tag like any other.
    void StoreReadBack(const opcTagInfo& pending, uint32_t held, const std::vector<uint16_t>& heldRegisters);
    // A queued write that no request can carry: taken out of the mailbox, its
    // tag marked refused.
    void WriteRefused(const opcTagInfo& pending, uint32_t singleWriteValue, const WriteResult& result);
    void StoreData(const modbusRequest& q, std::span<const uint8_t> data);
    void MarkFailed(const modbusRequest& q);
    // A request joined across unused registers that the device refused with
    // exception 2: it is replaced by the requests it was joined from, for the
    // rest of the run, and they are all taken in this pass.
    void SplitBack(size_t k);
    // The document's tag a private copy (a polled tag, the pending write)
    // stands for. Caller holds the document lock.
    opcTagInfo* DocumentTag(const opcTagInfo& copy) { return tagIndex_.Find(doc_.tags, copy.id, copy.index); }
    // One exchange's outcome in the counters (the failure run and the link
    // state with them) and in the error pause. Called inside a session update.
    void CountReply(ExchangeState& c, ReplyOutcome outcome);
    // Logs once when the device stops answering and once when it answers again.
    void ReportLinkChange(uint8_t device);
    // Waits until the poll period has passed since `passStart`, while the job
    // goes on and no write is due (a write goes out at once).
    void WaitForNextPass(std::chrono::steady_clock::time_point passStart);
    // A pass ran to its end: its observers hear of it.
    void PassEnded();
    // Whether request `r` is skipped because its device rests; lets one
    // request through when the rest interval is over.
    bool Resting(const modbusRequest& r);
    // What a request's reply says of its device's silence.
    void NoteReply(uint8_t device, ReplyOutcome outcome);
    // At the end of a pass: devices silent through it are put at rest.
    void SettleSilence();
    // Other devices are polled on this line: by this document or another.
    bool LineHasOthers(uint8_t device) const;

    PollerJob& job_;
    nltConfigDoc& doc_;
    std::unique_ptr<Link> link_;
    FrameLogContext context_;
    std::string deviceName_;  // UTF-8
    uint8_t failureLimit_ = 3;
    std::vector<opcTagInfo> polled_;  // L: sorted polled tags with their positions
    std::vector<modbusRequest> requests_;
    TagIndex tagIndex_;
    int retries_ = kFirstRetries;
    bool errorPause_ = false;
    bool busyPause_ = false;
    // Over RTU framing device 0 (a broadcast) and 255 are never read from;
    // over Modbus TCP they are unit ids like any other.
    AddressScheme scheme_ = AddressScheme::Rtu;
    std::unique_ptr<WriteVerifier> writer_;
    std::optional<Transaction> exchange_;  // the reads of the pass
    bool linkDown_ = false;     // the "no answer" line has been logged and not yet answered
    uint32_t silentRun_ = 0;    // failures in a row when the link went down; 0 when no change is due
    // Failures in a row in this run (the session's counter goes on from
    // earlier runs): what the "no answer" line counts.
    uint32_t failuresInRow_ = 0;
    bool linkBack_ = false;     // an answer came after the "no answer" line
    bool passCut_ = false;      // a stop cut this pass's exchange short
    ReplyBuffer reply_{};
    std::chrono::milliseconds period_{0};
    struct Silence {
        unsigned passes = 0;      // passes in a row without a reply
        bool asked = false;       // in this pass
        bool answered = false;    // in this pass
        bool resting = false;
        bool probed = false;      // the one request of this rest interval went out
        std::chrono::steady_clock::time_point nextProbe;
    };
    std::map<uint8_t, Silence> silence_;
    std::string lineKey_;
    unsigned sentThisPass_ = 0;
};

LinkError PollerRun::Run() {
    retries_ = kFirstRetries;
    errorPause_ = false;

    // The line settings are read once, when the run starts.
    const opcDeviceInfo device = doc_.GetDevice();
    deviceName_ = Cp1251ToUtf8(device.name);
    failureLimit_ = device.failureLimit;
    context_ = MakeFrameLogContext(device);
    link_ = MakeLink(device, job_.options_.link);
    lineKey_ = LineKeyOf(device, job_.options_.link);
    scheme_ = LineAddressScheme(device, job_.options_.link);
    {
        std::lock_guard lock(doc_.Mutex());
        period_ = std::chrono::milliseconds(
            PollPeriodSetting(doc_.parameters)
                .value_or(DefaultPollPeriod(UsesNetwork(device, job_.options_.link) ? kConnectionNetwork
                                                                                 : kConnectionSerial)));
    }

    const LinkError openError = link_->Open();
    doc_.Session().Update([&](SessionLive& live) {
        live.openError = openError;
        live.portLost = false;
    });
    if (const LinkError error = openError; error != LinkError::None) {
        link_->LogOpenFailed(device);
        link_->Close();
        doc_.Session().Ended(&job_);
        return error;
    }
    link_->LogOpened(device);
    job_.portUp_ = true;
    exchange_.emplace(*link_, context_, [this] { return Active(); });
    // Every exchange of a write that went on the line is counted; a broadcast
    // expects no reply, so it moves no reply counter.
    writer_ = std::make_unique<WriteVerifier>(
        *link_, context_, scheme_, [this] { return Active(); }, [this](std::optional<ReplyOutcome> outcome) {
            doc_.Session().Update([&](SessionLive& live) {
                ++live.counters[CounterFramesSent];
                if (outcome) CountReply(live.counters, *outcome);
            });
        });

    if (job_.options_.writeOnly) {
        WriteMailbox mailbox;
        while (Active() && doc_.Session().DueWrite(mailbox)) {
            WriteStep(mailbox.pendingWrite, mailbox.singleWriteValue, mailbox.before, mailbox.beforeRegisters);
            if (errorPause_) SleepWhile(kErrorPauseMs, [this] { return Active(); });
        }
        Finish();
        return LinkError::None;
    }

    requests_ = PlanRequests(doc_, &polled_);
    LogUnpolledTags(deviceName_, polled_);
    LogPlannedRequests(deviceName_, requests_);
    std::vector<uint8_t> silent;
    for (const modbusRequest& r : requests_) {
        if (DeviceAnswers(scheme_, r.device) || std::find(silent.begin(), silent.end(), r.device) != silent.end())
            continue;
        silent.push_back(r.device);
        LogMessage(LogWarning, Format("WARNING: %s the parameters of device %u are not read: over RTU framing "
                                      "device 0 is a broadcast and 255 is never sent to",
                                      deviceName_.c_str(), static_cast<unsigned>(r.device)));
    }

    const uint64_t maxPasses = job_.options_.maxPasses;
    std::chrono::steady_clock::time_point passStart;
    while (Active()) {
        if (maxPasses != 0 && (requests_.empty() || job_.passes_ >= maxPasses)) break;
        if (requests_.empty()) {
            // Nothing to ask the device: wait for the stop without spinning.
            SleepWhile(kIdleSliceMs, [this] { return Active(); });
            continue;
        }
        if (job_.passes_ > 0) {
            WaitForNextPass(passStart);
            if (!Active()) break;
        }
        passStart = std::chrono::steady_clock::now();
        ++job_.passes_;
        passCut_ = false;
        sentThisPass_ = 0;
        for (size_t k = 0; k < requests_.size(); ++k) {
            if (!Active()) {
                passCut_ = true;
                break;
            }
            if (Step(k)) --k;  // wraps for k == 0 and comes back to 0 with ++k
            const bool up = link_->Up();
            if (up != job_.portUp_.load()) doc_.Session().Update([&](SessionLive& live) { live.portLost = !up; });
            job_.portUp_ = up;
            doc_.Session().Touch();
        }
        if (!passCut_) {
            SettleSilence();
            PassEnded();
        }
        // Every device at rest and no poll period: nothing to spin on.
        if (sentThisPass_ == 0 && Active()) SleepWhile(kIdleSliceMs, [this] { return Active(); });
    }
    Finish();
    return LinkError::None;
}

void PollerRun::WaitForNextPass(std::chrono::steady_clock::time_point passStart) {
    using namespace std::chrono;
    const auto left = ceil<milliseconds>(passStart + period_ - steady_clock::now());
    if (left.count() <= 0) return;
    SleepWhile(static_cast<unsigned>(left.count()),
               [this] { return Active() && !doc_.Session().Snapshot().WriteQueued(); });
}

void PollerRun::PassEnded() {
    std::lock_guard lock(job_.observersMutex_);
    if (job_.observers_.empty()) return;
    const auto now = std::chrono::system_clock::now();
    const std::vector<opcTagInfo> tags = doc_.GetTags();
    for (const auto& observer : job_.observers_) observer->PassEnded(now, tags);
}

bool PollerRun::Resting(const modbusRequest& r) {
    if (job_.options_.silentPasses == 0) return false;
    Silence& s = silence_[r.device];
    if (!s.resting) return false;
    if (s.probed || std::chrono::steady_clock::now() < s.nextProbe) return true;
    s.probed = true;
    return false;
}

void PollerRun::NoteReply(uint8_t device, ReplyOutcome outcome) {
    Silence& s = silence_[device];
    s.asked = true;
    // A reply that fits the request, good or a refusal, is the device itself.
    if (outcome != ReplyOutcome::ReplyGood && outcome != ReplyOutcome::ReplyException) return;
    s.answered = true;
    s.passes = 0;
    if (!s.resting) return;
    s.resting = false;
    doc_.Session().Update([&](SessionLive& live) {
        std::erase_if(live.resting, [&](const RestingDevice& d) { return d.address == device; });
    });
    LogMessage(LogInfo, Format("INFO: %s device %u answers, asked on every pass again", deviceName_.c_str(),
                               static_cast<unsigned>(device)));
}

bool PollerRun::LineHasOthers(uint8_t device) const {
    if (std::any_of(requests_.begin(), requests_.end(), [&](const modbusRequest& r) { return r.device != device; }))
        return true;
    return !lineKey_.empty() && LineShares(lineKey_) > 1;
}

void PollerRun::SettleSilence() {
    const unsigned limit = job_.options_.silentPasses;
    const auto now = std::chrono::steady_clock::now();
    for (auto& [device, s] : silence_) {
        if (s.asked && !s.answered) ++s.passes;
        s.asked = s.answered = false;
        if (limit == 0) continue;
        if (s.resting) {
            if (s.probed) {
                s.probed = false;
                s.nextProbe = now + std::chrono::milliseconds(job_.options_.restIntervalMs);
            }
            continue;
        }
        // A device alone on its line holds nobody up: it is asked on every pass.
        if (s.passes < limit || !LineHasOthers(device)) continue;
        s.resting = true;
        s.probed = false;
        s.nextProbe = now + std::chrono::milliseconds(job_.options_.restIntervalMs);
        doc_.Session().Update([&](SessionLive& live) { live.resting.push_back(RestingDevice{device, now}); });
        LogMessage(LogWarning, Format("WARNING: %s device %u silent for %u passes, asked every %u ms until it answers",
                                      deviceName_.c_str(), static_cast<unsigned>(device), s.passes,
                                      job_.options_.restIntervalMs));
    }
}

void PollerRun::Finish() {
    // The session hears of the end before the port is released; a run started
    // after this one waits for this thread to end before it opens the port.
    doc_.Session().Update([](SessionLive& live) { live.resting.clear(); });
    doc_.Session().Ended(&job_);
    link_->Close();
    job_.portUp_ = false;
    LogMessage(LogInfo, "INFO: " + deviceName_ +
                            (job_.options_.writeOnly ? " write finished" : " polling finished normally"));
}

bool PollerRun::Step(size_t k) {
    modbusRequest& r = requests_[k];
    // Priority gate: a request of priority p goes out on every (p+1)-th pass.
    if (r.priority > 0) {
        if (r.skipCounter < r.priority) {
            ++r.skipCounter;
            return false;
        }
        r.skipCounter = 0;
    }

    // The mode and the write payload are taken together, so a hand-over in
    // progress is seen either whole or not at all.
    WriteMailbox mailbox;
    if (doc_.Session().DueWrite(mailbox)) {
        WriteStep(mailbox.pendingWrite, mailbox.singleWriteValue, mailbox.before, mailbox.beforeRegisters);
        if (errorPause_) SleepWhile(kErrorPauseMs, [this] { return Active(); });
        return true;
    }

    if (Resting(r)) return false;
    doc_.Session().SetExchangeDevice(r.device);
    const RequestFrame frame = BuildReadRequest(r.device, r.function, r.start, r.count);
    if (!DeviceAnswers(scheme_, r.device)) {
        // Over RTU framing device 0 (a broadcast) and 255 are never read from:
        // the step only waits out the reply window, and nothing is counted.
        link_->Exchange(frame.data(), frame.size(), false, reply_);
        reply_.fill(0);
        return false;
    }
    const Exchanged done = exchange_->Run(frame, RequestTrace{r.device, r.function, r.start, r.count});
    // A stop cuts the exchange short: what came (if anything) is not judged.
    if (done.stopped) {
        passCut_ = true;
        return false;
    }
    doc_.Session().Update([](SessionLive& live) { ++live.counters[CounterFramesSent]; });
    const ParsedReply& reply = done.reply;
    ++sentThisPass_;
    NoteReply(r.device, reply.outcome);

    if (!r.parts.empty() && reply.outcome == ReplyOutcome::ReplyException &&
        reply.exceptionCode == kExceptionIllegalDataAddress) {
        SplitBack(k);
        return true;
    }

    ReadOutcome(r, reply);

    if (errorPause_) SleepWhile(kErrorPauseMs, [this] { return Active(); });
    return false;
}

void PollerRun::WriteStep(const opcTagInfo& pending, uint32_t singleWriteValue, std::optional<uint32_t> before,
                          const std::vector<uint16_t>& beforeRegisters) {
    // The value the grid converted when the write was handed over: what the
    // user saw is what goes out, in the layout of the tag's write function,
    // with the bits of other parameters in its registers as the device holds them.
    doc_.Session().SetExchangeDevice(pending.deviceAddress);
    uint32_t keep = 0;
    {
        std::lock_guard lock(doc_.Mutex());
        keep = SharedRegisterBits(pending, doc_.tags);
    }
    const WriteResult result = writer_->Write(pending, singleWriteValue, keep, true);
    // A stop cuts the write short: it stays queued.
    if (result.stopped) return;
    if (result.outcome == WriteOutcome::NotSent) {
        WriteRefused(pending, singleWriteValue, result);
        return;
    }
    // Read back before the write is settled, so whoever waits for it learns
    // what the device holds.
    if (result.held) StoreReadBack(pending, *result.held, result.heldRegisters);
    if (EndWriteStep(result, pending, singleWriteValue)) {
        job_.SetLastWrite(result);
        JournalWrite(job_.options_.journalDocument, *link_, pending, before, singleWriteValue, result, beforeRegisters);
    }
    if (busyPause_) {
        busyPause_ = false;
        SleepWhile(kBusyPauseMs, [this] { return Active(); });
    }
}

void PollerRun::StoreReadBack(const opcTagInfo& pending, uint32_t held, const std::vector<uint16_t>& heldRegisters) {
    {
        std::lock_guard lock(doc_.Mutex());
        if (opcTagInfo* tag = DocumentTag(pending)) {
            tag->rawValue = static_cast<int32_t>(held);
            if (pending.HasFormat()) tag->registers = heldRegisters;
            tag->status = kStatusGood;
            tag->errorCount = 0;
        }
    }
    doc_.Session().NoteGoodReads({pending.id});
    doc_.Session().Touch();
}

void PollerRun::WriteRefused(const opcTagInfo& pending, uint32_t singleWriteValue, const WriteResult& result) {
    LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): %s, not written", deviceName_.c_str(),
                                Cp1251ToUtf8(pending.name).c_str(), pending.id,
                                TagWriteRefusalText(pending, result.refusal).c_str()));
    job_.SetLastWrite(result);
    std::lock_guard lock(doc_.Mutex());
    bool ownTag = true;
    doc_.Session().Update([&](SessionLive& live) {
        WriteMailbox& mailbox = live.mailbox;
        const bool superseded = !(mailbox.pendingWrite == pending && mailbox.singleWriteValue == singleWriteValue);
        ownTag = !superseded || mailbox.pendingWrite.id != pending.id;
        if (!superseded) mailbox.pollerMode = kPollerPolling;
        live.counters[StateLastWrite] = WriteStatusAbandoned;
    });
    if (!ownTag) return;
    if (opcTagInfo* tag = DocumentTag(pending)) SettleWrite(*tag, kWriteFailed);
}

void PollerRun::CountReply(ExchangeState& c, ReplyOutcome outcome) {
    if (outcome == ReplyOutcome::ReplyGood) {
        ++c[CounterGoodReplies];
        c[CounterConsecutiveFailures] = 0;
        failuresInRow_ = 0;
        c[StateLinkUp] = 1;
        errorPause_ = false;
        if (linkDown_) linkBack_ = true;
        else silentRun_ = 0;
        return;
    }
    switch (outcome) {
        case ReplyOutcome::ReplyException:
            ++c[CounterExceptions];
            break;
        case ReplyOutcome::ReplyTooLong:  // not interpreted: counted as a damaged reply
        case ReplyOutcome::ReplyCrcError:
            ++c[CounterCrcErrors];
            break;
        default:
            ++c[CounterFailures];
            break;
    }
    ++c[CounterConsecutiveFailures];
    ++failuresInRow_;
    // A reply from another device shows the line itself works.
    if (outcome != ReplyOutcome::ReplyMismatch && c[CounterConsecutiveFailures] >= failureLimit_) c[StateLinkUp] = 0;
    if (outcome != ReplyOutcome::ReplyMismatch && failuresInRow_ >= failureLimit_ && !linkDown_ && silentRun_ == 0)
        silentRun_ = failuresInRow_;
    // Silence has waited out its time already; anything else pauses.
    if (outcome != ReplyOutcome::ReplyNone) errorPause_ = true;
}

void PollerRun::ReportLinkChange(uint8_t device) {
    if (linkBack_) {
        linkBack_ = false;
        linkDown_ = false;
        silentRun_ = 0;
        LogMessage(LogMessageLevel,
                   Format("INFO: %s device %u answers again", deviceName_.c_str(), static_cast<unsigned>(device)));
    } else if (silentRun_ != 0 && !linkDown_) {
        linkDown_ = true;
        LogMessage(LogWarning, Format("WARNING: %s no answer from device %u after %u requests", deviceName_.c_str(),
                                      static_cast<unsigned>(device), static_cast<unsigned>(silentRun_)));
        silentRun_ = 0;
    }
}

void PollerRun::ReadOutcome(const modbusRequest& q, const ParsedReply& reply) {
    const ReplyOutcome outcome = reply.outcome;
    if (outcome == ReplyOutcome::ReplyGood) {
        if (LogEnabled(LogDebug))
            LogMessage(LogDebug, Format("DEBUG: %s starting saving data to tags, number=%u", deviceName_.c_str(),
                                        static_cast<unsigned>(polled_.size())));
        StoreData(q, reply.data);
    }
    doc_.Session().Update([&](SessionLive& live) { CountReply(live.counters, outcome); });
    ReportLinkChange(q.device);
    // The polled tags of the request are marked unless the reply came from
    // another device (it says nothing about them).
    if (outcome != ReplyOutcome::ReplyGood && outcome != ReplyOutcome::ReplyMismatch) MarkFailed(q);
}

bool PollerRun::EndWriteStep(const WriteResult& result, const opcTagInfo& pending, uint32_t singleWriteValue) {
    bool ended = false;
    // The document's lock is held throughout, so a hand-over (which marks its
    // tag and queues its write under that lock) comes wholly before or after.
    std::lock_guard lock(doc_.Mutex());
    // The tag's write state to set, if any.
    std::optional<uint8_t> tagState;
    bool ownTag = true;
    doc_.Session().Update([&](SessionLive& live) {
        ExchangeState& c = live.counters;
        WriteMailbox& mailbox = live.mailbox;
        // A new hand-over made while this write was on the line replaces it: it
        // stays queued, and its tag's state is left to its own write.
        const bool superseded = !(mailbox.pendingWrite == pending && mailbox.singleWriteValue == singleWriteValue);
        ownTag = !superseded || mailbox.pendingWrite.id != pending.id;
        auto endWrite = [&] {
            ended = true;
            if (!superseded) mailbox.pollerMode = kPollerPolling;
        };
        // Nothing here tells what the device did with the value: the write
        // stays due and is sent again, but only as often as the retries allow,
        // so a device answering from a wrong address or a noisy line cannot
        // keep it going for ever.
        auto again = [&] {
            if (retries_ > 0) {
                --retries_;
                c[StateLastWrite] = WriteStatusRepeat;
                return;
            }
            endWrite();
            retries_ = kLaterRetries;
            c[StateLastWrite] = WriteStatusAbandoned;
        };

        switch (result.outcome) {
            case WriteOutcome::Verified:
            case WriteOutcome::Accepted:
            case WriteOutcome::Differs:
            case WriteOutcome::NotVerified:
            case WriteOutcome::Broadcast:
                // Taken (or sent to all): done with the write, whatever the
                // read-back found; the tag shows that.
                endWrite();
                c[StateLastWrite] = WriteStatusDone;
                retries_ = kFirstRetries;
                tagState = WriteStateOf(result.outcome);
                return;
            case WriteOutcome::Refused:
            case WriteOutcome::WrittenInPart: {
                if (result.reply != ReplyOutcome::ReplyException) {
                    // The second half's answer was not an exception: a wrong
                    // echo ends it, silence or damage sends the write again.
                    if (result.reply == ReplyOutcome::ReplyMismatch) {
                        endWrite();
                        retries_ = kLaterRetries;
                        c[StateLastWrite] = WriteStatusAbandoned;
                    } else {
                        again();
                    }
                    if (ended) tagState = kWriteFailed;
                    return;
                }
                const uint8_t exceptionCode = result.exceptionCode;
                if (exceptionCode == kExceptionAcknowledge || exceptionCode == kExceptionBusy) {
                    // The device is busy, not refusing: the write stays due and
                    // its tag pending while the retries last, then it counts
                    // as refused.
                    if (retries_ > 0) {
                        --retries_;
                        c[StateLastWrite] = WriteStatusRepeat;
                        busyPause_ = true;
                        return;
                    }
                    endWrite();
                    retries_ = kLaterRetries;
                    c[StateLastWrite] = WriteStatusAbandonedBusy;
                    tagState = kWriteFailed;
                    return;
                }
                // The device itself refused the write. Another code than 1-4
                // is tried again, but only as often as the retries allow.
                tagState = kWriteFailed;
                if (exceptionCode >= 1 && exceptionCode <= 4) {
                    endWrite();
                    retries_ = kLaterRetries;
                    c[StateLastWrite] = exceptionCode == 4 ? WriteStatusAbandonedCode4 : WriteStatusAbandoned;
                } else if (retries_ > 0) {
                    c[StateLastWrite] = WriteStatusRepeat;
                    --retries_;
                } else {
                    endWrite();
                    retries_ = kLaterRetries;
                    c[StateLastWrite] = WriteStatusAbandoned;
                }
                return;
            }
            case WriteOutcome::NoAnswer:
            case WriteOutcome::WrongEcho:
            case WriteOutcome::NotSent:
                // The tag's state is left as it is.
                again();
                return;
        }
    });
    if (tagState && ownTag) {
        if (opcTagInfo* tag = DocumentTag(pending)) SettleWrite(*tag, *tagState);
    }
    // A refusal that is tried again is a refusal all the same.
    return ended || (result.reply == ReplyOutcome::ReplyException && tagState.has_value());
}

void PollerRun::StoreData(const modbusRequest& q, std::span<const uint8_t> reply) {
    const uint16_t first = q.start;
    const auto last = static_cast<uint16_t>(first + q.count - 1);
    const bool trace = LogEnabled(LogDebug);
    std::vector<std::string> lines;
    std::vector<int32_t> read;
    size_t missing = 0;
    {
        std::lock_guard lock(doc_.Mutex());
        for (auto& t : polled_) {
            if (t.deviceAddress != q.device || t.readFunction != q.function) continue;
            if (t.address < first || t.address > last) continue;
            int32_t value = t.rawValue;  // a size of another width keeps what it holds
            std::optional<std::vector<uint16_t>> registers;
            if (t.HasFormat()) {
                // A value format: all of its registers, or left for the request that covers them.
                registers = UnpackTagRegisters(q, reply, t);
                if (!registers) continue;
                value = 0;
            } else if (t.sizeBits == 1 || t.sizeBits == 8 || t.sizeBits == 16 || t.sizeBits == 32) {
                // An 8-bit value is the low byte of its own register; a 32-bit one
                // whose second register lies outside this reply is left for the
                // request that covers it.
                const std::optional<uint32_t> held = UnpackTagValue(q, reply, t);
                if (!held) continue;
                value = static_cast<int32_t>(*held);
                if (trace && (t.sizeBits == 8 || t.sizeBits == 16))
                    lines.push_back(Format(t.sizeBits == 8
                                               ? "DEBUG: %s saving data to tag %s, register addr %u, data 8 bit, %02X"
                                               : "DEBUG: %s saving data to tag %s, register addr %u, data 16 bit, %04X",
                                           deviceName_.c_str(), Cp1251ToUtf8(t.name).c_str(),
                                           static_cast<unsigned>(t.address), static_cast<unsigned>(value)));
            }
            opcTagInfo* tag = DocumentTag(t);
            if (tag == nullptr) {
                ++missing;
                continue;
            }
            tag->rawValue = value;
            if (registers) tag->registers = *registers;
            tag->status = kStatusGood;
            tag->errorCount = 0;
            read.push_back(tag->id);
            t.rawValue = value;
            if (registers) t.registers = std::move(*registers);
            t.status = kStatusGood;
            t.errorCount = 0;
        }
        // Under the document's lock, so a view sees the time with the value.
        doc_.Session().NoteGoodReads(read);
    }
    for (auto& line : lines) LogMessage(LogDebug, std::move(line));
    for (size_t n = 0; n < missing && Active(); ++n)
        AskAndWait(job_.options_.prompt, JobQuestion::Kind::PollerTagMissing, false,
                   [this] { return Active(); });
}

void PollerRun::SplitBack(size_t k) {
    std::vector<modbusRequest> parts = std::move(requests_[k].parts);
    LogMessage(LogWarning, "WARNING: " + FormatRequestLine(deviceName_, k, requests_[k]) +
                               ": the device refused the unused registers (illegal data address); read as " +
                               std::to_string(parts.size()) + " requests from now on");
    // The device did answer; the refusal is the join's, not a failure of the
    // device or of its parameters, which are left as they were.
    doc_.Session().Update([](SessionLive& live) { ++live.counters[CounterExceptions]; });
    // The joined request has passed the priority gate in this pass: so do its parts.
    for (modbusRequest& part : parts) part.skipCounter = part.priority;
    requests_.erase(requests_.begin() + static_cast<long>(k));
    requests_.insert(requests_.begin() + static_cast<long>(k), std::make_move_iterator(parts.begin()),
                     std::make_move_iterator(parts.end()));
}

void PollerRun::MarkFailed(const modbusRequest& q) {
    std::lock_guard lock(doc_.Mutex());
    for (auto& t : polled_) {
        if (t.deviceAddress != q.device || t.readFunction != q.function) continue;
        if (t.address < q.start || t.address > q.last) continue;
        ++t.errorCount;
        t.status = kStatusError;
        if (opcTagInfo* tag = DocumentTag(t)) {
            ++tag->errorCount;
            tag->status = kStatusError;
        }
    }
}

PollerJob::PollerJob(nltConfigDoc& doc, PollerOptions options) : ThreadedJob(doc), options_(std::move(options)) {
    options_.link.stop = stopSignal_;
    // A write queued while a read waits for the shared line goes right after it.
    if (!options_.link.hurry) options_.link.hurry = doc.Session().WriteDueFlag();
    if (options_.passObserver) observers_.push_back(options_.passObserver);
}

PollerOptions PollerJob::ResumeOptions() const {
    PollerOptions options = options_;
    options.link.stop.reset();  // the new job's own
    options.passObserver.reset();
    options.maxPasses = 0;
    return options;
}

std::vector<std::shared_ptr<PassObserver>> PollerJob::PassObservers() {
    std::lock_guard lock(observersMutex_);
    return observers_;
}

void PollerJob::AddPassObserver(std::shared_ptr<PassObserver> observer) {
    std::lock_guard lock(observersMutex_);
    observers_.push_back(std::move(observer));
}

void PollerJob::RemovePassObserver(const PassObserver* observer) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [&](const auto& o) { return o.get() == observer; });
}

PollerJob::~PollerJob() { Join(); }

std::shared_ptr<PollerJob> PollerJob::Start(nltConfigDoc& doc, PollerOptions options, SessionJob* running) {
    const SessionJob kind = options.writeOnly ? SessionJob::Writing : SessionJob::Polling;
    return StartInSession<PollerJob>(doc, kind, std::move(options), running);
}

LinkError PollerJob::Run() {
    PollerRun run(*this);
    return run.Run();
}

}  // namespace nlt
