/*
 * Launch starts the worker, which stores Run's LinkError before setting finished_; Join stops it
 * and joins, except from the worker itself.
 */
#include "jobs/threaded_job.h"

namespace nlt {

void JobThread::Launch() {
    std::lock_guard lock(joinMutex_);
    thread_ = std::thread([this] {
        error_ = Run();
        finished_ = true;
    });
}

void JobThread::Join() {
    stop_ = true;
    stopSignal_->Raise();
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace nlt
