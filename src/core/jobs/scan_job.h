// The bus scan as a job: RunScan (bus_scan.h) over a LinkScanLine on a thread
// of its own, started, stopped and ended as every job is (threaded_job.h). It
// is no job of a document's session: the desktop program refuses a scan while
// the document's session runs a job, the command line scans without one.
#pragma once

#include <functional>
#include <memory>

#include "jobs/bus_scan.h"
#include "jobs/threaded_job.h"
#include "link/link.h"
#include "model/records.h"

namespace nlt {

struct ScanJobOptions {
    // Where the link goes: a port number, or the connection type and address.
    opcDeviceInfo line;
    // A device path, a factory, a tap; the stop is the job's own.
    LinkOptions link;
    ScanOptions scan;
    // Called on the job's thread; keepGoing, when given, is asked beside the job's stop.
    ScanCallbacks callbacks;
    // Called on the job's thread with the result once the scan is over, before Finished().
    std::function<void(const ScanResult&)> ended;
};

class ScanJob final : public JobThread {
public:
    // Starts the scan on a new thread.
    static std::shared_ptr<ScanJob> Start(ScanJobOptions options);

    explicit ScanJob(ScanJobOptions options);
    ~ScanJob() override;

    // What the scan found; read it once Finished(). Error() is its openError.
    const ScanResult& Result() const { return result_; }

private:
    LinkError Run() override;

    ScanJobOptions options_;
    ScanResult result_;  // written by the job's thread before it is Finished()
};

}  // namespace nlt
