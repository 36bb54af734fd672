#include "jobs/upload.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "jobs/job_line.h"
#include "jobs/read_pass.h"
#include "jobs/transaction.h"
#include "jobs/write_verify.h"
#include "link/frame_log.h"
#include "log/format.h"
#include "log/log.h"
#include "model/read_gap.h"
#include "model/tag_index.h"
#include "protocol/frames.h"
#include "protocol/joined_write.h"
#include "protocol/planner.h"
#include "protocol/tag_write.h"
#include "session/write_handover.h"
#include "session/write_journal.h"
#include "text/encoding.h"

namespace nlt {

namespace {

constexpr unsigned kErrorPauseMs = 100;
constexpr int kFailuresBeforeQuestion = 3;
// A device that answers "busy" or "acknowledge" is asked again this many times,
// after a longer pause, before the answer counts as a refusal.
constexpr int kBusyRetries = 3;
constexpr unsigned kBusyPauseMs = 300;

}  // namespace

const char* ReadBackOutcomeText(ReadBackOutcome outcome) {
    switch (outcome) {
        case ReadBackOutcome::Verified: return "verified";
        case ReadBackOutcome::Differs: return "differs";
        case ReadBackOutcome::NoReadFunction: return "not readable (no read function)";
        case ReadBackOutcome::NoAnswer: return "not readable (no answer)";
        case ReadBackOutcome::WrittenInPart: return "written in part";
    }
    return "";
}

class UploadRun {
public:
    explicit UploadRun(UploadJob& job) : job_(job), doc_(job.doc_), progress_(job.options_.progress) {}
    LinkError Run();

private:
    bool Active() const { return doc_.Session().KeepGoing() && !job_.stop_.load(); }
    // One line of the write journal for the parameter's upload (what it holds in rawValue).
    void Journal(const Link& link, const opcTagInfo& t, const WriteResult& result) const {
        const auto held = before_.find(t.id);
        const auto heldRegisters = beforeRegisters_.find(t.id);
        JournalWrite(job_.options_.journalDocument, link, t,
                     held == before_.end() ? std::nullopt : std::optional<uint32_t>(held->second),
                     static_cast<uint32_t>(t.rawValue), result,
                     heldRegisters == beforeRegisters_.end() ? std::vector<uint16_t>() : heldRegisters->second);
    }
    void MarkTag(int32_t id, uint8_t writeState);
    // What the device was read holding, stored as a reading of the tags; a tag
    // of `differing` shown as written is shown as a refused write instead.
    void StoreReadings(const std::vector<std::pair<int32_t, uint32_t>>& held,
                       const std::vector<int32_t>& differing = {});
    // Reads back the parameters written (with the register values written in
    // rawValue) and compares what the device holds.
    ReadBackSummary ReadBackWritten(Link& link, const FrameLogContext& context, const std::vector<opcTagInfo>& written,
                                    AddressScheme scheme);
    // Sends a joined write (joined_write.h); true when the device took it. A
    // busy device is asked again as for one parameter; any other answer, or
    // none, leaves its parameters to be written one by one.
    bool WriteJoined(Link& link, const FrameLogContext& context, const JoinedWrite& run);
    // The document's read gap: the read-back and the reading of changed values
    // read across unused registers as the poller does.
    unsigned ReadGap() const {
        std::lock_guard lock(doc_.Mutex());
        return ReadGapSetting(doc_.parameters);
    }

