// One reading of a document's parameters from its device, on a worker thread
// as the job of the document's session, storing nothing into the document:
// the comparison with the device, and the read of a device into a document.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "jobs/read_pass.h"
#include "jobs/threaded_job.h"
#include "link/link.h"
#include "session/open_document.h"

namespace nlt {

struct DeviceReadOptions {
    LinkOptions link;
    // Only the parameters the upload would write (writable 1): a configuration.
    bool writableOnly = false;
};

struct DeviceReading {
    // Copies of the parameters read, as the document held them when the job
    // started, in the document's order.
    std::vector<opcTagInfo> tags;
    // One reading per entry of tags.
    std::vector<TagRead> reads;
    // The job ran to the end of its pass (not stopped, the port opened).
    bool done = false;

    // Parameters with a read function whose reading got no good reply.
    int Unanswered() const;
};

// Stores the values read into the document's parameters of the same id (all
// of them, or those listed in `only`): rawValue, with status good. Returns how
// many were stored. Takes the document's lock.
int StoreReadings(DocumentContent& doc, const DeviceReading& reading, const std::vector<int32_t>* only = nullptr);

class DeviceReadJob final : public ThreadedJob {
public:
    // Starts the reading on a new thread. Empty, with `running` set, while
    // another job of the session runs. The document must outlive the job.
    static std::shared_ptr<DeviceReadJob> Start(nltConfigDoc& doc, DeviceReadOptions options = {},
                                                SessionJob* running = nullptr);

    DeviceReadJob(nltConfigDoc& doc, DeviceReadOptions options);
    ~DeviceReadJob() override;

    // What was read; complete once Finished().
    DeviceReading Reading() const {
        std::lock_guard lock(resultMutex_);
        return reading_;
    }

private:
    LinkError Run() override;

    DeviceReadOptions options_;
    mutable std::mutex resultMutex_;
    DeviceReading reading_;
};

}  // namespace nlt
