// monitor on a bus of pseudo-terminals: the stream a master and a device put
// on the line (back to back, split across reads, with garbage, cut short) comes
// out decoded, paired and named after the document's parameters, and the
// monitor never writes a byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/files.h"
#include "common/pty_bus.h"
#include "common/wait.h"
#include "common/with_crc.h"

using namespace std::chrono_literals;
using nlt::test::WithCrc;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kCli = std::string(NLT_BIN_DIR) + "/nltconfig-cli";
const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The sample's measurements: oil temperature 25 (raw 650), output pressure 12.34
// (1234 in two registers), motor current 15.3, running hours 123456.
const Bytes kReadMeasurements = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x06});
const Bytes kMeasurements = WithCrc({0x01, 0x03, 0x0C, 0x02, 0x8A, 0x00, 0x00, 0x04, 0xD2, 0x00, 0x99, 0x00, 0x01,
                                     0xE2, 0x40});
const Bytes kWriteDelay = WithCrc({0x01, 0x06, 0x00, 0x11, 0x00, 0x07});
const Bytes kReadCoil = WithCrc({0x01, 0x01, 0x00, 0x00, 0x00, 0x01});
const Bytes kCoil = WithCrc({0x01, 0x01, 0x01, 0x01});

TEST(Monitor, DecodesWhatItHearsAndNeverWrites) {
    ::setenv("LC_ALL", "C", 1);  // ',' between the fields of the CSV
    nlt::test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    const std::string csv = nlt::test::TempDir() + "/frames.csv";
    nlt::test::ChildProcess monitor(kCli, {"monitor", "--port", bus.ListenerPath(), kSample, "--csv", csv}, true);
    ASSERT_TRUE(monitor.WaitFor("listening to ")) << monitor.Output();

    // Back to back in one write, with garbage between two frames.
    bus.Send(Join({kReadMeasurements, kMeasurements, {0xFF, 0x00, 0xFF}, kWriteDelay, kWriteDelay}));
    std::this_thread::sleep_for(100ms);
    // A reply split across reads.
    bus.Send(kReadCoil);
    bus.Send(Bytes(kCoil.begin(), kCoil.begin() + 3));
    std::this_thread::sleep_for(2ms);
    bus.Send(Bytes(kCoil.begin() + 3, kCoil.end()));
    std::this_thread::sleep_for(100ms);
    // A reply cut short by the device; the master times out and asks again.
    bus.Send(kReadMeasurements);
    std::this_thread::sleep_for(5ms);
    bus.Send(Bytes(kMeasurements.begin(), kMeasurements.begin() + 6));
    std::this_thread::sleep_for(200ms);
    bus.Send(Join({kReadMeasurements, kMeasurements}));

    const std::vector<std::string> expected = {
        "request    01 03 00 00 00 06 C5 C8  read holding registers (03), device 1, from 0, 6 registers",
        "reply      01 03 0C 02 8A 00 00 04 D2 00 99 00 01 E2 40 ",  // then its CRC
        "  read holding registers (03) reply, device 1, from 0, 6 registers: 650 0 1234 153 1 57920  "
        "[Температура масла = 25, Давление на выходе = 12.34, Ток двигателя = 15.3, Наработка = 123456]",
        "noise      FF 00 FF  noise: 3 bytes",
        "write single register (06), device 1, register 17 = 7  [Задержка пуска = 7]",
        "write single register (06) reply, device 1, register 17 = 7  [Задержка пуска = 7]",
        "read coils (01) reply, device 1, from 0, 1 coil: 1  [Насос включён = 1]",
        "reply      01 03 0C 02 8A 00  reply too short: 6 bytes, read holding registers (03) needs 17",
    };
    ASSERT_TRUE(monitor.WaitFor("Наработка = 123456]\n", 10s) &&
                monitor.WaitFor("reply too short", 10s) && monitor.WaitFor("needs 17\n", 10s));
    std::this_thread::sleep_for(300ms);
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(), 0);
    const std::string& out = monitor.Output();
    size_t at = 0;
    for (const std::string& text : expected) {
        const size_t found = out.find(text, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << text << "\n" << out;
        if (found != std::string::npos) at = found;
    }
    // The last exchange after the cut one is whole again.
    EXPECT_NE(out.find("Наработка = 123456]", out.find("needs 17")), std::string::npos) << out;
    EXPECT_EQ(out.find("no answer"), std::string::npos) << out;
    EXPECT_EQ(bus.ListenerWrote(), 0u);

    const std::string rows = nlt::test::ReadAll(csv);
    EXPECT_EQ(rows.rfind("Time,Number,Direction,Bytes,Meaning,Error,Answers,Parameters\n", 0), 0u) << rows;
    EXPECT_NE(rows.find(",reply,01 03 0C 02 8A 00,\"reply too short: 6 bytes, read holding registers (03) needs 17\",1,"),
              std::string::npos)
        << rows;
}

