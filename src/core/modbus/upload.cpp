#include "modbus/upload.h"

#include <algorithm>
#include <string>
#include <vector>

#include "log/format.h"
#include "log/log.h"
#include "modbus/frames.h"
#include "modbus/job_line.h"
#include "modbus/planner.h"
#include "modbus/value_codec.h"
#include "modbus/write_handover.h"
#include "model/tag_index.h"
#include "text/encoding.h"

namespace nlt {

namespace {

constexpr unsigned kErrorPauseMs = 100;
constexpr int kFailuresBeforeQuestion = 3;

// The value a parameter carries to the device, 32 bits wide: the engineering
// value converted back when the tag has scaling steps (value type 4 through
// the real path, every other type through the integer path), else rawValue.
uint32_t UploadValue(const opcTagInfo& tag) {
    if (tag.corrections.empty()) return static_cast<uint32_t>(tag.rawValue);
    if (tag.valueType == 4) return static_cast<uint32_t>(TruncateToInt64(static_cast<double>(RealToDevice(tag))));
    return static_cast<uint32_t>(IntegerToDevice(tag));
}

}  // namespace

class UploadRun {
public:
    explicit UploadRun(UploadJob& job) : job_(job), doc_(job.doc_), progress_(job.options_.progress) {}
    int Run();

private:
    bool Active() const { return doc_.Session().KeepGoing() && !job_.stop_.load(); }
    void MarkTag(int32_t id, uint8_t writeState);

    UploadJob& job_;
    nltConfigDoc& doc_;
    UploadProgress* progress_;
    opcDeviceInfo device_;  // the job's own copy
    TagIndex tagIndex_;
    ReplyBuffer reply_{};
};

int UploadRun::Run() {
    device_ = doc_.GetDevice();
    const std::unique_ptr<Link> link = MakeLink(device_, job_.options_.line);
    Link& line = *link;
    if (const LinkError error = line.Open(); error != LinkError::None) {
        job_.error_ = error;
        line.LogOpenFailed(device_);
        line.Close();
        doc_.Session().Ended(&job_);
        if (progress_) progress_->Ended(-1, std::string());
        return -1;
    }
    line.LogOpened(device_);

    // The upload list: every writable tag, by device, read function and address.
    std::vector<opcTagInfo> list;
    for (const auto& t : doc_.GetTags())
        if (t.writable == 1) list.push_back(t);
    std::stable_sort(list.begin(), list.end(), DeviceOrderLess);
    const int total = static_cast<int>(list.size());
    job_.total_ = total;
    if (progress_) progress_->Started(total, kUploadStartedText);

    const FrameLogContext context = MakeFrameLogContext(device_);
    size_t p = 0;
    int uploaded = 0;
    int failureRun = 0;
    bool goOn = total > 0;
    bool secondHalf = false;  // of a 32-bit parameter: its low word is due
    // Set by a damaged, rejected or mismatched reply and cleared by a good one;
    // an unanswered write leaves it as it was.
    bool pause = false;
    auto keepWaiting = [this] { return Active(); };

    while (goOn && Active()) {
        const opcTagInfo& t = list[p];
        if (!WriteAddressInRange(t)) {
            // Its low 16 address bits would name another register: never sent,
            // and counted as not written.
            LogMessage(LogError, Format("ERROR: %s parameter %s (id %d): %s, not written", context.deviceName.c_str(),
                                        Cp1251ToUtf8(t.name).c_str(), t.id, WriteAddressOutOfRangeText(t).c_str()));
            if (++p >= list.size()) goOn = false;
            continue;
        }
        const bool wide = t.sizeBits > 16;
        const uint32_t value = UploadValue(t);
        uint16_t address = static_cast<uint16_t>(t.writeAddress);
        uint16_t reg = static_cast<uint16_t>(value & 0xFFFF);
        if (wide) {
            // Two registers, the high word at writeAddress, the low word after it.
            reg = secondHalf ? static_cast<uint16_t>(value & 0xFFFF) : static_cast<uint16_t>(value >> 16);
            if (secondHalf) address = static_cast<uint16_t>(address + 1);
        }
        const RequestFrame frame = BuildWriteRequest(t.deviceAddress, t.writeFunction, address, reg);
        LogWriteRequest(context, t.deviceAddress, t.writeFunction, address, reg);

        const size_t length = line.Exchange(frame.data(), frame.size(), true, reply_);
        // A stop cuts the exchange short: what came (if anything) is not judged.
        if (!Active()) break;
        const ReplyOutcome outcome = CheckReply(context, frame.data(), reply_.data(), length, false, 16).outcome;

        bool stay = false;  // the parameter is not finished even without a failure
        switch (outcome) {
            case ReplyOutcome::ReplyGood:
                failureRun = 0;
                pause = false;
                if (wide && !secondHalf) {
                    secondHalf = true;
                    stay = true;
                } else {
                    ++uploaded;
                    job_.uploaded_ = uploaded;
                    if (progress_) progress_->Uploaded(uploaded);
                    MarkTag(t.id, kWriteDone);
                }
                break;
            case ReplyOutcome::ReplyMismatch:
                // Done, but not counted as written.
                failureRun = 0;
                pause = true;
                break;
            case ReplyOutcome::ReplyException:
                // The device's own refusal (CheckReply takes nothing else for
                // one): the parameter is done, not written.
                MarkTag(t.id, kWriteFailed);
                pause = true;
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

        if (failureRun > kFailuresBeforeQuestion) {
            const bool noReply = outcome == ReplyOutcome::ReplyNone;
            const bool yes =
                AskAndWait(job_.options_.prompt,
                           noReply ? JobQuestion::Kind::UploadNoReply : JobQuestion::Kind::UploadWriteError,
                           noReply ? kUploadNoReplyQuestion : kUploadWriteErrorQuestion, true, keepWaiting);
            if (!yes) goOn = false;
        }
        if (outcome != ReplyOutcome::ReplyNone) reply_.fill(0);
        if (pause) SleepWhile(kErrorPauseMs, keepWaiting);
        if (failureRun == 0 && !stay) {
            ++p;
            secondHalf = false;
            if (p >= list.size()) goOn = false;
        }
        if (progress_) progress_->Step(uploaded);
    }

    const char* closing = uploaded == total ? kUploadDoneText : kUploadStoppedText;
    line.Close();
    // The session hears of the end before the dialog does (and shows the
    // closing text): a job it starts after that must not be stopped by this one.
    doc_.Session().Ended(&job_);
    if (progress_) progress_->Ended(0, closing);
    return 0;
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

UploadJob::UploadJob(nltConfigDoc& doc, UploadOptions options) : doc_(doc), options_(std::move(options)) {
    options_.line.stop = stopSignal_;
}

UploadJob::~UploadJob() { Join(); }

std::shared_ptr<UploadJob> UploadJob::Start(nltConfigDoc& doc, UploadOptions options, std::string* refusal) {
    std::shared_ptr<UploadJob> job;
    doc.Session().Start(
        SessionJob::Upload,
        [&]() -> std::shared_ptr<WorkerJob> {
            job = std::make_shared<UploadJob>(doc, std::move(options));
            job->Launch();
            return job;
        },
        refusal);
    return job;
}

void UploadJob::Launch() {
    std::lock_guard lock(joinMutex_);
    thread_ = std::thread([this] {
        UploadRun run(*this);
        exitCode_ = run.Run();
        finished_ = true;
    });
}

void UploadJob::Join() {
    stop_ = true;
    stopSignal_->Raise();
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace nlt
