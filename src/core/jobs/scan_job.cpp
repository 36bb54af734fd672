/*
 * Runs the bus scan on a thread of its own: Start builds the job and launches it, and Run scans
 * over a LinkScanLine and reports the result through ended before the job counts as Finished.
 */
#include "jobs/scan_job.h"

#include "jobs/link_scan_line.h"

namespace nlt {

ScanJob::ScanJob(ScanJobOptions options) : options_(std::move(options)) { options_.link.stop = stopSignal_; }

ScanJob::~ScanJob() { Join(); }

std::shared_ptr<ScanJob> ScanJob::Start(ScanJobOptions options) {
    auto job = std::make_shared<ScanJob>(std::move(options));
    job->Launch();
    return job;
}

LinkError ScanJob::Run() {
    LinkScanLine line(options_.line, options_.link);
    ScanCallbacks callbacks = options_.callbacks;
    // The scan goes on only while the job is not stopped and the caller's keepGoing, if any, still
    // agrees.
    callbacks.keepGoing = [this, asked = options_.callbacks.keepGoing] { return !stop_ && (!asked || asked()); };
    result_ = RunScan(line, options_.scan, callbacks);
    if (options_.ended) options_.ended(result_);
    return result_.openError;
}

}  // namespace nlt
