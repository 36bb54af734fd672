// Modbus RTU devices served on a pseudo-terminal, a serial path or TCP, each
// with its registers taken from a document. One device is made with the
// simulator; more join the same line with AddDevice before it starts, each at
// its own address with its own registers, live values and faults, as on an
// RS-485 bus: one line, one speed, one request at a time. The line runs on its
// own thread; register accessors and counters may be used from any thread
// while it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/document.h"
#include "protocol/mbap.h"
#include "sim/fault.h"
#include "sim/live_values.h"
#include "sim/pty.h"
#include "sim/register_map.h"

namespace nlt::sim {

// What a device on the line has of its own.
struct SimulatedDeviceOptions {
    uint8_t address = 1;  // its Modbus address (1..255)
    // Measurements drift and bits change (live_values.h), from this seed.
    bool live = false;
    uint64_t seed = 1;
    unsigned turnaroundMs = 0;  // delay between the end of a request and its reply
    std::vector<FaultSpec> faults;
};

// The line, and the first device on it (address, live, seed, turnaroundMs and
// faults are that device's).
struct SimulatorOptions {
    uint8_t address = 1;       // own Modbus address (1..255)
    uint32_t baud = 9600;      // line speed: sets the 3.5-character silence and the pacing
    uint8_t parity = 0;        // 0 none, 1 odd, 2 even (the device record's codes)
    uint8_t stopBits = 0;      // 0 one, 1 one and a half, 2 two
    // On a pseudo-terminal it made: a request sent at other line settings than
    // its own (as far as the master side shows them, see pty.h) reaches the
    // device as noise and gets no answer, as on a real line. Off: any settings do.
    bool checkLine = false;
    // Measurements drift and bits change (live_values.h), from this seed.
    bool live = false;
    uint64_t seed = 1;
    bool pace = false;         // emulate the line: reply bytes at 11 bits a character
    unsigned turnaroundMs = 0;  // delay between the end of a request and the reply
    std::vector<FaultSpec> faults;
    // Served over TCP: a client that sends no complete request for this long
    // is dropped; one whose answers wait unread is no longer read, and is
    // dropped when it takes none of them for stallDrop. At most
    // maxConnections clients are served at once: a new one past that takes
    // the place of the client longest without a complete request.
    std::chrono::milliseconds idleDrop{60000};
    std::chrono::milliseconds stallDrop{5000};
    size_t maxConnections = 16;
};

// Of the whole line; Counters(Unit) gives one device's requests, writes,
// replies, exceptions and faults beside the line's other counts.
struct SimulatorCounters {
    uint64_t requests = 0;      // good frames addressed to a device; faults count these
    uint64_t writes = 0;        // of them, writes (functions 05, 06, 15 and 16)
    uint64_t replies = 0;       // answers put on the line (normal, exception or spoilt)
    uint64_t exceptions = 0;    // exception answers among them
    uint64_t broadcasts = 0;    // good frames to address 0
    uint64_t badFrames = 0;     // frames dropped for a wrong CRC or too short
    uint64_t otherAddress = 0;  // good frames for an address no device has: ignored on a line,
                                // exception 0x0B from a gateway (several devices over Modbus TCP)
    uint64_t lineMismatches = 0;  // frames sent at other line settings (checkLine), ignored
    uint64_t faults = 0;        // requests a fault acted on
    uint64_t bytesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t connections = 0;  // TCP clients accepted
    uint64_t refused = 0;      // TCP clients turned away (no place could be freed)
    uint64_t dropped = 0;      // TCP clients dropped (silent or stalled too long, a malformed
                               // request, or their place given to a new client)
};

// Line timing of a baud rate (RtuCharacterTime and RtuInterFrameGap of the
// frame code) on the simulator's clock: 11 bits per character; the gap 3.5
// characters, fixed at 1.75 ms above 19200 baud; a speed of 0 counts as 9600.
std::chrono::nanoseconds CharacterTime(uint32_t baud);
std::chrono::nanoseconds InterFrameGap(uint32_t baud);

// Names one device of the line by its address, for the accessors below.
struct Unit {
    uint8_t address;
};

class DeviceSimulator {
public:
    explicit DeviceSimulator(RegisterMap map, SimulatorOptions options = {});
    explicit DeviceSimulator(const DocumentContent& doc, SimulatorOptions options = {});
    ~DeviceSimulator();  // stops the line
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // Puts another device on the line, before it starts. Throws
    // std::invalid_argument when the address is 0 or already taken, and
    // std::logic_error once the line runs.
    void AddDevice(RegisterMap map, SimulatedDeviceOptions options);
    void AddDevice(const DocumentContent& doc, SimulatedDeviceOptions options);

    // Makes a pseudo-terminal, starts serving it and returns the path a client opens.
    // Throws std::system_error (or std::logic_error when already running).
    std::string StartPty();
    // Opens a terminal device (raw, the option baud) and serves it. Throws std::system_error.
    void Start(const std::string& path);
    // Listens on host:port (port 0: one the system chooses) and serves every
    // client in turn, with Modbus TCP or with RTU frames over the stream.
    // RTU frames over the stream keep the line's rules. Over Modbus TCP one
    // device is a server reached directly (unit ids 0 and 255 are its own,
    // other units get no answer); several devices are a gateway in front of
    // their line: a unit id is a device's address, 0 is a broadcast to every
    // device (never answered), and a unit no device has gets exception 0x0B
    // (gateway target device failed to respond).
    // Returns the address clients connect to, "127.0.0.1:PORT". Throws
    // std::system_error, or std::invalid_argument for a host that does not resolve.
    std::string StartTcp(const std::string& host, uint16_t port, NetworkFraming framing);
    // Stops the line thread promptly (also in the middle of a delayed answer) and
    // closes the line. Safe to call more than once.
    void Stop();
    // False before Start, after Stop, and after the line vanished (read error).
    bool Running() const { return running_.load(); }
    // The path a client opens (the pty slave, the path given to Start, or the
    // listening address).
    std::string Path() const;

