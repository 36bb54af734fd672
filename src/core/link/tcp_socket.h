// A TCP client socket whose every wait has a deadline: the connect, each send
// and each read. Non-blocking underneath, no SIGPIPE, TCP_NODELAY. Used by one
// thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link_error.h"
#include "link/stop_signal.h"

namespace nlt {

// A host and a port as typed: "host", "host:502", "192.168.0.7:502", "::1",
// "[::1]:502".
struct HostAndPort {
    std::string host;
    uint16_t port = 0;
    bool hasPort = false;
};
enum class HostPortError { None, NoClosingBracket, NoColonAfterBracket, NoPort, NoHost, BadPort };
// None, or why `text` is not a host with an optional port: an empty host, a
// port that is not a number 0-65535. An IPv6 address takes a port only in brackets.
HostPortError SplitHostPort(const std::string& text, HostAndPort& out);
// "host:port", "[v6]:port" for an address with colons.
std::string JoinHostPort(const std::string& host, uint16_t port);

class TcpSocket {
public:
    using Clock = std::chrono::steady_clock;

    enum class Io {
        Ok,       // something was sent or read
        Timeout,  // the deadline passed first
        Closed,   // the peer closed or reset the connection
        Error,    // anything else (LastError() says what)
        Stopped,  // the stop signal was raised
    };

    TcpSocket() = default;
    ~TcpSocket() { Close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves `host` (a name, an IPv4 or IPv6 address, brackets allowed) and
    // connects to the first of its addresses that accepts before `timeout` has
    // passed in all. False with LastError() set otherwise.
    bool Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    Io SendAll(const uint8_t* data, size_t size, Clock::time_point deadline);
    // Waits until something can be read or the deadline passes, then reads at
    // most `max` bytes; `got` is how many.
    Io ReadSome(uint8_t* data, size_t max, Clock::time_point deadline, size_t& got);
    // Drops what has arrived and was not read, at most `limit` bytes, without
    // waiting; `dropped` (when given) counts them. Closed when the peer is gone.
    Io DiscardPending(size_t limit, size_t* dropped = nullptr);

    // Every wait (connect, send, read) also ends when `stop` is raised. Must
    // outlive the socket's use.
    void SetStop(const StopSignal* stop) { stop_ = stop; }

    const std::string& LastError() const { return error_; }
    // The cause of the last failed Connect.
    LinkError LastLinkError() const { return linkError_; }
    int NativeHandle() const { return fd_; }

private:
    Io Failed(int err);

    int fd_ = -1;
    const StopSignal* stop_ = nullptr;
    std::string error_;
    LinkError linkError_ = LinkError::None;
};

// Milliseconds until `until` for poll(), rounded up, 0 when it has passed.
int PollTimeoutMs(std::chrono::steady_clock::time_point until);

}  // namespace nlt
