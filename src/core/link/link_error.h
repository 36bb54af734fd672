// Why a link could not be opened or stopped working. One value per cause a
// user can act on; LinkErrorText() gives the sentence the CLI prints after the
// file name and the GUI writes to the output pane.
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
    // A device on the network:
    HostNotFound,       // the address does not resolve
    ConnectionRefused,  // nothing listens at that address and port
    ConnectTimedOut,    // no answer to the connection within the reply time-out
    Unreachable,        // no route to that network or host
};

// English text without a trailing full stop, e.g. "port busy: another program is using it".
const char* LinkErrorText(LinkError error);

// The cause behind an errno value left by open() or flock().
LinkError LinkErrorFromErrno(int err);
// The cause behind an errno value left by connect().
LinkError LinkErrorFromConnectErrno(int err);

}  // namespace nlt
