/*
 * Keeps a process-wide table of user entries from port numbers to paths behind one mutex, with
 * three fixed ranges of 32 defaults behind it. Lookups hold the lock only while they read the
 * table, so a setter on another thread never leaves a half-replaced map in view.
 */
#include "link/port_map.h"

#include <mutex>
#include <utility>

namespace nlt {

namespace {

std::mutex g_mapMutex;
std::map<unsigned, std::string> g_entries;

struct DefaultRange {
    unsigned first;
    const char* prefix;
};
constexpr DefaultRange kDefaults[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr unsigned kPortsPerRange = 32;

}  // namespace

std::string DefaultDevicePath(unsigned portNumber) {
    for (const DefaultRange& range : kDefaults) {
        // Example: port 40 falls in the range starting at 33 and gives /dev/ttyUSB7; port 0 or 97
        // matches no range and yields an empty string.
        if (portNumber >= range.first && portNumber < range.first + kPortsPerRange)
            return range.prefix + std::to_string(portNumber - range.first);
    }
    return {};
}

std::string DevicePathForPort(unsigned portNumber) {
    {
        std::lock_guard lock(g_mapMutex);
        auto it = g_entries.find(portNumber);
        if (it != g_entries.end()) return it->second;
    }
    return DefaultDevicePath(portNumber);
}

unsigned PortNumberForPath(const std::string& path) {
    if (path.empty()) return 0;
    {
        std::lock_guard lock(g_mapMutex);
        for (const auto& [number, entry] : g_entries)
            if (entry == path) return number;
    }
    for (const DefaultRange& range : kDefaults) {
        for (unsigned i = 0; i < kPortsPerRange; ++i) {
            unsigned number = range.first + i;
            if (DefaultDevicePath(number) != path) continue;
            // A user entry for this number points elsewhere: the default no longer applies.
            std::lock_guard lock(g_mapMutex);
            // A default match is rejected when a user entry owns that number, since
            // DevicePathForPort would then not return this path.
            return g_entries.count(number) ? 0 : number;
        }
    }
    return 0;
}

void SetPortMapEntries(std::map<unsigned, std::string> entries) {
    // Entries with empty paths are dropped before the swap, in line with SetPortMapEntry, where an
    // empty path means removal.
    for (auto it = entries.begin(); it != entries.end();) it = it->second.empty() ? entries.erase(it) : std::next(it);
    std::lock_guard lock(g_mapMutex);
    g_entries = std::move(entries);
}

void SetPortMapEntry(unsigned portNumber, const std::string& path) {
    std::lock_guard lock(g_mapMutex);
    if (path.empty())
        g_entries.erase(portNumber);
    else
        g_entries[portNumber] = path;
}

std::map<unsigned, std::string> PortMapEntries() {
    std::lock_guard lock(g_mapMutex);
    return g_entries;
}

}  // namespace nlt
