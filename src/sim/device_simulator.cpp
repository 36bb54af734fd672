/*
 * Simulates one or more Modbus devices sharing a line, a serial descriptor or a TCP connection,
 * and answers requests on a background thread. The constructor makes the first device, AddDevice
 * adds more before start, and StartOnFd creates an eventfd, logs every device and starts the
 * thread in TcpLoop or Loop. AnswerCompleteRequests cuts whole, CRC-valid frames from the received
 * bytes and passes each to HandleFrame. HandleFrame finds the device, plans faults, serves the
 * request, wraps the answer in an MBAP header when one came with the request, and times it through
 * SendReply and SendBytes. mutex_ guards the devices, counters, path and handled count, and Stop
 * wakes any wait through the eventfd before joining.
 */
#include "sim/device_simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "log/log.h"
#include "protocol/frames.h"
#include "sim/fault_plan.h"
#include "sim/rtu_slave.h"
#include "sim/sim_support.h"

namespace nlt::sim {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

namespace {

// How long a reply may wait for a client that does not read the line.
constexpr int kWriteStallMs = 200;

}  // namespace

// The check comes first, so a disabled level costs no formatting; vsnprintf cuts any message
// longer than the 1023 characters the buffer holds.
void SimLog(int level, const char* format, ...) {
    if (!LogEnabled(level)) return;
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    LogMessage(level, buf);
}

// Converted to nanoseconds so it can be multiplied by byte counts and added to steady_clock time
// points.
nanoseconds CharacterTime(uint32_t baud) { return std::chrono::duration_cast<nanoseconds>(RtuCharacterTime(baud)); }

nanoseconds InterFrameGap(uint32_t baud) { return std::chrono::duration_cast<nanoseconds>(RtuInterFrameGap(baud)); }

// The first device takes its address, faults and turnaround from the simulator options, so
// devices_ is never empty and devices_.front() can be used.
DeviceSimulator::DeviceSimulator(RegisterMap map, SimulatorOptions options) : options_(std::move(options)) {
    Device first;
    first.address = options_.address;
    first.map = std::move(map);
    first.faults = options_.faults;
    first.turnaroundMs = options_.turnaroundMs;
    devices_.push_back(std::move(first));
}

DeviceSimulator::DeviceSimulator(const DocumentContent& doc, SimulatorOptions options)
    : DeviceSimulator(RegisterMap::FromDocument(doc), std::move(options)) {
    // Only the first device gets live state here, built from the document's tags and
    // options_.seed.
    if (options_.live) devices_.front().live.emplace(doc.GetTags(), options_.seed);
}

// Devices may only be added before start; address 0 and duplicate addresses are refused, so Find
// can never see two matches. Only the push itself is under mutex_.
void DeviceSimulator::AddDevice(RegisterMap map, SimulatedDeviceOptions options) {
    if (thread_.joinable()) throw std::logic_error("simulator already running");
    if (options.address == kBroadcastAddress) throw std::invalid_argument("device address 0 is the broadcast");
    if (Find(options.address) != nullptr)
        throw std::invalid_argument("two devices at address " + std::to_string(options.address));
    Device device;
    device.address = options.address;
    device.map = std::move(map);
    device.faults = std::move(options.faults);
    device.turnaroundMs = options.turnaroundMs;
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

void DeviceSimulator::AddDevice(const DocumentContent& doc, SimulatedDeviceOptions options) {
    // These fields are copied because options is moved into the other overload; once that returns
    // without throwing, Find(address) cannot be null.
    const bool live = options.live;
    const uint64_t seed = options.seed;
    const uint8_t address = options.address;
    AddDevice(RegisterMap::FromDocument(doc), std::move(options));
    if (live) Find(address)->live.emplace(doc.GetTags(), seed);
}

// A linear search returning the first match, or nullptr; callers hold mutex_ or the thread is not
// yet running.
DeviceSimulator::Device* DeviceSimulator::Find(uint8_t address) {
    for (Device& d : devices_)
        if (d.address == address) return &d;
    return nullptr;
}

const DeviceSimulator::Device* DeviceSimulator::Find(uint8_t address) const {
    for (const Device& d : devices_)
        if (d.address == address) return &d;
    return nullptr;
}

DeviceSimulator::~DeviceSimulator() { Stop(); }

void DeviceSimulator::StartOnFd(int fd, std::string path) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // On failure the descriptor is closed if owned and the pty released, and errno is kept before
    // close can change it.
    if (wakeFd_ < 0) {
        int err = errno;
        if (ownsFd_) ::close(fd);
        ownsFd_ = false;
        pty_.reset();
        throw std::system_error(err, std::generic_category(), "cannot make an eventfd");
    }
    fd_ = fd;
    {
        std::lock_guard lock(mutex_);
        path_ = std::move(path);
        for (const Device& d : devices_)
            SimLog(LogInfo,
                "INFO: simulator device %u on %s, %s%s%s, %zu holding registers, %zu input registers, %zu coils, "
                "%zu discrete inputs",
                d.address, path_.c_str(),
                DescribeLine(options_.baud, options_.parity, options_.stopBits == 1 || options_.stopBits == 2).c_str(),
                options_.pace ? " (paced)" : "", d.live ? " (live)" : "", d.map.Size(Table::HoldingRegisters),
                d.map.Size(Table::InputRegisters), d.map.Size(Table::Coils), d.map.Size(Table::DiscreteInputs));
    }
    // Cleared before the thread starts, so a flag left set by an earlier Stop does not end the new
    // loop at once.
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] {
        if (tcp_)
            TcpLoop();
        else
            Loop();
    });
}