    UploadJob& job_;
    nltConfigDoc& doc_;
    UploadProgress* progress_;
    opcDeviceInfo device_;  // the job's own copy
    TagIndex tagIndex_;
    // What the device held before the upload, by id (read with changedOnly).
    std::map<int32_t, uint32_t> before_;
    std::map<int32_t, std::vector<uint16_t>> beforeRegisters_;  // the same, of value formats
    // What the device was read holding, of value formats, by id: what
    // StoreReadings stores for them.
    std::map<int32_t, std::vector<uint16_t>> heldRegisters_;
};

LinkError UploadRun::Run() {
    device_ = doc_.GetDevice();
    const std::unique_ptr<Link> owned = MakeLink(device_, job_.options_.link);
    Link& link = *owned;
    if (const LinkError error = link.Open(); error != LinkError::None) {
        link.LogOpenFailed(device_);
        link.Close();
        doc_.Session().Ended(&job_);
        if (progress_) progress_->Ended(UploadEnd::PortFailed, 0, 0);
        return error;
    }
    link.LogOpened(device_);
    const AddressScheme scheme = LineAddressScheme(device_, job_.options_.link);

    // The upload list: every writable tag, by device, read function and address.
    // The whole document says which registers parameters share.
    const std::vector<opcTagInfo> documentTags = doc_.GetTags();
    std::vector<opcTagInfo> list;
    const std::vector<int32_t>& only = job_.options_.onlyIds;
    for (const auto& t : documentTags)
        if (t.writable == 1 && (only.empty() || std::find(only.begin(), only.end(), t.id) != only.end()))
            list.push_back(t);
    std::stable_sort(list.begin(), list.end(), DeviceOrderLess);
    const FrameLogContext context = MakeFrameLogContext(device_);
    if (job_.options_.changedOnly && !list.empty()) {
        const std::vector<TagRead> reads =
            ReadTagsOnce(link, context, list, device_.maxRequestSize, ReadGap(), [this] { return Active(); }, scheme);
        std::vector<opcTagInfo> changed;
        for (size_t i = 0; i < list.size(); ++i) {
            if (reads[i].outcome == TagReadOutcome::Read) {
                before_[list[i].id] = reads[i].value;
                if (list[i].HasFormat()) beforeRegisters_[list[i].id] = reads[i].registers;
            }
            if (reads[i].outcome == TagReadOutcome::Read && !DiffersFromDocument(list[i], reads[i])) continue;
            changed.push_back(list[i]);
        }
        job_.unchanged_ = static_cast<int>(list.size() - changed.size());
        LogMessage(LogInfo, Format("INFO: %s upload of changed values: %d of %d parameters differ",
                                   context.deviceName.c_str(), static_cast<int>(changed.size()),
                                   static_cast<int>(list.size())));
        list = std::move(changed);
    }
    const int total = static_cast<int>(list.size());
    job_.total_ = total;
    if (progress_) progress_->Started(total);

    WriteVerifier writer(link, context, scheme, [this] { return Active(); });
    size_t p = 0;
    int uploaded = 0;
    int failureRun = 0;
    int busyRun = 0;
    bool goOn = total > 0;
    std::vector<opcTagInfo> written;  // wholly accepted, in upload order, rawValue as written
    std::vector<ReadBack> partial;    // written in part, with what the device holds
    std::vector<std::pair<int32_t, uint32_t>> partialHeld;
    // Set by a damaged, rejected or mismatched reply and cleared by a good one;
    // an unanswered write leaves it as it was.
    bool pause = false;
    auto keepWaiting = [this] { return Active(); };
    auto next = [&] {
        busyRun = 0;
        if (++p >= list.size()) goOn = false;
    };
    // A parameter wholly accepted: counted, shown as written, read back later.
    auto count = [&] {
        ++uploaded;
        job_.uploaded_ = uploaded;
        if (progress_) progress_->Uploaded(uploaded);
    };
    auto accepted = [&](const opcTagInfo& t) {
        count();
        MarkTag(t.id, kWriteDone);
        written.push_back(t);
    };
    // A parameter only partly written: listed with what the device holds, and journaled.
    auto writtenInPart = [&](const opcTagInfo& t, const WriteResult& r) {
        MarkTag(t.id, kWriteFailed);
        Journal(link, t, r);
        ReadBack back;
        back.id = t.id;
        back.name = Cp1251ToUtf8(t.name);
        back.written = static_cast<uint32_t>(t.rawValue);
        back.outcome = ReadBackOutcome::WrittenInPart;
        back.held = r.held.has_value();
        back.deviceValue = r.held.value_or(0);
        if (t.HasFormat()) {
            back.writtenText = JournalRegistersText(t, t.registers);
            if (r.held) {
                back.heldText = JournalRegistersText(t, r.heldRegisters);
                heldRegisters_[t.id] = r.heldRegisters;
            }
        }
        partial.push_back(std::move(back));
        if (r.held) partialHeld.emplace_back(t.id, *r.held);
    };

    // Runs of parameters that may go out in one function 16 request each: not
    // where a register also holds other parameters' bits (those are merged one
    // by one), nor to a device that cannot answer on this line.
    std::vector<JoinedWrite> joins =
        PlanJoinedWrites(list, std::min<size_t>(kMaxWriteRegisters, device_.maxRequestSize));
    std::erase_if(joins, [&](const JoinedWrite& run) {
        if (!DeviceAnswers(scheme, run.device)) return true;
        for (size_t k = 0; k < run.count; ++k)
            if (SharedRegisterBits(list[run.first + k], documentTags) != 0 ||
                (list[run.first + k].HasFormat() && !OwnsRegisters(list[run.first + k], documentTags)))
                return true;
        return false;
    });
    size_t join = 0;  // the first run not yet tried

    while (goOn && Active()) {
        while (join < joins.size() && joins[join].first < p) ++join;
        if (join < joins.size() && joins[join].first == p) {
            const JoinedWrite& run = joins[join++];
            if (WriteJoined(link, context, run)) {
                for (size_t k = 0; k < run.count; ++k) accepted(list[p + k]);
                failureRun = 0;
                pause = false;
                p += run.count - 1;
                next();
                if (progress_) progress_->Step(uploaded);
                continue;
            }
            if (!Active()) break;
        }
        const opcTagInfo& t = list[p];
        // What the document holds, as the grid shows it: the register value
        // (both registers of a 32-bit parameter), whatever its scaling steps.
        const WriteResult r =
            writer.Write(t, static_cast<uint32_t>(t.rawValue), SharedRegisterBits(t, documentTags), false);
        // A stop cuts the exchange short: what came (if anything) is not judged.
        if (r.stopped) break;
        if (r.outcome == WriteOutcome::NotSent) {
            // Never sent, and counted as not written.
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): %s, not written", context.deviceName.c_str(),
                                        Cp1251ToUtf8(t.name).c_str(), t.id,
                                        TagWriteRefusalText(t, r.refusal).c_str()));
            MarkTag(t.id, kWriteFailed);
            next();
            continue;
        }
        // One progress step after every request sent; the last one's below.
        for (size_t i = 1; progress_ && i < r.sent; ++i) progress_->Step(uploaded);
        // A reply that says nothing of what the device did: no reply, or a damaged one.
        const bool unknown = r.reply == ReplyOutcome::ReplyNone || r.reply == ReplyOutcome::ReplyCrcError ||
                             r.reply == ReplyOutcome::ReplyTooLong;

        bool stay = false;  // the parameter is not finished even without a failure
        bool busy = false;
        if (r.reply == ReplyOutcome::ReplyException &&
            (r.exceptionCode == kExceptionAcknowledge || r.exceptionCode == kExceptionBusy)) {
            // Put off, not refused: the write again after a pause, until the
            // retries are spent.
            if (busyRun < kBusyRetries) {
                ++busyRun;
                busy = true;
                stay = true;
            } else {
                LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): the device stayed busy, not written",
                                            context.deviceName.c_str(), Cp1251ToUtf8(t.name).c_str(), t.id));
            }
        }
        if (!busy) {
            switch (r.outcome) {
                case WriteOutcome::Accepted:
                case WriteOutcome::Verified:  // a second request's reply lost, but the device holds the value
                case WriteOutcome::Broadcast:
                    failureRun = 0;
                    pause = false;
                    if (r.outcome != WriteOutcome::Broadcast) {
                        accepted(t);
                        break;
                    }
                    // Sent to every device, which none answers: not read back.
                    count();
                    MarkTag(t.id, kWriteUnverified);
                    Journal(link, t, r);
                    break;
                case WriteOutcome::WrittenInPart:
                    pause = true;
                    if (unknown) {
                        // The second request got no clear answer: the whole write again.
                        ++failureRun;
                        break;
                    }
                    failureRun = 0;
                    writtenInPart(t, r);
                    break;
                case WriteOutcome::Refused:
                    // The device's own refusal (CheckReply takes nothing else for
                    // one): the parameter is done, not written.
                    failureRun = 0;
                    MarkTag(t.id, kWriteFailed);
                    pause = true;
                    Journal(link, t, r);
                    break;
                case WriteOutcome::WrongEcho:
                    // Done, but not counted as written.
                    failureRun = 0;
                    pause = true;
                    Journal(link, t, r);
                    break;
                case WriteOutcome::NoAnswer:
                    if (r.reply == ReplyOutcome::ReplyMismatch) {
                        // Another device or function answered: done, not written.
                        failureRun = 0;
                        pause = true;
                        Journal(link, t, r);
                    } else if (r.reply == ReplyOutcome::ReplyNone) {
                        ++failureRun;
                    } else {
                        ++failureRun;
                        MarkTag(t.id, kWriteFailed);
                        pause = true;
                    }
                    break;
                case WriteOutcome::NotSent:
                case WriteOutcome::Differs:
                case WriteOutcome::NotVerified:
                    break;  // not without a read-back
            }
        }

        if (failureRun > kFailuresBeforeQuestion) {
            const bool noReply = r.reply == ReplyOutcome::ReplyNone;
            const bool yes =
                AskAndWait(job_.options_.prompt,
                           noReply ? JobQuestion::Kind::UploadNoReply : JobQuestion::Kind::UploadWriteError,
                           true, keepWaiting, t.id);
            if (!yes) {
                goOn = false;
                if (r.outcome == WriteOutcome::WrittenInPart)
                    writtenInPart(t, r);
                else
                    Journal(link, t, r);
            }
        }
        if (busy)
            SleepWhile(kBusyPauseMs, keepWaiting);
        else if (pause)
            SleepWhile(kErrorPauseMs, keepWaiting);
        if (failureRun == 0 && !stay) next();
        if (progress_) progress_->Step(uploaded);
    }

    ReadBackSummary summary;
    if (job_.options_.verify && !written.empty() && Active()) {
        summary = ReadBackWritten(link, context, written, scheme);
        if (progress_) progress_->Verified(summary.verified, summary.checked);
    }
    // The journal's line of each parameter written: what its read-back found,
    // or "accepted" when it was not read back (or cannot be).
    for (const opcTagInfo& t : written) {
        WriteResult r;
        r.outcome = summary.done ? WriteOutcome::Verified : WriteOutcome::Accepted;
        for (const ReadBack& b : summary.problems) {
            if (b.id != t.id) continue;
            switch (b.outcome) {
                case ReadBackOutcome::Differs:
                    r.outcome = WriteOutcome::Differs;
                    r.held = b.deviceValue;
                    if (const auto found = heldRegisters_.find(t.id); found != heldRegisters_.end())
                        r.heldRegisters = found->second;
                    break;
                case ReadBackOutcome::NoAnswer:
                    // Taken, as far as its echo says, but not confirmed.
                    r.outcome = WriteOutcome::NotVerified;
                    MarkTag(t.id, kWriteUnverified);
                    break;
                default: r.outcome = WriteOutcome::Accepted; break;
            }
        }
        Journal(link, t, r);
    }
    StoreReadings(partialHeld);
    summary.problems.insert(summary.problems.end(), partial.begin(), partial.end());
    {
        std::lock_guard lock(job_.resultMutex_);
        job_.verification_ = summary;
    }

    // Success only when every parameter was written and, when asked, every
    // one read back holding its value.
    const bool confirmed = !job_.options_.verify || written.empty() || summary.allVerified();
    const UploadEnd closing =
        uploaded != total ? UploadEnd::Stopped : (confirmed ? UploadEnd::Done : UploadEnd::Unconfirmed);
    link.Close();
    // The session hears of the end before the dialog does (and shows the
    // closing text): a job it starts after that must not be stopped by this one.
    doc_.Session().Ended(&job_);
    if (progress_) progress_->Ended(closing, uploaded, total);
    return LinkError::None;
}

