#include "link/link.h"

#include "link/network_link.h"
#include "link/serial_link.h"
#include "link/serial_port.h"
#include "model/nlt_file.h"

namespace nlt {

std::unique_ptr<Link> MakeLink(const opcDeviceInfo& device, const LinkOptions& options) {
    if (options.factory) return options.factory(device, options);
    if (UsesNetwork(device, options)) return std::make_unique<NetworkLink>(device, options);
    return std::make_unique<SerialLink>(device, options);
}

void Link::LogOpenFailed(const opcDeviceInfo& device) const { LogPortOpenFailed(device); }

void Link::LogOpened(const opcDeviceInfo& device) const { LogPortOpened(device); }

}  // namespace nlt
