// The far end of a TCP link for tests, on the loopback only: a listening
// socket whose accepted connections the test drives byte by byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace nlt::test {

class TcpPeer {
public:
    // Listens on 127.0.0.1; port 0 lets the system choose one.
    explicit TcpPeer(uint16_t port = 0);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    uint16_t Port() const { return port_; }
    // The next connection (owned by the peer, closed with it), -1 after `timeout`.
    int Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Closes every accepted connection and the listening socket: new
    // connections are refused until Listen() is called again.
    void Shutdown();
    // Listens again on the same port (a server restarting).
    void Listen();

private:
    uint16_t port_ = 0;
    int listen_ = -1;
    std::vector<int> accepted_;
};

// Up to n bytes: fewer when `timeout` passes or the other side closes.
std::vector<uint8_t> ReadBytes(int fd, size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(3));
// All of `bytes`; false when the other side is gone.
bool WriteBytes(int fd, const std::vector<uint8_t>& bytes);
// A port on the loopback that nothing listens on (connections are refused).
uint16_t ClosedLoopbackPort();

}  // namespace nlt::test
