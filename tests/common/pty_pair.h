// A pseudo-terminal pair for serial-port tests: the code under test opens the
// slave by its path, the test plays the device on the master.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace nlt::test {

class PtyPair {
public:
    PtyPair();  // fails the current test (ADD_FAILURE) when no pty is available
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    // Reads exactly n bytes from the master, or fewer when `timeout` passes.
    std::vector<uint8_t> Read(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Everything that arrives within `window`.
    std::vector<uint8_t> Drain(std::chrono::milliseconds window);
    void Write(const std::vector<uint8_t>& bytes);
    // Closes the master: the slave sees a hang-up, as when an adapter is pulled.
    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace nlt::test
