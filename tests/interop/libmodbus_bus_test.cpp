// The simulated bus: several devices on one line, each answering at its own
// address a libmodbus master that switches between them (modbus_set_slave),
// on a pty and behind the simulator as a Modbus TCP gateway.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/tcp_socket.h"
#include "sim/device_simulator.h"
#include "sim/fault.h"

using namespace nlt;
using namespace nlt::sim;

namespace {

// Registers 10 and 11 holding base and base + 1.
RegisterMap Registers(uint16_t base) {
    RegisterMap map;
    map.Add(Table::HoldingRegisters, 10, base);
    map.Add(Table::HoldingRegisters, 11, static_cast<uint16_t>(base + 1));
    return map;
}

// Devices 1, 2 and 9 on one line, holding 100, 200 and 900 at register 10.
std::unique_ptr<DeviceSimulator> Bus(std::vector<FaultSpec> faultsOf2 = {}) {
    SimulatorOptions line;
    line.address = 1;
    auto bus = std::make_unique<DeviceSimulator>(Registers(100), line);
    SimulatedDeviceOptions second;
    second.address = 2;
    second.faults = std::move(faultsOf2);
    bus->AddDevice(Registers(200), second);
    SimulatedDeviceOptions third;
    third.address = 9;
    bus->AddDevice(Registers(900), third);
    return bus;
}

enum class Medium { Rtu, ModbusTcp };

// A libmodbus master connected to the bus; a silent address costs it 300 ms.
struct Master {
    modbus_t* ctx = nullptr;
    Master(DeviceSimulator& bus, Medium medium) {
        if (medium == Medium::Rtu) {
            ctx = modbus_new_rtu(bus.StartPty().c_str(), 9600, 'N', 8, 1);
        } else {
            HostAndPort where;
            SplitHostPort(bus.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp), where);
            ctx = modbus_new_tcp("127.0.0.1", where.port);
        }
        if (ctx == nullptr) return;
        modbus_set_response_timeout(ctx, 0, 300000);
        if (modbus_connect(ctx) != 0) {
            modbus_free(ctx);
            ctx = nullptr;
        }
    }
    ~Master() {
        if (ctx == nullptr) return;
        modbus_close(ctx);
        modbus_free(ctx);
    }
    // Register 10 and 11 of the device at `address`; errno tells a failure.
    int Read(int address, uint16_t (&values)[2]) {
        modbus_set_slave(ctx, address);
        return modbus_read_registers(ctx, 10, 2, values);
    }
    int Write(int address, int reg, uint16_t value) {
        modbus_set_slave(ctx, address);
        return modbus_write_register(ctx, reg, value);
    }
};

}  // namespace

// Each device answers at its own address from its own registers, and a write
// reaches only its device. An address no device has: silence on the line, the
// gateway's exception 0x0B over Modbus TCP.
TEST(SimulatedBus, AnswersALibmodbusMasterAtEachAddress) {
    const struct Case {
        const char* name;
        Medium medium;
        int silentErrno;
    } cases[] = {
        {"RTU on a pty", Medium::Rtu, ETIMEDOUT},
        {"Modbus TCP gateway", Medium::ModbusTcp, EMBXGTAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bus = Bus();
        Master master(*bus, c.medium);
        ASSERT_NE(master.ctx, nullptr) << modbus_strerror(errno);
        for (const int address : {1, 2, 9, 1}) {
            uint16_t values[2] = {};
            ASSERT_EQ(master.Read(address, values), 2) << address << ": " << modbus_strerror(errno);
            EXPECT_EQ(values[0], address * 100);
            EXPECT_EQ(values[1], address * 100 + 1);
        }
        EXPECT_EQ(master.Write(2, 11, 4242), 1) << modbus_strerror(errno);
        EXPECT_EQ(bus->HoldingRegister(Unit{2}, 11), 4242);
        EXPECT_EQ(bus->HoldingRegister(Unit{1}, 11), 101);
        EXPECT_EQ(bus->HoldingRegister(Unit{9}, 11), 901);

        uint16_t values[2] = {};
        errno = 0;
        EXPECT_EQ(master.Read(3, values), -1);
        EXPECT_EQ(errno, c.silentErrno) << modbus_strerror(errno);
        // The next address answers at once, as before.
        ASSERT_EQ(master.Read(9, values), 2) << modbus_strerror(errno);
        EXPECT_EQ(values[0], 900);
        EXPECT_EQ(bus->Counters(Unit{1}).requests, 2u);
        EXPECT_EQ(bus->Counters(Unit{2}).requests, 2u);
        EXPECT_EQ(bus->Counters().requests, 6u);
        EXPECT_EQ(bus->Counters().otherAddress, 1u);
    }
}

// A broadcast on the line: every device carries the write out, none answers.
TEST(SimulatedBus, ABroadcastReachesEveryDeviceAndGetsNoAnswer) {
    auto bus = Bus();
    Master master(*bus, Medium::Rtu);
    ASSERT_NE(master.ctx, nullptr) << modbus_strerror(errno);
    master.Write(0, 10, 77);  // libmodbus waits for no answer here, or gives up on one
    ASSERT_TRUE(bus->WaitForHandled(1, std::chrono::seconds(5)));
    for (const uint8_t address : {1, 2, 9}) EXPECT_EQ(bus->HoldingRegister(Unit{address}, 10), 77) << int(address);
    EXPECT_EQ(bus->Counters().broadcasts, 1u);
    EXPECT_EQ(bus->Counters().replies, 0u);
    EXPECT_EQ(bus->Counters().bytesSent, 0u);
}

// The faults of one device leave the others answering.
TEST(SimulatedBus, AFaultOnOneDeviceLeavesTheOthersAnswering) {
    auto bus = Bus({FaultSpec::Parse("silence:1")});
    Master master(*bus, Medium::Rtu);
    ASSERT_NE(master.ctx, nullptr) << modbus_strerror(errno);
    uint16_t values[2] = {};
    for (int round = 0; round < 2; ++round) {
        errno = 0;
        EXPECT_EQ(master.Read(2, values), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_EQ(master.Read(1, values), 2) << modbus_strerror(errno);
        EXPECT_EQ(master.Read(9, values), 2) << modbus_strerror(errno);
    }
    // Faults changed while the line runs reach only the device named.
    ASSERT_TRUE(bus->SetFaults(Unit{9}, {FaultSpec::Parse("exception:1:6")}));
    ASSERT_TRUE(bus->SetFaults(Unit{2}, {}));
    errno = 0;
    EXPECT_EQ(master.Read(9, values), -1);
    EXPECT_EQ(errno, EMBXSBUSY);
    EXPECT_EQ(master.Read(2, values), 2) << modbus_strerror(errno);
    EXPECT_EQ(values[0], 200);
    EXPECT_EQ(master.Read(1, values), 2) << modbus_strerror(errno);
    EXPECT_EQ(values[0], 100);
    EXPECT_EQ(bus->Counters(Unit{2}).faults, 2u);
    EXPECT_EQ(bus->Counters(Unit{9}).faults, 1u);
    EXPECT_EQ(bus->Counters(Unit{1}).faults, 0u);
    EXPECT_FALSE(bus->SetFaults(Unit{3}, {}));
}
