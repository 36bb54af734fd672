// Port numbers (the n of "COMn") to device paths. The user's entries come first
// (the application fills them from its settings, section "Ports", value "COM<n>"
// = path); otherwise a fixed default: COM1-32 -> /dev/ttyS0-31,
// COM33-64 -> /dev/ttyUSB0-31, COM65-96 -> /dev/ttyACM0-31.
#pragma once

#include <map>
#include <string>

namespace nlt {

// The fixed default path of a port number; empty for 0 and numbers above 96.
std::string DefaultDevicePath(unsigned portNumber);

// The user's entry when there is one, else the default; empty when neither.
std::string DevicePathForPort(unsigned portNumber);

// The port number whose path (user's entry first, then the default) is `path`;
// 0 when none.
unsigned PortNumberForPath(const std::string& path);

// Replaces all user entries. Thread-safe against the lookups above.
void SetPortMapEntries(std::map<unsigned, std::string> entries);
// Sets one entry; an empty path removes it.
void SetPortMapEntry(unsigned portNumber, const std::string& path);
std::map<unsigned, std::string> PortMapEntries();

}  // namespace nlt