    // Register access, thread-safe. Bit tables read and store 0 or 1. Without
    // a Unit they reach the first device; a unit the line does not have holds nothing.
    std::optional<uint16_t> Get(Unit unit, Table table, uint16_t address) const;
    bool Set(Unit unit, Table table, uint16_t address, uint16_t value);
    std::optional<uint16_t> Get(Table table, uint16_t address) const { return Get(First(), table, address); }
    bool Set(Table table, uint16_t address, uint16_t value) { return Set(First(), table, address, value); }
    std::optional<uint16_t> HoldingRegister(Unit unit, uint16_t address) const {
        return Get(unit, Table::HoldingRegisters, address);
    }
    std::optional<uint16_t> HoldingRegister(uint16_t address) const { return HoldingRegister(First(), address); }
    // Two holding registers, the first one the high word.
    std::optional<uint32_t> HoldingRegister32(Unit unit, uint16_t address) const;
    std::optional<uint32_t> HoldingRegister32(uint16_t address) const { return HoldingRegister32(First(), address); }

    // Replaces a device's faults (the first device's without a Unit); its
    // request numbering goes on. False when the line has no such device.
    bool SetFaults(Unit unit, std::vector<FaultSpec> faults);
    void SetFaults(std::vector<FaultSpec> faults) { SetFaults(First(), std::move(faults)); }

    // The whole line's counters.
    SimulatorCounters Counters() const;
    // One device's requests, writes, replies, exceptions and faults, with the
    // line's other counts.
    SimulatorCounters Counters(Unit unit) const;
    // Waits until at least n requests (to any device) or broadcasts have been
    // handled in full (reply sent). False on time-out.
    bool WaitForHandled(uint64_t n, std::chrono::milliseconds timeout) const;

    // The options the simulator was made with (SetFaults does not change them).
    const SimulatorOptions& Options() const { return options_; }

private:
    // One device on the line: guarded by mutex_, except that the list itself
    // changes only before the line starts.
    struct Device {
        uint8_t address = 1;
        RegisterMap map;
        std::optional<LiveValues> live;
        std::vector<FaultSpec> faults;
        unsigned turnaroundMs = 0;
        SimulatorCounters counters;  // requests, writes, replies, exceptions, faults
    };

    Unit First() const { return Unit{devices_.front().address}; }
    Device* Find(uint8_t address);
    const Device* Find(uint8_t address) const;
    void StartOnFd(int fd, std::string path);
    void Loop();     // serial_server.cpp
    void TcpLoop();  // tcp_server.cpp
    // Answers on `out` every RTU request at the front of `rx` whose own shape
    // shows it complete, without waiting for the silence after it; `first` and
    // `last` are the arrival times of what rx holds.
    void AnswerCompleteRequests(int out, std::vector<uint8_t>& rx, std::chrono::steady_clock::time_point& first,
                                std::chrono::steady_clock::time_point& last);
    // Answers one good RTU frame (CRC included) on `out` from the device it
    // names. With `mbap` set the frame came as Modbus TCP under that header,
    // and so goes the answer.
    void HandleFrame(int out, const std::vector<uint8_t>& frame, std::chrono::steady_clock::time_point firstByte,
                     std::chrono::steady_clock::time_point lastByte, const MbapHeader* mbap = nullptr);
    // Sleeps until the deadline; false when Stop() interrupted the wait.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    bool SendBytes(int out, const uint8_t* data, size_t size);
    bool SendReply(int out, const std::vector<uint8_t>& reply, std::chrono::steady_clock::time_point start,
                   size_t splitAt, std::chrono::milliseconds splitGap);
    void CountHandled();
    // Over TCP: the answers a client has not taken yet. SendBytes queues here
    // what the socket does not take at once, and the server loop sends it on.
    struct TcpOutput {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point progress{};  // when it last shrank or began to fill
        bool Full() const { return bytes.size() >= kTcpOutputCap; }
    };
    bool QueueBytes(TcpOutput& queue, int out, const uint8_t* data, size_t size);
    // Sends what the queue holds without waiting; false when the client is gone.
    bool FlushQueue(TcpOutput& queue, int out);
    // False (counted and logged) when checkLine is on and the master's settings differ.
    bool LineAgrees();  // serial_server.cpp

    // Unread answers a TCP client may have waiting before it is no longer read.
    static constexpr size_t kTcpOutputCap = 4096;

    mutable std::mutex mutex_;  // guards the devices' state, path_ and counters_
    std::vector<Device> devices_;  // never empty; the first is the one made with the simulator
    SimulatorOptions options_;  // the line's settings
    SimulatorCounters counters_;  // the line's own counts (the devices' are added up on demand)
    uint64_t gatewayReplies_ = 0;  // exceptions 0x0B for units no device has
    uint64_t handled_ = 0;
    mutable std::condition_variable handledChanged_;
    uint32_t noise_ = 0x2545F491;

    std::unique_ptr<Pty> pty_;
    int fd_ = -1;       // the line
    bool ownsFd_ = false;
    int wakeFd_ = -1;   // eventfd that ends the line thread's waits
    bool tcp_ = false;  // fd_ listens for TCP clients
    NetworkFraming framing_ = NetworkFraming::ModbusTcp;
    std::string path_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    TcpOutput* tcpOutput_ = nullptr;  // the client being answered, on the line thread
};

}  // namespace nlt::sim
