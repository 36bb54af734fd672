// One line of the process, shared by every job that talks over it.
//
// A serial port (by its device path, after the port map) or a network
// gateway (by host, port and framing) is opened once, by the first job that
// needs it, and closed when the last one lets go. Each job holds a LineShare,
// a Link of its own; its exchanges are handed to the medium in turn, first
// come first served, except that a write goes before every waiting read, so
// a write waits at most for the exchange on the line. Each exchange carries
// its job's stop, reply time-out and log name (LineTurn), so a stop of one job
// never cuts another's exchange short.
//
// Jobs on one serial port must agree on its speed, parity and stop bits: a
// share asking for other settings is refused (LinkError::LineSettingsDiffer)
// before anything is sent, and its log line names the holder and both settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"

namespace nlt {

// The identity of the line a job with these options would use: "serial:PATH"
// or "tcp:HOST:PORT:FRAMING". Empty for a medium made by options.factory,
// which belongs to its job alone.
std::string LineKeyOf(const opcDeviceInfo& device, const LinkOptions& options);

// What a lines view shows of one line in use.
struct LineInUse {
    std::string key;
    std::string name;            // the path or host:port
    std::vector<std::string> owners;  // one per job holding it, in the order they came
    bool up = false;
};
std::vector<LineInUse> LinesInUse();
// The number of jobs holding the line of this key.
size_t LineShares(const std::string& key);

// The job's share of its line; opening it attaches to the line (and opens
// the medium when the job is the first), closing it detaches.
std::unique_ptr<Link> ShareLine(const opcDeviceInfo& device, const LinkOptions& options);

}  // namespace nlt