// Writing 1 to the eventfd makes the ppoll in WaitUntil and the poll in SendBytes return, so the
// thread sees stopping_. It is joined before any descriptor is closed. A second call finds nothing
// to join and descriptors already at -1.
void DeviceSimulator::Stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    running_ = false;
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    ownsFd_ = false;
    fd_ = -1;
    pty_.reset();
}

std::string DeviceSimulator::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::optional<uint16_t> DeviceSimulator::Get(Unit unit, Table table, uint16_t address) const {
    std::lock_guard lock(mutex_);
    const Device* d = Find(unit.address);
    return d != nullptr ? d->map.Get(table, address) : std::nullopt;
}

bool DeviceSimulator::Set(Unit unit, Table table, uint16_t address, uint16_t value) {
    std::lock_guard lock(mutex_);
    Device* d = Find(unit.address);
    return d != nullptr && d->map.Set(table, address, value);
}

// The high word sits at address and the low word at address+1; 0xFFFF is refused because address+1
// would wrap to 0. Example: hi 0x0001 and lo 0x0002 give 0x00010002, which is 65538.
std::optional<uint32_t> DeviceSimulator::HoldingRegister32(Unit unit, uint16_t address) const {
    if (address == 0xFFFF) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Device* d = Find(unit.address);
    if (d == nullptr) return std::nullopt;
    auto hi = d->map.Get(Table::HoldingRegisters, address);
    auto lo = d->map.Get(Table::HoldingRegisters, static_cast<uint16_t>(address + 1));
    if (!hi || !lo) return std::nullopt;
    return (static_cast<uint32_t>(*hi) << 16) | *lo;
}

bool DeviceSimulator::SetFaults(Unit unit, std::vector<FaultSpec> faults) {
    std::lock_guard lock(mutex_);
    Device* d = Find(unit.address);
    if (d == nullptr) return false;
    d->faults = std::move(faults);
    return true;
}

namespace {

// The counts a device keeps of its own.
void AddDeviceCounts(SimulatorCounters& to, const SimulatorCounters& device) {
    // Only these five counts are per device; broadcasts, otherAddress and bytesSent stay in the
    // line-wide counters_.
    to.requests += device.requests;
    to.writes += device.writes;
    to.replies += device.replies;
    to.exceptions += device.exceptions;
    to.faults += device.faults;
}

}  // namespace

