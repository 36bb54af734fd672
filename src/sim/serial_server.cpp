// The simulated device on a serial line (a pseudo-terminal it made, or a
// terminal device): one request at a time, told apart by its shape where the
// function gives one, else by the inter-frame silence after it; anything
// shorter than a frame, with a wrong CRC or longer than any frame is noise.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "log/log.h"
#include "protocol/frames.h"
#include "sim/device_simulator.h"
#include "sim/rtu_slave.h"
#include "sim/sim_support.h"

namespace nlt::sim {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

std::string DeviceSimulator::StartPty() {
    if (thread_.joinable()) throw std::logic_error("simulator already running");
    auto pty = std::make_unique<Pty>();
    // Through the master side this sets the slave's settings, which a master that
    // never sets its own then shares.
    ConfigureRawLine(pty->MasterFd(), options_.baud, options_.parity, options_.stopBits);
    const int fd = pty->MasterFd();
    std::string path = pty->SlavePath();
    pty_ = std::move(pty);
    StartOnFd(fd, path);
    return path;
}

void DeviceSimulator::Start(const std::string& path) {
    if (thread_.joinable()) throw std::logic_error("simulator already running");
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    if (isatty(fd) && !ConfigureRawLine(fd, options_.baud, options_.parity, options_.stopBits)) {
        int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "cannot set up the line " + path);
    }
    ownsFd_ = true;
    StartOnFd(fd, path);
}

void DeviceSimulator::Loop() {
    const nanoseconds gap = InterFrameGap(options_.baud);
    std::vector<uint8_t> rx;
    Clock::time_point first{}, last{};
    uint8_t buf[512];

    auto dropNoise = [&](const char* why) {
        {
            std::lock_guard lock(mutex_);
            ++counters_.badFrames;
        }
        SimLog(LogTrace, "TRACE: simulator dropped %zu bytes (%s)", rx.size(), why);
        if (LogEnabled(LogDebug)) LogMessage(LogDebug, FormatFrameDump("DEBUG: simulator dropped: ", rx.data(), rx.size()));
        rx.clear();
    };

    while (!stopping_) {
        timespec ts{};
        timespec* timeout = nullptr;
        if (!rx.empty()) {
            const auto remain = last + gap - Clock::now();
            if (remain <= nanoseconds(0)) {
                // Silence ends the frame. It is how a device tells where a request
                // of no fixed shape ends; a master knows a reply's length from its
                // own request instead.
                if (FrameCrcValid(rx.data(), rx.size())) {
                    std::vector<uint8_t> frame;
                    frame.swap(rx);
                    HandleFrame(fd_, frame, first, last);
                } else {
                    dropNoise(rx.size() < 4 ? "too short" : "wrong CRC");
                }
                continue;
            }
            ts = ToTimespec(remain);
            timeout = &ts;
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int r = ::ppoll(fds, 2, timeout, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            SimLog(LogError, "ERROR: simulator line %s: poll failed: %s", path_.c_str(), std::strerror(errno));
            break;
        }
        if (fds[1].revents != 0) break;
        if (r == 0) continue;
        if ((fds[0].revents & POLLIN) == 0) {
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                SimLog(LogError, "ERROR: simulator line %s closed", path_.c_str());
                break;
            }
            continue;
        }
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            SimLog(LogError, "ERROR: simulator line %s: read failed: %s", path_.c_str(),
                n == 0 ? "end of file" : std::strerror(errno));
            break;
        }
        const auto now = Clock::now();
        if (rx.empty()) first = now;
        last = now;
        rx.insert(rx.end(), buf, buf + n);
        {
            std::lock_guard lock(mutex_);
            counters_.bytesReceived += static_cast<uint64_t>(n);
        }
        AnswerCompleteRequests(fd_, rx, first, last);
        if (rx.size() > kMaxRtuFrameSize) dropNoise("longer than any frame");
    }
    running_ = false;
}

bool DeviceSimulator::LineAgrees() {
    if (!options_.checkLine || !pty_) return true;
    SeenLine seen;
    if (!ReadMasterLine(fd_, seen)) return true;
    const LineSettings own{options_.baud, options_.parity, options_.stopBits};
    if (LineMatches(seen, own)) return true;
    {
        std::lock_guard lock(mutex_);
        ++counters_.lineMismatches;
    }
    SimLog(LogTrace, "TRACE: simulator heard noise: the master sends at %s, the device listens at %s",
        DescribeLine(seen.baud, seen.parity, seen.twoStopBits).c_str(),
        DescribeLine(own.baud, own.parity, own.stopBits == 1 || own.stopBits == 2).c_str());
    return false;
}

}  // namespace nlt::sim
