// poll, write and upload run as the real executable against the sample
// document served by the in-process simulated device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/conversions.h"
#include "common/files.h"
#include "common/scripted_slave.h"
#include "common/shell.h"
#include "common/tcp_peer.h"
#include "common/with_crc.h"
#include "docio/docio.h"
#include "model/nlt_file.h"
#include "model/value_codec.h"
#include "session/write_journal.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;

namespace {

struct Result {
    int code = -1;
    std::string out;
};

// Runs nltconfig-cli with `args` (PORT replaced by the device path); stderr is dropped.
Result RunCli(const std::string& args, const std::string& port) {
    std::string a = args;
    for (size_t at; (at = a.find("PORT")) != std::string::npos;) a.replace(at, 4, port);
    // A command that never ends fails its test instead of hanging it.
    const std::string cmd = "timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli " + a + " 2>/dev/null </dev/null";
    const test::ShellResult r = test::RunShell(cmd);
    return {r.code, r.out};
}

const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

struct CommandCase {
    const char* name;
    std::string args;
    uint8_t deviceAddress;  // 1 answers the sample, 9 is silent for it
    int code;
    std::vector<std::string> out;  // texts the standard output must hold
    std::vector<std::pair<uint16_t, uint16_t>> registers = {};  // the device afterwards
};

std::vector<CommandCase> Cases() {
    const std::string line = " --port PORT --timeout 30";
    return {
        {"PollJson", "poll " + kSample + line + " --passes 2 --json", 1, 0,
         {"\"txCount\": 10", "\"goodCount\": 10", "\"linkUp\": 1", "\"id\": 101", "\"engineeringValue\": 25",
          "\"status\": 100", "\"statistics\": {\n    \"line\": {\n      \"requests\": 10,\n      \"good\": 10,",
          "\"devices\": {\n      \"1\": {"}},
        {"PollTableSilentDevice", "poll " + kSample + line + " --passes 1", 9, 0,
         {"Температура масла", "error (1)", "frames sent 5, good replies 0", "failures 5", "link down"}},
        // The simulator holds no register between the sample's runs: the joined
        // request is refused with exception 2 and read as its three parts.
        {"PollReadGapRefused", "poll " + kSample + line + " --passes 2 --read-gap 16 --json", 1, 0,
         {"\"txCount\": 11", "\"goodCount\": 10", "\"exceptionCount\": 1", "\"consecutiveFailures\": 0",
          "\"engineeringValue\": 25"}},
        {"PollAddressFlag", "poll " + kSample + line + " --passes 1 --address 9 --json", 9, 0,
         {"\"goodCount\": 5", "\"failCount\": 0"}},
        {"WriteWritten", "write " + kSample + line + " --id 202 --value 7", 1, 0, {"202 (Задержка пуска): written"},
         {{17, 7}}},
        {"WriteAbandoned", "write " + kSample + line + " --id 202 --value 7", 9, 1,
         {"abandoned, no valid answer from the device"}},
        {"WriteNotConvertible", "write " + kSample + line + " --id 202 --value 70000", 1, 1, {}},
        {"UploadDone", "upload " + kSample + line + " --no --lang ru", 1, 0, {"Запись параметров завершена успешно (4/4)"}},
        {"UploadStopped", "upload " + kSample + line + " --no --lang ru", 9, 1, {"Запись параметров прекращена (0/4)"}},
        // --yes answers Yes only three times for a parameter, then No.
        {"UploadYesGivesUp", "upload " + kSample + line + " --yes --lang ru", 9, 1, {"Запись параметров прекращена (0/4)"}},
        {"UploadRetriesWithoutYes", "upload " + kSample + line + " --no --retries 2", 1, 2, {}},
        // The device did its work, but a report that never arrived is a failure.
        {"PollOutputLost", "poll " + kSample + line + " --passes 1 >/dev/full", 1, 1, {}},
        {"WriteOutputLost", "write " + kSample + line + " --id 202 --value 7 >/dev/full", 1, 1, {}, {{17, 7}}},
        {"UploadOutputLost", "upload " + kSample + line + " --no >/dev/full", 1, 1, {}},
        {"PortMissing", "poll " + kSample + " --port /dev/nonexistent-nlt --passes 1", 1, 1, {}},
        {"BadParity", "poll " + kSample + line + " --parity mark", 1, 2, {}},
        {"PassesAndSeconds", "poll " + kSample + line + " --passes 1 --seconds 1", 1, 2, {}},
    };
}

class DeviceCommands : public ::testing::TestWithParam<CommandCase> {};

}  // namespace

TEST_P(DeviceCommands, Run) {
    const auto& c = GetParam();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::SimulatorOptions o;
    o.address = c.deviceAddress;
    sim::DeviceSimulator device(doc, o);
    const std::string path = device.StartPty();

    const Result r = RunCli(c.args, path);
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const auto& text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out;
    for (const auto& [address, value] : c.registers) EXPECT_EQ(device.HoldingRegister(address), value);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceCommands, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

namespace {

// The same commands with the device on the network. HOST stands for the
// simulator's address, DOC for a copy of the sample whose device record
// names that address.
struct NetworkCase {
    const char* name;
    std::string args;
    NetworkFraming served;
    int code;
    std::vector<std::string> out;
    std::vector<std::pair<uint16_t, uint16_t>> registers = {};
};

std::vector<NetworkCase> NetworkCases() {
    const auto tcp = NetworkFraming::ModbusTcp, rtu = NetworkFraming::RtuOverTcp;
    const std::string host = " --host HOST --timeout 300";
    return {
        {"PollModbusTcp", "poll " + kSample + host + " --passes 2 --json", tcp, 0,
         {"\"txCount\": 10", "\"goodCount\": 10", "\"engineeringValue\": 25"}},
        {"PollRtuOverTcp", "poll " + kSample + host + " --rtu-over-tcp --passes 2 --json", rtu, 0,
         {"\"goodCount\": 10", "\"engineeringValue\": 25"}},
        {"PollWrongFraming", "poll " + kSample + host + " --passes 1", rtu, 0, {"good replies 0", "link down"}},
        {"PollTheDocumentsOwnAddress", "poll DOC --passes 1 --json", rtu, 0, {"\"goodCount\": 5"}},
        {"WriteModbusTcp", "write " + kSample + host + " --id 202 --value 7", tcp, 0, {"202 (Задержка пуска): written"},
         {{17, 7}}},
        {"WriteRtuOverTcp", "write " + kSample + host + " --rtu-over-tcp --id 202 --value 9", rtu, 0,
         {"written"}, {{17, 9}}},
        {"UploadModbusTcp", "upload " + kSample + host + " --no --lang ru", tcp, 0, {"Запись параметров завершена успешно (4/4)"}},
        {"UploadRtuOverTcp", "upload DOC --no --lang ru", rtu, 0, {"Запись параметров завершена успешно (4/4)"}},
        {"Refused", "poll " + kSample + " --host 127.0.0.1:CLOSED --passes 1", tcp, 1, {}},
        {"PortAndHost", "poll " + kSample + " --port /dev/null --host HOST --passes 1", tcp, 2, {}},
        {"RtuOverTcpWithPort", "poll " + kSample + " --port /dev/null --rtu-over-tcp --passes 1", tcp, 2, {}},
        {"SerialDocumentWithoutPort", "poll " + kSample + " --passes 1", tcp, 2, {}},
        {"HostPortZero", "poll " + kSample + " --host 127.0.0.1:0 --passes 1", tcp, 2, {}},
        // --host without a port means 502 for every command, not the document's port.
        {"PollHostWithoutPort", "poll DOC --host 127.0.0.1 --passes 1", tcp, 1, {}},
        {"WriteHostWithoutPort", "write DOC --host 127.0.0.1 --id 202 --value 7", tcp, 1, {}},
        {"UploadHostWithoutPort", "upload DOC --host 127.0.0.1 --no", tcp, 1, {}},
        {"ScanHostWithoutPort", "scan DOC --host 127.0.0.1 --addresses 1 --timeout 100 --json", tcp, 1,
         {"\"errors\": [", "\"port\": \"127.0.0.1\"", "\"error\": \"127.0.0.1:502: "}},
    };
}

class NetworkCommands : public ::testing::TestWithParam<NetworkCase> {};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
    return text;
}

// id -> engineering value, from the JSON that poll prints.
std::map<int, double> PolledValues(const std::string& json) {
    std::map<int, double> values;
    const std::regex entry("\"id\": (\\d+),[^}]*\"engineeringValue\": (-?[0-9.e+-]+),[^}]*\"status\": 100");
    for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it)
        values[std::stoi((*it)[1])] = std::stod((*it)[2]);
    return values;
}

}  // namespace

