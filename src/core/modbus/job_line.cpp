/*
 * Runs one device's serial line for a job: it opens the port by path or by port number, raises a
 * too-short reply time-out to the line's floor, and before each exchange tries to reopen a port
 * that is down, at most once per reopen interval. Free helpers sleep or wait for a prompt's answer
 * in slices of 50 ms so that a stopped job ends its wait quickly.
 */
#include "modbus/job_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "log/format.h"
#include "log/log.h"
#include "modbus/poller.h"
#include "text/encoding.h"

namespace nlt {

JobLine::JobLine(const opcDeviceInfo& device, const JobLineOptions& options)
    : path_(options.portPath),
      comPort_(device.comPort),
      baudRate_(device.baudRate),
      parity_(device.parity),
      stopBits_(device.stopBits),
      timeoutMs_(device.responseTimeout),
      reopenInterval_(options.reopenIntervalMs),
      context_(MakeFrameLogContext(device)) {
    port_.SetEarlyEnd(options.earlyEnd);
    port_.SetLogContext(context_);
}

bool JobLine::Open() {
    const bool opened = !path_.empty() ? port_.OpenPath(path_, baudRate_, parity_, stopBits_)
                                       : port_.Open(comPort_, baudRate_, parity_, stopBits_);
    const unsigned floorMs = SerialPort::ReplyTimeoutFloorMs(baudRate_);
    // The time-out is raised only after a successful open, and the raised value is used for every
    // later exchange.
    if (opened && timeoutMs_ < floorMs) {
        LogMessage(LogWarning, Format("WARNING: %s reply time-out %u ms is shorter than the line allows at %u baud, "
                                      "%u ms used",
                                      context_.deviceName.c_str(), timeoutMs_, static_cast<unsigned>(baudRate_),
                                      floorMs));
        timeoutMs_ = floorMs;
    }
    return opened;
}

void JobLine::TryReopen() {
    const auto now = std::chrono::steady_clock::now();
    // Rate-limits reopen attempts; the next allowed time is set before the attempt, so a failed
    // attempt also waits a full interval.
    if (now < nextReopen_) return;
    nextReopen_ = now + reopenInterval_;
    // An unplugged adapter takes its device node with it; trying to open a
    // missing path would only repeat "Can't open" every second.
    const std::string& path = port_.DevicePath();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    if (port_.Reopen()) {
        LogMessage(LogInfo, "INFO: " + context_.deviceName + " serial port " + path + " reopened");
    }
}

size_t JobLine::Exchange(const RequestFrame& frame, bool send, ReplyBuffer& reply) {
    // A port that is down gets a reopen attempt first; the exchange is made either way.
    if (!Up()) TryReopen();
    return port_.WriteData(frame.data(), frame.size(), send, timeoutMs_, reply);
}

void SleepWhile(unsigned ms, const std::function<bool()>& keepGoing) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    while (keepGoing()) {
        const auto now = steady_clock::now();
        if (now >= end) return;
        // Sleeps in slices of at most 50 ms, checking keepGoing before each: 120 ms sleeps 50, 50,
        // then 20.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(50)));
    }
}

bool AskAndWait(JobPrompt* prompt, JobQuestion::Kind kind, const std::string& text, bool yesNo,
                const std::function<bool()>& keepWaiting) {
    if (prompt == nullptr) return false;
    auto question = std::make_shared<JobQuestion>(kind, text, yesNo);
    prompt->Ask(question);
    bool yes = false;
    // Checks keepWaiting every 50 ms while no answer has come.
    while (!question->WaitFor(std::chrono::milliseconds(50), yes)) {
        if (!keepWaiting()) {
            // Nobody answered before the job was stopped: a late answer is ignored.
            question->Answer(false);
            return false;
        }
    }
    return yes;
}

int64_t TruncateToInt64(double v) {
    if (std::isnan(v)) return 0;
    // 2^63 and above saturate to INT64_MAX and values below -2^63 to INT64_MIN; the rest truncate
    // toward zero, so -2.7 gives -2.
    if (v >= 9223372036854775808.0) return INT64_MAX;
    if (v < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

}  // namespace nlt
