#include "jobs/upload.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "jobs/job_line.h"
#include "jobs/read_pass.h"
#include "jobs/reply_check.h"
#include "log/format.h"
#include "log/log.h"
#include "model/read_gap.h"
#include "model/tag_index.h"
#include "protocol/frames.h"
#include "protocol/joined_write.h"
#include "protocol/planner.h"
#include "protocol/register_unpack.h"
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
    void Journal(const Link& link, const opcTagInfo& t, const std::string& outcome) const {
        const auto held = before_.find(t.id);
        WriteJournal::Append(JournalEntry{job_.options_.journalDocument, link.Name(), t.deviceAddress, t.id,
                                          Cp1251ToUtf8(t.name),
                                          held == before_.end() ? std::string() : JournalValueText(t, held->second),
                                          JournalValueText(t, static_cast<uint32_t>(t.rawValue)), outcome});
    }
    void MarkTag(int32_t id, uint8_t writeState);
    // Reads back the parameters written (with the register values written in
    // rawValue) and compares what the device holds.
    ReadBackSummary ReadBackWritten(Link& link, const FrameLogContext& context, const std::vector<opcTagInfo>& written);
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
    ReplyBuffer reply_{};
    // What the device held before the upload, by id (read with changedOnly).
    std::map<int32_t, uint32_t> before_;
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

    // The upload list: every writable tag, by device, read function and address.
    std::vector<opcTagInfo> list;
    const std::vector<int32_t>& only = job_.options_.onlyIds;
    for (const auto& t : doc_.GetTags())
        if (t.writable == 1 && (only.empty() || std::find(only.begin(), only.end(), t.id) != only.end()))
            list.push_back(t);
    std::stable_sort(list.begin(), list.end(), DeviceOrderLess);
    const FrameLogContext context = MakeFrameLogContext(device_);
    if (job_.options_.changedOnly && !list.empty()) {
        const std::vector<TagRead> reads =
            ReadTagsOnce(link, context, list, device_.maxRequestSize, ReadGap(), [this] { return Active(); });
        std::vector<opcTagInfo> changed;
        for (size_t i = 0; i < list.size(); ++i) {
            if (reads[i].outcome == TagReadOutcome::Read) before_[list[i].id] = reads[i].value;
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

    size_t p = 0;
    int uploaded = 0;
    int failureRun = 0;
    int busyRun = 0;
    bool goOn = total > 0;
    size_t part = 0;  // the request of the parameter's write that is due
    std::vector<opcTagInfo> written;  // in upload order, rawValue as written
    // Set by a damaged, rejected or mismatched reply and cleared by a good one;
    // an unanswered write leaves it as it was.
    bool pause = false;
    auto keepWaiting = [this] { return Active(); };
    auto next = [&] {
        part = 0;
        busyRun = 0;
        if (++p >= list.size()) goOn = false;
    };

    // Runs of parameters that may go out in one function 16 request each.
    const std::vector<JoinedWrite> joins =
        PlanJoinedWrites(list, std::min<size_t>(kMaxWriteRegisters, device_.maxRequestSize));
    size_t join = 0;  // the first run not yet tried

    while (goOn && Active()) {
        while (join < joins.size() && joins[join].first < p) ++join;
        if (part == 0 && join < joins.size() && joins[join].first == p) {
            const JoinedWrite& run = joins[join++];
            if (WriteJoined(link, context, run)) {
                for (size_t k = 0; k < run.count; ++k) {
                    ++uploaded;
                    job_.uploaded_ = uploaded;
                    if (progress_) progress_->Uploaded(uploaded);
                    MarkTag(list[p + k].id, kWriteDone);
                    written.push_back(list[p + k]);
                }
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
        const TagWrite plan = PlanTagWrite(t, static_cast<uint32_t>(t.rawValue));
        if (plan.refusal != TagWriteRefusal::None) {
            // Never sent, and counted as not written.
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): %s, not written", context.deviceName.c_str(),
                                        Cp1251ToUtf8(t.name).c_str(), t.id,
                                        TagWriteRefusalText(t, plan.refusal).c_str()));
            MarkTag(t.id, kWriteFailed);
            next();
            continue;
        }
        const WriteFrame& frame = plan.frames[part];
        LogWriteRequest(context, t.deviceAddress, t.writeFunction, plan.addresses[part], plan.values[part]);

        const size_t length = link.Exchange(frame.data(), frame.size(), true, reply_);
        // A stop cuts the exchange short: what came (if anything) is not judged.
        if (!Active()) break;
        const ParsedReply reply = CheckReply(context, frame.data(), reply_.data(), length, false, 16);
        const ReplyOutcome outcome = reply.outcome;

        bool stay = false;  // the parameter is not finished even without a failure
        bool busy = false;
        if (outcome == ReplyOutcome::ReplyException &&
            (reply.exceptionCode == kExceptionAcknowledge || reply.exceptionCode == kExceptionBusy)) {
            // Put off, not refused: the same request again after a pause, until
            // the retries are spent.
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
            switch (outcome) {
                case ReplyOutcome::ReplyGood:
                    failureRun = 0;
                    pause = false;
                    if (part + 1 < plan.count) {
                        ++part;
                        stay = true;
                    } else {
                        ++uploaded;
                        job_.uploaded_ = uploaded;
                        if (progress_) progress_->Uploaded(uploaded);
                        MarkTag(t.id, kWriteDone);
                        written.push_back(t);
                    }
                    break;
                case ReplyOutcome::ReplyMismatch:
                    // Done, but not counted as written.
                    failureRun = 0;
                    pause = true;
                    Journal(link, t, "no answer");
                    break;
                case ReplyOutcome::ReplyException:
                    // The device's own refusal (CheckReply takes nothing else for
                    // one): the parameter is done, not written.
                    MarkTag(t.id, kWriteFailed);
                    pause = true;
                    Journal(link, t, "refused (code " + std::to_string(reply.exceptionCode) + ")");
                    break;
                case ReplyOutcome::ReplyTooLong:  // not interpreted: a damaged reply
                case ReplyOutcome::ReplyCrcError:
                    ++failureRun;
                    MarkTag(t.id, kWriteFailed);
                    pause = true;
                    break;
                case ReplyOutcome::ReplyNone:
                    ++failureRun;
                    break;
            }
        }

        if (failureRun > kFailuresBeforeQuestion) {
            const bool noReply = outcome == ReplyOutcome::ReplyNone;
            const bool yes =
                AskAndWait(job_.options_.prompt,
                           noReply ? JobQuestion::Kind::UploadNoReply : JobQuestion::Kind::UploadWriteError,
                           true, keepWaiting, t.id);
            if (!yes) {
                goOn = false;
                Journal(link, t, "no answer");
            }
        }
        if (outcome != ReplyOutcome::ReplyNone) reply_.fill(0);
        if (busy)
            SleepWhile(kBusyPauseMs, keepWaiting);
        else if (pause)
            SleepWhile(kErrorPauseMs, keepWaiting);
        if (failureRun == 0 && !stay) next();
        if (progress_) progress_->Step(uploaded);
    }

    ReadBackSummary summary;
    if (job_.options_.verify && !written.empty() && Active()) {
        summary = ReadBackWritten(link, context, written);
        if (progress_) progress_->Verified(summary.verified, summary.checked);
        std::lock_guard lock(job_.resultMutex_);
        job_.verification_ = summary;
    }
    // The journal's line of each parameter written: what its read-back found,
    // or "accepted" when it was not read back.
    for (const opcTagInfo& t : written) {
        std::string outcome = summary.done ? "verified" : "accepted";
        for (const ReadBack& r : summary.problems) {
            if (r.id != t.id) continue;
            outcome = r.outcome == ReadBackOutcome::Differs
                          ? "differs (device holds " + JournalValueText(t, r.deviceValue) + ")"
                          : "accepted";
        }
        Journal(link, t, outcome);
    }

    const UploadEnd closing = uploaded == total ? UploadEnd::Done : UploadEnd::Stopped;
    link.Close();
    // The session hears of the end before the dialog does (and shows the
    // closing text): a job it starts after that must not be stopped by this one.
    doc_.Session().Ended(&job_);
    if (progress_) progress_->Ended(closing, uploaded, total);
    return LinkError::None;
}

