// nltconfig-cli scan against simulated devices on pseudo-terminals that
// answer only at their own line settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/shell.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;

namespace {

// The built command-line binary; each scan runs it as a child process.
const std::string kCli = std::string(NLT_BIN_DIR) + "/nltconfig-cli";

// A device that answers only at its own address, baud and parity, because checkLine is set. Its
// one polled parameter is read with function 3 as a 16-bit register holding 0x0102. Faults default
// to none.
struct Device {
    nltConfigDoc doc;
    std::unique_ptr<sim::DeviceSimulator> sim;
    std::string path;

    Device(uint8_t address, uint32_t baud, uint8_t parity, std::vector<sim::FaultSpec> faults = {}) {
        opcTagInfo t;
        t.kind = kKindPolled;
        t.readFunction = 3;
        t.sizeBits = 16;
        t.rawValue = 0x0102;
        doc.tags = {t};
        sim::SimulatorOptions o;
        o.address = address;
        o.baud = baud;
        o.parity = parity;
        o.checkLine = true;
        o.faults = std::move(faults);
        sim = std::make_unique<sim::DeviceSimulator>(doc, o);
        path = sim->StartPty();
    }
};

// Stderr is thrown away, so `out` holds only what scan prints to stdout.
test::ShellResult Scan(const std::string& args) { return test::RunShell(kCli + " scan " + args + " 2>/dev/null"); }

}  // namespace

// Default order: 9600 none, 9600 even, 9600 odd, 19200 none, 19200 even, ...
// four addresses at each; the find ends the scan.
TEST(Scan, FindsADeviceAtItsAddressAndLineSettings) {
    // Parity 2 is reported as "even". With four addresses per setting the scan tries 9600 none,
    // even and odd (12 probes), then 19200 none (4), then 19200 even at 15, 16 and 17: 19 probes.
    Device d(17, 19200, 2);
    const auto r = Scan("--port " + d.path + " --addresses 15-18 --timeout 50 --json");
    ASSERT_EQ(r.code, 0) << r.out;
    for (const char* part : {"\"address\": 17", "\"baud\": 19200", "\"parity\": \"even\"", "\"stopBits\": \"1\"",
                             "\"data\": [\n", "\"answer\": \"register 0 = 0x0102 (258)\"", "\"probes\": 19",
                             "\"stopped\": false"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Address 17 appears only once, because the first find stops the scan.
    EXPECT_EQ(r.out.find("\"address\": 17", r.out.find("\"address\": 17") + 1), std::string::npos) << r.out;

    // With one address and one line setting, only a single probe is made.
    const auto text = Scan("--port " + d.path + " --addresses 17 --baud 19200 --parity even --timeout 50");
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out.rfind("found: " + d.path +
                                 ", address 17, 19200 baud, parity even, 1 stop bit: register 0 = 0x0102 (258)\n"
                                 "done: 1 device(s) found, 1 probes in ",
                             0),
              0u)
        << text.out;
}

TEST(Scan, AllFindsEveryDeviceOnEveryLine) {
    Device a(5, 9600, 0);
    Device b(9, 19200, 2);
    // --all keeps scanning after a find and covers every port given.
    const auto r = Scan("--port " + a.path + " --port " + b.path +
                        " --all --baud 9600,19200 --parity none,even --addresses 4-10 --timeout 40");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("found: " + a.path + ", address 5, 9600 baud, parity none, 1 stop bit"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("found: " + b.path + ", address 9, 19200 baud, parity even, 1 stop bit"), std::string::npos)
        << r.out;
    // Four settings of seven addresses on each line.
    EXPECT_NE(r.out.find("done: 2 device(s) found, 56 probes"), std::string::npos) << r.out;
}

TEST(Scan, GarbledRepliesAreNoiseAndNeverAFind) {
    // The "garbage:1" fault makes every reply garbled. Nothing is found, so the exit code is 1,
    // and each of the four addresses counts as a probe.
    Device d(3, 9600, 0, {sim::FaultSpec::Parse("garbage:1")});
    const auto r = Scan("--port " + d.path + " --addresses 1-4 --baud 9600 --parity none --timeout 40");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out.find("found:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("noise: " + d.path + ", 9600 baud, parity none, 1 stop bit: 1 garbled replies"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("done: 0 device(s) found, 4 probes"), std::string::npos) << r.out;
}

TEST(Scan, CtrlCEndsTheScanAndPrintsWhatWasFound) {
    Device d(2, 9600, 0);
    // The child's stdout goes into a pipe, so the parent can read the first find before
    // interrupting.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    // In the child, 127 is the exit code only if execl fails.
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(kCli.c_str(), kCli.c_str(), "scan", "--port", d.path.c_str(), "--all", "--timeout", "50",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[512] = {};
    // Blocks until scan prints its first line; without --all limits the scan would still run long
    // after.
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_EQ(std::string(line).rfind("found: " + d.path + ", address 2, 9600 baud", 0), 0u) << line;
    ::kill(pid, SIGINT);
    std::string rest;
    while (std::fgets(line, sizeof line, out) != nullptr) rest += line;
    std::fclose(out);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // An interrupted scan still exits with 0 and prints a "stopped:" summary instead of "done:".
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rest.rfind("stopped: 1 device(s) found, ", 0), 0u) << rest;
}

// Over the network only the addresses are tried: the device at 17 answers
// through a Modbus TCP server and through an RTU-over-TCP device server.
TEST(Scan, FindsADeviceBehindANetworkAddress) {
    // The serial Device supplies only its document. The TCP simulator has default options apart
    // from address 17, so it has no line settings to check.
    for (const auto framing : {NetworkFraming::ModbusTcp, NetworkFraming::RtuOverTcp}) {
        Device d(17, 19200, 2);
        sim::DeviceSimulator served(d.doc, [] {
            sim::SimulatorOptions o;
            o.address = 17;
            return o;
        }());
        const std::string where = served.StartTcp("127.0.0.1", 0, framing);
        const std::string extra = framing == NetworkFraming::RtuOverTcp ? " --rtu-over-tcp" : "";
        const auto r = Scan("--host " + where + extra + " --addresses 15-18 --timeout 100 --json");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("\"address\": 17"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\"address\": 16"), std::string::npos) << r.out;
        // A device on the network has no line settings to report.
        EXPECT_EQ(r.out.find("\"baud\""), std::string::npos) << r.out;
        const auto text = Scan("--host " + where + extra + " --addresses 17 --timeout 100");
        EXPECT_NE(text.out.find("found: " + where + ", address 17: register 0 = "), std::string::npos) << text.out;
    }
}

// Behind a Modbus TCP server 0 and 255 are unit ids that can be probed (the
// simulator answers them as its own); behind an RTU device server they are not.
TEST(Scan, UnitIds0And255BehindModbusTcp) {
    // The device is served over TCP with address 17 only, yet unit ids 0 and 255 still get
    // answers.
    Device d(17, 19200, 2);
    sim::DeviceSimulator served(d.doc, [] {
        sim::SimulatorOptions o;
        o.address = 17;
        return o;
    }());
    const std::string where = served.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
    for (const char* unit : {"255", "0"}) {
        // A second is no cost here (the device answers) and spares a loaded machine a miss.
        const auto r = Scan("--host " + where + " --addresses " + unit + " --timeout 1000 --json");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("\"address\": ") + unit), std::string::npos) << r.out;
        // The same unit id over RTU framing is a usage error, exit code 2.
        EXPECT_EQ(Scan("--host " + where + " --rtu-over-tcp --addresses " + unit).code, 2);
    }
}

