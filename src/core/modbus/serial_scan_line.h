// The scan's line over a serial port (or a pseudo-terminal): opened again at
// every setting, with the early end of reply, so a reply ends as soon as it is
// complete and only a silent address waits out the whole time-out.
#pragma once

#include <string>

#include "modbus/bus_scan.h"
#include "modbus/serial_port.h"

namespace nlt {

class SerialScanLine final : public ScanLine {
public:
    // A device path, or COM<comPort> through the port map when the path is empty.
    SerialScanLine(std::string path, unsigned comPort) : path_(std::move(path)), comPort_(comPort) {}

    bool Open(const ScanSetting& setting, unsigned timeoutMs, std::string& error) override;
    size_t Exchange(const RequestFrame& request, ReplyBuffer& reply) override;
    void Close() override { port_.Close(); }

private:
    std::string path_;
    unsigned comPort_;
    unsigned timeoutMs_ = 100;
    SerialPort port_;
};

}  // namespace nlt
