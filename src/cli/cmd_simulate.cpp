// nltconfig-cli simulate FILE [device options] [FILE [device options]]...
// (--pty | --port PATH | --tcp [ADDR:]PORT) ...: serves each document's
// parameters as a Modbus device, all on one line, until SIGINT or SIGTERM.
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "line_options.h"
#include "texts.h"
#include "docio/docio.h"
#include "jobs/register_range.h"
#include "log/log.h"
#include "link/tcp_socket.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

namespace nlt::cli {

namespace {

// The device address the document's parameters name (the first parameter's), else 1.
uint8_t DocumentAddress(const nltConfigDoc& doc) {
    // Group entries are skipped, so the first real parameter decides the address, and a stored
    // address of 0 is served as 1.
    for (const auto& tag : doc.GetTags())
        if (tag.kind != kKindGroup) return tag.deviceAddress != 0 ? tag.deviceAddress : 1;
    // An empty document, or one holding only groups, is served at address 1.
    return 1;
}

// "PORT" or "ADDR:PORT"; the loopback unless an address is given.
HostAndPort ListenAddress(const std::string& text) {
    HostAndPort where;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        where.host = "127.0.0.1";
        where.port = static_cast<uint16_t>(ParseInteger("--tcp", text, 0, 65535));
        return where;
    }
    if (const HostPortError error = SplitHostPort(text, where); error != HostPortError::None)
        throw UsageError{"--tcp " + HostPortErrorText(error, text)};
    if (!where.hasPort) throw UsageError{UsageText(Usage::TcpListen) + GotText(text)};
    return where;
}

// Options that belong to one device: they follow its FILE, up to the next
// FILE. The line's options may stand anywhere.
constexpr const char* kDeviceValueOptions[] = {"--address", "--fault", "--seed", "--turnaround"};
constexpr const char* kDeviceFlags[] = {"--live"};
// The line's options that take a value: their value is never a FILE.
constexpr const char* kLineValueOptions[] = {"--port", "--tcp", "--baud", "--parity", "--stop-bits"};

// Matches a word exactly, or, with orAssigned, also in the "NAME=value" form. For example,
// "--seed=5" matches kDeviceValueOptions only when orAssigned is true.
template <size_t N>
bool Named(const char* const (&names)[N], const std::string& word, bool orAssigned) {
    for (const char* name : names) {
        const std::string n = name;
        if (word == n || (orAssigned && word.rfind(n + "=", 0) == 0)) return true;
    }
    return false;
}

struct DeviceWords {
    std::string file;
    std::vector<std::string> options;
};

// Splits the arguments into the line's words and each FILE with the device
// options after it. With one FILE its options may also stand before it, as
// they always could.
// With `plain`, the first device is the plain register range (an empty file).
std::vector<DeviceWords> SplitDevices(const std::vector<std::string>& argv, std::vector<std::string>& line,
                                      bool plain) {
    std::vector<DeviceWords> devices;
    if (plain) devices.push_back({"", {}});
    std::vector<std::string> leading;
    // Device options seen before any FILE collect in `leading`; after that they belong to the most
    // recent FILE.
    auto group = [&]() -> std::vector<std::string>& { return devices.empty() ? leading : devices.back().options; };
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        // In the two-word form the next word is always taken as the value, even one starting with
        // "--". As the last word the option is kept without a value.
        if (Named(kDeviceValueOptions, word, false)) {
            group().push_back(word);
            if (i + 1 < argv.size()) group().push_back(argv[++i]);
        } else if (Named(kDeviceValueOptions, word, true) || Named(kDeviceFlags, word, false)) {
            group().push_back(word);
        } else if (Named(kLineValueOptions, word, false)) {
            line.push_back(word);
            if (i + 1 < argv.size()) line.push_back(argv[++i]);
        } else if (word.rfind("--", 0) == 0) {
            line.push_back(word);
        } else {
            devices.push_back({word, {}});
        }
    }
    // No FILE was given, and --registers did not add the plain device.
    if (devices.empty()) throw UsageError{UsageText(Usage::AFile)};
    // With a single device, options before its FILE are placed first, so "--address 3 A.nlt" still
    // works. With `plain` nothing reaches `leading`, because a device already exists.
    if (devices.size() == 1)
        devices.front().options.insert(devices.front().options.begin(), leading.begin(), leading.end());
    else if (!leading.empty())
        throw UsageError{DeviceOptionPlaceText(leading.front())};
    return devices;
}

