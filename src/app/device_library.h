// The device library: folders of OPC-server configuration files (*.scf) that
// the new-document dialog offers after those of the working directory. The
// package installs its bundled device descriptions into the system folder;
// a user adds own ones to the folder under the home directory.
#pragma once

#include <QStringList>

namespace nlt {

// "nltconfig/devices" under $XDG_DATA_HOME (default ~/.local/share), then under
// each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share), in that
// order of precedence. Relative entries are ignored, as the XDG rules ask.
QStringList DeviceLibraryFolders();

}  // namespace nlt
