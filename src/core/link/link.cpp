/*
 * Builds a job's link: the options' factory makes the medium when one is set, else ShareLine does,
 * and a tap, when given, wraps it through TapLink. The default open-log methods forward to the
 * serial-port log helpers.
 */
#include "link/link.h"

#include "link/network_link.h"
#include "link/serial_port.h"
#include "link/shared_line.h"
#include "link/traffic.h"
#include "model/nlt_file.h"

namespace nlt {

namespace {

std::unique_ptr<Link> MakeMedium(const opcDeviceInfo& device, const LinkOptions& options) {
    if (options.factory) return options.factory(device, options);
    return ShareLine(device, options);
}

}  // namespace

std::unique_ptr<Link> MakeLink(const opcDeviceInfo& device, const LinkOptions& options) {
    std::unique_ptr<Link> link = MakeMedium(device, options);
    if (!options.tap) return link;
    // TapLink gets 0 in place of a baud rate for a network device.
    return TapLink(std::move(link), options.tap, UsesNetwork(device, options) ? 0 : device.baudRate);
}

void Link::LogOpenFailed(const opcDeviceInfo& device) const { LogPortOpenFailed(device); }

void Link::LogOpened(const opcDeviceInfo& device) const { LogPortOpened(device); }

}  // namespace nlt
