// nltconfig-cli simulate FILE (--pty | --port PATH | --tcp [ADDR:]PORT) ...:
// serves the document's parameters as a Modbus device until SIGINT or SIGTERM.
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "line_options.h"
#include "texts.h"
#include "docio/docio.h"
#include "log/log.h"
#include "link/tcp_socket.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

namespace nlt::cli {

namespace {

// The device address the document's parameters name (the first parameter's), else 1.
uint8_t DocumentAddress(const nltConfigDoc& doc) {
    for (const auto& tag : doc.GetTags())
        if (tag.kind != kKindGroup) return tag.deviceAddress != 0 ? tag.deviceAddress : 1;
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
    if (!where.hasPort) throw UsageError{"--tcp expects [ADDR:]PORT, got '" + text + "'"};
    return where;
}

int RunSimulate(const std::vector<std::string>& argv) {
    Args args(argv);
    const bool usePty = args.Flag("--pty");
    std::string port, tcpText, text;
    const bool usePort = args.Option("--port", port);
    const bool useTcp = args.Option("--tcp", tcpText);
    const bool rtuOverTcp = args.Flag("--rtu-over-tcp");
    sim::SimulatorOptions options;
    options.pace = args.Flag("--pace");
    std::string addressText, baudText, turnaroundText, parityText, stopText, seedText;
    const bool haveAddress = args.Option("--address", addressText);
    const bool haveBaud = args.Option("--baud", baudText);
    const bool haveParity = args.Option("--parity", parityText);
    const bool haveStop = args.Option("--stop-bits", stopText);
    options.live = args.Flag("--live");
    const bool haveSeed = args.Option("--seed", seedText);
    if (args.Option("--turnaround", turnaroundText))
        options.turnaroundMs = static_cast<unsigned>(ParseInteger("--turnaround", turnaroundText, 0, 60000));
    for (const auto& fault : args.Options("--fault")) {
        try {
            options.faults.push_back(sim::FaultSpec::Parse(fault));
        } catch (const std::invalid_argument& e) {
            throw UsageError{e.what()};
        }
    }
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{"expects one FILE"};
    if (static_cast<int>(usePty) + static_cast<int>(usePort) + static_cast<int>(useTcp) != 1) throw UsageError{"give one of --pty, --port PATH or --tcp [ADDR:]PORT"};
    if (rtuOverTcp && !useTcp) throw UsageError{"--rtu-over-tcp goes with --tcp"};
    const HostAndPort listen = useTcp ? ListenAddress(tcpText) : HostAndPort{};
    if (haveAddress) options.address = static_cast<uint8_t>(ParseInteger("--address", addressText, 1, 255));
    if (haveBaud) options.baud = static_cast<uint32_t>(ParseInteger("--baud", baudText, 50, 4000000));
    if (haveParity) options.parity = ParseParity(parityText);
    if (haveStop) options.stopBits = ParseStopBits(stopText);
    if (haveSeed && !options.live) throw UsageError{"--seed goes with --live"};
    options.seed = haveSeed ? static_cast<uint64_t>(ParseInteger("--seed", seedText, 0, INT64_MAX))
                            : static_cast<uint64_t>(std::time(nullptr));
    options.checkLine = usePty;

    nltConfigDoc doc;
    if (!LoadDocument(files[0], doc)) {
        std::fprintf(stderr, "nltconfig-cli simulate: %s: not a document (.nlt) or OPC-server configuration (.scf)\n",
                     files[0].c_str());
        return kExitFailure;
    }
    if (!haveAddress) options.address = DocumentAddress(doc);
    const opcDeviceInfo device = doc.GetDevice();
    if (!haveBaud) options.baud = device.baudRate != 0 ? device.baudRate : 9600;
    if (!haveParity) options.parity = device.parity;
    if (!haveStop) options.stopBits = device.stopBits;

    // The line thread inherits this mask, so only sigtimedwait below sees the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::DeviceSimulator simulator(doc, options);
    try {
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
        pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
        std::fprintf(stderr, "nltconfig-cli simulate: %s\n", e.what());
        return kExitFailure;
    }

    int status = kExitOk;
    while (true) {
        timespec tick{0, 200 * 1000 * 1000};
        const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        if (sig > 0) break;
        if (!simulator.Running()) {
            std::fprintf(stderr, "nltconfig-cli simulate: %s is gone\n", simulator.Path().c_str());
            status = kExitFailure;
            break;
        }
    }
    simulator.Stop();
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    const auto c = simulator.Counters();
    char line[256];
    std::snprintf(line, sizeof line,
                  "INFO: simulator stopped: %llu requests, %llu replies, %llu exceptions, %llu faults, %llu bad frames",
                  static_cast<unsigned long long>(c.requests), static_cast<unsigned long long>(c.replies),
                  static_cast<unsigned long long>(c.exceptions), static_cast<unsigned long long>(c.faults),
                  static_cast<unsigned long long>(c.badFrames));
    LogMessage(LogInfo, line);
    return status;
}

const std::string kHelp = std::string(
    "Serves FILE's parameters as a Modbus device (functions 01, 02, 03, 04, 05, 06, 15\n"
    "and 16) until SIGINT or SIGTERM. Registers take each parameter's rawValue at its\n"
    "address: 32-bit parameters hold two registers, high word first; 1-bit parameters\n"
    "are coils (discrete inputs when read with function 2); readFunction 4 puts a\n"
    "parameter in the input registers. Writes change what later reads return, not FILE.\n"
    "The first line of standard output is the path a master opens, or with --tcp\n"
    "the address it connects to.\n\n"
    "  --pty             make a pseudo-terminal and serve it\n"
    "  --port PATH       serve a serial device (or one end of a socat pair)\n"
    "  --tcp [ADDR:]PORT serve Modbus TCP clients on ADDR (default 127.0.0.1); port 0\n"
    "                    takes a free one. Up to 16 clients, served in turn; a new one\n"
    "                    past that takes the place of the one longest without a complete\n"
    "                    request. One without a complete request for a minute, or that\n"
    "                    takes none of its answers for 5 s, is dropped. Over Modbus TCP\n"
    "                    units 0 and 255 address the simulator itself\n"
    "  --rtu-over-tcp    with --tcp: RTU frames with their CRC over the stream, as a\n"
    "                    serial device server passes them\n"
    "  --address A       own device address, 1-255 (default: the first parameter's)\n"
    "  --baud B          line speed, also for the 3.5-character silence and pacing\n"
    "  --parity P        none, odd or even\n"
    "  --stop-bits S     1, 1.5 or 2 (line settings default to the document's)\n"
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
    static const Command command{
        "simulate",
        "simulate FILE (--pty | --port PATH | --tcp [ADDR:]PORT [--rtu-over-tcp]) [--address A] [--baud B] "
        "[--parity P] [--stop-bits S] [--live [--seed N]] [--pace] [--turnaround MS] [--fault FAULT]...",
        kHelp,
        RunSimulate,
    };
    return command;
}

}  // namespace nlt::cli