struct DeviceSetUp {
    std::string file;
    bool haveAddress = false;
    sim::SimulatedDeviceOptions options;
};

// Every option is read as text first, then the repeat check runs, then the values are parsed and
// checked against each other.
DeviceSetUp ParseDevice(const DeviceWords& words, uint64_t defaultSeed) {
    Args args(words.options);
    DeviceSetUp device;
    device.file = words.file;
    std::string addressText, seedText, turnaroundText;
    device.haveAddress = args.Option("--address", addressText);
    device.options.live = args.Flag("--live");
    const bool haveSeed = args.Option("--seed", seedText);
    if (args.Option("--turnaround", turnaroundText))
        device.options.turnaroundMs = static_cast<unsigned>(ParseInteger("--turnaround", turnaroundText, 0, 60000));
    for (const auto& fault : args.Options("--fault")) {
        try {
            device.options.faults.push_back(sim::FaultSpec::Parse(fault));
        } catch (const std::invalid_argument& e) {
            throw UsageError{e.what()};
        }
    }
    // Runs before any value is parsed, so a repeated option is reported ahead of a bad value.
    args.Positional();  // throws on an option given twice
    if (device.haveAddress)
        device.options.address = static_cast<uint8_t>(ParseInteger("--address", addressText, 1, 255));
    // --seed is rejected without --live even when its value would parse.
    if (haveSeed && !device.options.live) throw UsageError{GoesWithText("--seed", "--live")};
    // Without --seed the caller's default is used; an explicit seed must lie within 0..INT64_MAX.
    device.options.seed =
        haveSeed ? static_cast<uint64_t>(ParseInteger("--seed", seedText, 0, INT64_MAX)) : defaultSeed;
    return device;
}

std::string LineText(uint32_t baud, uint8_t parity, uint8_t stopBits) {
    // The third argument is true only for stop bits of 1 or 2; any other stored value gives false.
    return sim::DescribeLine(baud, parity, stopBits == 1 || stopBits == 2);
}

// The most registers of each table --registers serves.
constexpr long long kMaxPlainRegisters = 10000;

// "--registers N" (or "--registers=N") taken out of the words; 0 when absent.
int TakePlainRegisters(std::vector<std::string>& words) {
    // Only the first occurrence is handled here; the recursive call below looks for a second one
    // in what is left.
    for (size_t i = 0; i < words.size(); ++i) {
        std::string value;
        size_t taken = 0;
        if (words[i] == "--registers") {
            // "--registers" as the last word has no value to take.
            if (i + 1 >= words.size()) throw UsageError{UsageText(Usage::RegistersN)};
            value = words[i + 1];
            taken = 2;
        } else if (words[i].rfind("--registers=", 0) == 0) {
            // 12 is the length of "--registers=", so "--registers=100" yields "100".
            value = words[i].substr(12);
            taken = 1;
        } else {
            continue;
        }
        // Erased before the recursion, so the recursive call cannot find this same occurrence
        // again.
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i + taken));
        // Any further occurrence makes the recursion return nonzero, because a parsed value is at
        // least 1.
        if (TakePlainRegisters(words) != 0) throw UsageError{UsageText(Usage::RegistersTwice)};
        // The lower bound of 1 keeps 0 free as the "absent" result. For example, "--registers 100
        // --pty" leaves {"--pty"} in words and returns 100.
        return static_cast<int>(ParseInteger("--registers", value, 1, kMaxPlainRegisters));
    }
    return 0;
}

// A device of N registers in each table from 0, all zero: coils and holding
// registers writable at their own addresses.
void MakePlainDevice(nltConfigDoc& doc, int registers) {
    std::vector<opcTagInfo> tags;
    // Functions 1 to 4 give the four tables, in that order, each holding `registers` entries from
    // address 0.
    for (uint8_t function = 1; function <= 4; ++function) {
        for (opcTagInfo& t : RegisterRangeTags(RegisterRange{1, function, 0, registers})) {
            // Ids are renumbered to run on across all four tables from 1, and index is always id -
            // 1.
            t.id = static_cast<int32_t>(tags.size()) + 1;
            t.index = t.id - 1;
            tags.push_back(std::move(t));
        }
    }
    // The tags are swapped in under the document's own lock.
    std::lock_guard lock(doc.Mutex());
    doc.tags = std::move(tags);
}