// Line-wide counts plus each device's. Every gateway reply is an exception reply, so it is added
// to both replies and exceptions.
SimulatorCounters DeviceSimulator::Counters() const {
    std::lock_guard lock(mutex_);
    SimulatorCounters total = counters_;
    for (const Device& d : devices_) AddDeviceCounts(total, d.counters);
    total.replies += gatewayReplies_;
    total.exceptions += gatewayReplies_;
    return total;
}

// One unit's view is the line-wide counts plus its own; gateway replies are left out, and an
// unknown unit yields only the line-wide counts.
SimulatorCounters DeviceSimulator::Counters(Unit unit) const {
    std::lock_guard lock(mutex_);
    SimulatorCounters one = counters_;
    if (const Device* d = Find(unit.address)) AddDeviceCounts(one, d->counters);
    return one;
}

// Returns false if handled_ has not reached n when the timeout ends; CountHandled wakes it after
// every frame, answered or not.
bool DeviceSimulator::WaitForHandled(uint64_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return handledChanged_.wait_for(lock, timeout, [&] { return handled_ >= n; });
}

void DeviceSimulator::CountHandled() {
    {
        std::lock_guard lock(mutex_);
        ++handled_;
    }
    handledChanged_.notify_all();
}

void DeviceSimulator::AnswerCompleteRequests(int out, std::vector<uint8_t>& rx, Clock::time_point& first,
                                             Clock::time_point& last) {
    // Stops while a TCP output queue is full, so requests wait in rx until there is room for their
    // answers.
    while (!rx.empty() && !stopping_ && (tcpOutput_ == nullptr || !tcpOutput_->Full())) {
        const size_t need = RequestLengthByShape(rx.data(), rx.size());
        // A need of 0 means the bytes fit no known request shape. Example: rx holds 10 bytes and
        // an 8-byte read request is whole with a valid CRC, so 8 bytes are handled and 2 stay for
        // the next pass.
        if (need == 0 || rx.size() < need || !FrameCrcValid(rx.data(), need)) break;
        std::vector<uint8_t> frame(rx.begin(), rx.begin() + static_cast<long>(need));
        rx.erase(rx.begin(), rx.begin() + static_cast<long>(need));
        HandleFrame(out, frame, first, last);
        // Each later frame in rx is timed as if it had just arrived.
        first = last = Clock::now();
    }
}

