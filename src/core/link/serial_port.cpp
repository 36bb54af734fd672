#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/frame_log.h"
#include "link/port_map.h"
#include "link/reply_timing.h"
#include "log/log.h"
#include "text/encoding.h"

namespace nlt {

namespace detail {
bool SetCustomBaudRate(int fd, uint32_t baudRate);  // serial_custom_baud.cpp
}  // namespace detail

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct StandardRate {
    uint32_t rate;
    speed_t code;
};
constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool StandardRateCode(uint32_t rate, speed_t& code) {
    for (const StandardRate& r : kStandardRates) {
        if (r.rate == rate) {
            code = r.code;
            return true;
        }
    }
    return false;
}

// A pseudo-terminal drops PARENB from every change, and the C library then
// reports a request for parity as failed when nothing else changed: when the
// line already holds every other setting asked for, that is a success.
bool HoldsApartFromParityBit(int fd, const termios& wanted) {
    if (errno != EINVAL) return false;
    termios now{};
    if (::tcgetattr(fd, &now) != 0) return false;
    const tcflag_t mask = ~static_cast<tcflag_t>(PARENB);
    return (now.c_cflag & mask) == (wanted.c_cflag & mask) && now.c_iflag == wanted.c_iflag &&
           now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag &&
           cfgetospeed(&now) == cfgetospeed(&wanted) && cfgetispeed(&now) == cfgetispeed(&wanted) &&
           now.c_cc[VMIN] == wanted.c_cc[VMIN] && now.c_cc[VTIME] == wanted.c_cc[VTIME];
}

void ReportCannotOpen(const std::string& path, LinkError cause) {
    LogMessage(LogFatal, "Can't open " + path + ": " + LinkErrorText(cause));
}

// A port that is gone is still given its whole reply window, so that a job
// looping over it never spins. A zero window still costs a short pause.
constexpr milliseconds kMinimumLostPause{50};

// The collection of one reply never takes longer than the reply window plus
// this margin plus the time two full buffers take on the line, so that a line
// that never falls silent (noise, a babbling device) cannot hold a job forever.
constexpr milliseconds kNoiseMargin{1000};

milliseconds LongestCollection(unsigned timeoutMs, uint32_t baudRate) {
    uint64_t rate = std::max<uint32_t>(baudRate, 1);
    uint64_t lineMs = (2 * kReplyBufferSize * 11 * 1000 + rate - 1) / rate;
    return milliseconds(timeoutMs) + kNoiseMargin + milliseconds(static_cast<int64_t>(lineMs));
}

// The time `bytes` characters take on the line at `baudRate`, rounded up to the clock's unit.
Clock::duration LineSpan(size_t bytes, uint32_t baudRate) {
    return std::chrono::ceil<Clock::duration>(RtuCharacterTime(baudRate) * static_cast<int64_t>(bytes));
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

std::chrono::microseconds SerialPort::InterFrameGap(uint32_t baudRate) { return SerialInterFrameGap(baudRate); }

unsigned SerialPort::ReplyTimeoutFloorMs(uint32_t baudRate) {
    return nlt::ReplyTimeoutFloorMs(LinkMedium::Serial, baudRate);
}

LinkError SerialPort::Open(unsigned portNumber, uint32_t baudRate, uint8_t parity, uint8_t stopBits) {
    Close();
    std::string path = DevicePathForPort(portNumber);
    if (path.empty()) {
        path_ = "COM" + std::to_string(portNumber);
        portNumber_ = portNumber;
        ReportCannotOpen(path_, LinkError::NoSuchDevice);
        return LinkError::NoSuchDevice;
    }
    const LinkError error = OpenResolved(path, baudRate, parity, stopBits);
    portNumber_ = portNumber;
    return error;
}

LinkError SerialPort::OpenPath(const std::string& path, uint32_t baudRate, uint8_t parity, uint8_t stopBits) {
    Close();
    const LinkError error = OpenResolved(path, baudRate, parity, stopBits);
    portNumber_ = 0;
    return error;
}

LinkError SerialPort::OpenResolved(const std::string& path, uint32_t baudRate, uint8_t parity, uint8_t stopBits) {
    path_ = path;
    baudRate_ = baudRate;
    parity_ = parity;
    stopBits_ = stopBits;
    lost_ = false;
    lineUsed_ = false;
    drainDue_ = false;

    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const LinkError error = LinkErrorFromErrno(errno);
        ReportCannotOpen(path, error);
        return error;
    }
    // Exclusive use: TIOCEXCL keeps other processes out (not the super-user),
    // the lock keeps out every other open of the same device that asks for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const LinkError error = LinkErrorFromErrno(errno);
        ::close(fd);
        ReportCannotOpen(path, error);
        return error;
    }
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    if (!Configure(baudRate, parity, stopBits)) {
        Close();
        return LinkError::SetupFailed;
    }
    ::tcflush(fd_, TCIFLUSH);
    return LinkError::None;
}