TEST_P(NetworkCommands, Run) {
    const auto& c = GetParam();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc);
    const std::string where = device.StartTcp("127.0.0.1", 0, c.served);

    // The sample on the network, at the simulator's address with its framing.
    doc.device.connectionType = kConnectionNetwork;
    doc.device.ipAddress = "127.0.0.1";
    doc.device.ipPort = static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
    doc.device.responseTimeout = 300;
    SetNetworkFraming(doc, c.served);
    const std::string copy = test::TempDir() + "/net.nlt";
    SaveDocument(copy, doc);

    std::string args = Replaced(c.args, "HOST", where);
    args = Replaced(args, "DOC", copy);
    args = Replaced(args, "CLOSED", std::to_string(test::ClosedLoopbackPort()));
    const Result r = RunCli(args, "");
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const auto& text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out;
    for (const auto& [address, value] : c.registers) EXPECT_EQ(device.HoldingRegister(address), value);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkCommands, ::testing::ValuesIn(NetworkCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Over Modbus TCP units 0 and 255 are polled like any other and the server
// answers them as its own; on a serial line neither is read from (255 is never
// sent to, 0 is a broadcast that no device answers) and nothing is counted.
TEST(PollUnits, ZeroAnd255AreOrdinaryOverModbusTcpOnly) {
    struct Case {
        const char* name;
        bool network;
        uint8_t unit;
        const char* sent;
        const char* good;
        uint64_t answered;    // requests the device took as its own
        uint64_t broadcasts;  // requests it took as broadcasts
    } cases[] = {
        {"Modbus TCP, unit 255", true, 255, "\"txCount\": 5", "\"goodCount\": 5", 5, 0},
        {"Modbus TCP, unit 0", true, 0, "\"txCount\": 5", "\"goodCount\": 5", 5, 0},
        {"serial, unit 255", false, 255, "\"txCount\": 0", "\"goodCount\": 0", 0, 0},
        {"serial, unit 0", false, 0, "\"txCount\": 0", "\"goodCount\": 0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        ASSERT_TRUE(LoadDocument(kSample, doc));
        sim::DeviceSimulator device(doc);
        for (opcTagInfo& t : doc.tags) t.deviceAddress = c.unit;
        const std::string copy = test::TempDir() + "/unit.nlt";
        SaveDocument(copy, doc);
        const std::string target = c.network ? "--host " + device.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp)
                                             : "--port " + device.StartPty();
        const Result r = RunCli("poll " + copy + " " + target + " --timeout 100 --passes 1 --json", "");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.sent), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.good), std::string::npos) << r.out;
        EXPECT_EQ(device.Counters().requests, c.answered);
        EXPECT_EQ(device.Counters().broadcasts, c.broadcasts);
    }
}

// The sample's measurements on a living device: they move between two polls,
// stay inside the limits of their range texts, and a written set point stays.
TEST(LiveDevice, MeasurementsMoveWithinTheirRangesAndSetPointsKeepWhatIsWritten) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::SimulatorOptions o;
    o.live = true;
    o.seed = 7;
    sim::DeviceSimulator device(doc, o);
    const std::string path = device.StartPty();
    const std::string poll = "poll " + kSample + " --port PORT --timeout 50 --fast --passes 1 --json";

    ASSERT_EQ(RunCli("write " + kSample + " --port PORT --timeout 50 --id 201 --value 70", path).code, 0);
    const auto first = PolledValues(RunCli(poll, path).out);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto second = PolledValues(RunCli(poll, path).out);
    ASSERT_EQ(first.size(), 14u);
    ASSERT_EQ(second.size(), 14u);

    // Temperature -40...150, pressure 0...16, current 0...100 (the sample's range texts).
    const std::map<int, std::pair<double, double>> limits{{101, {-40, 150}}, {102, {0, 16}}, {103, {0, 100}}};
    int moved = 0;
    for (const auto& [id, range] : limits) {
        for (const auto* values : {&first, &second}) {
            EXPECT_GE(values->at(id), range.first) << id;
            EXPECT_LE(values->at(id), range.second) << id;
        }
        moved += first.at(id) != second.at(id);
    }
    EXPECT_GE(moved, 2);
    EXPECT_EQ(first.at(201), 70);
    EXPECT_EQ(second.at(201), 70);
    EXPECT_EQ(second.at(202), 5);  // a set point nobody wrote keeps the document's value
}

// The device holds afterwards what the document shows: every writable value
// (integer, scaled integer, 8-bit, scaled real and a 32-bit one through
// function 16) polls back as the document's own, and a second upload changes
// nothing.
TEST(UploadCommand, TheDeviceHoldsWhatTheDocumentShows) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    for (auto& t : doc.tags) {
        if (t.id != 104) continue;  // "Наработка", 32 bits at register 4
        t.writable = 1;
        t.writeFunction = 16;
        t.writeAddress = 4;
        t.rawValue = static_cast<int32_t>(4000000000u);
    }
    const std::string file = test::TempDir() + "/restore.nlt";
    SaveDocument(file, doc);
    std::map<int, double> expected;
    nltConfigDoc blank;
    ASSERT_TRUE(LoadDocument(file, blank));
    for (auto& t : blank.tags) {
        if (t.writable != 1) continue;
        expected[t.id] = EngineeringValue(t);
        t.rawValue = 0;
    }
    ASSERT_EQ(expected.size(), 5u);
    sim::DeviceSimulator device(blank, sim::SimulatorOptions{});
    const std::string path = device.StartPty();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Result upload = RunCli("upload " + file + " --port PORT --timeout 30 --no", path);
        EXPECT_EQ(upload.code, 0) << upload.out;
        const auto polled = PolledValues(RunCli("poll " + file + " --port PORT --timeout 30 --passes 1 --json", path).out);
        for (const auto& [id, value] : expected) {
            ASSERT_EQ(polled.count(id), 1u) << id;
            EXPECT_NEAR(polled.at(id), value, 1e-6) << id;
        }
        EXPECT_EQ(device.HoldingRegister32(4), 4000000000u);
    }
}

