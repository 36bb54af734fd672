/*
 * Opens the scan's port afresh at each setting, by its path or else by COM number, and runs each
 * request as one send and reply under that setting's time-out.
 */
#include "modbus/serial_scan_line.h"

namespace nlt {

bool SerialScanLine::Open(const ScanSetting& setting, unsigned timeoutMs, std::string& error) {
    port_.Close();
    timeoutMs_ = timeoutMs;
    port_.SetEarlyEnd(true);
    const bool ok = path_.empty() ? port_.Open(comPort_, setting.baud, setting.parity, setting.stopBits)
                                  : port_.OpenPath(path_, setting.baud, setting.parity, setting.stopBits);
    // The message names the port's resolved device path when it has one, else the given path.
    if (!ok) error = "cannot open " + (port_.DevicePath().empty() ? path_ : port_.DevicePath());
    return ok;
}

size_t SerialScanLine::Exchange(const RequestFrame& request, ReplyBuffer& reply) {
    return port_.WriteData(request.data(), request.size(), true, timeoutMs_, reply);
}

}  // namespace nlt