void DeviceSimulator::HandleFrame(int out, const std::vector<uint8_t>& frame, Clock::time_point firstByte,
                                  Clock::time_point lastByte, const MbapHeader* mbap) {
    if (LogEnabled(LogDebug))
        LogMessage(LogDebug, FormatFrameDump("DEBUG: simulator received (len=" + std::to_string(frame.size()) + "): ",
                                             frame.data(), frame.size()));
    // At other settings a real device hears the request's bits as garbage and
    // stays silent; it never answers with a valid frame.
    if (!LineAgrees()) return;
    // start and number are only for the trace line; a frame shorter than 6 bytes logs them as 0.
    const uint8_t address = frame[0];
    const uint8_t function = frame[1];
    const uint16_t start = frame.size() >= 6 ? FrameWord(frame.data() + 2) : 0;
    const uint16_t number = frame.size() >= 6 ? FrameWord(frame.data() + 4) : 0;

    FaultPlan faults;
    SlaveResult result;
    uint64_t requestNumber = 0;
    unsigned turnaroundMs = 0;
    bool gatewayAnswer = false;
    // ServeRequest's result is dropped for every device; only counters_.broadcasts grows, not any
    // device's request count.
    if (address == kBroadcastAddress) {
        {
            // Every device on the line hears it and carries out a write; none answers.
            std::lock_guard lock(mutex_);
            for (Device& d : devices_) {
                if (d.live) d.live->AdvanceTo(d.map, Clock::now());
                ServeRequest(d.map, d.address, frame.data(), frame.size());
            }
            ++counters_.broadcasts;
        }
        SimLog(LogTrace, "TRACE: simulator broadcast: function %02X, start %04X, number %04X", function, start, number);
        CountHandled();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        Device* device = Find(address);
        if (device == nullptr) {
            // Over TCP with two or more devices, exception 0B is built; otherwise the request gets
            // no answer at all.
            ++counters_.otherAddress;
            // A gateway in front of a line answers for a unit it cannot reach;
            // a line itself stays silent.
            if (mbap == nullptr || devices_.size() < 2) return;
            gatewayAnswer = true;
            result.disposition = RequestDisposition::Exception;
            result.exceptionCode = kGatewayTargetFailed;
            result.reply = BuildExceptionReply(address, function, kGatewayTargetFailed);
        } else {
            // Live values are moved forward to now before serving, so a read sees current values.
            if (device->live) device->live->AdvanceTo(device->map, Clock::now());
            SimulatorCounters& counts = device->counters;
            // The device's 1-based request count, which PlanFaults uses to choose this request's
            // faults.
            requestNumber = ++counts.requests;
            if (IsModbusWriteFunction(function)) ++counts.writes;
            faults = PlanFaults(device->faults, requestNumber);
            if (faults.Any()) ++counts.faults;
            if (faults.exception) {
                result.disposition = RequestDisposition::Exception;
                result.exceptionCode = *faults.exception;
                result.reply = BuildExceptionReply(address, function, *faults.exception);
            } else {
                result = ServeRequest(device->map, device->address, frame.data(), frame.size());
            }
            // Spoil works on the exception reply and the served reply alike.
            faults.Spoil(result.reply, noise_);
            turnaroundMs = device->turnaroundMs;
        }
    }
    if (gatewayAnswer)
        SimLog(LogTrace, "TRACE: simulator gateway: no device at unit %u, exception 0B", address);
    else
        SimLog(LogTrace, "TRACE: simulator device %u request %llu: function %02X, start %04X, number %04X: %s%s%s",
            address, static_cast<unsigned long long>(requestNumber), function, start, number,
            result.disposition == RequestDisposition::Exception
                ? ("exception " + std::to_string(result.exceptionCode)).c_str()
                : "answered",
            faults.Any() ? ", fault" : "", faults.names.c_str());

    // A silenced or empty reply still counts as handled, but adds nothing to replies.
    if (faults.silence || result.reply.empty()) {
        CountHandled();
        return;
    }
    // reply is address, PDU and 2 CRC bytes, so length = size − 2 covers unit id and PDU. The ADU
    // is kMbapHeaderSize plus length − 1 PDU bytes. Example: a 7-byte reply gives length 5 and a
    // 4-byte PDU copied after the header.
    if (mbap != nullptr) {
        // The same answer under the request's header, without the CRC; the
        // unit id is the request's (0 and 255 are answered as they came).
        MbapHeader h = *mbap;
        h.protocolId = faults.MbapProtocolId();
        h.length = static_cast<uint16_t>(result.reply.size() - 2);
        std::vector<uint8_t> adu(kMbapHeaderSize - 1 + h.length);
        EncodeMbapHeader(h, adu.data());
        std::copy_n(result.reply.begin() + 1, h.length - 1, adu.begin() + kMbapHeaderSize);
        result.reply = std::move(adu);
    }
    const nanoseconds charTime = CharacterTime(options_.baud);
    Clock::time_point begin;
    // Example at 9600 baud with 11-bit characters: about 1.146 ms per character, so an 8-byte
    // request ends about 9.2 ms after its first byte, or at its last byte if that is later. The
    // inter-frame gap follows. A gateway answer is not paced.
    if (options_.pace && !gatewayAnswer) {
        // On a real line the request ends when its last character has been sent,
        // and the device answers only after the inter-frame silence.
        const auto requestEnd =
            std::max(lastByte, firstByte + charTime * static_cast<long>(frame.size()));
        begin = requestEnd + InterFrameGap(options_.baud);
    } else {
        begin = Clock::now();
    }
    // Turnaround and the fault's lateness are added whether paced or not.
    begin += std::chrono::milliseconds(turnaroundMs + faults.lateMs);
    // 0 means no split; otherwise half the reply, at least 1 byte. Example: a 7-byte reply is
    // split after 3 bytes.
    const size_t splitAt = faults.splitMs ? std::max<size_t>(1, result.reply.size() / 2) : 0;
    const bool sent =
        SendReply(out, result.reply, begin, splitAt, std::chrono::milliseconds(faults.splitMs.value_or(0)));
    // Replies count only once sent; a gateway answer has no device, so it has its own counter.
    if (sent && gatewayAnswer) {
        std::lock_guard lock(mutex_);
        ++gatewayReplies_;
    } else if (sent) {
        std::lock_guard lock(mutex_);
        // The list of devices does not change while the line runs.
        SimulatorCounters& counts = Find(address)->counters;
        ++counts.replies;
        if (result.disposition == RequestDisposition::Exception) ++counts.exceptions;
    }
    CountHandled();
}