// A 32-bit parameter takes its whole range and is written whole, with 16 in
// one request and with 06 as two.
TEST(WriteCommand, WideParameterIsWrittenWhole) {
    for (const uint8_t function : {16, 6}) {
        SCOPED_TRACE(int(function));
        nltConfigDoc doc;
        ASSERT_TRUE(LoadDocument(kSample, doc));
        for (auto& t : doc.tags) {
            if (t.id != 104) continue;
            t.writable = 1;
            t.writeFunction = function;
            t.writeAddress = 4;
        }
        const std::string file = test::TempDir() + "/wide.nlt";
        SaveDocument(file, doc);
        sim::DeviceSimulator device(doc, sim::SimulatorOptions{});
        const std::string path = device.StartPty();
        const Result r = RunCli("write " + file + " --port PORT --timeout 30 --id 104 --value 70000", path);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(device.HoldingRegister32(4), 70000u);
    }
}

// The conversions the codec's test checks, written by `write` to a device:
// the register holds the value the table gives, or a refused value sends
// nothing and the error names the parameter's range, in either language.
TEST(WriteCommand, TypedValueIsWrittenExactlyOrRefusedWithItsRange) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc, sim::SimulatorOptions{});
    const std::string path = device.StartPty();
    int rows = 0;
    for (const test::Conversion& c : test::Conversions()) {
        if (c.sampleId == 0) continue;
        opcTagInfo tag;
        ASSERT_TRUE(doc.FindTagById(c.sampleId, tag));
        ASSERT_EQ(tag.corrections, c.steps);
        ASSERT_EQ(tag.sizeBits, c.sizeBits);
        ASSERT_EQ(tag.IsReal(), c.valueType == 4);
        char typed[32];
        std::snprintf(typed, sizeof typed, "%.10g", c.typed);
        SCOPED_TRACE(std::to_string(c.sampleId) + " " + typed);
        const auto address = static_cast<uint16_t>(tag.writeAddress);
        const std::optional<uint16_t> before = device.HoldingRegister(address);
        const uint64_t writes = device.Counters().writes;
        const std::string lang = rows++ % 2 == 0 ? "en" : "ru";
        const test::ShellResult r =
            test::RunShell("timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli --lang " + lang + " write " +
                           kSample + " --port " + path + " --timeout 30 --no-journal --id " +
                           std::to_string(c.sampleId) + " --value=" + typed + " 2>&1 </dev/null");
        if (c.registerValue) {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_EQ(device.HoldingRegister(address), std::optional<uint16_t>(*c.registerValue));
            continue;
        }
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_EQ(device.Counters().writes, writes);
        EXPECT_EQ(device.HoldingRegister(address), before);
        std::string range = c.range;
        if (lang == "ru") {
            range = std::regex_replace(range, std::regex(" to "), " до ");
            range = std::regex_replace(range, std::regex(" in steps of "), " с шагом ");
        }
        const std::string expected = lang == "ru" ? "Ошибка записи значения! Допустимо от " + range + "."
                                                  : "Value write error! Allowed from " + range + ".";
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    }
    EXPECT_GE(rows, 10);
}

