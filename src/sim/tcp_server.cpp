// The simulated device served over TCP: one listening socket and up to
// maxConnections clients, all on the line thread, each request answered in
// turn. Answers never block the thread: what a client's socket does not take
// waits in its own small queue, and a client whose queue is full is not read
// until it drains. A client is dropped when it sends no complete request for
// too long, takes none of its answers for too long, or sends what cannot be a
// request; the others never notice.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "log/log.h"
#include "protocol/crc.h"
#include "model/nlt_file.h"
#include "link/tcp_socket.h"
#include "sim/device_simulator.h"
#include "sim/rtu_slave.h"
#include "sim/sim_support.h"

namespace nlt::sim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

std::string PeerName(const sockaddr_storage& a, socklen_t len) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return JoinHostPort(host, static_cast<uint16_t>(std::atoi(serv)));
}

void LogLine(int level, const std::string& text) {
    if (LogEnabled(level)) LogMessage(level, text);
}

}  // namespace

std::string DeviceSimulator::StartTcp(const std::string& host, uint16_t port, NetworkFraming framing) {
    if (thread_.joinable()) throw std::logic_error("simulator already running");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string bare = host.size() >= 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    const int rc = ::getaddrinfo(bare.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) throw std::invalid_argument("cannot listen on " + host + ": " + ::gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

    int err = 0;
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 16) != 0) {
            err = errno;
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        const std::string where = PeerName(bound, len);
        tcp_ = true;
        framing_ = framing;
        ownsFd_ = true;
        StartOnFd(fd, where);
        LogLine(LogInfo, "INFO: simulator listening on " + where + ", " + NetworkFramingName(framing));
        return where;
    }
    throw std::system_error(err, std::generic_category(), "cannot listen on " + JoinHostPort(bare, port));
}

