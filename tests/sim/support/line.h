// Test helpers for the simulator tests: a client side of a serial line and
// request frames with their CRC.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/with_crc.h"
#include "model/records.h"

namespace nlt::simtest {

using Bytes = std::vector<uint8_t>;

using nlt::test::WithCrc;

Bytes ReadRequest(uint8_t address, uint8_t function, uint16_t start, uint16_t count);
Bytes WriteSingle(uint8_t address, uint16_t reg, uint16_t value);
Bytes WriteMultiple(uint8_t address, uint16_t start, const std::vector<uint16_t>& values);

// A parameter record as documents hold them.
opcTagInfo Tag(int32_t address, uint8_t sizeBits, int32_t rawValue, uint8_t readFunction = 3,
               uint8_t writeFunction = 6);

struct Chunk {
    std::chrono::steady_clock::time_point at;
    Bytes bytes;
};

// Opens a terminal path raw, like a master's serial port.
class ClientLine {
public:
    explicit ClientLine(const std::string& path);
    ~ClientLine();
    ClientLine(const ClientLine&) = delete;
    ClientLine& operator=(const ClientLine&) = delete;

    bool ok() const { return fd_ >= 0; }
    void Send(const Bytes& bytes);
    // Collects bytes until `quiet` passes without any (or `first` passes before the
    // first byte). Each read is kept as a chunk with its arrival time.
    std::vector<Chunk> ReceiveChunks(std::chrono::milliseconds first = std::chrono::milliseconds(500),
                                     std::chrono::milliseconds quiet = std::chrono::milliseconds(60));
    Bytes Receive(std::chrono::milliseconds first = std::chrono::milliseconds(500),
                  std::chrono::milliseconds quiet = std::chrono::milliseconds(60));
    Bytes Exchange(const Bytes& request) {
        Send(request);
        return Receive();
    }

private:
    int fd_ = -1;
};

}  // namespace nlt::simtest
