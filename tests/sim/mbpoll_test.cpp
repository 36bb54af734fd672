// The simulator answers a real Modbus master (mbpoll, built on libmodbus) on its pty.
#include <gtest/gtest.h>

#include <string>

#include "common/shell.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"
#include "sim/support/line.h"

using namespace nlt;
using namespace nlt::sim;
using namespace nlt::simtest;

namespace {

// Holds mbpoll's exit status, -1 until it is set, and its stdout and stderr merged by 2>&1.
struct Result {
    int status = -1;
    std::string output;
};

// Runs mbpoll once (RTU, 9600 8N1 unless `line` says otherwise) against path with the given options.
Result Mbpoll(const std::string& options, const std::string& path, const std::string& values = "",
              const std::string& line = "-b 9600 -P none") {
    // timeout 20 stops a hung mbpoll. Options, path and values are pasted into a shell line, so
    // none of them may contain shell syntax.
    const std::string command =
        "timeout 20 mbpoll -m rtu " + line + " -o 1 -1 " + options + " " + path + " " + values + " 2>&1";
    const test::ShellResult r = test::RunShell(command);
    return {r.code, r.out};
}

class MbpollTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::Installed("mbpoll")) GTEST_SKIP() << "mbpoll is not installed";
        // Holding registers 10..13, a 32-bit value at 20..21, input register 30 and coils 0..2.
        // mbpoll numbers registers from 1, so -r 11 reads address 10.
        doc_.tags = {Tag(10, 16, 258), Tag(11, 16, 0xFFFF), Tag(12, 16, 3), Tag(13, 16, 4), Tag(20, 32, 0x12345678),
                     Tag(30, 16, 77, 4, 0), Tag(0, 1, 1, 1, 0), Tag(1, 1, 0, 1, 0), Tag(2, 1, 1, 1, 0)};
        SimulatorOptions options;
        // The slave answers only at address 7, which matches -a 7 in every request to it.
        options.address = 7;
        sim_ = std::make_unique<DeviceSimulator>(doc_, options);
        // The simulator serves on a pty whose path is passed to each mbpoll run.
        path_ = sim_->StartPty();
    }

    nltConfigDoc doc_;
    std::unique_ptr<DeviceSimulator> sim_;
    std::string path_;
};

}  // namespace

TEST_F(MbpollTest, ReadsEachTable) {
    struct Case {
        const char* options;
        std::vector<const char*> lines;
    } cases[] = {
        {"-a 7 -t 4 -r 11 -c 4", {"[11]: \t258", "[12]: \t65535 (-1)", "[13]: \t3", "[14]: \t4"}},
        {"-a 7 -t 4:int -B -r 21 -c 1", {"[21]: \t305419896"}},
        {"-a 7 -t 3 -r 31 -c 1", {"[31]: \t77"}},
        {"-a 7 -t 0 -r 1 -c 3", {"[1]: \t1", "[2]: \t0", "[3]: \t1"}},
    };
    for (const auto& c : cases) {
        const Result r = Mbpoll(c.options, path_);
        // The options and the full output are logged so that a failing case can be identified.
        EXPECT_EQ(r.status, 0) << c.options << "\n" << r.output;
        for (const char* line : c.lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
}

TEST_F(MbpollTest, WritesAndReadsBack) {
    // A single value written to mbpoll register 11 must land in holding register 10.
    Result r = Mbpoll("-a 7 -t 4 -r 11", path_, "1234");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(sim_->HoldingRegister(10), 1234);
    r = Mbpoll("-a 7 -t 4 -r 21", path_, "17 42");  // function 16
    EXPECT_EQ(r.status, 0) << r.output;
    // The two words are stored high word first in the 32-bit value at 20.
    EXPECT_EQ(sim_->HoldingRegister32(20), (17u << 16) | 42u);
    r = Mbpoll("-a 7 -t 4 -r 11 -c 1", path_);
    EXPECT_NE(r.output.find("[11]: \t1234"), std::string::npos) << r.output;
}

TEST_F(MbpollTest, ReportsExceptionsAndSilence) {
    // mbpoll register 15 is address 14, which the map does not hold, so the slave must answer with
    // exception 2.
    Result r = Mbpoll("-a 7 -t 4 -r 15 -c 1", path_);  // register 14 is not held
    EXPECT_NE(r.output.find("Illegal data address"), std::string::npos) << r.output;
    // A request for address 8 gets no reply at all, so mbpoll times out. The simulator still
    // counts it as a frame for another address.
    r = Mbpoll("-a 8 -t 4 -r 11 -c 1", path_);  // another device: no answer
    EXPECT_NE(r.output.find("timed out"), std::string::npos) << r.output;
    EXPECT_EQ(sim_->Counters().otherAddress, 1u);
}

// A device at 19200 baud with even parity that checks the line: mbpoll (libmodbus)
// reaches it only at those settings.
TEST_F(MbpollTest, ReachesADeviceThatChecksTheLineOnlyAtItsSettings) {
    SimulatorOptions options;
    options.address = 7;
    options.baud = 19200;
    // Parity 2 is even parity, as the matching case "-P even" shows.
    options.parity = 2;
    // checkLine makes the simulator ignore requests that arrive at line settings other than its
    // own.
    options.checkLine = true;
    DeviceSimulator device(doc_, options);
    const std::string path = device.StartPty();
    const struct {
        const char* line;
        bool answers;
    } cases[] = {{"-b 19200 -P even", true}, {"-b 9600 -P even", false}, {"-b 19200 -P none", false},
                 {"-b 19200 -P odd", false}, {"-b 19200 -P even -s 2", false}};
    // Counts the cases that are expected to go unanswered. Each of them must be recorded as a line
    // mismatch and not as a reply.
    uint64_t ignored = 0;
    for (const auto& c : cases) {
        const Result r = Mbpoll("-a 7 -t 4 -r 11 -c 1", path, "", c.line);
        if (c.answers) {
            EXPECT_NE(r.output.find("[11]: \t258"), std::string::npos) << c.line << "\n" << r.output;
        } else {
            EXPECT_NE(r.output.find("timed out"), std::string::npos) << c.line << "\n" << r.output;
            ++ignored;
        }
    }
    EXPECT_EQ(device.Counters().lineMismatches, ignored);
}
