// A device played by the test on a pseudo-terminal: every 8-byte request the
// code under test sends is answered with exactly the bytes the script returns
// for it (none: silence), and recorded with the time it arrived.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/pty_pair.h"

namespace nlt::test {

class ScriptedSlave {
public:
    using Bytes = std::vector<uint8_t>;
    using Script = std::function<Bytes(const Bytes& request)>;

    struct Request {
        Bytes bytes;
        std::chrono::steady_clock::time_point arrived;
    };

    explicit ScriptedSlave(Script script);
    ~ScriptedSlave();
    ScriptedSlave(const ScriptedSlave&) = delete;
    ScriptedSlave& operator=(const ScriptedSlave&) = delete;

    // The path the code under test opens.
    const std::string& Path() const { return pty_.SlavePath(); }
    std::vector<Request> Requests() const;
    // Requests received with this function code.
    size_t Count(uint8_t function) const;

private:
    void Serve();

    PtyPair pty_;
    Script script_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace nlt::test
