/*
 * Opens one raw pseudo-terminal, keeps its master and records the slave's path for the code under
 * test. Read polls the master with whatever time is left and collects bytes until n have arrived,
 * the time runs out or the master closes. Drain is Read with a cap of 1 << 20 bytes. Write loops
 * over partial writes.
 */
#include "common/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace nlt::test {

PtyPair::PtyPair() {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: errno " << errno;
        return;
    }
    // The code under test opens the slave by path; the master stays with the test.
    ::close(slave);
    master_ = master;
    slavePath_ = name;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

std::vector<uint8_t> PtyPair::Read(size_t n, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    auto end = std::chrono::steady_clock::now() + timeout;
    while (out.size() < n && master_ >= 0) {
        // Recomputed on each pass so the whole call stays within timeout, e.g. 3000 ms in all
        // rather than per read.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal during poll just retries with the time left.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        uint8_t buf[512];
        // Never asks for more than is still needed, so bytes past n stay in the pty for the next
        // call.
        size_t want = std::min(sizeof buf, n - out.size());
        ssize_t got = ::read(master_, buf, want);
        // A failed read adds nothing and does not end the loop; only the deadline or a closed
        // master stops it then.
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // EIO while no slave is open yet: wait a little and try again.
            ::usleep(1000);
            continue;
        }
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// With a cap of 1048576 bytes, it returns when the window ends, the master closes or that many
// bytes have arrived.
std::vector<uint8_t> PtyPair::Drain(std::chrono::milliseconds window) { return Read(1 << 20, window); }

void PtyPair::Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    // Stops if CloseMaster has run.
    while (done < bytes.size() && master_ >= 0) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ADD_FAILURE() << "write to pty master failed: errno " << errno;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace nlt::test
