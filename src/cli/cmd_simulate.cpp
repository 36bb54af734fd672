// nltconfig-cli simulate FILE (--pty | --port PATH | --tcp [ADDR:]PORT) ...:
// serves the document's parameters as a Modbus device until SIGINT or SIGTERM.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "command.h"
#include "docio/docio.h"
#include "log/log.h"
#include "link/tcp_socket.h"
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
    std::string error;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        where.host = "127.0.0.1";
        where.port = static_cast<uint16_t>(ParseInteger("--tcp", text, 0, 65535));
        return where;
    }
    if (!SplitHostPort(text, where, error)) throw UsageError{"--tcp " + error};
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
    std::string addressText, baudText, turnaroundText;
    const bool haveAddress = args.Option("--address", addressText);
    const bool haveBaud = args.Option("--baud", baudText);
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

    nltConfigDoc doc;
    if (!LoadDocument(files[0], doc)) {
        std::fprintf(stderr, "nltconfig-cli simulate: %s: not a document (.nlt) or OPC-server configuration (.scf)\n",
                     files[0].c_str());
        return kExitFailure;
    }
    if (!haveAddress) options.address = DocumentAddress(doc);
    if (!haveBaud) options.baud = doc.GetDevice().baudRate != 0 ? doc.GetDevice().baudRate : 9600;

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
    "Serves FILE's parameters as a Modbus device (functions 01, 02, 03, 04, 06, 16)\n"
    "until SIGINT or SIGTERM. Registers take each parameter's rawValue at its address:\n"
    "32-bit parameters hold two registers, high word first; 1-bit parameters are coils\n"
    "(discrete inputs when read with function 2); readFunction 4 puts a parameter in the\n"
    "input registers. Writes change what later reads return, not FILE.\n"
    "The first line of standard output is the path a master opens, or with --tcp\n"
    "the address it connects to.\n\n"
    "  --pty             make a pseudo-terminal and serve it\n"
    "  --port PATH       serve a serial device (or one end of a socat pair)\n"
    "  --tcp [ADDR:]PORT serve Modbus TCP clients on ADDR (default 127.0.0.1); port 0\n"
    "                    takes a free one. Up to 16 clients, served in turn; one that\n"
    "                    stays silent for a minute is dropped\n"
    "  --rtu-over-tcp    with --tcp: RTU frames with their CRC over the stream, as a\n"
    "                    serial device server passes them\n"
    "  --address A       own device address, 1-255 (default: the first parameter's)\n"
    "  --baud B          line speed for the 3.5-character silence and pacing\n"
    "                    (default: the document's baud rate)\n"
    "  --pace            send replies at the line rate (11 bits a character), after the\n"
    "                    request's own line time and the inter-frame gap\n"
    "  --turnaround MS   wait MS milliseconds before each reply (default 0)\n"
    "  --fault FAULT      inject a fault; repeatable (over Modbus TCP, badcrc spoils the\n"
    "                    header's protocol id: there is no CRC)\n\n") + sim::kFaultSyntaxHelp;

CommandRegistration registration{Command{
    "simulate",
    "simulate FILE (--pty | --port PATH | --tcp [ADDR:]PORT [--rtu-over-tcp]) [--address A] [--baud B] [--pace] "
    "[--turnaround MS] [--fault FAULT]...",
    kHelp,
    RunSimulate,
}};

}  // namespace

}  // namespace nlt::cli