bool DeviceSimulator::QueueBytes(TcpOutput& queue, int out, const uint8_t* data, size_t size) {
    // Behind answers still waiting nothing may overtake them.
    if (queue.bytes.empty()) {
        while (size > 0) {
            const ssize_t n = ::send(out, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                {
                    std::lock_guard lock(mutex_);
                    counters_.bytesSent += static_cast<uint64_t>(n);
                }
                data += n;
                size -= static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            return false;
        }
        if (size == 0) return true;
        queue.progress = Clock::now();
    }
    queue.bytes.insert(queue.bytes.end(), data, data + size);
    return true;
}

bool DeviceSimulator::FlushQueue(TcpOutput& queue, int out) {
    while (!queue.bytes.empty()) {
        const ssize_t n = ::send(out, queue.bytes.data(), queue.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            {
                std::lock_guard lock(mutex_);
                counters_.bytesSent += static_cast<uint64_t>(n);
            }
            queue.bytes.erase(queue.bytes.begin(), queue.bytes.begin() + n);
            queue.progress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void DeviceSimulator::TcpLoop() {
    const nanoseconds gap = InterFrameGap(options_.baud);
    const bool mbap = framing_ == NetworkFraming::ModbusTcp;
    struct Client {
        int fd = -1;
        std::string name;  // the peer's address and port
        std::vector<uint8_t> rx;
        Clock::time_point first{}, last{};  // of the bytes in rx
        Clock::time_point heard{};          // its last complete request, or its arrival
        TcpOutput out;                      // answers it has not taken yet
    };
    std::vector<Client> clients;
    uint8_t buf[512];

    auto drop = [&](size_t i, const std::string& why, bool counted) {
        LogLine(counted ? LogWarning : LogInfo,
                std::string(counted ? "WARNING" : "INFO") + ": simulator client " + clients[i].name + " " + why);
        // Counted before the close, so a client that sees the close sees the count.
        if (counted) {
            std::lock_guard lock(mutex_);
            ++counters_.dropped;
        }
        ::close(clients[i].fd);
        clients.erase(clients.begin() + static_cast<long>(i));
    };
    auto countBad = [&](Client& c, const char* why) {
        {
            std::lock_guard lock(mutex_);
            ++counters_.badFrames;
        }
        LogLine(LogTrace, "TRACE: simulator dropped " + std::to_string(c.rx.size()) + " bytes from " + c.name + " (" +
                              why + ")");
        c.rx.clear();
    };
    // Answers one frame whose end the silence after it showed.
    auto answerFrame = [&](Client& c, const std::vector<uint8_t>& frame) {
        c.heard = Clock::now();
        tcpOutput_ = &c.out;
        HandleFrame(c.fd, frame, c.first, c.last);
        tcpOutput_ = nullptr;
    };
    // Takes every complete request off the front of c.rx, while the answers
    // waiting for the client stay under the cap; false when the client must go
    // (a header no Modbus TCP request can have).
    auto serve = [&](Client& c) {
        tcpOutput_ = &c.out;
        bool ok = true;
        if (!mbap) {
            const size_t before = c.rx.size();
            AnswerCompleteRequests(c.fd, c.rx, c.first, c.last);
            if (c.rx.size() < before) c.heard = Clock::now();
            if (!c.out.Full() && c.rx.size() > kMaxRtuFrameSize) countBad(c, "longer than any frame");
        }
        while (mbap && !c.rx.empty() && !stopping_ && !c.out.Full()) {
            if (c.rx.size() < kMbapHeaderSize) break;
            const MbapHeader h = ParseMbapHeader(c.rx.data());
            if (!MbapHeaderWellFormed(h)) {
                ok = false;
                break;
            }
            const size_t whole = kMbapHeaderSize - 1 + h.length;
            if (c.rx.size() < whole) break;
            // The request as an RTU frame, so that it is served as on the line.
            std::vector<uint8_t> frame(c.rx.begin() + kMbapHeaderSize - 1, c.rx.begin() + static_cast<long>(whole));
            // A server reached directly takes unit ids 0 and 255 as its own:
            // no broadcast over Modbus TCP. Several devices are a gateway's
            // line, and the unit id the address on it (HandleFrame).
            if (devices_.size() == 1 && (frame[0] == kBroadcastAddress || frame[0] == 0xFF))
                frame[0] = devices_.front().address;
            AppendCrc(frame);
            c.rx.erase(c.rx.begin(), c.rx.begin() + static_cast<long>(whole));
            c.heard = Clock::now();
            HandleFrame(c.fd, frame, c.first, c.last, &h);
            c.first = c.last = Clock::now();
        }
        tcpOutput_ = nullptr;
        return ok;
    };

    while (!stopping_) {
        // The nearest deadline: an RTU request ended by silence, a client
        // without requests, or one that takes none of its answers.
        const auto now = Clock::now();
        auto next = now + std::chrono::hours(1);
        for (const Client& c : clients) {
            next = std::min(next, c.heard + options_.idleDrop);
            if (!c.out.bytes.empty()) next = std::min(next, c.out.progress + options_.stallDrop);
            if (!mbap && !c.rx.empty() && !c.out.Full()) next = std::min(next, c.last + gap);
        }
        std::vector<pollfd> fds = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // A client whose answers back up is not read until they drain.
        for (const Client& c : clients)
            fds.push_back({c.fd, static_cast<short>((c.out.Full() ? 0 : POLLIN) | (c.out.bytes.empty() ? 0 : POLLOUT)),
                           0});
        timespec ts = ToTimespec(std::chrono::duration_cast<nanoseconds>(next - now));
        const int r = ::ppoll(fds.data(), fds.size(), &ts, nullptr);
        if (r < 0 && errno != EINTR) {
            LogLine(LogError, std::string("ERROR: simulator ") + Path() + ": poll failed: " + std::strerror(errno));
            break;
        }
        if (fds[1].revents != 0) break;

        // Clients first, by their position in fds; drops go from the back.
        for (size_t i = clients.size(); i-- > 0;) {
            const short ev = fds[i + 2].revents;
            if (ev == 0) continue;
            Client& c = clients[i];
            if (!c.out.bytes.empty()) {
                const bool wasFull = c.out.Full();
                if (!FlushQueue(c.out, c.fd)) {
                    drop(i, "disconnected", false);
                    continue;
                }
                // Requests held back while the answers waited.
                if (wasFull && !c.out.Full() && !serve(c)) {
                    drop(i, "sent a malformed MBAP header, dropped", true);
                    continue;
                }
            }
            if ((ev & (POLLIN | POLLHUP | POLLERR)) == 0 || c.out.Full()) continue;
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                drop(i, "disconnected", false);
                continue;
            }
            const auto t = Clock::now();
            if (c.rx.empty()) c.first = t;
            c.last = t;
            c.rx.insert(c.rx.end(), buf, buf + n);
            {
                std::lock_guard lock(mutex_);
                counters_.bytesReceived += static_cast<uint64_t>(n);
            }
            if (!serve(c)) drop(i, "sent a malformed MBAP header, dropped", true);
        }

        // RTU requests whose shape could not tell their end: the silence does.
        const auto t = Clock::now();
        for (size_t i = clients.size(); i-- > 0;) {
            Client& c = clients[i];
            if (!mbap && !c.rx.empty() && !c.out.Full() && t >= c.last + gap) {
                if (FrameCrcValid(c.rx.data(), c.rx.size())) {
                    std::vector<uint8_t> frame;
                    frame.swap(c.rx);
                    answerFrame(c, frame);
                } else {
                    countBad(c, c.rx.size() < 4 ? "too short" : "wrong CRC");
                }
            }
            if (!c.out.bytes.empty() && t >= c.out.progress + options_.stallDrop)
                drop(i, "takes none of its answers, dropped", true);
            else if (t >= c.heard + options_.idleDrop)
                drop(i, "stayed silent, dropped", true);
        }

        if ((fds[0].revents & POLLIN) != 0) {
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                const std::string name = PeerName(from, len);
                if (clients.size() >= options_.maxConnections && !clients.empty()) {
                    // Every place is taken: the client longest without a
                    // complete request gives its place up, so that clients
                    // that only trickle bytes cannot hold them all.
                    size_t quiet = 0;
                    for (size_t i = 1; i < clients.size(); ++i)
                        if (clients[i].heard < clients[quiet].heard) quiet = i;
                    drop(quiet, "gave its place to " + name + ", dropped", true);
                }
                if (clients.size() >= options_.maxConnections) {
                    {
                        std::lock_guard lock(mutex_);
                        ++counters_.refused;
                    }
                    ::close(fd);
                    LogLine(LogWarning, "WARNING: simulator refused " + name + ": " +
                                            std::to_string(options_.maxConnections) + " connections open");
                } else {
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    Client c;
                    c.fd = fd;
                    c.name = name;
                    c.heard = Clock::now();
                    clients.push_back(std::move(c));
                    {
                        std::lock_guard lock(mutex_);
                        ++counters_.connections;
                    }
                    LogLine(LogInfo, "INFO: simulator client " + name + " connected");
                }
            }
        }
    }
    for (const Client& c : clients) ::close(c.fd);
    running_ = false;
}

}  // namespace nlt::sim