// A device that acknowledges every write but keeps its old values: the upload
// and the single write report what it holds, and fail (the upload's closing
// line is not the success text, in the language of the rest); --no-verify
// skips the read-back.
TEST(UploadCommand, DeviceThatKeepsItsValuesIsReported) {
    using Bytes = std::vector<uint8_t>;
    test::ScriptedSlave slave([](const Bytes& r) {
        if (r[1] == 6) return test::WithCrc(Bytes(r.begin(), r.begin() + 6));
        if (r[1] != 3) return Bytes{};
        Bytes reply{r[0], 3, static_cast<uint8_t>(2 * r[5])};
        reply.resize(3 + reply[2], 0);
        return test::WithCrc(reply);
    });
    struct Case {
        std::string args;
        int code;
        std::vector<std::string> out;
    } cases[] = {
        {"upload " + kSample + " --port PORT --timeout 30 --no", 1,
         {"Parameter upload completed, not every value confirmed (4/4)", "verified 0 of 4",
          "201 (Уставка температуры): written 900, the device holds 0",
          "204 (Коэффициент усиления): written 150, the device holds 0"}},
        {"upload " + kSample + " --port PORT --timeout 30 --no --lang ru", 1,
         {"Запись параметров завершена, не все значения подтверждены (4/4)\nпроверено 0 из 4\n",
          "201 (Уставка температуры): записано 900, в устройстве 0"}},
        {"upload " + kSample + " --port PORT --timeout 30 --no --no-verify", 0, {"(4/4)"}},
        {"write " + kSample + " --port PORT --timeout 30 --id 202 --value 7", 1,
         {"202 (Задержка пуска): written, but the device holds 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = RunCli(c.args, slave.Path());
        EXPECT_EQ(r.code, c.code) << r.out;
        for (const auto& text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
}

// Writes that cannot be called done against peers that are not quite a device:
// a line that only echoes each request (an RS-485 adapter with local echo and
// no device), a device that refuses the second word of a 32-bit write through
// 06, and one whose reply does not echo the write. Each fails with what
// happened, on the terminal and in the journal. A broadcast (device 0 on a
// serial line) goes out once and is reported as such; device 255 is refused
// before anything goes out.
TEST(WriteCommand, WritesNotConfirmedAreNotDone) {
    using Bytes = std::vector<uint8_t>;
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    for (auto& t : doc.tags) {
        if (t.id != 104) continue;
        t.writable = 1;
        t.writeFunction = 6;
        t.writeAddress = 4;
    }
    const std::string dir = test::TempDir();
    const std::string wide = dir + "/wide06.nlt";
    SaveDocument(wide, doc);
    for (auto& t : doc.tags) t.deviceAddress = 0;
    const std::string broadcast = dir + "/broadcast.nlt";
    SaveDocument(broadcast, doc);

    const auto echo = [](const Bytes& r) { return r; };
    struct Case {
        const char* name;
        std::string args;
        test::ScriptedSlave::Script peer;
        int code;
        const char* out;       // standard output, whole
        const char* journaled;  // the journal's outcome; empty: no line
        size_t requests;        // requests the peer got; SIZE_MAX: not counted
    } cases[] = {
        {"echoing line", kSample + " --id 202 --value 7", echo, 1,
         "202 (Задержка пуска): not verified (no answer to the read-back)\n",
         "not verified (no answer to the read-back)", SIZE_MAX},
        {"second word refused", wide + " --id 104 --value 70000",
         [](const Bytes& r) {
             if (r[1] == 6 && r[3] == 5) return test::WithCrc({r[0], 0x86, 2});
             if (r[1] == 6) return r;
             return test::WithCrc({r[0], 3, 4, 0, 1, 0, 0});  // the high word taken, the low one not
         },
         1, "104 (Наработка): written in part: the device holds 65536\n", "written in part (device holds 65536)",
         SIZE_MAX},
        {"wrong echo",
         kSample + " --id 202 --value 7",
         [](const Bytes& r) {
             Bytes b(r.begin(), r.begin() + 6);
             b[5] ^= 1;
             return r[1] == 6 ? test::WithCrc(b) : Bytes{};
         },
         1, "202 (Задержка пуска): abandoned, the device's reply does not echo the write (wrong echo)\n",
         "wrong echo", SIZE_MAX},
        {"broadcast", broadcast + " --id 202 --value 7", [](const Bytes&) { return Bytes{}; }, 0,
         "202 (Задержка пуска): sent to all devices (broadcast, no reply expected)\n", "broadcast", 1},
        {"device 255", kSample + " --address 255 --id 202 --value 7", echo, 1, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedSlave slave(c.peer);
        const std::string journal = dir + "/unconfirmed.csv";
        std::remove(journal.c_str());
        const Result r =
            RunCli("write " + c.args + " --port PORT --timeout 30 --lang en --journal " + journal, slave.Path());
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_EQ(r.out, c.out);
        const auto rows = WriteJournal::Read(journal);
        if (*c.journaled == '\0') {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][8], c.journaled);
        }
        if (c.requests != SIZE_MAX) {
            EXPECT_EQ(slave.Requests().size(), c.requests);
        }
    }
}

// `write` and `upload` append to the journal --journal names, and to none with
// --no-journal.
TEST(WriteJournalFlags, JournalOrNone) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc, sim::SimulatorOptions{});
    const std::string path = device.StartPty();
    const std::string journal = test::TempDir() + "/journal.csv";
    const std::string line = " --port PORT --timeout 30 ";
    EXPECT_EQ(RunCli("write " + kSample + line + "--id 202 --value 7 --journal " + journal, path).code, 0);
    EXPECT_EQ(RunCli("upload " + kSample + line + "--no --journal " + journal, path).code, 0);
    EXPECT_EQ(RunCli("write " + kSample + line + "--id 202 --value 8 --no-journal", path).code, 0);
    EXPECT_EQ(RunCli("write " + kSample + line + "--id 202 --value 8 --no-journal --journal x", path).code, 2);
    const auto rows = WriteJournal::Read(journal);
    ASSERT_EQ(rows.size(), 5u);  // the write, then the upload's four
    EXPECT_EQ(rows.back()[1], kSample);
    EXPECT_EQ(rows.back()[4], "202");
    EXPECT_EQ(rows.back()[6], "");  // not read before the write
    EXPECT_EQ(rows.back()[7], "7");
    EXPECT_EQ(rows.back()[8], "verified");
    for (const auto& row : rows) EXPECT_EQ(row[8], "verified");
}

// A device that answers "busy" gets the write again after a pause; one that
// stays busy ends it as a refusal that says so.
TEST(WriteCommand, BusyDeviceIsAskedAgain) {
    using Bytes = std::vector<uint8_t>;
    for (const int busyAnswers : {2, 100}) {
        SCOPED_TRACE(busyAnswers);
        std::atomic<int> writes{0};
        test::ScriptedSlave slave([&](const Bytes& r) {
            if (r[1] == 3) return test::WithCrc({r[0], 3, 2, 0, 7});  // the read-back
            if (r[1] != 6) return Bytes{};
            if (writes++ < busyAnswers) return test::WithCrc({r[0], 0x86, 6});
            return test::WithCrc(Bytes(r.begin(), r.begin() + 6));
        });
        const Result r = RunCli("write " + kSample + " --port PORT --timeout 30 --id 202 --value 7", slave.Path());
        if (busyAnswers == 2) {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_EQ(slave.Count(6), 3u);
        } else {
            EXPECT_EQ(r.code, 1) << r.out;
            EXPECT_NE(r.out.find("202 (Задержка пуска): rejected, the device stayed busy"), std::string::npos) << r.out;
            EXPECT_LT(slave.Count(6), 10u);
        }
    }
}

// A device that answers, but never with the write's echo, makes `write` give up
// after the retries with a failure, never take noise for a refusal, and never
// resend without end.
TEST(WriteCommand, EndsWithAFailureWhenNoAnswerConfirmsTheWrite) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        test::ScriptedSlave::Script reply;
    } cases[] = {
        {"wrong address",
         [](const Bytes& r) {
             Bytes b(r.begin(), r.begin() + 6);
             b[0] = 0x3A;
             return test::WithCrc(b);
         }},
        {"noise", [](const Bytes&) { return test::WithBadCrc({0x01, 0x86, 0x02}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedSlave slave([&c](const Bytes& r) { return r[1] == 6 ? c.reply(r) : Bytes{}; });
        const Result r = RunCli("write " + kSample + " --port PORT --timeout 30 --id 202 --value 7", slave.Path());
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("202 (Задержка пуска): abandoned, no valid answer from the device"), std::string::npos)
            << r.out;
        EXPECT_EQ(slave.Count(6), 6u);
    }
}

// A write address outside 0..65535 is refused by `write` and skipped by
// `upload`: nothing reaches the register its low 16 bits would name.
TEST(WriteCommand, WriteAddressOutsideTheRegisterSpaceIsNeverSent) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    // Its low 16 bits name register 999, which no other parameter writes.
    constexpr int32_t kFar = 65536 + 999;
    size_t writable = 0;
    for (auto& t : doc.tags) {
        ASSERT_NE(t.writeAddress, kFar & 0xFFFF);
        if (t.id == 202) t.writeAddress = kFar;
        writable += t.writable == 1 ? 1 : 0;
    }
    const std::string file = test::TempDir() + "/far.nlt";
    SaveDocument(file, doc);
    using Bytes = std::vector<uint8_t>;
    struct Case {
        std::string args;
        std::string out;
    } cases[] = {
        {"write " + file + " --port PORT --timeout 30 --id 202 --value 7", ""},
        {"upload " + file + " --port PORT --timeout 30 --no --no-verify --lang ru",
         "Запись параметров прекращена (" + std::to_string(writable - 1) + "/" + std::to_string(writable) + ")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        test::ScriptedSlave slave(
            [](const Bytes& r) { return r[1] == 6 ? test::WithCrc(Bytes(r.begin(), r.begin() + 6)) : Bytes{}; });
        const Result r = RunCli(c.args, slave.Path());
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
        for (const auto& request : slave.Requests())
            EXPECT_NE(request.bytes[2] * 256 + request.bytes[3], kFar & 0xFFFF);
    }
}

