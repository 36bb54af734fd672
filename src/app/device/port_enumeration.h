// The serial ports of this machine, numbered as COM ports through the port map
// (link/port_map.h): the tty devices found under /sys/class/tty plus the
// ports the user has mapped to a device path in the settings section "Ports".
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QSettings;

namespace nlt {

struct SerialPortEntry {
    unsigned number = 0;   // the n of COMn
    QString description;   // product and device path
    QString path;          // device path
};

// Reads "Ports/COM<n>" = path from the settings into the core port map.
void LoadPortMap(QSettings& settings);
// Stores one entry in the settings and in the core port map.
void StorePortMapEntry(QSettings& settings, unsigned number, const QString& path);

// The ports found under sysClassTty (virtual consoles, and ttyS ports without a
// device link or a UART, left out) that the port map numbers, then every mapped
// port not found there; sorted by number.
std::vector<SerialPortEntry> ListSerialPorts(const QString& sysClassTty = QStringLiteral("/sys/class/tty"));

// The two parallel lists the connection page shows. True when the system's
// list could be read (an empty list is still a success); on false both are empty.
bool EnumerateSerialPorts(std::vector<unsigned>& numbers, QStringList& descriptions,
                          const QString& sysClassTty = QStringLiteral("/sys/class/tty"));

// The lowest port number from 97 to 255 that neither the map nor the listed
// ports use (then from 1 to 96 whose default device does not exist); 0 if none.
unsigned FreePortNumber(const std::vector<SerialPortEntry>& listed);

}  // namespace nlt