// The plain device has an empty file name and is called "--registers" in messages.
std::string DeviceName(const std::string& file) { return file.empty() ? "--registers" : file; }

int RunSimulate(const std::vector<std::string>& given) {
    // A copy, because TakePlainRegisters erases from it.
    std::vector<std::string> argv = given;
    // Taken out before the split; otherwise "--registers" would be a line word and its value a
    // FILE.
    const int plainRegisters = TakePlainRegisters(argv);
    std::vector<std::string> lineWords;
    const std::vector<DeviceWords> deviceWords = SplitDevices(argv, lineWords, plainRegisters != 0);
    Args args(lineWords);
    const bool usePty = args.Flag("--pty");
    std::string port, tcpText;
    const bool usePort = args.Option("--port", port);
    const bool useTcp = args.Option("--tcp", tcpText);
    const bool rtuOverTcp = args.Flag("--rtu-over-tcp");
    sim::SimulatorOptions options;
    options.pace = args.Flag("--pace");
    std::string baudText, parityText, stopText;
    const bool haveBaud = args.Option("--baud", baudText);
    const bool haveParity = args.Option("--parity", parityText);
    const bool haveStop = args.Option("--stop-bits", stopText);
    // Runs after every line option is read, so anything left over is reported.
    args.Positional();  // throws on an unknown option or one given twice
    // Seconds since the epoch. Each device defaults to this plus its position, so unseeded devices
    // do not share values.
    const uint64_t timeSeed = static_cast<uint64_t>(std::time(nullptr));
    std::vector<DeviceSetUp> devices;
    // devices.size() is read before each push_back. For example, the third device gets timeSeed +
    // 2.
    for (const DeviceWords& words : deviceWords) devices.push_back(ParseDevice(words, timeSeed + devices.size()));
    // Exactly one of --pty, --port and --tcp must be given.
    if (static_cast<int>(usePty) + static_cast<int>(usePort) + static_cast<int>(useTcp) != 1) throw UsageError{UsageText(Usage::OnePlace)};
    if (rtuOverTcp && !useTcp) throw UsageError{GoesWithText("--rtu-over-tcp", "--tcp")};
    // The address text is parsed only when --tcp is used.
    const HostAndPort listen = useTcp ? ListenAddress(tcpText) : HostAndPort{};
    if (haveBaud) options.baud = static_cast<uint32_t>(ParseInteger("--baud", baudText, 50, 4000000));
    if (haveParity) options.parity = ParseParity(parityText);
    if (haveStop) options.stopBits = ParseStopBits(stopText);
    // Only on a pty does the simulator compare the master's line settings with its own.
    options.checkLine = usePty;

    // Documents hold a lock, so they stay where they are made.
    std::deque<nltConfigDoc> docs;
    for (DeviceSetUp& device : devices) {
        // Each device's document sits at the same position in docs as the device does in devices.
        // Later loops index both with the same i.
        nltConfigDoc& doc = docs.emplace_back();
        if (device.file.empty()) {
            MakePlainDevice(doc, plainRegisters);
        } else if (!LoadDocument(device.file, doc)) {
            std::fprintf(stderr, "nltconfig-cli simulate: %s\n", NotADocumentText(device.file).c_str());
            return kExitFailure;
        }
        // Without --address, the address comes from the just-loaded document.
        if (!device.haveAddress) device.options.address = DocumentAddress(doc);
    }
    // Every pair is compared once. The earlier device is named first, and any clash is a usage
    // exit before the line starts.
    for (size_t i = 0; i < devices.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (devices[i].options.address == devices[j].options.address) {
                std::fprintf(stderr, "nltconfig-cli simulate: %s\n",
                             SameAddressText(DeviceName(devices[j].file), DeviceName(devices[i].file),
                                             devices[i].options.address)
                                 .c_str());
                return kExitUsage;
            }
    // One line, one speed: the first document's settings unless options give them.
    const opcDeviceInfo first = docs.front().GetDevice();
    // A stored baud rate of 0 means 9600.
    if (!haveBaud) options.baud = first.baudRate != 0 ? first.baudRate : 9600;
    if (!haveParity) options.parity = first.parity;
    if (!haveStop) options.stopBits = first.stopBits;
    // Starts at 1, so the plain device, which is always first, never gets this warning.
    for (size_t i = 1; i < devices.size(); ++i) {
        const opcDeviceInfo other = docs[i].GetDevice();
        const std::string named = LineText(other.baudRate != 0 ? other.baudRate : 9600, other.parity, other.stopBits);
        const std::string own = LineText(options.baud, options.parity, options.stopBits);
        // When all three settings are given on the command line, no document's settings are used,
        // so no warning is given.
        if (!(haveBaud && haveParity && haveStop) && named != own)
            LogMessage(LogWarning, "WARNING: simulator line runs at " + own + "; " + devices[i].file + " names " +
                                       named + ", its device is served at the line's settings");
    }
    // The first device is configured through the simulator's own options; the others are added
    // below with their own.
    options.address = devices.front().options.address;
    options.live = devices.front().options.live;
    options.seed = devices.front().options.seed;
    options.turnaroundMs = devices.front().options.turnaroundMs;
    options.faults = devices.front().options.faults;

    // The line thread inherits this mask, so only sigtimedwait below sees the signals.
    sigset_t stopSignals;
    // Blocked before the simulator creates its thread, so that thread inherits the block. SIGHUP
    // stops the simulator too.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // docs is declared before simulator, so the documents outlive it.
    sim::DeviceSimulator simulator(docs.front(), options);
    for (size_t i = 1; i < devices.size(); ++i) simulator.AddDevice(docs[i], devices[i].options);
    try {
        // Exactly one line goes to stdout: the pty path, the TCP listen address, or the port path
        // as given.
        if (usePty)
            std::printf("%s\n", simulator.StartPty().c_str());
        else if (useTcp)
            std::printf("%s\n", simulator.StartTcp(listen.host, listen.port,
                                                   rtuOverTcp ? NetworkFraming::RtuOverTcp : NetworkFraming::ModbusTcp)
                                     .c_str());
        else {
            simulator.Start(port);
            std::printf("%s\n", port.c_str());
        }
        std::fflush(stdout);
    } catch (const std::exception& e) {
        // The block is lifted before returning on a start failure.
        pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
        std::fprintf(stderr, "nltconfig-cli simulate: %s\n", e.what());
        return kExitFailure;
    }

    int status = kExitOk;
    while (true) {
        // A 200 ms wait, so that a simulator that stops by itself is noticed within that time.
        timespec tick{0, 200 * 1000 * 1000};
        const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        // sigtimedwait returns -1 on timeout or interruption, and otherwise the number of the
        // signal taken.
        if (sig > 0) break;
        // The simulator has stopped without a signal; its path is reported and the exit status is
        // failure.
        if (!simulator.Running()) {
            std::fprintf(stderr, "nltconfig-cli simulate: %s\n", GoneText(simulator.Path()).c_str());
            status = kExitFailure;
            break;
        }
    }
    // Stopped while the signals are still blocked.
    simulator.Stop();
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    // Formats one counters line into a 256-byte buffer; a longer line is cut short by snprintf.
    auto summary = [](const std::string& what, const sim::SimulatorCounters& c) {
        char line[256];
        std::snprintf(line, sizeof line, "INFO: %s: %llu requests, %llu replies, %llu exceptions, %llu faults",
                      what.c_str(), static_cast<unsigned long long>(c.requests),
                      static_cast<unsigned long long>(c.replies), static_cast<unsigned long long>(c.exceptions),
                      static_cast<unsigned long long>(c.faults));
        return std::string(line);
    };
    // Per-device lines appear only with several devices, with counters looked up by each device's
    // address.
    if (devices.size() > 1)
        for (const DeviceSetUp& device : devices)
            LogMessage(LogInfo, summary("simulator device " + std::to_string(device.options.address),
                                        simulator.Counters(sim::Unit{device.options.address})));
    // The overall line alone also reports frames that were not well-formed.
    const auto c = simulator.Counters();
    LogMessage(LogInfo, summary("simulator stopped", c) + ", " + std::to_string(c.badFrames) + " bad frames");
    return status;
}

// The fault syntax help is appended after the option list.
const std::string kHelp = std::string(
    "Serves FILE's parameters as a Modbus device (functions 01, 02, 03, 04, 05, 06, 15\n"
    "and 16) until SIGINT or SIGTERM; several FILEs are several devices on one line,\n"
    "each at its own address. Registers take each parameter's rawValue at its\n"
    "address: 32-bit parameters hold two registers, high word first; 1-bit parameters\n"
    "are coils (discrete inputs when read with function 2); readFunction 4 puts a\n"
    "parameter in the input registers. Writes change what later reads return, not FILE.\n"
    "The first line of standard output is the path a master opens, or with --tcp\n"
    "the address it connects to.\n\n"
    "--registers N serves a plain device without a FILE: N coils, N discrete inputs,\n"
    "N holding registers and N input registers from address 0 (N at most 10000), all\n"
    "zero; coils and holding registers take writes (05, 06, 15, 16). It is the first\n"
    "device on the line (address 1 unless --address follows it), and FILEs may follow:\n"
    "  simulate --registers 100 --address 7 --pty\n\n"
    "Several devices: the options --address, --live, --seed, --turnaround and --fault\n"
    "after a FILE, up to the next FILE, are that device's own; the others are the\n"
    "line's and may stand anywhere (with one FILE every option may). The line has one\n"
    "speed and one pace; its settings are the first FILE's unless given. On the line\n"
    "a request to an address no device has gets no answer; a broadcast (address 0)\n"
    "reaches every device and none answers, e.g.\n"
    "  simulate --pty A.nlt --address 1 B.nlt --address 2 --fault silence:3\n\n"
    "  --pty             make a pseudo-terminal and serve it\n"
    "  --port PATH       serve a serial device (or one end of a socat pair)\n"
    "  --tcp [ADDR:]PORT serve Modbus TCP clients on ADDR (default 127.0.0.1); port 0\n"
    "                    takes a free one. Up to 16 clients, served in turn; a new one\n"
    "                    past that takes the place of the one longest without a complete\n"
    "                    request. One without a complete request for a minute, or that\n"
    "                    takes none of its answers for 5 s, is dropped. Over Modbus TCP\n"
    "                    one device is a server reached directly: units 0 and 255 address\n"
    "                    it too. Several devices are a gateway's line: the unit id is the\n"
    "                    device address, 0 a broadcast (no answer), and a unit no device\n"
    "                    has gets exception 0B (gateway target device failed to respond)\n"
    "  --rtu-over-tcp    with --tcp: RTU frames with their CRC over the stream, as a\n"
    "                    serial device server passes them\n"
    "  --address A       the device's address, 1-255 (default: its FILE's first\n"
    "                    parameter's)\n"
    "  --baud B          line speed, also for the 3.5-character silence and pacing\n"
    "  --parity P        none, odd or even\n"
    "  --stop-bits S     1, 1.5 or 2 (line settings default to the first FILE's)\n"
    "                    A serial device is set up with them. On its own pty the device\n"
    "                    reads the settings the master set there and, when they differ\n"
    "                    from its own, hears each request as noise and does not answer,\n"
    "                    as on a real line. A pty shows the speed and the stop bits; Linux\n"
    "                    clears the parity bit itself, so the parity is taken from the\n"
    "                    master's input parity check and odd flag, which masters that use\n"
    "                    parity set (this program, libmodbus, mbpoll); the data bits\n"
    "                    cannot be seen, and a speed that is not a standard rate is not\n"
    "                    compared.\n"
    "  --live            measurements (parameters not writable, 16 or 32 bits) drift\n"
    "                    within the two limits of their range text, taken through their\n"
    "                    scaling steps (else within 5% of the stored value); bits that are\n"
    "                    not writable change now and then; set points keep what is written\n"
    "  --seed N          the same N gives the same values (with --live; default: the time)\n"
    "  --pace            send replies at the line rate (11 bits a character), after the\n"
    "                    request's own line time and the inter-frame gap\n"
    "  --turnaround MS   wait MS milliseconds before each reply (default 0)\n"
    "  --fault FAULT      inject a fault; repeatable (over Modbus TCP, badcrc spoils the\n"
    "                    header's protocol id: there is no CRC)\n\n") + sim::kFaultSyntaxHelp;

}  // namespace

const Command& SimulateCommand() {
    // Built once, on first use, and shared by every caller.
    static const Command command{
        "simulate",
        "simulate (FILE | --registers N) [--address A] [--live [--seed N]] [--turnaround MS] [--fault FAULT]... [FILE ...]... "
        "(--pty | --port PATH | --tcp [ADDR:]PORT [--rtu-over-tcp]) [--baud B] [--parity P] [--stop-bits S] [--pace]",
        kHelp,
        RunSimulate,
    };
    return command;
}

}  // namespace nlt::cli
