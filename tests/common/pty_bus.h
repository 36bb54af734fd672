// A bus of pseudo-terminals for tests of a passive listener: a master's end,
// a device's end and a listener's end, each a slave path to open like a serial
// port. Whatever the master's or the device's user writes reaches the other
// and the listener; whatever the listener's user writes reaches nobody and is
// counted, so a test can show that a listener never sent a byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace nlt::test {

class PtyBus {
public:
    PtyBus();  // fails the current test (ADD_FAILURE) when the ptys cannot be made
    ~PtyBus();
    PtyBus(const PtyBus&) = delete;
    PtyBus& operator=(const PtyBus&) = delete;

    bool ok() const { return ok_; }
    const std::string& MasterPath() const { return ends_[kMaster].path; }
    const std::string& DevicePath() const { return ends_[kDevice].path; }
    const std::string& ListenerPath() const { return ends_[kListener].path; }

    // Puts bytes on the line as a station would: the device and the listener hear them.
    void Send(const std::vector<uint8_t>& bytes);
    // Bytes the listener's user has written so far.
    uint64_t ListenerWrote() const { return listenerWrote_.load(); }

private:
    enum { kMaster, kDevice, kListener, kEnds };
    struct End {
        int master = -1;  // the bus's side
        int slave = -1;   // held open so that the bus never sees a hang-up
        std::string path;
    };
    void Run();
    void Put(int end, const uint8_t* data, size_t size);

    End ends_[kEnds];
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> listenerWrote_{0};
    std::thread thread_;
};

}  // namespace nlt::test
