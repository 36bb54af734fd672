/*
 * Provides a loopback TCP peer for tests. ListenOn binds and listens, and writes back the port
 * actually bound. TcpPeer keeps that port, so Shutdown and Listen can stop and restart the server
 * on the same number. Accepted sockets stay owned by the peer until Shutdown or destruction.
 * ReadBytes and WriteBytes move bytes on any connected socket, the first under a deadline.
 */
#include "common/tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace nlt::test {

namespace {

using Clock = std::chrono::steady_clock;

// Gives the milliseconds left until the deadline, rounded up so a sub-millisecond remainder still
// waits, and 0 once it has passed.
int PollMs(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int ListenOn(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on the loopback");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // With port 0 the system chose a port, and the reference passes it back to the caller.
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

TcpPeer::TcpPeer(uint16_t port) : port_(port) { listen_ = ListenOn(port_); }

TcpPeer::~TcpPeer() { Shutdown(); }

int TcpPeer::Accept(std::chrono::milliseconds timeout) {
    if (listen_ < 0) return -1;
    pollfd p{listen_, POLLIN, 0};
    // A timeout or a poll error both give -1 without accepting.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return -1;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) accepted_.push_back(fd);
    return fd;
}

void TcpPeer::Shutdown() {
    for (int fd : accepted_) ::close(fd);
    accepted_.clear();
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
}

void TcpPeer::Listen() {
    if (listen_ < 0) listen_ = ListenOn(port_);
}

std::vector<uint8_t> ReadBytes(int fd, size_t n, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    const auto end = Clock::now() + timeout;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, PollMs(end)) <= 0) break;
        uint8_t buf[512];
        // Asks for no more than is still missing, so bytes past n stay unread on the socket.
        const ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

bool WriteBytes(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Binds a port the system picks and closes it at once, so nothing is listening on it when it is
// returned.
uint16_t ClosedLoopbackPort() {
    uint16_t port = 0;
    const int fd = ListenOn(port);
    ::close(fd);
    return port;
}

}  // namespace nlt::test