// True once the deadline passes; false when stopping or when the eventfd is readable. The eventfd
// is never read here, so after Stop's write every later wait also ends at once.
bool DeviceSimulator::WaitUntil(Clock::time_point deadline) {
    while (!stopping_) {
        const auto remain = deadline - Clock::now();
        if (remain <= nanoseconds(0)) return true;
        timespec ts = ToTimespec(remain);
        pollfd wake{wakeFd_, POLLIN, 0};
        const int r = ::ppoll(&wake, 1, &ts, nullptr);
        if (r > 0) return false;
    }
    return false;
}

// With a TCP output queue the bytes are only queued. Otherwise partial writes are resumed and
// EINTR retried. EAGAIN or a zero-byte write waits up to kWriteStallMs for room, and a timeout,
// error or wake gives false.
bool DeviceSimulator::SendBytes(int out, const uint8_t* data, size_t size) {
    if (tcpOutput_ != nullptr) return QueueBytes(*tcpOutput_, out, data, size);
    while (size > 0) {
        // A client that went away must not end the process with SIGPIPE.
        const ssize_t n = tcp_ ? ::send(out, data, size, MSG_NOSIGNAL) : ::write(out, data, size);
        if (n > 0) {
            {
                std::lock_guard lock(mutex_);
                counters_.bytesSent += static_cast<uint64_t>(n);
            }
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The client does not read: wait a little for room, then give the reply up.
        pollfd fds[2] = {{out, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        const int r = ::poll(fds, 2, kWriteStallMs);
        if (r <= 0 || fds[1].revents != 0 || (fds[0].revents & POLLOUT) == 0) return false;
    }
    return true;
}

// Returns false if stopped before the start time or if any send fails. Unpaced, the reply goes out
// whole, or in two parts separated by splitGap.
bool DeviceSimulator::SendReply(int out, const std::vector<uint8_t>& reply, Clock::time_point start, size_t splitAt,
                                std::chrono::milliseconds splitGap) {
    if (!WaitUntil(start)) return false;
    if (LogEnabled(LogDebug)) LogMessage(LogDebug, FormatFrameDump("DEBUG: simulator sent: ", reply.data(), reply.size()));
    if (!options_.pace) {
        if (splitAt == 0 || splitAt >= reply.size()) return SendBytes(out, reply.data(), reply.size());
        if (!SendBytes(out, reply.data(), splitAt)) return false;
        if (!WaitUntil(Clock::now() + splitGap)) return false;
        return SendBytes(out, reply.data() + splitAt, reply.size() - splitAt);
    }
    // Each byte is "on the line" once its 11 bits have passed.
    const nanoseconds charTime = CharacterTime(options_.baud);
    // Byte i is due at start + (i+1)·charTime, plus splitGap from splitAt on. Example: 1 ms
    // characters, splitAt 3, 5 ms gap: byte 2 is due at 3 ms and byte 3 at 9 ms.
    auto due = [&](size_t i) {
        auto t = start + charTime * static_cast<long>(i + 1);
        if (splitAt != 0 && i >= splitAt) t += splitGap;
        return t;
    };
    size_t i = 0;
    while (i < reply.size()) {
        const auto now = Clock::now();
        size_t j = i;
        while (j < reply.size() && due(j) <= now) ++j;
        if (j > i) {
            if (!SendBytes(out, reply.data() + i, j - i)) return false;
            i = j;
        } else if (!WaitUntil(due(i))) {
            return false;
        }
    }
    return true;
}

}  // namespace nlt::sim
