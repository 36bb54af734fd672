// nltconfig-cli simulate as a process: the path on the first line, answers on it,
// a clean exit on SIGTERM, usage errors.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include "common/files.h"
#include "common/shell.h"
#include "common/tcp_peer.h"
#include "docio/docio.h"
#include "link/tcp_socket.h"
#include "protocol/frames.h"
#include "link/serial_port.h"
#include "session/open_document.h"
#include "sim/support/line.h"

using namespace nlt;
using namespace nlt::simtest;
using namespace std::chrono_literals;

namespace {

// NLT_BIN_DIR is supplied at build time and points to the built command.
const std::string kCli = std::string(NLT_BIN_DIR) + "/nltconfig-cli";

class SimulateCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own temporary directory, holding a document with two holding
        // registers at device address 5.
        dir_ = test::TempDir();
        file_ = (dir_ / "device.nlt").string();
        nltConfigDoc doc;
        opcTagInfo a = Tag(10, 16, 0x1234);
        a.deviceAddress = 5;
        opcTagInfo b = Tag(11, 16, 0x0042);
        b.deviceAddress = 5;
        doc.tags = {a, b};
        SaveDocument(file_, doc);
    }
    void TearDown() override {
        // Kills and reaps any command still running, so that no simulator outlives a failed test,
        // then closes the pipe.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ != nullptr) std::fclose(out_);
    }

    // Starts the command with its standard output on a pipe; returns the first line.
    std::string Start(const std::vector<std::string>& args) {
        // The child points its stdout at the pipe and runs the command. If exec fails it exits
        // with 127.
        int fds[2];
        if (::pipe(fds) != 0) return "";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(kCli.c_str()), const_cast<char*>("simulate")};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(kCli.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent closes its copy of the write end first. If the command dies before printing,
        // fgets then sees end of file and Start returns an empty string.
        out_ = ::fdopen(fds[0], "r");
        // Reads at most 511 characters of the first line and drops its newline.
        char line[512] = {};
        if (std::fgets(line, sizeof line, out_) == nullptr) return "";
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    // Sends the signal and waits. It returns the exit code, or -1 if the command was ended by a
    // signal. Clearing pid_ keeps TearDown from killing it again.
    int Terminate(int sig) {
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path dir_;
    std::string file_;
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

int RunSimulate(const std::string& args) {
    // Runs the command through the shell with all output discarded. The tests expect 2 for usage
    // errors and 1 for runtime failures.
    const int status = std::system((kCli + " simulate " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(SimulateCommand, ServesThePtyItPrintsAndExitsCleanly) {
    // Each signal is tried on a fresh process, which must exit with status 0.
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string path = Start({file_, "--pty"});
        // rfind at position 0 checks that the printed path starts with /dev/.
        ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
        {
            // The scope closes the client line before the command is terminated.
            ClientLine line(path);
            ASSERT_TRUE(line.ok());
            // The address comes from the document's first parameter.
            EXPECT_EQ(line.Exchange(ReadRequest(5, 3, 10, 2)), WithCrc({5, 3, 4, 0x12, 0x34, 0x00, 0x42}));
            EXPECT_EQ(line.Exchange(WriteSingle(5, 11, 9)), WriteSingle(5, 11, 9));
            EXPECT_EQ(line.Exchange(ReadRequest(5, 3, 11, 1)), WithCrc({5, 3, 2, 0, 9}));
        }
        EXPECT_EQ(Terminate(sig), 0);
        // Closing the pipe here lets the next Start install a fresh one.
        std::fclose(out_);
        out_ = nullptr;
    }
}

// Several FILEs are several devices on one pty, each at its own address (the
// document's unless --address gives one) with the options after its FILE.
TEST_F(SimulateCommand, ServesSeveralDevicesOnOneLine) {
    const std::string second = (dir_ / "second.nlt").string();
    nltConfigDoc doc;
    opcTagInfo a = Tag(10, 16, 0x0777);
    a.deviceAddress = 7;
    doc.tags = {a};
    SaveDocument(second, doc);
    // Options bind to the FILE before them. The first document moves to address 3; the second
    // keeps its own 7 and fails every request with exception 6.
    const std::string path = Start({file_, "--address", "3", second, "--fault", "exception:1:6", "--pty"});
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    ClientLine line(path);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.Exchange(ReadRequest(3, 3, 10, 2)), WithCrc({3, 3, 4, 0x12, 0x34, 0x00, 0x42}));
    EXPECT_EQ(line.Exchange(ReadRequest(7, 3, 10, 1)), WithCrc({7, 0x83, 6}));
    // Nothing answers at 5 any more, since the first document was moved to 3.
    EXPECT_TRUE(line.Exchange(ReadRequest(5, 3, 10, 1)).empty());  // the first document's own address, moved
    EXPECT_EQ(line.Exchange(WriteSingle(3, 11, 9)), WriteSingle(3, 11, 9));
    EXPECT_EQ(line.Exchange(ReadRequest(3, 3, 11, 1)), WithCrc({3, 3, 2, 0, 9}));
    EXPECT_EQ(Terminate(SIGTERM), 0);
}

TEST_F(SimulateCommand, ServesOneEndOfASocatPairWithOptions) {
    if (!test::Installed("socat")) GTEST_SKIP() << "socat is not installed";
    const std::string a = (dir_ / "a").string(), b = (dir_ / "b").string();
    // socat joins two raw ptys, linked at a and b. The simulator takes one end and the client the
    // other.
    const pid_t socat = ::fork();
    if (socat == 0) {
        ::execlp("socat", "socat", ("pty,raw,echo=0,link=" + a).c_str(), ("pty,raw,echo=0,link=" + b).c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits up to 100 × 20 ms = 2 s for both links to appear.
    for (int i = 0; i < 100 && !(std::filesystem::exists(a) && std::filesystem::exists(b)); ++i)
        std::this_thread::sleep_for(20ms);
    // With --port, the first line printed is the port path itself.
    EXPECT_EQ(Start({file_, "--port", a, "--address", "9", "--fault", "exception:2:6", "--pace", "--baud", "115200"}),
              a);
    {
        ClientLine line(b);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(line.Exchange(ReadRequest(9, 3, 10, 1)), WithCrc({9, 3, 2, 0x12, 0x34}));
        // exception:2:6 acts on the second request only.
        EXPECT_EQ(line.Exchange(ReadRequest(9, 3, 10, 1)), WithCrc({9, 0x83, 6}));
    }
    // When the line goes away the command ends on its own with a failure.
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    int status = 0;
    pid_t done = 0;
    // Polls without blocking for up to 250 × 20 ms = 5 s, so a command that keeps running fails
    // the test instead of hanging it.
    for (int i = 0; i < 250 && done == 0; ++i) {
        done = ::waitpid(pid_, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(done, pid_) << "simulate kept running on a vanished line";
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// On its own pty the device answers a master only at its own line settings.
TEST_F(SimulateCommand, AnswersOnlyAtItsOwnLineSettings) {
    // The device listens at 19200 baud, with even parity and 2 stop bits.
    const std::string path = Start({file_, "--pty", "--baud", "19200", "--parity", "even", "--stop-bits", "2"});
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    const RequestFrame request = BuildReadRequest(5, 3, 10, 1);
    // Each tuple is a master's baud, parity (2 even, 0 none) and stop-bit setting, and whether it
    // should get an answer. Only the first matches every setting of the device.
    for (const auto& [baud, parity, stopBits, answers] :
         {std::tuple{19200u, 2, 2, true}, std::tuple{9600u, 2, 2, false}, std::tuple{19200u, 0, 2, false},
          std::tuple{19200u, 2, 0, false}}) {
        SerialPort master;
        ASSERT_EQ(master.OpenPath(path, baud, static_cast<uint8_t>(parity), static_cast<uint8_t>(stopBits)), LinkError::None);
        ReplyBuffer reply{};
        // A one-register reply is 7 bytes: address, function, byte count, two data bytes and a
        // two-byte CRC. A master at other settings must get nothing within 150 ms.
        EXPECT_EQ(master.ExchangeWithin(request.data(), request.size(), true, 150, reply), answers ? 7u : 0u)
            << baud << " " << parity << " " << stopBits;
    }
    EXPECT_EQ(Terminate(SIGTERM), 0);
}

TEST_F(SimulateCommand, RejectsBadArguments) {
    // Exit code 2 marks a usage error and 1 a failure at run time, such as a missing file, a
    // missing tty or an unresolvable host.
    EXPECT_EQ(RunSimulate(file_ + " --pty --fault noise:3"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --pty --fault late:3"), 2);
    EXPECT_EQ(RunSimulate(file_), 2);  // neither --pty nor --port
    EXPECT_EQ(RunSimulate(file_ + " --pty --port /dev/null"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --pty --address 0"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --pty --parity mark"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --pty --stop-bits 3"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --pty --seed 4"), 2);  // a seed without --live
    EXPECT_EQ(RunSimulate(file_ + " --pty --live --seed x"), 2);
    EXPECT_EQ(RunSimulate((dir_ / "missing.nlt").string() + " --pty"), 1);
    EXPECT_EQ(RunSimulate(file_ + " --port " + (dir_ / "no-such-tty").string()), 1);
    EXPECT_EQ(RunSimulate(file_ + " --pty --tcp 0"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --pty --rtu-over-tcp"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --tcp 70000"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --tcp localhost"), 2);  // no port
    EXPECT_EQ(RunSimulate(file_ + " --tcp no-such-host.invalid:0"), 1);
    // Several devices: each at an address of its own, its options after its FILE.
    EXPECT_EQ(RunSimulate(file_ + " " + file_ + " --pty"), 2);
    EXPECT_EQ(RunSimulate(file_ + " --address 2 " + file_ + " --address 2 --pty"), 2);
    EXPECT_EQ(RunSimulate("--fault silence:2 " + file_ + " " + file_ + " --address 2 --pty"), 2);
    EXPECT_EQ(RunSimulate(file_ + " " + file_ + " --address 2 --seed 4 --pty"), 2);
}

// --tcp prints the address it listens on and serves both framings there.
TEST_F(SimulateCommand, ServesTcpOnTheLoopback) {
    struct Case {
        std::vector<std::string> args;
        std::string host;  // the loopback unless another address is given
        Bytes request, reply;
    };
    const Bytes rtuRead = ReadRequest(5, 3, 10, 2);
    const Bytes rtuReply = WithCrc({5, 3, 4, 0x12, 0x34, 0x00, 0x42});
    // MBAP header: transaction 9, protocol 0, and a length of 6 for the unit id plus the request.
    // The RTU request follows without its CRC.
    Bytes mbapRead = {0, 9, 0, 0, 0, 6};
    mbapRead.insert(mbapRead.end(), rtuRead.begin(), rtuRead.end() - 2);
    // The reply keeps transaction 9. Its length of 7 counts the unit id, function, byte count and
    // four data bytes.
    const Bytes mbapReply = {0, 9, 0, 0, 0, 7, 5, 3, 4, 0x12, 0x34, 0x00, 0x42};
    const Case cases[] = {
        {{file_, "--tcp", "0"}, "127.0.0.1", mbapRead, mbapReply},
        {{file_, "--tcp", "127.0.0.1:0", "--rtu-over-tcp"}, "127.0.0.1", rtuRead, rtuReply},
        {{file_, "--tcp", "[::1]:0"}, "::1", mbapRead, mbapReply},
    };
    for (const Case& c : cases) {
        // With --tcp, the first line is the listening address as host:port, and the port is chosen
        // by the system when 0 is given.
        const std::string address = Start(c.args);
        HostAndPort where;
        ASSERT_EQ(SplitHostPort(address, where), HostPortError::None) << address;
        EXPECT_EQ(where.host, c.host);
        TcpSocket s;
        ASSERT_TRUE(s.Connect(where.host, where.port, 2s)) << s.LastError();
        test::WriteBytes(s.NativeHandle(), c.request);
        EXPECT_EQ(test::ReadBytes(s.NativeHandle(), c.reply.size()), c.reply);
        EXPECT_EQ(Terminate(SIGTERM), 0);
        // Closes the pipe, so the next case's Start opens a new one.
        std::fclose(out_);
        out_ = nullptr;
    }
}
