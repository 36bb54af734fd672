// Why a line could not be opened or stopped working, as a value: the link
// returns it, the session keeps the last one, the CLI and the dialogs word it.
// Its English log phrases and the mapping from errno are the link's
// (link/link_error.h).
#pragma once

namespace nlt {

enum class LinkError {
    None,
    PortBusy,          // another program (or another job of ours) holds the port
    NoSuchDevice,      // no device node at the path, or no path for the port number
    PermissionDenied,  // the user may not open the device (not in the dialout group)
    Lost,              // the device vanished while in use (adapter unplugged, peer closed)
    SetupFailed,       // opened, but the line settings could not be applied
    OpenFailed,        // any other reason the device could not be opened
    // Another document of this program polls the port with other speed,
    // parity or stop bits.
    LineSettingsDiffer,
    // A device on the network:
    HostNotFound,       // the address does not resolve
    ConnectionRefused,  // nothing listens at that address and port
    ConnectTimedOut,    // no answer to the connection within the reply time-out
    Unreachable,        // no route to that network or host
};

}  // namespace nlt
