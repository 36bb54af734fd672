/*
 * Turns the shared line flags into document settings and link options, and keeps the Ctrl+C state
 * that long jobs check. TakeLineFlags removes and checks the flags from the arguments first;
 * ApplyLineFlags later writes them into a loaded document, choosing a serial line when --port is
 * given and the network otherwise, and returns the LinkOptions the job opens with. The stop state
 * lives in file-scope globals shared by the signal handler and StopSignalled, StopSignalWaits and
 * Nap. CatchStopSignals must run first, since it installs the handler and creates the StopSignal
 * the handler raises.
 */
#include "line_options.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "docio/docio.h"
#include "text/encoding.h"
#include "link/port_map.h"
#include "model/line_settings.h"
#include "model/poll_period.h"
#include "model/read_gap.h"
#include "texts.h"
#include "words/interface_words.h"

namespace nlt::cli {

namespace {

// Set only by OnStopSignal and cleared only by CatchStopSignals; volatile sig_atomic_t so a write
// from the handler is seen by the polling loops.
volatile sig_atomic_t g_stop = 0;
// Owns the StopSignal handed out by StopSignalWaits; the handler reaches it only through the plain
// pointer g_stopWaits below.
std::shared_ptr<StopSignal> g_stopSignal;
StopSignal* volatile g_stopWaits = nullptr;

// The first SIGINT or SIGTERM only sets g_stop and raises the StopSignal, so a job can close its
// port; a second restores the default action and re-raises, ending the process.
void OnStopSignal(int signal) {
    if (g_stop != 0) {
        // The second one: the process ends at once, as the signal would end it.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_stop = 1;
    // The volatile pointer is read once into a local, so the null check and the call use the same
    // value.
    if (StopSignal* waits = g_stopWaits) waits->Raise();
}

// "COM3" (any case) gives 3; anything else is a path.
unsigned ComNumber(const std::string& port) {
    // "COM" alone (3 characters) or "COMx" with any non-digit stays a path and gives 0; "com12"
    // gives 12. A number outside 1-255, such as COM0, goes to ParseInteger's range check rather
    // than being taken as a path.
    if (port.size() < 4) return 0;
    // OR-ing 0x20 lowercases an ASCII letter, so "COM", "Com" and "com" all match.
    if ((port[0] | 0x20) != 'c' || (port[1] | 0x20) != 'o' || (port[2] | 0x20) != 'm') return 0;
    for (size_t i = 3; i < port.size(); ++i)
        if (port[i] < '0' || port[i] > '9') return 0;
    return static_cast<unsigned>(ParseInteger("--port", port.substr(3), 1, 255));
}

// The spellings of the parity and stop-bit codes 0, 1 and 2.
using CodeNames = const char* const[3];
// The index in each table is the code: CodeOf and ParityName/StopBitsName depend on this order.
constexpr CodeNames kParityNames = {"none", "odd", "even"};
constexpr CodeNames kStopBitsNames = {"1", "1.5", "2"};

// The code spelt `text`; 3 when there is none.
uint8_t CodeOf(const CodeNames& names, const std::string& text) {
    // A case-sensitive linear scan: "even" gives 2, "EVEN" runs past the end and gives 3.
    uint8_t code = 0;
    while (code < 3 && text != names[code]) ++code;
    return code;
}

}  // namespace

uint8_t ParseParity(const std::string& v) {
    if (const uint8_t code = CodeOf(kParityNames, v); code < 3) return code;
    throw UsageError{UsageText(Usage::ParityNames) + GotText(v)};
}

uint8_t ParseStopBits(const std::string& v) {
    if (const uint8_t code = CodeOf(kStopBitsNames, v); code < 3) return code;
    throw UsageError{UsageText(Usage::StopBitsNames) + GotText(v)};
}

// A code above 2 is read as 0, so parity 7 prints "none" and stop bits 9 print "1".
const char* ParityName(uint8_t parity) { return kParityNames[parity <= 2 ? parity : 0]; }
const char* StopBitsName(uint8_t stopBits) { return kStopBitsNames[stopBits <= 2 ? stopBits : 0]; }

HostAndPort ParseHostFlag(const std::string& text) {
    HostAndPort where;
    if (const HostPortError error = SplitHostPort(text, where); error != HostPortError::None)
        throw UsageError{"--host " + HostPortErrorText(error, text)};
    if (where.hasPort && where.port == 0) throw UsageError{UsageText(Usage::HostPortRange)};
    // The same for every command: a host without a port is reached at 502,
    // whatever port the document names.
    if (!where.hasPort) where.port = kModbusTcpPort;
    return where;
}

namespace {

// Wraps another tap: prints each wire frame of an exchange on stderr, one line each, with its
// meaning in the current language, then passes the exchange on.
class StderrTrace final : public FrameTap {
public:
    explicit StderrTrace(std::shared_ptr<FrameTap> next) : next_(std::move(next)) {}
    void OnExchange(const TapExchange& exchange) override {
        for (const TrafficFrame& frame : WireFramesOf(exchange)) std::fprintf(stderr, "%s\n", TrafficText(frame, FrameMeaningIn(Language(), MeaningOf(frame))).c_str());
        if (next_) next_->OnExchange(exchange);
    }

private:
    std::shared_ptr<FrameTap> next_;
};

}  // namespace

std::shared_ptr<FrameTap> TraceTap(std::shared_ptr<FrameTap> next) {
    return std::make_shared<StderrTrace>(std::move(next));
}

// comPort is written on every call: "COM3" sets 3 and returns an empty path, "/dev/ttyUSB0" sets 0
// and returns the text unchanged.
std::string DevicePathFor(const std::string& port, unsigned& comPort) {
    comPort = ComNumber(port);
    return comPort != 0 ? std::string() : port;
}

// Port and host are read before any check so their conflicts are caught first. ParseHostFlag runs
// here only to reject a bad --host early; its result is dropped and ApplyLineFlags parses the text
// again. The integer ranges match the field types (timeout 0-65535, address 0-255), so the casts
// never truncate.
LineFlags TakeLineFlags(Args& args) {
    LineFlags f;
    std::string v;
    const bool port = args.Option("--port", f.port);
    const bool host = args.Option("--host", f.host);
    f.rtuOverTcp = args.Flag("--rtu-over-tcp");
    if (port && host) throw UsageError{NotBothText("--port", "--host", true)};
    // Catches --port given with an empty value.
    if (port && f.port.empty()) throw UsageError{UsageText(Usage::PortPath)};
    if (host) ParseHostFlag(f.host);
    // --rtu-over-tcp is refused only with --port; without --host it applies to the document's own
    // network device.
    if (f.rtuOverTcp && port) throw UsageError{UsageText(Usage::RtuOverTcpNotPort)};
    if (args.Option("--baud", v)) f.baud = static_cast<uint32_t>(ParseInteger("--baud", v, 50, 4000000));
    if (args.Option("--parity", v)) f.parity = ParseParity(v);
    if (args.Option("--stop-bits", v)) f.stopBits = ParseStopBits(v);
    if (args.Option("--timeout", v)) f.timeout = static_cast<uint16_t>(ParseInteger("--timeout", v, 0, 65535));
    if (args.Option("--address", v)) f.address = static_cast<uint8_t>(ParseInteger("--address", v, 0, 255));
    if (args.Option("--read-gap", v)) f.readGap = static_cast<unsigned>(ParseInteger("--read-gap", v, 0, kMaxReadGap));
    f.fast = args.Flag("--fast");
    f.noEarlyEnd = args.Flag("--no-early-end");
    if (f.fast && f.noEarlyEnd) throw UsageError{NotBothText("--fast", "--no-early-end", true)};
    f.trace = args.Flag("--trace");
    return f;
}

// Kept apart from TakeLineFlags because only poll takes --interval.
void TakeIntervalFlag(Args& args, LineFlags& flags) {
    std::string v;
    if (args.Option("--interval", v))
        flags.interval = static_cast<unsigned>(ParseInteger("--interval", v, 0, kMaxPollPeriodMs));
}

// Unset flags stay nullopt in LineSettings, so the document keeps its values. Early end is on
// unless --no-early-end was given.
LinkOptions ApplyLineFlags(const LineFlags& flags, nltConfigDoc& doc) {
    LinkOptions link;
    link.earlyEnd = !flags.noEarlyEnd;
    if (flags.trace) link.tap = TraceTap();
    LineSettings settings;
    settings.responseTimeout = flags.timeout;
    settings.deviceNumber = flags.address;
    settings.readGap = flags.readGap;
    settings.pollPeriod = flags.interval;
    if (flags.port.empty()) {
        // With neither flag, only a document whose device is already on the network can be
        // reached.
        if (flags.host.empty() && doc.GetDevice().connectionType != kConnectionNetwork)
            throw UsageError{UsageText(Usage::PortOrHostNotOnNetwork)};
        NetworkLineSettings network;
        // Without --host, host and port are left unset, so the document's own address is kept.
        if (!flags.host.empty()) {
            const HostAndPort where = ParseHostFlag(flags.host);
            network.host = where.host;
            network.port = where.port;
        }
        if (flags.rtuOverTcp) network.framing = NetworkFraming::RtuOverTcp;
        settings.line = network;
    } else {
        SerialLineSettings serial{std::nullopt, flags.baud, flags.parity, flags.stopBits};
        if (unsigned n = ComNumber(flags.port); n != 0) {
            serial.comPort = n;
        } else {
            // A device path goes to the link; the serial settings carry a COM number only when the
            // port map knows the path and its number is at most kMaxComPort.
            link.portPath = flags.port;
            // Log lines name the port by number: use the map's number when it has one.
            if (unsigned mapped = PortNumberForPath(flags.port); mapped != 0 && mapped <= kMaxComPort)
                serial.comPort = mapped;
        }
        settings.line = serial;
    }
    // A document that refuses the settings is reported as a usage error.
    if (const LineSettingsError error = ApplyLineSettings(doc, settings); error != LineSettingsError::None)
        throw UsageError{LineSettingsErrorText(error)};
    return link;
}

// The session is named after the path only on success; a FileError thrown by LoadDocument passes
// through to the caller.
bool LoadDocumentFor(const char* command, const std::string& path, nltConfigDoc& doc) {
    if (LoadDocument(path, doc)) {
        doc.Session().SetName(path);
        return true;
    }
    std::fprintf(stderr, "nltconfig-cli %s: %s\n", command, NotADocumentText(path).c_str());
    return false;
}

std::string LinkTarget(const LineFlags& flags, const nltConfigDoc& doc) {
    if (!flags.port.empty()) return PortTargetText(flags.port);
    const opcDeviceInfo d = doc.GetDevice();
    // The device record's address is stored as CP1251 and converted to UTF-8 for the message; the
    // --host text is not read here.
    return HostTargetText(JoinHostPort(Cp1251ToUtf8(d.ipAddress), d.ipPort));
}

int PortFailure(const char* command, const std::string& file, const std::string& target, LinkError error) {
    std::fprintf(stderr, "nltconfig-cli %s: %s: %s: %s\n", command, file.c_str(), target.c_str(), LinkErrorMessage(error));
    return kExitFailure;
}

// g_stopWaits is cleared before the old StopSignal is released, so a signal arriving meanwhile
// never raises a destroyed object. Each call makes a new StopSignal and resets g_stop, so a signal
// afterwards does not reach holders of one returned earlier.
void CatchStopSignals() {
    g_stopWaits = nullptr;
    g_stopSignal = std::make_shared<StopSignal>();
    g_stopWaits = g_stopSignal.get();
    g_stop = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocking read of an answer returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool StopSignalled() { return g_stop != 0; }

std::shared_ptr<StopSignal> StopSignalWaits() { return g_stopSignal; }

// Checks the stop flag every 10 ms, so a signal ends the nap within about that; ms 0 returns at
// once.
void Nap(unsigned ms) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    while (!StopSignalled() && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
}

}  // namespace nlt::cli
