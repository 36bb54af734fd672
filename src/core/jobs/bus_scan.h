// Finding a device on a line: at which address and line settings does it
// answer? Each address is probed with one read at each line setting in turn.
// Any well-formed reply, normal or exception, proves a device there; a reply
// with a wrong CRC or the wrong shape is noise at that setting and never a
// find. A silent address costs one reply time-out (and the drain of the line
// after it, link/reply_timing.h): the probe line ends every reply as soon as
// it is complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/link_error.h"
#include "protocol/frames.h"

namespace nlt {

// Line settings with the device record's codes (parity 0 none, 1 odd, 2 even;
// stop bits 0 one, 1 one and a half, 2 two).
struct ScanSetting {
    uint32_t baud = 9600;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
    bool operator==(const ScanSetting&) const = default;
};

// "19200 baud, parity even, 1 stop bit"
std::string DescribeScanSetting(const ScanSetting& setting);

// The speeds and parities tried by default, in this order.
inline constexpr uint32_t kScanBauds[] = {9600, 19200, 115200, 38400, 57600, 4800, 2400, 1200};
inline constexpr uint8_t kScanParities[] = {0, 2, 1};  // none, even, odd

// The settings in the order they are tried: `first` (the document's own, or
// the defaults) when the lists hold it, then every combination of bauds,
// parities and stop bits, in list order with the baud outermost, each once.
std::vector<ScanSetting> ScanOrder(const ScanSetting& first, const std::vector<uint32_t>& bauds,
                                   const std::vector<uint8_t>& parities, const std::vector<uint8_t>& stopBits);

// The read sent to every address.
struct ScanProbe {
    uint8_t function = 3;
    uint16_t start = 0;
};

// What came back to a probe of one item, as ClassifyReply judged it: a good
// reply or an exception from the probed address is a find; anything else that
// came (a wrong CRC, another address or function, a reply too long) is noise.
struct ProbeReply {
    ReplyOutcome outcome = ReplyOutcome::ReplyNone;
    uint8_t exceptionCode = 0;  // ReplyException
    std::vector<uint8_t> data;  // ReplyGood: the data bytes

    bool Found() const { return outcome == ReplyOutcome::ReplyGood || outcome == ReplyOutcome::ReplyException; }
    bool Noise() const { return !Found() && outcome != ReplyOutcome::ReplyNone; }
};

// "register 0 = 0x0102 (258)", "bit 5 = 1", "exception 2 (illegal data address)"
std::string DescribeProbeReply(const ScanProbe& probe, const ProbeReply& reply);

struct ScanFind {
    ScanSetting setting;
    uint8_t address = 0;
    ProbeReply reply;
};

struct ScanProgress {
    ScanSetting setting;
    size_t settingIndex = 0;  // of settingsTotal
    size_t settingsTotal = 0;
    uint8_t address = 0;      // being probed
    size_t found = 0;
    uint64_t probesDone = 0;
    uint64_t probesTotal = 0;
    std::chrono::milliseconds left{0};  // at most, if nothing more answers
};

// The line the scan talks through.
class ScanLine {
public:
    virtual ~ScanLine() = default;
    // Opens (or sets up again) the line at a setting, with the reply time-out
    // of every exchange until the next Open; None, or why it could not.
    virtual LinkError Open(const ScanSetting& setting, unsigned timeoutMs) = 0;
    // What the line is (a port, an address), for the text of an open error.
    virtual std::string Name() const { return {}; }
    // Sends the request and collects the reply (ending it as soon as it is
    // complete); the number of bytes received.
    virtual size_t Exchange(const RequestFrame& request, ReplyBuffer& reply) = 0;
    virtual void Close() = 0;
    // True when the line settings mean nothing on this line (a network link):
    // only the first setting is tried.
    virtual bool IgnoresSettings() const { return false; }
    // What a probe that gets no answer costs on the line as last opened, for
    // the estimate of the time left: the reply time-out by default.
    virtual std::chrono::milliseconds SilentProbeCost(unsigned timeoutMs) const {
        return std::chrono::milliseconds(timeoutMs);
    }
};

struct ScanOptions {
    std::vector<ScanSetting> settings;  // in order (ScanOrder)
    uint8_t firstAddress = 1;
    uint8_t lastAddress = 247;
    ScanProbe probe;
    unsigned timeoutMs = 100;
    bool all = false;  // go on after the first find
};

struct ScanNoise {
    ScanSetting setting;
    uint64_t replies = 0;  // probes answered with noise at this setting
};

struct ScanResult {
    std::vector<ScanFind> finds;
    std::vector<ScanNoise> noise;  // settings that heard noise
    uint64_t probes = 0;
    bool stopped = false;          // keepGoing() said no before the end
    LinkError openError = LinkError::None;  // the line could not be opened: why (the scan ends)
    std::string lineName;                   // the line that could not be opened
};

struct ScanCallbacks {
    std::function<bool()> keepGoing;                     // asked before every probe
    std::function<void(const ScanProgress&)> progress;   // before every probe
    std::function<void(const ScanFind&)> found;          // as each find comes
};

ScanResult RunScan(ScanLine& line, const ScanOptions& options, const ScanCallbacks& callbacks = {});

}  // namespace nlt
