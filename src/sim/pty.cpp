/*
 * Makes the raw pseudo-terminal pair and works with serial line settings in the device record's
 * codes. ConfigureRawLine writes speed, parity and stop bits into termios. ReadMasterLine reads
 * back through the master side what a client set, LineMatches compares that with a device's own
 * settings, and DescribeLine formats either for logs. Pty owns both descriptors and closes them
 * when destroyed or overwritten by a move.
 */
#include "sim/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace nlt::sim {

namespace {

// B0 stands for a rate not listed; ConfigureRawLine then leaves the speed as it was.
speed_t SpeedFor(uint32_t baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B0;
    }
}

// A speed matching none of the listed rates gives 0, and LineMatches then skips the speed
// comparison.
uint32_t BaudOf(speed_t speed) {
    for (uint32_t baud : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u, 921600u})
        if (SpeedFor(baud) == speed) return baud;
    return 0;
}

// Code 1 (one and a half) counts as two, since termios has only one or two stop bits.
bool TwoStopBits(uint8_t code) { return code == 1 || code == 2; }
uint8_t ParityCode(uint8_t code) { return code == 1 || code == 2 ? code : 0; }

}  // namespace

bool ConfigureRawLine(int fd, uint32_t baud, uint8_t parity, uint8_t stopBits) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Old parity, stop and flow-control bits are cleared first, so settings from before never
    // linger.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | PARODD | CRTSCTS);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    if (ParityCode(parity) != 0) {
        tio.c_cflag |= PARENB;
        if (parity == 1) tio.c_cflag |= PARODD;
        // Input parity checking goes with parity, and ReadMasterLine reads parity back from this
        // flag.
        tio.c_iflag |= INPCK;
    }
    if (TwoStopBits(stopBits)) tio.c_cflag |= CSTOPB;
    // With both at zero a read returns at once with whatever bytes are there, possibly none.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = SpeedFor(baud);
    if (speed != B0) {
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
    }
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool ReadMasterLine(int masterFd, SeenLine& seen) {
    termios tio{};
    if (tcgetattr(masterFd, &tio) != 0) return false;
    seen.baud = BaudOf(cfgetospeed(&tio));
    // Parity comes from INPCK and PARODD rather than PARENB, which Linux clears on a
    // pseudo-terminal.
    seen.parity = (tio.c_iflag & INPCK) == 0 ? 0 : ((tio.c_cflag & PARODD) != 0 ? 1 : 2);
    seen.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    return true;
}

bool LineMatches(const SeenLine& seen, const LineSettings& own) {
    // Seen 19200 against own 9600 gives false; a seen speed of 0 matches any speed.
    if (seen.baud != 0 && seen.baud != own.baud) return false;
    return seen.parity == ParityCode(own.parity) && seen.twoStopBits == TwoStopBits(own.stopBits);
}

std::string DescribeLine(uint32_t baud, uint8_t parity, bool twoStopBits) {
    // ParityCode keeps the index within 0..2.
    static const char* const kParity[] = {"none", "odd", "even"};
    return (baud != 0 ? std::to_string(baud) : std::string("unknown")) + " baud, parity " +
           kParity[ParityCode(parity)] + (twoStopBits ? ", 2 stop bits" : ", 1 stop bit");
}

Pty::Pty() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make a pseudo-terminal");
    path_ = name;
    // The slave starts at 9600 baud, no parity, one stop bit.
    if (!ConfigureRawLine(slave_, 9600)) {
        // errno is saved before Close, whose close calls may change it.
        int err = errno;
        Close();
        throw std::system_error(err, std::generic_category(), "cannot set raw mode on " + path_);
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() { Close(); }

// The moved-from pair gets -1 for both descriptors, so its destructor closes nothing.
Pty::Pty(Pty&& other) noexcept
    : master_(std::exchange(other.master_, -1)), slave_(std::exchange(other.slave_, -1)), path_(std::move(other.path_)) {}

Pty& Pty::operator=(Pty&& other) noexcept {
    if (this != &other) {
        Close();
        master_ = std::exchange(other.master_, -1);
        slave_ = std::exchange(other.slave_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

void Pty::Close() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    // Resetting to -1 makes a second Close, as from the destructor, close nothing twice.
    master_ = slave_ = -1;
}

}  // namespace nlt::sim
