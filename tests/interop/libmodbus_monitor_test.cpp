// monitor listening to a line where libmodbus, as the RTU master, polls and
// writes the project's simulated device: every request and reply in both
// directions is heard, decoded and paired, and the monitor writes nothing.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "common/child_process.h"
#include "common/pty_bus.h"
#include "docio/docio.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;
using namespace std::chrono_literals;

namespace {

const std::string kCli = std::string(NLT_BIN_DIR) + "/nltconfig-cli";
const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(LibmodbusMonitor, HearsBothDirectionsOfAMastersExchanges) {
    test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc);
    device.Start(bus.DevicePath());
    ASSERT_TRUE(device.Set(sim::Table::HoldingRegisters, 0, 650));

    test::ChildProcess monitor(kCli, {"monitor", "--port", bus.ListenerPath(), kSample, "--json"}, true);
    ASSERT_TRUE(monitor.WaitFor("listening to ")) << monitor.Output();

    modbus_t* master = modbus_new_rtu(bus.MasterPath().c_str(), 9600, 'N', 8, 1);
    ASSERT_NE(master, nullptr);
    modbus_set_slave(master, 1);
    modbus_set_response_timeout(master, 1, 0);
    ASSERT_EQ(modbus_connect(master), 0);
    constexpr int kPolls = 5;
    uint16_t registers[6] = {};
    for (int i = 0; i < kPolls; ++i) EXPECT_EQ(modbus_read_registers(master, 0, 6, registers), 6);
    EXPECT_EQ(registers[0], 650);
    EXPECT_EQ(modbus_write_register(master, 17, 9), 1);
    // Nobody answers at address 9: the master gives up and goes on.
    modbus_set_slave(master, 9);
    modbus_set_response_timeout(master, 0, 200000);
    EXPECT_EQ(modbus_read_registers(master, 0, 1, registers), -1);
    modbus_set_slave(master, 1);
    // Register 200 is none of the device's: the answer is exception 2.
    EXPECT_EQ(modbus_read_registers(master, 200, 1, registers), -1);
    modbus_close(master);
    modbus_free(master);

    ASSERT_TRUE(monitor.WaitFor("exception 02 (illegal data address)", 10s)) << monitor.Output();
    std::this_thread::sleep_for(100ms);
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(), 0);
    const std::string& out = monitor.Output();

    EXPECT_EQ(Count(out, "\"meaning\":\"read holding registers (03), device 1, from 0, 6 registers\""),
              static_cast<size_t>(kPolls))
        << out;
    EXPECT_EQ(Count(out, "\"meaning\":\"read holding registers (03) reply, device 1, from 0, 6 registers: 650 "),
              static_cast<size_t>(kPolls));
    EXPECT_EQ(Count(out, "{\"id\":101,\"name\":\"Температура масла\",\"value\":25}"), static_cast<size_t>(kPolls));
    EXPECT_NE(out.find("\"direction\":\"request\",\"bytes\":\"01 06 00 11 00 09 "), std::string::npos);
    EXPECT_NE(out.find("\"meaning\":\"write single register (06) reply, device 1, register 17 = 9\""), std::string::npos);
    EXPECT_NE(out.find("\"direction\":\"reply\",\"bytes\":\"01 83 02 "), std::string::npos);
    // Each reply names the request it answers: the one just before it.
    const std::regex pair("\"number\":(\\d+),\"direction\":\"request\"[^\\n]*\\n[^\\n]*\"number\":(\\d+),"
                          "\"direction\":\"reply\"[^\\n]*\"answers\":(\\d+)");
    size_t pairs = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), pair), end; it != end; ++it) {
        EXPECT_EQ((*it)[1], (*it)[3]);
        ++pairs;
    }
    EXPECT_EQ(pairs, static_cast<size_t>(kPolls + 2));
    EXPECT_EQ(Count(out, "\"error\":true"), 2u) << out;  // the silent address and the exception
    EXPECT_EQ(Count(out, "noise"), 0u) << out;
    const std::regex unanswered(
        "\"meaning\":\"read holding registers \\(03\\), device 9, from 0, 1 register\",\"error\":false\\}\\n"
        "[^\\n]*\"direction\":\"no answer\",\"bytes\":\"\",\"meaning\":\"no answer after (\\d+) ms\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, unanswered)) << out;
    EXPECT_GE(std::stoi(m[1]), 150);  // the master's time-out, up to the next request
    EXPECT_EQ(Count(out, "no answer after"), 1u) << out;
    EXPECT_EQ(bus.ListenerWrote(), 0u);
}
