/*
 * Opens a serial line, by number or by path, and reads from it with a timeout and a stop flag. A
 * wait error, or a read that signals hang-up or failure, marks the line lost. Once it is lost,
 * Read returns 0 at once until Open is called again.
 */
#include "link/line_listener.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace nlt {

LinkError LineListener::Open(const std::string& path, unsigned portNumber, uint32_t baudRate, uint8_t parity,
                        uint8_t stopBits) {
    // Each Open clears the lost flag, so a reopened port can be read again.
    lost_ = false;
    return path.empty() ? port_.Open(portNumber, baudRate, parity, stopBits)
                        : port_.OpenPath(path, baudRate, parity, stopBits);
}

size_t LineListener::Read(uint8_t* buffer, size_t size, std::chrono::milliseconds timeout) {
    if (Lost()) return 0;
    short revents = 0;
    const int fd = port_.NativeHandle();
    const WaitResult waited = WaitFd(fd, POLLIN, std::chrono::steady_clock::now() + timeout, stop_, &revents);
    // Only a wait error marks the line lost; a timeout or a stop just returns 0.
    if (waited == WaitResult::Error) lost_ = true;
    if (waited != WaitResult::Ready) return 0;
    const ssize_t n = ::read(fd, buffer, size);
    if (n > 0) return static_cast<size_t>(n);
    // Readable with nothing to read (or a hang-up, an I/O error): the port is gone.
    if (n == 0 || (errno != EAGAIN && errno != EINTR) || (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) lost_ = true;
    return 0;
}

}  // namespace nlt
