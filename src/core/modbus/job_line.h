// The pieces the poller and the upload job share: their own serial port with
// the document's line settings (or a path given by the caller), recovery of a
// port that vanished, interruptible waits and questions to the user.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "model/records.h"
#include "modbus/frames.h"
#include "modbus/jobs.h"
#include "modbus/serial_port.h"

namespace nlt {

struct JobLineOptions;

class JobLine {
public:
    JobLine(const opcDeviceInfo& device, const JobLineOptions& options);

    // Opens the port (the given path, else COM<comPort> through the port map).
    bool Open();
    void Close() { port_.Close(); }

    // One exchange with the device's reply time-out. While the port is lost the
    // exchange tries to reopen the same path at most once per reopen interval
    // and otherwise just waits out the reply window, returning 0.
    size_t Exchange(const RequestFrame& frame, bool send, ReplyBuffer& reply);

    // The port is open and has not vanished.
    bool Up() const { return port_.IsOpen() && !port_.Lost(); }
    const FrameLogContext& LogContext() const { return context_; }
    const std::string& DevicePath() const { return port_.DevicePath(); }

private:
    void TryReopen();

    SerialPort port_;
    std::string path_;
    unsigned comPort_;
    uint32_t baudRate_;
    uint8_t parity_;
    uint8_t stopBits_;
    unsigned timeoutMs_;
    std::chrono::milliseconds reopenInterval_;
    std::chrono::steady_clock::time_point nextReopen_{};
    FrameLogContext context_;
};

// Sleeps up to `ms`, in short slices, while keepGoing() holds.
void SleepWhile(unsigned ms, const std::function<bool()>& keepGoing);

// Posts a question through `prompt` and waits for the answer while keepWaiting()
// holds. Without a prompt, or when the wait is given up, the answer is No.
bool AskAndWait(JobPrompt* prompt, JobQuestion::Kind kind, const std::string& text, bool yesNo,
                const std::function<bool()>& keepWaiting);

// A real value truncated toward zero to 64 bits (NaN gives 0, out of range saturates).
int64_t TruncateToInt64(double v);

}  // namespace nlt