bool SerialPort::Configure(uint32_t baudRate, uint8_t parity, uint8_t stopBits) {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return false;

    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                          IXANY | INPCK | IGNPAR | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;

    if (parity == 1 || parity == 2) {
        tio.c_cflag |= PARENB;
        if (parity == 1) tio.c_cflag |= PARODD;
        tio.c_iflag |= INPCK;
    }
    if (stopBits == 1 || stopBits == 2) tio.c_cflag |= CSTOPB;
    if (stopBits == 1) {
        LogMessage(LogWarning, "WARNING: " + path_ +
                                   ": one and a half stop bits are not available with 8 data bits, using two stop bits");
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    if (baudRate == 0) return false;
    speed_t code = B38400;
    bool standard = StandardRateCode(baudRate, code);
    if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0) return false;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0 && !HoldsApartFromParityBit(fd_, tio)) return false;
    if (!standard && !detail::SetCustomBaudRate(fd_, baudRate)) return false;

    termios check{};
    if (::tcgetattr(fd_, &check) != 0) return false;

    // DTR and RTS stay low; lines that a pseudo-terminal lacks are simply absent.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &lines);
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // releases the lock too
    fd_ = -1;
}

LinkError SerialPort::Reopen() {
    if (path_.empty()) return LinkError::NoSuchDevice;
    if (portNumber_ != 0) return Open(portNumber_, baudRate_, parity_, stopBits_);
    return OpenPath(std::string(path_), baudRate_, parity_, stopBits_);
}

void SerialPort::MarkLost() {
    if (!lost_) {
        LogMessage(LogError, "ERROR: serial port " + path_ + " was lost");
    }
    lost_ = true;
}

void SerialPort::NoteLineUntil(Clock::time_point end) {
    lastOnLine_ = lineUsed_ ? std::max(lastOnLine_, end) : end;
    lineUsed_ = true;
}

bool SerialPort::Drain(unsigned timeoutMs) {
    const auto quiet = DrainQuiet(timeoutMs, baudRate_);
    const auto limit = Clock::now() + DrainLimit(timeoutMs, baudRate_);
    // Whatever came is dropped and the line is looked at again a whole quiet
    // window later: one wake-up per window however fast the bytes come.
    for (;;) {
        ::tcflush(fd_, TCIFLUSH);
        const auto now = Clock::now();
        if (now >= limit) break;
        if (!nlt::SleepUntil(std::min(now + quiet, limit), stop_)) return false;
        short revents = 0;
        const WaitResult w = WaitFd(fd_, POLLIN, Clock::now(), stop_, &revents);
        if (w == WaitResult::Stopped) return false;
        if (w == WaitResult::Timeout) return true;  // silent for the whole window
        if (w == WaitResult::Error || (revents & (POLLERR | POLLNVAL | POLLHUP)) != 0) {
            MarkLost();
            return false;
        }
    }
    LogMessage(LogError, "ERROR: serial port " + path_ + ": the line never fell silent, request not sent");
    return false;
}