// In Russian the lines and the CSV file speak Russian; the parameters keep their names.
TEST(Monitor, SpeaksTheInterfaceLanguage) {
    nlt::test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    const std::string csv = nlt::test::TempDir() + "/frames-ru.csv";
    nlt::test::ChildProcess monitor(kCli, {"--lang", "ru", "monitor", "--port", bus.ListenerPath(), kSample, "--csv", csv},
                                    true);
    ASSERT_TRUE(monitor.WaitFor(bus.ListenerPath())) << monitor.Output();
    std::this_thread::sleep_for(100ms);
    bus.Send(Join({kReadMeasurements, kMeasurements, {0xFF, 0x00, 0xFF}}));
    ASSERT_TRUE(monitor.WaitFor("помехи: байт: 3\n", 10s)) << monitor.Output();
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(), 0);
    for (const char* text : {"запрос      01 03 00 00 00 06 C5 C8  чтение регистров хранения (03), устройство 1, с 0, "
                             "регистров: 6\n",
                             "ответ: чтение регистров хранения (03), устройство 1, с 0, регистров: 6 — 650 0 1234 153 1 "
                             "57920  [Температура масла = 25,",
                             "помехи      FF 00 FF  помехи: байт: 3\n"})
        EXPECT_NE(monitor.Output().find(text), std::string::npos) << text << "\n" << monitor.Output();
    const std::string rows = nlt::test::ReadAll(csv);
    EXPECT_EQ(rows.rfind("Время,Номер,Направление,Байты,Расшифровка,Ошибка,Ответ на,Параметры\n", 0), 0u) << rows;
    EXPECT_NE(rows.find(",помехи,FF 00 FF,помехи: байт: 3,1,"), std::string::npos) << rows;
}

TEST(Monitor, UsageAndPortErrorsAndAFullDisk) {
    nlt::test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    };
    const Case cases[] = {
        {{"monitor"}, 2, "--port COMn|PATH is required"},
        {{"monitor", "--host", "127.0.0.1"}, 2, "give --port, not --host"},
        {{"monitor", "--port", "/dev/null", "--fast"}, 2, "do not apply to a listener"},
        {{"monitor", "--port", "/dev/nonexistent-nlt"}, 1, "port /dev/nonexistent-nlt: "},
        // The recording ends at once; listening goes on to its end.
        {{"monitor", "--port", bus.ListenerPath(), "--seconds", "1", "--csv", "/dev/full"}, 1,
         "nltconfig-cli monitor: /dev/full: recording stopped: No space left on device"},
    };
    for (const Case& c : cases) {
        nlt::test::ChildProcess p(kCli, c.args, true);
        EXPECT_EQ(p.Wait(), c.code) << c.args.back();
        EXPECT_NE(p.Output().find(c.out), std::string::npos) << p.Output();
    }
}

}  // namespace

// The bus itself: what the listener's end writes is counted, and reaches no one.
TEST(Monitor, TheBusCountsWhatTheListenerWrites) {
    nlt::test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    const int fd = ::open(bus.ListenerPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const uint8_t byte = 0x55;
    ASSERT_EQ(::write(fd, &byte, 1), 1);
    ::close(fd);
    EXPECT_TRUE(nlt::test::WaitUntil([&] { return bus.ListenerWrote() == 1; }, 5s));
}