ReadBackSummary UploadRun::ReadBackWritten(Link& link, const FrameLogContext& context,
                                           const std::vector<opcTagInfo>& written, AddressScheme scheme) {
    ReadBackSummary summary;
    summary.checked = static_cast<int>(written.size());
    const std::vector<TagRead> reads =
        ReadTagsOnce(link, context, written, device_.maxRequestSize, ReadGap(), [this] { return Active(); }, scheme);
    std::vector<ReadBack> results(written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const opcTagInfo& t = written[i];
        ReadBack& r = results[i];
        r.id = t.id;
        r.name = Cp1251ToUtf8(t.name);
        r.written = static_cast<uint32_t>(t.rawValue);
        switch (reads[i].outcome) {
            case TagReadOutcome::Read:
                r.deviceValue = reads[i].value;
                r.held = true;
                if (t.HasFormat()) {
                    heldRegisters_[t.id] = reads[i].registers;
                    r.writtenText = JournalRegistersText(t, t.registers);
                    r.heldText = JournalRegistersText(t, reads[i].registers);
                }
                r.outcome = DiffersFromDocument(t, reads[i]) ? ReadBackOutcome::Differs : ReadBackOutcome::Verified;
                break;
            case TagReadOutcome::NoReadFunction: r.outcome = ReadBackOutcome::NoReadFunction; break;
            case TagReadOutcome::NoAnswer: r.outcome = ReadBackOutcome::NoAnswer; break;
        }
    }
    // What the device holds is a reading like any other: stored, and a value
    // it does not hold as written is shown as a refused write.
    std::vector<std::pair<int32_t, uint32_t>> held;
    std::vector<int32_t> differing;
    for (const ReadBack& r : results) {
        if (r.outcome != ReadBackOutcome::Verified && r.outcome != ReadBackOutcome::Differs) continue;
        held.emplace_back(r.id, r.deviceValue);
        if (r.outcome == ReadBackOutcome::Differs) differing.push_back(r.id);
    }
    StoreReadings(held, differing);
    for (ReadBack& r : results) {
        if (r.outcome == ReadBackOutcome::Verified) {
            ++summary.verified;
            continue;
        }
        if (r.outcome == ReadBackOutcome::Differs && !r.heldText.empty())
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): written %s, the device holds %s",
                                        context.deviceName.c_str(), r.name.c_str(), r.id, r.writtenText.c_str(),
                                        r.heldText.c_str()));
        else if (r.outcome == ReadBackOutcome::Differs)
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): written %u, the device holds %u",
                                        context.deviceName.c_str(), r.name.c_str(), r.id, r.written, r.deviceValue));
        else
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): %s", context.deviceName.c_str(),
                                        r.name.c_str(), r.id, ReadBackOutcomeText(r.outcome)));
        summary.problems.push_back(std::move(r));
    }
    summary.done = true;
    LogMessage(LogInfo, Format("INFO: %s upload read back: %d of %d parameters verified", context.deviceName.c_str(),
                               summary.verified, summary.checked));
    return summary;
}