// The bell rings once per exception reply with --beep and never without it.
TEST(CliBeep, RingsOncePerExceptionReplyOnlyWhenAsked) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "--beep" : "silent");
        nltConfigDoc doc;
        ASSERT_TRUE(LoadDocument(kSample, doc));
        sim::SimulatorOptions o;
        o.faults = {sim::FaultSpec::Parse("exception:2:2")};
        sim::DeviceSimulator device(doc, o);
        const std::string path = device.StartPty();
        // Standard error is what is collected here; the tables go to /dev/null.
        const std::string cmd = std::string(NLT_BIN_DIR) + "/nltconfig-cli" + (asked ? " --beep" : "") +
                                " --log-level 0 poll " + kSample + " --port " + path +
                                " --timeout 30 --passes 2 2>&1 >/dev/null </dev/null";
        const test::ShellResult r = test::RunShell(cmd);
        EXPECT_EQ(r.code, 0) << r.out;
        const auto bells = static_cast<uint64_t>(std::count(r.out.begin(), r.out.end(), '\a'));
        ASSERT_GE(device.Counters().exceptions, 2u);
        EXPECT_EQ(bells, asked ? device.Counters().exceptions : 0u);
    }
}

// diff, pull and upload --changed against a device on which two set points
// were changed behind the document's back.
TEST(DeviceReading, DiffPullAndUploadOfChangedValues) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc, sim::SimulatorOptions{});
    const std::string path = device.StartPty();
    const std::string line = " --port PORT --timeout 30";
    ASSERT_EQ(RunCli("write " + kSample + line + " --id 201 --value 77 --no-journal", path).code, 0);
    ASSERT_EQ(RunCli("write " + kSample + line + " --id 204 --value 2.5 --no-journal", path).code, 0);

    const Result diff = RunCli("diff " + kSample + line, path);
    EXPECT_EQ(diff.code, 1);
    EXPECT_EQ(diff.out,
              "201 (Уставка температуры): document 50, device 77\n"
              "204 (Коэффициент усиления): document 1.5, device 2.5\n");

    // The pulled document holds what the device holds, and nothing else changed.
    const std::string pulled = test::TempDir() + "/pulled.nlt";
    EXPECT_EQ(RunCli("pull " + kSample + line + " --output " + pulled, path).code, 0);
    nltConfigDoc copy;
    ASSERT_TRUE(LoadDocument(pulled, copy));
    ASSERT_EQ(copy.tags.size(), doc.tags.size());
    for (size_t i = 0; i < copy.tags.size(); ++i) {
        const opcTagInfo& t = copy.tags[i];
        SCOPED_TRACE(t.id);
        EXPECT_EQ(t.name, doc.tags[i].name);
        if (t.id == 201 || t.id == 204)
            EXPECT_NE(t.rawValue, doc.tags[i].rawValue);
        else
            EXPECT_EQ(t.rawValue, doc.tags[i].rawValue);
    }
    EXPECT_EQ(RunCli("diff " + pulled + line + " --all", path).code, 0);

    // Only the two differing parameters are written (two writes on the line),
    // and the device then equals the document.
    const uint64_t writesBefore = device.Counters().writes;
    const Result upload = RunCli("upload " + kSample + line + " --changed --no", path);
    EXPECT_EQ(upload.code, 0) << upload.out;
    EXPECT_NE(upload.out.find("(2/2)"), std::string::npos) << upload.out;
    EXPECT_NE(upload.out.find("unchanged 2"), std::string::npos) << upload.out;
    EXPECT_EQ(device.Counters().writes - writesBefore, 2u);
    const Result after = RunCli("diff " + kSample + line, path);
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(after.out, "");
}

// A device that does not answer: diff says it could not compare, pull writes
// nothing unless told to keep the document's values.
TEST(DeviceReading, SilentDevice) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::SimulatorOptions o;
    o.address = 9;
    sim::DeviceSimulator device(doc, o);
    const std::string path = device.StartPty();
    const std::string line = " --port PORT --timeout 30";
    const std::string out = test::TempDir() + "/silent.nlt";
    std::remove(out.c_str());
    EXPECT_EQ(RunCli("diff " + kSample + line, path).code, 3);
    EXPECT_EQ(RunCli("pull " + kSample + line + " --output " + out, path).code, 1);
    EXPECT_NE(::access(out.c_str(), F_OK), 0);
    // --partial keeps the values of what could not be read, but a copy with
    // nothing read is no backup.
    EXPECT_EQ(RunCli("pull " + kSample + line + " --output " + out + " --partial", path).code, 1);
    EXPECT_NE(::access(out.c_str(), F_OK), 0);
    EXPECT_EQ(RunCli("diff " + kSample + " --port /dev/nonexistent-nlt", path).code, 3);
    EXPECT_EQ(RunCli("diff /nonexistent/x.nlt" + line, path).code, 3);
    EXPECT_EQ(RunCli("diff " + kSample + line + " --bogus", path).code, 2);
}

// diff and pull say why a parameter was not read: a refusal by its exception
// code, in the language asked for.
TEST(DeviceReading, RefusalsAreNamed) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    // 201 moved to a register the device does not have.
    nltConfigDoc moved;
    ASSERT_TRUE(LoadDocument(kSample, moved));
    for (opcTagInfo& t : moved.tags)
        if (t.id == 201) t.address = 500;
    const std::string dir = test::TempDir();
    const std::string movedFile = dir + "/moved.nlt";
    SaveDocument(movedFile, moved);
    struct Case {
        std::string args;
        unsigned exceptionEvery;  // 0: none
        std::string line;         // on standard error
    };
    const std::string out = " --output " + dir + "/pulled.nlt";
    const Case cases[] = {
        {"diff " + movedFile + " --lang en", 0,
         "nltconfig-cli diff: 201 (Уставка температуры): the device refused: illegal data address (02)\n"},
        {"pull " + movedFile + out + " --lang en", 0,
         "nltconfig-cli pull: 201 (Уставка температуры): the device refused: illegal data address (02)\n"},
        {"pull " + kSample + out + " --lang ru", 1,
         "nltconfig-cli pull: 201 (Уставка температуры): устройство отказало: отказ устройства (04)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        sim::SimulatorOptions o;
        if (c.exceptionEvery != 0) o.faults = {sim::FaultSpec{sim::FaultKind::Exception, c.exceptionEvery, 4}};
        sim::DeviceSimulator device(doc, o);
        const test::ShellResult r = test::RunShell("timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli " +
                                                   c.args + " --port " + device.StartPty() + " --timeout 30 2>&1 >/dev/null");
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("no answer"), std::string::npos) << r.out;
    }
}