ReadBackSummary UploadRun::ReadBackWritten(Link& link, const FrameLogContext& context,
                                           const std::vector<opcTagInfo>& written) {
    ReadBackSummary summary;
    summary.checked = static_cast<int>(written.size());
    const std::vector<TagRead> reads =
        ReadTagsOnce(link, context, written, device_.maxRequestSize, ReadGap(), [this] { return Active(); });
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
                r.outcome = DiffersFromDocument(t, reads[i]) ? ReadBackOutcome::Differs : ReadBackOutcome::Verified;
                break;
            case TagReadOutcome::NoReadFunction: r.outcome = ReadBackOutcome::NoReadFunction; break;
            case TagReadOutcome::NoAnswer: r.outcome = ReadBackOutcome::NoAnswer; break;
        }
    }
    // What the device holds is a reading like any other: stored, and a value
    // it does not hold as written is shown as a refused write.
    std::vector<int32_t> read;
    {
        std::lock_guard lock(doc_.Mutex());
        for (const ReadBack& r : results) {
            if (r.outcome != ReadBackOutcome::Verified && r.outcome != ReadBackOutcome::Differs) continue;
            opcTagInfo* tag = tagIndex_.Find(doc_.tags, r.id);
            if (tag == nullptr) continue;
            tag->rawValue = static_cast<int32_t>(r.deviceValue);
            tag->status = kStatusGood;
            tag->errorCount = 0;
            read.push_back(r.id);
            if (r.outcome == ReadBackOutcome::Differs && tag->writeState == kWriteDone) tag->writeState = kWriteFailed;
        }
    }
    doc_.Session().NoteGoodReads(read);
    doc_.Session().Touch();
    for (ReadBack& r : results) {
        if (r.outcome == ReadBackOutcome::Verified) {
            ++summary.verified;
            continue;
        }
        if (r.outcome == ReadBackOutcome::Differs)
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
    for (int busy = 0;; ++busy) {
        LogWriteRequest(context, run.device, 16, run.address, run.values[0]);
        const size_t length = link.Exchange(run.frame.data(), run.frame.size(), true, reply_);
        if (!Active()) return false;
        const ParsedReply reply = CheckReply(context, run.frame.data(), reply_.data(), length, false, 16);
        const ReplyOutcome outcome = reply.outcome;
        const uint8_t code = reply.exceptionCode;
        if (outcome != ReplyOutcome::ReplyNone) reply_.fill(0);
        if (outcome == ReplyOutcome::ReplyGood) return true;
        if (outcome == ReplyOutcome::ReplyException && (code == kExceptionAcknowledge || code == kExceptionBusy) &&
            busy < kBusyRetries) {
            SleepWhile(kBusyPauseMs, keepWaiting);
            continue;
        }
        LogMessage(LogInfo, Format("INFO: %s registers %u-%u not written in one request, %d parameters written one by one",
                                   context.deviceName.c_str(), static_cast<unsigned>(run.address),
                                   static_cast<unsigned>(run.address + run.values.size() - 1),
                                   static_cast<int>(run.count)));
        if (outcome != ReplyOutcome::ReplyNone) SleepWhile(kErrorPauseMs, keepWaiting);
        return false;
    }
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