size_t SerialPort::ExchangeWithin(const uint8_t* frame, size_t length, bool send, unsigned timeoutMs,
                             ReplyBuffer& reply) {
    timeoutMs = EffectiveReplyTimeoutMs(timeoutMs, LinkMedium::Serial, baudRate_);
    const milliseconds window(timeoutMs);
    auto lostPause = [&](Clock::time_point windowStart) {
        nlt::SleepUntil(windowStart + std::max(window, kMinimumLostPause), stop_);
        return size_t{0};
    };
    if (fd_ < 0 || lost_) return lostPause(Clock::now());
    if (stop_ != nullptr && stop_->Raised()) return 0;

    if (send && length > 0) {
        const auto start = Clock::now();
        if (drainDue_) {
            // The last exchange left the line in doubt: a late answer to it
            // must not be taken for the answer to this request.
            if (!Drain(timeoutMs)) return lost_ ? lostPause(start) : 0;
            drainDue_ = false;
        }
        // The inter-frame gap after the last byte on the line, in either
        // direction; whatever time has passed since counts toward it.
        if (lineUsed_ && !nlt::SleepUntil(lastOnLine_ + InterFrameGap(baudRate_), stop_)) return 0;
        ::tcflush(fd_, TCIFLUSH);  // stale bytes are never taken for a reply

        size_t sent = 0;
        const auto firstWrite = Clock::now();
        auto writeDeadline = Clock::now() + milliseconds(100) + LongestCollection(0, baudRate_);
        while (sent < length) {
            ssize_t n = ::write(fd_, frame + sent, length - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                MarkLost();
                return lostPause(Clock::now());
            }
            short revents = 0;
            const WaitResult w = WaitFd(fd_, POLLOUT, writeDeadline, stop_, &revents);
            if (w == WaitResult::Stopped) return 0;
            if (w == WaitResult::Timeout) break;  // not reported: the missing reply tells the caller
            if (w == WaitResult::Ready && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                MarkLost();
                return lostPause(Clock::now());
            }
        }
        if (sent == length) {
            if (::tcdrain(fd_) != 0 && errno == EIO) {
                MarkLost();
                return lostPause(Clock::now());
            }
        }
        // A driver that does not wait for the line (a pseudo-terminal, some
        // adapters) still cannot have sent the characters faster than the speed allows.
        NoteLineUntil(std::max(Clock::now(), firstWrite + LineSpan(sent, baudRate_)));
        LogPacketSent(logContext_, frame, length);
    }

    size_t total = 0;
    const auto collectionEnd = Clock::now() + LongestCollection(timeoutMs, baudRate_);
    // Past this many bytes the line is babbling: nothing more is read for this request.
    const size_t flood = send ? FloodThreshold(frame, length) : kReplyBufferSize;
    uint8_t chunk[512];
    for (;;) {
        const auto waitStart = Clock::now();
        const auto waitEnd = std::min(waitStart + window, collectionEnd);
        short revents = 0;
        const WaitResult w = WaitFd(fd_, POLLIN, waitEnd, stop_, &revents);
        if (w == WaitResult::Stopped) {
            drainDue_ = true;
            return 0;
        }
        if (w == WaitResult::Error) {
            MarkLost();
            return lostPause(waitStart);
        }
        if (w == WaitResult::Timeout) break;  // silence: the reply is complete

        bool vanished = (revents & (POLLERR | POLLNVAL)) != 0;
        bool got = false;
        if ((revents & POLLIN) != 0) {
            for (;;) {
                ssize_t n = ::read(fd_, chunk, sizeof chunk);
                if (n > 0) {
                    got = true;
                    size_t count = static_cast<size_t>(n);
                    if (total < kReplyBufferSize) {
                        size_t keep = std::min(count, kReplyBufferSize - total);
                        std::memcpy(reply.data() + total, chunk, keep);
                    }
                    total += count;
                    NoteLineUntil(Clock::now());  // a byte that can be read has been received whole
                    if (count < sizeof chunk || total > flood) break;
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EAGAIN) break;
                if (n < 0 || !got) vanished = true;  // EIO, or readiness without data: hung up
                break;
            }
        }
        if (!got && (revents & POLLHUP) != 0) vanished = true;
        if (vanished) {
            MarkLost();
            return lostPause(waitStart);
        }

        if (earlyEnd_ && send && total <= kReplyBufferSize) {
            size_t expected = ExpectedReplyLength(frame, reply.data(), total);
            if (expected != 0 && total == expected && ReplyCrcMatches(reply.data(), total)) break;
        }
        if (total > flood || Clock::now() >= collectionEnd) break;
    }
    if (send ? !WholeReplyTo(frame, length, reply.data(), total) : total != 0) drainDue_ = true;
    return total;
}

namespace {

std::string PortName(const opcDeviceInfo& device, const std::string& path) {
    return path.empty() ? "COM" + std::to_string(device.comPort) : path;
}

}  // namespace

void LogPortOpenFailed(const opcDeviceInfo& device, const std::string& path) {
    LogMessage(LogFatal, "FATAL: Cannot open serial port " + PortName(device, path));
}

void LogPortOpened(const opcDeviceInfo& device, const std::string& path) {
    if (!LogEnabled(LogInfo)) return;
    char buffer[120];
    int n = std::snprintf(buffer, sizeof buffer, ", baud %u, stopbits %u, parity %u, delays %u",
                          static_cast<unsigned>(device.baudRate), static_cast<unsigned>(device.stopBits),
                          static_cast<unsigned>(device.parity), static_cast<unsigned>(device.responseTimeout));
    size_t used = n > 0 ? std::min(static_cast<size_t>(n), sizeof buffer - 1) : 0;
    LogMessage(LogInfo, "INFO: " + Cp1251ToUtf8(device.name) + " open serial port " + PortName(device, path) +
                            std::string(buffer, used));
}

}  // namespace nlt
