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

// Line settings with the device record's codes: parity 0 none, 1 odd, 2 even
// (any other: none); stop bits 0 one, 1 one and a half, 2 two (any other: one).
struct LineSettings {
    uint32_t baud = 9600;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
};

// Puts a terminal in raw mode with 8 data bits (no echo, no line editing, no
// flow control), the given parity (with input parity checking) and stop bits,
// and sets its speed when baud is one the driver knows. Returns false on failure.
bool ConfigureRawLine(int fd, uint32_t baud, uint8_t parity = 0, uint8_t stopBits = 0);

// What a master has set on the slave side of a pseudo-terminal, read through
// the master side. Linux keeps the speed and the stop bits as set, but clears
// the parity bit itself (and the data bits) on a pseudo-terminal: the parity
// is taken from the input parity check and the odd flag, which a master that
// uses parity sets (this program, libmodbus and mbpoll do). `baud` is 0 when
// the speed is not one of the standard rates.
struct SeenLine {
    uint32_t baud = 0;
    uint8_t parity = 0;
    bool twoStopBits = false;
};
bool ReadMasterLine(int masterFd, SeenLine& seen);

// Whether a master at `seen` talks to a device at `own` without garbling the
// line: same speed (when the speed can be seen), parity and number of stop bits.
bool LineMatches(const SeenLine& seen, const LineSettings& own);

// "19200 baud, parity even, 1 stop bit" for log lines and help.
std::string DescribeLine(uint32_t baud, uint8_t parity, bool twoStopBits);

}  // namespace nlt::sim
