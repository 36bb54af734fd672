/*
 * Builds Modbus RTU request frames and drives the client end of a serial line. Each request helper
 * puts the address and function code first, appends big-endian fields, and then has WithCrc add
 * the check. ClientLine opens the path raw and non-blocking. Send retries partial writes,
 * ReceiveChunks reads until a quiet gap, and Receive joins the chunks.
 */
#include "sim/support/line.h"
#include "common/records.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace nlt::simtest {

// High byte first, so 0x1234 is pushed as 0x12 then 0x34.
static void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v & 0xFF));
}

Bytes ReadRequest(uint8_t address, uint8_t function, uint16_t start, uint16_t count) {
    Bytes b{address, function};
    Put16(b, start);
    Put16(b, count);
    return WithCrc(b);
}

Bytes WriteSingle(uint8_t address, uint16_t reg, uint16_t value) {
    Bytes b{address, 6};
    Put16(b, reg);
    Put16(b, value);
    return WithCrc(b);
}

Bytes WriteMultiple(uint8_t address, uint16_t start, const std::vector<uint16_t>& values) {
    Bytes b{address, 16};
    Put16(b, start);
    Put16(b, static_cast<uint16_t>(values.size()));
    // The byte count follows the register count, so three values give 6.
    b.push_back(static_cast<uint8_t>(values.size() * 2));
    for (uint16_t v : values) Put16(b, v);
    return WithCrc(b);
}

opcTagInfo Tag(int32_t address, uint8_t sizeBits, int32_t rawValue, uint8_t readFunction, uint8_t writeFunction) {
    // The tag number is the address plus one, so address 10 gives tag 11.
    opcTagInfo t = test::Param(address + 1, address, sizeBits, rawValue, readFunction);
    t.writeFunction = writeFunction;
    return t;
}

ClientLine::ClientLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A failed open leaves fd_ negative, which ok() reports, and no line settings are applied.
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
    // Discards anything already queued in either direction before a test starts.
    tcflush(fd_, TCIOFLUSH);
}

ClientLine::~ClientLine() {
    if (fd_ >= 0) ::close(fd_);
}

void ClientLine::Send(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else {
            pollfd p{fd_, POLLOUT, 0};
            // Returns after 500 ms without room to write, so Send can leave a frame partly sent.
            if (::poll(&p, 1, 500) <= 0) return;
        }
    }
}

std::vector<Chunk> ClientLine::ReceiveChunks(std::chrono::milliseconds first, std::chrono::milliseconds quiet) {
    std::vector<Chunk> chunks;
    while (true) {
        pollfd p{fd_, POLLIN, 0};
        // Before the first byte it waits up to `first`; after that each gap may last at most
        // `quiet`.
        const auto wait = chunks.empty() ? first : quiet;
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
        uint8_t buf[512];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        chunks.push_back({std::chrono::steady_clock::now(), Bytes(buf, buf + n)});
    }
    return chunks;
}

Bytes ClientLine::Receive(std::chrono::milliseconds first, std::chrono::milliseconds quiet) {
    Bytes all;
    for (auto& c : ReceiveChunks(first, quiet)) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

}  // namespace nlt::simtest
