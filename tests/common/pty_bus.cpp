/*
 * Makes three raw pseudo-terminals act as one bus. A thread running Run copies what the master's
 * user writes to the device end, and the device's writes to the master end. Both are copied to the
 * listener end. Bytes from the listener's user are only counted. Send puts bytes on the device and
 * listener ends, and a shared mutex keeps those writes from mixing with the relay's.
 */
#include "common/pty_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include <gtest/gtest.h>

namespace nlt::test {

namespace {
std::mutex g_sendMutex;  // Send() and the relay write whole chunks, never interleaved
}  // namespace

PtyBus::PtyBus() {
    for (End& e : ends_) {
        char name[128] = {};
        termios raw{};
        cfmakeraw(&raw);
        // Raw mode stops the line discipline from translating or buffering bytes, so frames pass
        // through unchanged.
        if (::openpty(&e.master, &e.slave, name, &raw, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed: errno " << errno;
            // On failure ok_ stays false and no thread starts; any ends already opened are closed
            // by the destructor.
            return;
        }
        ::fcntl(e.master, F_SETFD, FD_CLOEXEC);
        ::fcntl(e.slave, F_SETFD, FD_CLOEXEC);
        e.path = name;
    }
    ok_ = true;
    thread_ = std::thread([this] { Run(); });
}

PtyBus::~PtyBus() {
    stop_ = true;
    // Joined before the descriptors close, so Run never polls a closed one.
    if (thread_.joinable()) thread_.join();
    for (End& e : ends_) {
        if (e.master >= 0) ::close(e.master);
        if (e.slave >= 0) ::close(e.slave);
    }
}

void PtyBus::Put(int end, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(ends_[end].master, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write error or a zero-byte write drops the rest of the chunk.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void PtyBus::Send(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(g_sendMutex);
    Put(kDevice, bytes.data(), bytes.size());
    Put(kListener, bytes.data(), bytes.size());
}

void PtyBus::Run() {
    pollfd fds[kEnds];
    for (int i = 0; i < kEnds; ++i) fds[i] = {ends_[i].master, POLLIN, 0};
    uint8_t buf[512];
    while (!stop_) {
        if (::poll(fds, kEnds, 20) <= 0) continue;
        for (int i = 0; i < kEnds; ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) continue;
            const auto size = static_cast<size_t>(n);
            if (i == kListener) {
                listenerWrote_ += size;
                continue;
            }
            std::lock_guard lock(g_sendMutex);
            // The master's writes go to the device end and the device's writes go to the master
            // end; both also reach the listener.
            Put(i == kMaster ? kDevice : kMaster, buf, size);
            Put(kListener, buf, size);
        }
    }
}

}  // namespace nlt::test