// A leading zero is decimal: 010-012 probes 10 to 12, and 08 is 8.
TEST(Scan, AddressesAreDecimal) {
    // "010-012" covers 10 to 12, and the device at 10 answers the first probe: 1 probe. "08-010"
    // probes 8, 9 and 10: 3 probes.
    for (const char* range : {"010-012", "08-010"}) {
        SCOPED_TRACE(range);
        Device d(10, 9600, 0);
        const auto r = Scan("--port " + d.path + " --addresses " + range + " --baud 9600 --parity none --timeout 50 --json");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("\"address\": 10"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("\"probes\": ") + (range[1] == '1' ? "1" : "3")), std::string::npos) << r.out;
    }
}

// Every argument set here is rejected with exit code 2 before any port is opened. Examples include
// a serial address range that starts at 0, a reversed range and mixing --port with --host.
TEST(Scan, UsageErrors) {
    for (const char* args : {"", "--port /dev/null --addresses 0-3", "--port /dev/null --addresses 9-3",
                             "--port /dev/null --parity mark", "--port /dev/null --baud 9600,x",
                             "--port /dev/null a.nlt b.nlt", "--port /dev/null --host 127.0.0.1",
                             "--port /dev/null --rtu-over-tcp", "--host 127.0.0.1:0"})
        EXPECT_EQ(Scan(args).code, 2) << args;
    // A port that cannot be opened is a runtime failure with code 1, not a usage error.
    EXPECT_EQ(Scan("--port /dev/nonexistent-nlt --timeout 20").code, 1);
}
