/*
 * Reads a document's parameters from its device on the job's thread, and stores chosen readings
 * back into the document on request. Run copies the parameters under the document's lock and opens
 * the line through OnOpenLine. It reads each copied tag once and publishes the whole reading under
 * resultMutex_, but only when the line opened. StoreReadings later copies the good readings into
 * the live parameters, matched by id. The job's stop signal is also put into the link options, so
 * a stop reaches the open line as well as the pass.
 */
#include "jobs/device_read.h"

#include <algorithm>

#include "jobs/job_line.h"
#include "link/frame_log.h"
#include "log/format.h"
#include "log/log.h"
#include "model/read_gap.h"
#include "model/tag_index.h"

namespace nlt {

// Counts only NoAnswer outcomes; readings with other failures are not counted here.
int DeviceReading::Unanswered() const {
    int n = 0;
    for (const TagRead& r : reads)
        if (r.outcome == TagReadOutcome::NoAnswer) ++n;
    return n;
}

// Walks tags and reads in step up to the shorter of the two, all under one hold of the document's
// lock. Example: outcomes Read, NoAnswer, Read with `only` holding just the third id stores 1.
int StoreReadings(DocumentContent& doc, const DeviceReading& reading, const std::vector<int32_t>* only) {
    TagIndex index;
    int stored = 0;
    std::lock_guard lock(doc.Mutex());
    for (size_t i = 0; i < reading.tags.size() && i < reading.reads.size(); ++i) {
        const TagRead& r = reading.reads[i];
        if (r.outcome != TagReadOutcome::Read) continue;
        if (only && std::find(only->begin(), only->end(), r.id) == only->end()) continue;
        // A parameter removed from the document since the job copied it is skipped rather than
        // stored.
        opcTagInfo* tag = index.Find(doc.tags, r.id);
        if (tag == nullptr) continue;
        tag->rawValue = static_cast<int32_t>(r.value);
        // Register words are copied only for formatted tags; the others keep what they had.
        if (tag->HasFormat()) tag->registers = r.registers;
        tag->status = kStatusGood;
        tag->errorCount = 0;
        ++stored;
    }
    return stored;
}

DeviceReadJob::DeviceReadJob(nltConfigDoc& doc, DeviceReadOptions options)
    : ThreadedJob(doc), options_(std::move(options)) {
    // The link shares the job's stop signal, so stopping the job can also cut short a wait on the
    // line.
    options_.link.stop = stopSignal_;
}

DeviceReadJob::~DeviceReadJob() { Join(); }

std::shared_ptr<DeviceReadJob> DeviceReadJob::Start(nltConfigDoc& doc, DeviceReadOptions options,
                                                    SessionJob* running) {
    return StartInSession<DeviceReadJob>(doc, SessionJob::Reading, std::move(options), running);
}

LinkError DeviceReadJob::Run() {
    const opcDeviceInfo device = doc_.GetDevice();
    DeviceReading reading;
    unsigned gap = 0;
    {
        std::lock_guard lock(doc_.Mutex());
        // The gap setting and the tag copies are taken under one lock. The pass then works on this
        // snapshot while the document is free to change.
        gap = ReadGapSetting(doc_.parameters);
        for (const opcTagInfo& t : doc_.tags)
            if (!options_.writableOnly || t.writable == 1) reading.tags.push_back(t);
    }
    // The pass goes on only while the session still wants it and the job has not been told to
    // stop.
    auto active = [this] { return doc_.Session().KeepGoing() && !stop_.load(); };
    const FrameLogContext context = MakeFrameLogContext(device);
    const LinkError error = OnOpenLine(device, options_.link, [&](Link& link) {
        reading.reads = ReadTagsOnce(link, context, reading.tags, device.maxRequestSize, gap, active,
                                     LineAddressScheme(device, options_.link));
        // Checked after the pass, so `done` is false when a stop cut the pass short.
        reading.done = active();
    });
    // When the line did not open, reading_ keeps its default value, with done false and no tags.
    if (error == LinkError::None) {
        LogMessage(LogInfo, Format("INFO: %s read %zu parameters, %d without an answer", context.deviceName.c_str(),
                                   reading.tags.size(), reading.Unanswered()));
        std::lock_guard lock(resultMutex_);
        reading_ = std::move(reading);
    }
    // Reached on both paths, after the result is published, so the session sees the job end only
    // once Reading() is complete.
    doc_.Session().Ended(this);
    return error;
}

}  // namespace nlt
