// A pseudo-terminal pair in raw mode: the simulator serves the master side and
// a client (the tool, mbpoll, a test) opens the slave path like a serial port.
#pragma once

#include <cstdint>
#include <string>

namespace nlt::sim {

class Pty {
public:
    // Throws std::system_error when no pseudo-terminal can be made.
    Pty();
    ~Pty();
    Pty(Pty&& other) noexcept;
    Pty& operator=(Pty&& other) noexcept;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int MasterFd() const { return master_; }
    // Path of the slave side, e.g. /dev/pts/7. The pair keeps the slave open
    // itself, so the master never sees a hang-up when a client closes it.
    const std::string& SlavePath() const { return path_; }

private:
    void Close();
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Puts a terminal in raw 8N1 mode (no echo, no line editing, no flow control)
// and sets its speed when baud is one the driver knows. Returns false on failure.
bool ConfigureRawLine(int fd, uint32_t baud);

}  // namespace nlt::sim
