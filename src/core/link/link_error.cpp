/*
 * Turns link failures into the sentences users see, and maps errno values from opening a port or
 * connecting a socket onto LinkError causes. Any errno not listed here falls back to OpenFailed.
 */
#include "link/link_error.h"

#include <cerrno>

namespace nlt {

const char* LinkErrorText(LinkError error) {
    switch (error) {
        case LinkError::None: return "no error";
        case LinkError::PortBusy: return "port busy: another program is using it";
        case LinkError::NoSuchDevice: return "no such device: check the port number or path and that the adapter is plugged in";
        case LinkError::PermissionDenied:
            return "permission denied: the user is not in the dialout group; run "
                   "\"sudo usermod -aG dialout $USER\" and log in again";
        case LinkError::Lost: return "the device was lost (adapter unplugged or line closed)";
        case LinkError::SetupFailed: return "the line settings could not be applied to the port";
        case LinkError::OpenFailed: return "the port could not be opened";
        case LinkError::LineSettingsDiffer:
            return "another document uses the port with other line settings (speed, parity, stop bits)";
        case LinkError::HostNotFound: return "host not found: check the address";
        case LinkError::ConnectionRefused:
            return "connection refused: nothing listens at that address and port";
        case LinkError::ConnectTimedOut:
            return "no answer to the connection: check the address and that the device is on";
        case LinkError::Unreachable: return "network unreachable: check the address and the network settings";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, which
    // then reads as a generic open failure.
    return "the port could not be opened";
}

LinkError LinkErrorFromErrno(int err) {
    switch (err) {
        case EBUSY:
        case EWOULDBLOCK:  // flock(LOCK_NB) on a port another process has locked
            return LinkError::PortBusy;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        // ENOTDIR comes when a part of the path is not a directory, so the device path itself
        // cannot exist.
        case ENOTDIR:
            return LinkError::NoSuchDevice;
        case EACCES:
        // EPERM is grouped with EACCES, so both get the dialout hint.
        case EPERM:
            return LinkError::PermissionDenied;
        default:
            return LinkError::OpenFailed;
    }
}

LinkError LinkErrorFromConnectErrno(int err) {
    switch (err) {
        case ECONNREFUSED: return LinkError::ConnectionRefused;
        case ETIMEDOUT: return LinkError::ConnectTimedOut;
        case ENETUNREACH:
        case EHOSTUNREACH:
        // EADDRNOTAVAIL is grouped with the unreachable cases, so the user is pointed at the
        // address and the network settings.
        case EADDRNOTAVAIL:
            return LinkError::Unreachable;
        // A connect errno not listed, such as ECONNRESET, reads as a plain open failure.
        default: return LinkError::OpenFailed;
    }
}

}  // namespace nlt
