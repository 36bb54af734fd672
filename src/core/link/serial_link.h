// The serial line of a device record as a Link: its own SerialPort opened with
// the record's line settings (or a path given by the caller), with recovery of
// a port that vanished.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/link.h"
#include "link/serial_port.h"

namespace nlt {

class SerialLink final : public Link {
public:
    SerialLink(const opcDeviceInfo& device, const LinkOptions& options);

    // Opens the given path, else COM<comPort> through the port map.
    LinkError Open() override;
    void Close() override { port_.Close(); }
    // While the port is lost the exchange tries to reopen the same path at most
    // once per reopen interval and otherwise just waits out the reply window.
    size_t Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) override;
    // The next job's reply time-out (never below the line's floor), stop,
    // early end and log name.
    void TakeTurn(const LineTurn& turn) override;
    bool Up() const override { return port_.IsOpen() && !port_.Lost(); }
    LinkError Error() const override;
    std::string Name() const override { return port_.DevicePath(); }
    // As the default, naming the path instead of COM<comPort> when one was given.
    void LogOpenFailed(const opcDeviceInfo& device) const override;
    void LogOpened(const opcDeviceInfo& device) const override;

private:
    void TryReopen();

    SerialPort port_;
    LinkError openError_ = LinkError::None;  // of the last open or reopen
    std::string path_;
    unsigned comPort_;
    uint32_t baudRate_;
    uint8_t parity_;
    uint8_t stopBits_;
    unsigned timeoutMs_;
    std::chrono::milliseconds reopenInterval_;
    std::chrono::steady_clock::time_point nextReopen_{};
    std::shared_ptr<StopSignal> stop_;
};

}  // namespace nlt