// --trace prints every frame, decoded, on standard error, as it went over the
// wire: RTU frames with their CRC on a serial line, ADUs over Modbus TCP.
TEST(PollTrace, FramesOnStandardErrorAsTheyWentOverTheWire) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    struct Case {
        bool network;
        const char* request;
        const char* reply;
    };
    const Case cases[] = {
        {false, " -> 01 03 00 00 00 06 C5 C8  read holding registers (03), device 1, from 0, 6 registers\n",
         " <- 01 03 0C 02 8A "},
        {true, " -> 00 03 00 00 00 06 01 03 00 00 00 06  read holding registers (03), device 1, from 0, 6 registers\n",
         " <- 00 03 00 00 00 0F 01 03 0C 02 8A "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network ? "Modbus TCP" : "serial");
        sim::DeviceSimulator device(doc, sim::SimulatorOptions{});
        const std::string line = c.network ? " --host " + device.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp)
                                           : " --port " + device.StartPty();
        const test::ShellResult r = test::RunShell("timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli poll " +
                                                   kSample + line + " --timeout 300 --passes 1 --trace " +
                                                   "2>&1 >/dev/null </dev/null");
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find(c.request), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.reply), std::string::npos) << r.out;
    }
}

namespace {

// Standard output and standard error apart.
struct Outputs {
    int code = -1;
    std::string out;
    std::string err;
};

// `dir` holds the standard error's file (TempDir() empties its folder).
Outputs RunCliApart(const std::string& args, const std::string& dir) {
    const std::string err = dir + "/stderr.txt";
    const test::ShellResult r = test::RunShell("timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli " + args +
                                               " 2>" + err + " </dev/null");
    return {r.code, r.out, test::ReadAll(err)};
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Copies of the sample under other names in `dir`.
std::vector<std::string> SampleCopies(const std::string& dir, const std::vector<std::string>& names) {
    nltConfigDoc doc;
    EXPECT_TRUE(LoadDocument(kSample, doc));
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(dir + "/" + name);
        SaveDocument(paths.back(), doc);
    }
    return paths;
}

}  // namespace

// Two documents of one device on one pseudo-terminal, polled together: each by
// its own job (the device gets both documents' requests), each under its
// heading; --json is an array of one object per document, each naming its file.
TEST(SeveralDocuments, PolledTogetherOnOneLine) {
    const std::string tmp = test::TempDir();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc);
    const std::string line = " --port " + device.StartPty() + " --timeout 300 --passes 2";
    const std::vector<std::string> files = SampleCopies(tmp, {"first.nlt", "second.nlt"});
    const std::string both = " " + files[0] + " " + files[1];

    const Outputs text = RunCliApart("poll" + both + line, tmp);
    EXPECT_EQ(text.code, 0) << text.err;
    const size_t first = text.out.find("== " + files[0] + " ==\nGroup ");
    const size_t second = text.out.find("\n\n== " + files[1] + " ==\nGroup ");
    EXPECT_NE(first, std::string::npos) << text.out;
    EXPECT_NE(second, std::string::npos) << text.out;
    EXPECT_LT(first, second);
    EXPECT_EQ(Occurrences(text.out, "frames sent 10, good replies 10,"), 2u) << text.out;
    EXPECT_EQ(Occurrences(text.out, "Температура масла            25 "), 2u) << text.out;
    EXPECT_EQ(device.Counters().requests, 20u);

    const Outputs json = RunCliApart("poll" + both + line + " --json", tmp);
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out.rfind("[\n  {\n    \"file\": \"" + files[0] + "\",\n    \"counters\": {", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("},\n  {\n    \"file\": \"" + files[1] + "\",\n    \"counters\": {"), std::string::npos)
        << json.out;
    EXPECT_EQ(Occurrences(json.out, "\"goodCount\": 10,"), 2u) << json.out;
    EXPECT_TRUE(json.out.ends_with("\n  }\n]\n")) << json.out;
}

