/*
 * Plays a serial device on a pty pair. Serve, on its own thread, gathers one request at a time and
 * hands it to the script. It logs the request with its arrival time and writes back the script's
 * answer. Requests and Count read that log under the same mutex from the test's thread.
 */
#include "common/scripted_slave.h"

namespace nlt::test {

namespace {
constexpr size_t kRequestSize = 8;  // every request this program sends
}

ScriptedSlave::ScriptedSlave(Script script) : script_(std::move(script)) {
    if (pty_.ok()) thread_ = std::thread([this] { Serve(); });
}

ScriptedSlave::~ScriptedSlave() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void ScriptedSlave::Serve() {
    Bytes pending;
    while (!stop_) {
        // Writes of several registers or coils (15, 16) run on past eight
        // bytes: their byte count says how far.
        size_t size = kRequestSize;
        // For function 15 or 16, byte 6 is the data byte count, so the frame is 7 header bytes,
        // the data and a 2-byte CRC; e.g. 4 data bytes make 13.
        if (pending.size() >= 7 && (pending[1] == 15 || pending[1] == 16)) size = 7 + size_t{pending[6]} + 2;
        // The short wait lets the loop check stop_ often; partial bytes stay in pending.
        const Bytes got = pty_.Read(size - pending.size(), std::chrono::milliseconds(20));
        pending.insert(pending.end(), got.begin(), got.end());
        // Checked again, since bytes 1 and 6 may only now have arrived.
        if (pending.size() >= 7 && (pending[1] == 15 || pending[1] == 16)) size = 7 + size_t{pending[6]} + 2;
        if (pending.size() < size) continue;
        const auto arrived = std::chrono::steady_clock::now();
        const Bytes answer = script_(pending);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({pending, arrived});
        }
        // An empty answer leaves the request unanswered, like a silent device.
        if (!answer.empty()) pty_.Write(answer);
        pending.clear();
    }
}

std::vector<ScriptedSlave::Request> ScriptedSlave::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t ScriptedSlave::Count(uint8_t function) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // bytes[1] is the function code.
    for (const auto& r : requests_) n += r.bytes[1] == function ? 1 : 0;
    return n;
}

}  // namespace nlt::test
