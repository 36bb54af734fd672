// A serial port opened only to listen to a line that another master drives.
// It never sends a byte: it has no call that writes, and it leaves the modem
// lines as the port's own open sets them. Opened through SerialPort (the port
// map, the line settings, the exclusive use), then only read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link_error.h"
#include "link/serial_port.h"
#include "link/stop_signal.h"

namespace nlt {

class LineListener {
public:
    // Opens COM<portNumber> through the port map, or `path` when it is not
    // empty. parity and stopBits have the device record's codes. None, or why
    // it failed.
    LinkError Open(const std::string& path, unsigned portNumber, uint32_t baudRate, uint8_t parity, uint8_t stopBits);
    void Close() { port_.Close(); }
    const std::string& DevicePath() const { return port_.DevicePath(); }

    // Waits up to `timeout` for bytes and reads what has come, at most `size`.
    // 0 on a time-out, on a stop, and once the port has vanished (Lost()).
    size_t Read(uint8_t* buffer, size_t size, std::chrono::milliseconds timeout);
    // The port went away (adapter unplugged, the other end closed).
    bool Lost() const { return lost_ || !port_.IsOpen(); }

    // Waits end when `stop` is raised. Must outlive the listener.
    void SetStop(const StopSignal* stop) { stop_ = stop; }

private:
    SerialPort port_;
    const StopSignal* stop_ = nullptr;
    bool lost_ = false;
};

}  // namespace nlt