bool UploadRun::WriteJoined(Link& link, const FrameLogContext& context, const JoinedWrite& run) {
    auto keepWaiting = [this] { return Active(); };
    Transaction exchange(link, context, keepWaiting);
    const Exchanged done =
        exchange.Run(std::span<const uint8_t>(run.frame.data(), run.frame.size()),
                     RequestTrace{run.device, 16, run.address, run.values[0]},
                     ExchangePolicy{.busyRetries = kBusyRetries, .busyPauseMs = kBusyPauseMs});
    if (done.stopped) return false;
    const ReplyOutcome outcome = done.reply.outcome;
    if (outcome == ReplyOutcome::ReplyGood) return true;
    LogMessage(LogInfo, Format("INFO: %s registers %u-%u not written in one request, %d parameters written one by one",
                               context.deviceName.c_str(), static_cast<unsigned>(run.address),
                               static_cast<unsigned>(run.address + run.values.size() - 1),
                               static_cast<int>(run.count)));
    if (outcome != ReplyOutcome::ReplyNone) SleepWhile(kErrorPauseMs, keepWaiting);
    return false;
}

void UploadRun::StoreReadings(const std::vector<std::pair<int32_t, uint32_t>>& held,
                              const std::vector<int32_t>& differing) {
    if (held.empty()) return;
    std::vector<int32_t> read;
    {
        std::lock_guard lock(doc_.Mutex());
        for (const auto& [id, value] : held) {
            opcTagInfo* tag = tagIndex_.Find(doc_.tags, id);
            if (tag == nullptr) continue;
            tag->rawValue = static_cast<int32_t>(value);
            if (tag->HasFormat())
                if (const auto found = heldRegisters_.find(id); found != heldRegisters_.end())
                    tag->registers = found->second;
            tag->status = kStatusGood;
            tag->errorCount = 0;
            read.push_back(id);
            if (tag->writeState == kWriteDone && std::find(differing.begin(), differing.end(), id) != differing.end())
                tag->writeState = kWriteFailed;
        }
    }
    doc_.Session().NoteGoodReads(read);
    doc_.Session().Touch();
}

void UploadRun::MarkTag(int32_t id, uint8_t writeState) {
    {
        std::lock_guard lock(doc_.Mutex());
        opcTagInfo* tag = tagIndex_.Find(doc_.tags, id);
        if (tag == nullptr) return;
        SettleWrite(*tag, writeState);
    }
    doc_.Session().Touch();
}

UploadJob::UploadJob(nltConfigDoc& doc, UploadOptions options) : ThreadedJob(doc), options_(std::move(options)) {
    options_.link.stop = stopSignal_;
}

UploadJob::~UploadJob() { Join(); }

std::shared_ptr<UploadJob> UploadJob::Start(nltConfigDoc& doc, UploadOptions options, SessionJob* running) {
    return StartInSession<UploadJob>(doc, SessionJob::Upload, std::move(options), running);
}

LinkError UploadJob::Run() {
    UploadRun run(*this);
    return run.Run();
}

}  // namespace nlt
