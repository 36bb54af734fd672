/*
 * TCP client for a link: it splits and joins "host:port" text (IPv6 addresses in brackets),
 * connects within one deadline, sends, reads and discards pending input. Every blocking step waits
 * through WaitFd on a non-blocking descriptor, so a raised stop_ ends it as soon as the wait sees
 * it. A failure leaves its text in error_, and Connect also sets linkError_. The Io results keep a
 * vanished peer (Closed) apart from other errors, time-outs and stops, so callers can tell a lost
 * medium from a slow one.
 */
#include "link/tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace nlt {

namespace {

using std::chrono::milliseconds;

// Digits only, one to five of them, then a range check: "65536" passes the length test but fails
// the range, while "+80", " 80" and "" fail at once; "0" is accepted.
bool ParsePort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// "[::1]" gives "::1"; text without both brackets, such as a lone "[", comes back unchanged.
std::string Unbracketed(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

}  // namespace

// out is reset first, so a failure leaves it empty. Examples: "[fe80::1]:502" gives fe80::1 and
// port 502; "[::1]" gives ::1 with hasPort false; "plc:" gives NoPort; "::1" has two colons, so it
// is all host with no port.
HostPortError SplitHostPort(const std::string& text, HostAndPort& out) {
    out = HostAndPort{};
    std::string host = text;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) return HostPortError::NoClosingBracket;
        host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return HostPortError::NoColonAfterBracket;
            port = rest.substr(1);
            if (port.empty()) return HostPortError::NoPort;
        }
    } else if (const auto colon = text.find(':'); colon != std::string::npos) {
        if (text.find(':', colon + 1) == std::string::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (port.empty()) return HostPortError::NoPort;
        }
        // More than one colon: an IPv6 address without a port.
    }
    if (host.empty()) return HostPortError::NoHost;
    if (!port.empty() && !ParsePort(port, out.port)) return HostPortError::BadPort;
    out.hasPort = !port.empty();
    out.host = host;
    return HostPortError::None;
}

// Brackets are added whenever the bare host holds a colon, so "::1" and "[::1]" both give
// "[::1]:502" and name one line.
std::string JoinHostPort(const std::string& host, uint16_t port) {
    const std::string bare = Unbracketed(host);
    if (bare.find(':') != std::string::npos) return "[" + bare + "]:" + std::to_string(port);
    return bare + ":" + std::to_string(port);
}

// Rounds up, so a wait never ends early: 0.2 ms left gives 1. Time already past gives 0, and the
// result is capped at one hour.
int PollTimeoutMs(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<int64_t>(left, 1000 * 60 * 60));
}

// One deadline covers the lookup and every address tried, so a later address only gets the time
// the earlier ones left.
bool TcpSocket::Connect(const std::string& host, uint16_t port, milliseconds timeout) {
    Close();
    error_.clear();
    linkError_ = LinkError::None;
    const auto deadline = Clock::now() + timeout;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string bare = Unbracketed(host);
    const int rc = ::getaddrinfo(bare.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        // With EAI_SYSTEM the cause is in errno, not in the lookup code.
        error_ = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        linkError_ = rc == EAI_SYSTEM ? LinkError::OpenFailed : LinkError::HostNotFound;
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        // Non-blocking, so connect returns EINPROGRESS and the wait can honour both the deadline
        // and the stop.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error_ = std::strerror(errno);
            linkError_ = LinkError::OpenFailed;
            continue;
        }
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                const WaitResult w = WaitFd(fd, POLLOUT, deadline, stop_);
                if (w == WaitResult::Stopped) {
                    ::close(fd);
                    // A stop is reported as a connect time-out, with the text "stopped".
                    error_ = "stopped";
                    linkError_ = LinkError::ConnectTimedOut;
                    return false;
                }
                if (w == WaitResult::Timeout) {
                    err = ETIMEDOUT;
                } else if (w == WaitResult::Error) {
                    err = errno;
                } else {
                    // Once the socket is writable, SO_ERROR holds the outcome of the connect: 0
                    // means it succeeded.
                    socklen_t len = sizeof err;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                }
            }
        }
        if (err == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fd_ = fd;
            return true;
        }
        ::close(fd);
        error_ = std::strerror(err);
        linkError_ = LinkErrorFromConnectErrno(err);
        // Once the deadline has passed, no further address is tried, and the last error is
        // reported as a time-out.
        if (Clock::now() >= deadline) {
            error_ = std::strerror(ETIMEDOUT);
            linkError_ = LinkError::ConnectTimedOut;
            break;
        }
    }
    return false;
}

void TcpSocket::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

// Errors that mean the connection is gone map to Closed; any other errno maps to Error.
TcpSocket::Io TcpSocket::Failed(int err) {
    error_ = std::strerror(err);
    return err == ECONNRESET || err == EPIPE || err == ENOTCONN || err == ECONNABORTED || err == ETIMEDOUT
               ? Io::Closed
               : Io::Error;
}

TcpSocket::Io TcpSocket::SendAll(const uint8_t* data, size_t size, Clock::time_point deadline) {
    if (fd_ < 0) return Io::Closed;
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE, which becomes Closed, instead of a SIGPIPE.
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Failed(errno);
        const WaitResult w = WaitFd(fd_, POLLOUT, deadline, stop_);
        if (w == WaitResult::Stopped) return Io::Stopped;
        if (w == WaitResult::Timeout) return Io::Timeout;
        if (w == WaitResult::Error) return Failed(errno);
    }
    return Io::Ok;
}

TcpSocket::Io TcpSocket::ReadSome(uint8_t* data, size_t max, Clock::time_point deadline, size_t& got) {
    got = 0;
    if (fd_ < 0) return Io::Closed;
    for (;;) {
        // Returns as soon as any bytes arrive; collecting a whole frame is left to the caller.
        const ssize_t n = ::recv(fd_, data, max, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return Io::Ok;
        }
        // recv returns 0 when the peer has shut the connection down.
        if (n == 0) {
            error_ = "closed by the peer";
            return Io::Closed;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Failed(errno);
        const WaitResult w = WaitFd(fd_, POLLIN, deadline, stop_);
        if (w == WaitResult::Stopped) return Io::Stopped;
        if (w == WaitResult::Timeout) return Io::Timeout;
        if (w == WaitResult::Error) return Failed(errno);
    }
}

// Only reads what is already queued (MSG_DONTWAIT) and never waits. It stops at `limit` bytes or
// when nothing is left, and either way returns Ok. The count goes to droppedOut when one is given.
TcpSocket::Io TcpSocket::DiscardPending(size_t limit, size_t* droppedOut) {
    size_t scratch = 0;
    size_t& dropped = droppedOut != nullptr ? *droppedOut : scratch;
    dropped = 0;
    if (fd_ < 0) return Io::Closed;
    uint8_t sink[512];
    while (dropped < limit) {
        const ssize_t n = ::recv(fd_, sink, std::min(sizeof sink, limit - dropped), MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            error_ = "closed by the peer";
            return Io::Closed;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return Failed(errno);
    }
    return Io::Ok;
}

}  // namespace nlt