// The sample's description (.scf) asks 115200 baud of the port the sample
// polls at 9600: the later of the two on the command line is refused with the
// reason, naming the document that holds the port, and the other is still read.
TEST(SeveralDocuments, OtherLineSettingsOnOnePortAreRefused) {
    const std::string tmp = test::TempDir();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc);
    const std::string port = device.StartPty();
    const std::string line = " --port " + port + " --timeout 300";
    const std::string scf = std::string(NLT_SAMPLES_DIR) + "/sample.scf";
    const std::string nlt = SampleCopies(tmp, {"held.nlt"})[0];
    const std::string dir = tmp + "/pulled";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string refusal = "another document uses the port with other line settings (speed, parity, stop bits)";
    struct Case {
        std::string args;
        int code;
        std::vector<std::string> out;  // standard output holds these
        std::string refused;  // the document refused
        std::string holder;
    };
    const Case cases[] = {
        {"poll " + nlt + " " + scf + " --passes 2 --json", 1,
         {"\"goodCount\": 10,", "  {\n    \"file\": \"" + scf + "\",\n    \"error\": \"" + refusal + "\"\n  }\n]\n"}, scf,
         nlt},
        {"poll " + scf + " " + nlt + " --passes 1", 1, {"frames sent 5, good replies 5,", "== " + nlt + " ==\n" + refusal + "\n"},
         nlt, scf},
        {"diff " + nlt + " " + scf, 3, {"== " + scf + " ==\n" + refusal + "\n"}, scf, nlt},
        {"pull " + nlt + " " + scf + " --output-dir " + dir, 1, {"14 parameters read into " + dir + "/held.nlt\n"}, scf,
         nlt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outputs r = RunCliApart("--lang en " + c.args + line, tmp);
        EXPECT_EQ(r.code, c.code) << r.err;
        for (const std::string& text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        const std::string command = c.args.substr(0, 4);
        EXPECT_NE(r.err.find("nltconfig-cli " + command + ": " + c.refused + ": port " + port + ": " + refusal + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(port + ": " + c.holder + " uses it at "), std::string::npos) << r.err;
    }
    // Only the document read was written.
    EXPECT_TRUE(std::filesystem::exists(dir + "/held.nlt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/sample.nlt"));
}

// pull writes each document into the folder under its own name (a
// description's as .nlt); diff judges each on its own and exits with the worst.
TEST(SeveralDocuments, PullIntoAFolderAndDiffEach) {
    const std::string tmp = test::TempDir();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc);
    const std::string port = device.StartPty();
    const std::string line = " --port " + port + " --timeout 300 --baud 9600";
    const std::string scf = std::string(NLT_SAMPLES_DIR) + "/sample.scf";
    const std::string nlt = SampleCopies(tmp, {"plant.nlt"})[0];
    ASSERT_EQ(RunCli("write " + kSample + " --port PORT --timeout 300 --id 201 --value 77 --no-journal", port).code, 0);
    const std::string dir = tmp + "/backups";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);

    const Outputs pull = RunCliApart("pull " + nlt + " " + scf + line + " --output-dir " + dir, tmp);
    EXPECT_EQ(pull.code, 0) << pull.err;
    EXPECT_EQ(pull.out, "14 parameters read into " + dir + "/plant.nlt\n14 parameters read into " + dir + "/sample.nlt\n");
    for (const std::string name : {"/plant.nlt", "/sample.nlt"}) {
        nltConfigDoc pulled;
        ASSERT_TRUE(LoadDocument(dir + name, pulled));
        for (const opcTagInfo& t : pulled.tags)
            if (t.id == 201) {
                EXPECT_EQ(EngineeringValue(t), 77) << name;
            }
    }

    struct Case {
        std::string files;
        int code;
        std::string out;
    };
    const Case cases[] = {
        {dir + "/plant.nlt " + nlt, 1,
         "== " + dir + "/plant.nlt ==\n\n== " + nlt + " ==\n201 (Уставка температуры): document 50, device 77\n"},
        {nlt + " " + dir + "/missing.nlt " + dir + "/sample.nlt", 3,
         "== " + nlt + " ==\n201 (Уставка температуры): document 50, device 77\n\n== " + dir +
             "/missing.nlt ==\nthe file could not be read\n\n== " + dir + "/sample.nlt ==\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        const Outputs r = RunCliApart("diff " + c.files + line, tmp);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    const Outputs json = RunCliApart("diff " + nlt + " " + dir + "/plant.nlt" + line + " --json", tmp);
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(json.out.rfind("[\n  {\n    \"file\": \"" + nlt + "\",\n    \"compared\": 4,", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("  {\n    \"file\": \"" + dir + "/plant.nlt\",\n    \"compared\": 4,\n    \"complete\": true,\n"
                            "    \"differences\": [],"),
              std::string::npos)
        << json.out;

    // Usage: one OUT for several, two documents of one name.
    EXPECT_EQ(RunCliApart("pull " + nlt + " " + scf + line + " --output " + dir + "/x.nlt", tmp).code, 2);
    EXPECT_EQ(RunCliApart("pull " + nlt + " " + dir + "/plant.nlt" + line + " --output-dir " + dir, tmp).code, 2);
}

// Without --port or --host, documents on the network are polled at once, each
// at its own address.
TEST(SeveralDocuments, OwnLinesAtTheSameTime) {
    const std::string tmp = test::TempDir();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    std::vector<std::unique_ptr<sim::DeviceSimulator>> devices;
    std::vector<std::string> files;
    for (const char* name : {"north.nlt", "south.nlt"}) {
        devices.push_back(std::make_unique<sim::DeviceSimulator>(doc));
        const std::string where = devices.back()->StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
        nltConfigDoc copy;
        ASSERT_TRUE(LoadDocument(kSample, copy));
        copy.device.connectionType = kConnectionNetwork;
        copy.device.ipAddress = "127.0.0.1";
        copy.device.ipPort = static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
        copy.device.responseTimeout = 300;
        files.push_back(tmp + "/" + name);
        SaveDocument(files.back(), copy);
    }
    const Outputs r = RunCliApart("poll " + files[0] + " " + files[1] + " --passes 2 --json", tmp);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Occurrences(r.out, "\"goodCount\": 10,"), 2u) << r.out;
    for (const auto& device : devices) EXPECT_EQ(device->Counters().requests, 10u);
}

namespace {

// The sample with three parameters of value formats after "Коэффициент
// усиления", written with 16 at their read addresses 40-49: a float32 low word
// first, an int64 and text of four registers, each holding `values`.
std::string SampleWithFormats(const std::string& file, const std::vector<DeviceValue>& values) {
    nltConfigDoc doc;
    EXPECT_TRUE(LoadDocument(kSample, doc));
    auto at = std::find_if(doc.tags.begin(), doc.tags.end(), [](const opcTagInfo& t) { return t.id == 204; });
    const opcTagInfo model = *at;
    struct Made {
        int32_t id;
        ValueFormat format;
        WordOrder order;
        int32_t address;
        uint8_t textRegisters;
    };
    const Made made[] = {{501, ValueFormat::Float32, WordOrder::CDAB, 40, 0},
                         {502, ValueFormat::Int64, WordOrder::ABCD, 42, 0},
                         {503, ValueFormat::Text, WordOrder::ABCD, 46, 4}};
    std::vector<opcTagInfo> added;
    for (size_t i = 0; i < 3; ++i) {
        opcTagInfo t = model;
        t.id = made[i].id;
        t.name = "F" + std::to_string(t.id);
        t.corrections.clear();
        t.format = made[i].format;
        t.wordOrder = made[i].order;
        t.textRegisters = made[i].textRegisters;
        t.address = t.writeAddress = made[i].address;
        t.writeFunction = 16;
        t.rawValue = 0;
        t.registers = EncodeValue(t.format, t.wordOrder, t.textRegisters, values[i]);
        added.push_back(t);
    }
    doc.tags.insert(at + 1, added.begin(), added.end());
    SaveDocument(file, doc);
    return file;
}

std::vector<uint16_t> HeldRegisters(const sim::DeviceSimulator& device, uint16_t first, int count) {
    std::vector<uint16_t> out;
    for (int k = 0; k < count; ++k) out.push_back(device.HoldingRegister(static_cast<uint16_t>(first + k)).value_or(0xDEAD));
    return out;
}

}  // namespace

// Parameters of value formats polled from the simulator as their values (JSON
// numbers and a string), written typed in their own terms and held whole by
// the device; refused values send nothing; diff and pull see the device's
// values, and the upload puts the document's back in one joined request.
TEST(ValueFormats, PolledWrittenComparedPulledAndUploaded) {
    const std::string folder = test::TempDir();
    const std::string file =
        SampleWithFormats(folder + "/formats.nlt", {12.5, int64_t{-5000000000}, std::string("AB-7")});
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(file, doc));
    sim::DeviceSimulator device(doc, sim::SimulatorOptions{});
    const std::string path = device.StartPty();
    const std::string line = " --port PORT --timeout 30";

    const Result polled = RunCli("poll " + file + line + " --passes 1 --json", path);
    EXPECT_EQ(polled.code, 0);
    for (const char* expected : {"\"id\": 501,[^}]*\"engineeringValue\": 12.5,", "\"id\": 502,[^}]*\"engineeringValue\": -5000000000,",
                                 "\"id\": 503,[^}]*\"engineeringValue\": \"AB-7\","})
        EXPECT_TRUE(std::regex_search(polled.out, std::regex(expected))) << expected << "\n" << polled.out;

    struct Typed {
        int id;
        std::string value;
        uint16_t first;
        std::vector<uint16_t> registers;  // empty: refused, nothing sent
    };
    const std::vector<Typed> typed = {
        {501, "3.25", 40, {0x0000, 0x4050}},
        {501, "abc", 40, {}},
        {501, "1e39", 40, {}},
        {502, "0x7FFFFFFFFFFFFFFF", 42, {0x7FFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {502, "9223372036854775808", 42, {}},
        {503, "XY", 46, {0x5859, 0, 0, 0}},
        {503, "ABCDEFGHI", 46, {}},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(std::to_string(t.id) + " " + t.value);
        const std::vector<uint16_t> before = HeldRegisters(device, t.first, t.id == 501 ? 2 : 4);
        const uint64_t writes = device.Counters().writes;
        const Result r = RunCli("write " + file + line + " --no-journal --id " + std::to_string(t.id) + " --value " + t.value, path);
        if (t.registers.empty()) {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(device.Counters().writes, writes);
            EXPECT_EQ(HeldRegisters(device, t.first, static_cast<int>(before.size())), before);
        } else {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_EQ(device.Counters().writes, writes + 1);  // whole, in one request
            EXPECT_EQ(HeldRegisters(device, t.first, static_cast<int>(t.registers.size())), t.registers);
        }
    }

    const Result diff = RunCli("diff " + file + line, path);
    EXPECT_EQ(diff.code, 1);
    EXPECT_EQ(diff.out,
              "501 (F501): document 12.5, device 3.25\n"
              "502 (F502): document -5000000000, device 9223372036854775807\n"
              "503 (F503): document AB-7, device XY\n");
    const std::string pulled = folder + "/formats-pulled.nlt";
    EXPECT_EQ(RunCli("pull " + file + line + " --output " + pulled, path).code, 0);
    nltConfigDoc copy;
    ASSERT_TRUE(LoadDocument(pulled, copy));
    opcTagInfo text;
    ASSERT_TRUE(copy.FindTagById(503, text));
    EXPECT_EQ(text.registers, (std::vector<uint16_t>{0x5859, 0, 0, 0}));
    EXPECT_EQ(RunCli("diff " + pulled + line, path).code, 0);

    // The upload: 201-204 one by one with 06, the three of formats in one 16.
    const uint64_t writes = device.Counters().writes;
    const Result upload = RunCli("upload " + file + line + " --no", path);
    EXPECT_EQ(upload.code, 0) << upload.out;
    EXPECT_EQ(device.Counters().writes - writes, 5u);
    EXPECT_EQ(HeldRegisters(device, 40, 10),
              (std::vector<uint16_t>{0x0000, 0x4148, 0xFFFF, 0xFFFE, 0xD5FA, 0x0E00, 0x4142, 0x2D37, 0, 0}));
    EXPECT_EQ(RunCli("diff " + file + line, path).code, 0);
}

// A device that takes a float32's write with 16 but keeps only its first
// register: the read-back compares every register, and the write is reported
// as a 32-bit one the device holds otherwise, in the journal too.
TEST(ValueFormats, TornWriteIsReportedWithWhatTheDeviceHolds) {
    using Bytes = std::vector<uint8_t>;
    const std::string folder = test::TempDir();
    const std::string file = SampleWithFormats(folder + "/torn.nlt", {12.5, int64_t{0}, std::string()});
    std::map<uint16_t, uint16_t> held = {{40, 0x0000}, {41, 0x4148}};
    test::ScriptedSlave slave([&held](const Bytes& r) {
        const auto start = static_cast<uint16_t>(r[2] << 8 | r[3]);
        if (r[1] == 16) {
            held[start] = static_cast<uint16_t>(r[7] << 8 | r[8]);  // the first register only
            return test::WithCrc(Bytes(r.begin(), r.begin() + 6));
        }
        if (r[1] != 3) return Bytes{};
        Bytes reply{r[0], 3, static_cast<uint8_t>(2 * r[5])};
        for (uint16_t k = 0; k < r[5]; ++k) {
            const uint16_t v = held.count(static_cast<uint16_t>(start + k)) ? held[static_cast<uint16_t>(start + k)] : 0;
            reply.push_back(static_cast<uint8_t>(v >> 8));
            reply.push_back(static_cast<uint8_t>(v & 0xFF));
        }
        return test::WithCrc(reply);
    });
    const std::string journal = folder + "/journal.csv";
    const Result r = RunCli("write " + file + " --port PORT --timeout 30 --journal " + journal + " --id 501 --value -2", slave.Path());
    EXPECT_EQ(r.code, 1) << r.out;
    // -2 low word first is 0000 C000: the device kept 4148 in the second register.
    EXPECT_NE(r.out.find("501 (F501): written, but the device holds 12.5"), std::string::npos) << r.out;
    const auto rows = WriteJournal::Read(journal);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front()[rows.front().size() - 2], "-2");
    EXPECT_EQ(rows.front().back(), "differs (device holds 12.5)");
}

// write-registers and read against the simulator's plain range (simulate
// --registers: ten of each table, all zero): the values written are held, a
// write or read past the range is refused by the device and exits 1.
TEST(RegisterCommands, WriteAndReadThePlainRange) {
    test::ChildProcess simulator(std::string(NLT_BIN_DIR) + "/nltconfig-cli",
                                 {"simulate", "--registers", "10", "--address", "3", "--tcp", "0"});
    ASSERT_TRUE(simulator.WaitFor("\n"));
    const std::string host = simulator.Output().substr(0, simulator.Output().find('\n'));
    const std::string line = " --host " + host + " --address 3 --timeout 300";
    const std::string journal = test::TempDir() + "/registers.csv";
    std::remove(journal.c_str());
    struct Case {
        std::string args;
        int code;
        std::string out;  // the whole standard output
    };
    const std::vector<Case> cases = {
        {"write-registers" + line + " --start 4 --format float32 --order CDAB 1.5 -2.25", 0,
         "holding registers 03 4-7: written\n"},
        {"read" + line + " --function 3 --start 3 --count 5 --format hex", 0,
         "3 0x0000\n4 0x0000\n5 0x3FC0\n6 0x0000\n7 0xC010\n"},
        {"read" + line + " --function 3 --start 4 --count 2 --format float32 --order CDAB", 0, "4 1.5\n6 -2.25\n"},
        {"write-registers" + line + " --start 0 --format text Hi!", 0, "holding registers 03 0-1: written\n"},
        {"read" + line + " --function 3 --start 0 --count 2 --format text --json", 0,
         "{\"device\":3,\"function\":3,\"start\":0,\"format\":\"text\",\"order\":\"ABCD\",\"values\":[{\"address\":0,"
         "\"value\":\"Hi!\",\"text\":\"Hi!\"}]}\n"},
        {"write-registers" + line + " --start 8 --coils 1 0 1", 1, "coils 01 8-10: rejected by the device (code 2)\n"},
        {"write-registers" + line + " --start 7 --coils 1 0 1", 0, "coils 01 7-9: written\n"},
        {"read" + line + " --function 1 --start 6 --count 4", 0, "6 0\n7 1\n8 0\n9 1\n"},
        {"write-registers" + line + " --start 9 5 6", 1, "holding registers 03 9-10: rejected by the device (code 2)\n"},
        {"read" + line + " --function 4 --start 8 --count 3", 1, "8 -\n9 -\n10 -\n"},
        {"write-registers" + line + " --start 0 --format int16 40000", 2, ""},
    };
    for (const Case& c : cases) {
        const bool write = c.args.rfind("write-registers", 0) == 0;
        const Result r = RunCli("--lang en " + c.args + (write ? " --journal " + journal : ""), "");
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    const auto rows = WriteJournal::Read(journal);  // newest first
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back()[1], "write-registers");
    EXPECT_EQ(rows.back()[5], "holding registers 03 4-7");
    EXPECT_EQ(rows.back()[7], "1.5 -2.25");
    EXPECT_EQ(rows.back()[8], "verified");
    EXPECT_EQ(rows.front()[8], "refused (code 2)");
}
