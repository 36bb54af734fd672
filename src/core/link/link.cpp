#include "link/link.h"

#include "link/network_link.h"
#include "link/serial_link.h"
#include "log/log.h"
#include "model/nlt_file.h"
#include "modbus/serial_port.h"
#include "text/encoding.h"

namespace nlt {

std::unique_ptr<Link> MakeLink(const opcDeviceInfo& device, const LinkOptions& options) {
    if (options.factory) return options.factory(device, options);
    if (UsesNetwork(device, options)) return std::make_unique<NetworkLink>(device, options);
    return std::make_unique<SerialLink>(device, options);
}

void LogLinkOpenFailed(const opcDeviceInfo& device, const Link& link) {
    if (const auto* net = dynamic_cast<const NetworkLink*>(&link)) {
        LogMessage(LogFatal, "FATAL: Cannot connect to " + net->Name() + " (" + LinkErrorText(net->Error()) + ")");
        return;
    }
    LogPortOpenFailed(device);
}

void LogLinkOpened(const opcDeviceInfo& device, const Link& link) {
    const auto* net = dynamic_cast<const NetworkLink*>(&link);
    if (net == nullptr) {
        LogPortOpened(device);
        return;
    }
    if (!LogEnabled(LogInfo)) return;
    LogMessage(LogInfo, "INFO: " + Cp1251ToUtf8(device.name) + " connected to " + net->Name() + ", " +
                            NetworkFramingName(net->Framing()) + ", delays " + std::to_string(device.responseTimeout));
}

}  // namespace nlt
