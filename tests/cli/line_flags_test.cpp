// The line flags of poll, write and upload, taken from the command line and
// written into a document in-process: what each flag changes in the device
// record, the parameters and the named settings, and what it leaves alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/line_options.h"
#include "common/records.h"
#include "model/nlt_file.h"
#include "model/poll_period.h"
#include "model/read_gap.h"

namespace nlt {
namespace {

using test::LineFields;
using test::LineFieldsOf;

const LineFields kSerial{kConnectionSerial, 1, 9600, 0, 0, 100, "192.168.0.5", 502, NetworkFraming::ModbusTcp};

// A group and two parameters at device address 1.
void Fill(nltConfigDoc& doc, uint8_t connectionType) {
    opcTagInfo group, a, b;
    group.id = 1;
    group.kind = kKindGroup;
    a.id = 2;
    b.id = 3;
    a.groupId = b.groupId = 1;
    doc.tags = {group, a, b};
    for (auto& t : doc.tags) t.deviceAddress = 1;
    LineFields line = kSerial;
    line.type = connectionType;
    test::SetLineFields(doc.device, line);
}

TEST(LineFlags, WriteWhatIsGivenIntoTheDocumentAndLeaveTheRest) {
    struct Case {
        const char* name;
        uint8_t documentType;
        std::vector<std::string> args;
        LineFields after;
        uint8_t deviceAddress;
        unsigned readGap;
        std::string portPath;
        bool earlyEnd;
        uint16_t documentPort = 502;
    };
    LineFields allSerial{kConnectionSerial, 3, 19200, 2, 2, 500, "192.168.0.5", 502, NetworkFraming::ModbusTcp};
    LineFields pathOnly = kSerial;
    pathOnly.comPort = 42;  // /dev/ttyUSB9 by the default map
    LineFields rtuHost{kConnectionNetwork, 1, 9600, 0, 0, 300, "10.0.0.7", 1502, NetworkFraming::RtuOverTcp};
    LineFields hostWithoutPort = kSerial;
    hostWithoutPort.type = kConnectionNetwork;
    hostWithoutPort.host = "plc.example";
    // Without a port the host is reached at 502, whatever port the document had.
    LineFields hostOverOwnNetwork = hostWithoutPort;
    LineFields leadingZeros = kSerial;
    leadingZeros.comPort = 3;
    leadingZeros.timeout = 100;
    LineFields ownNetwork = kSerial;
    ownNetwork.type = kConnectionNetwork;
    const std::vector<Case> cases = {
        {"every serial flag", kConnectionSerial,
         {"--port", "COM3", "--baud", "19200", "--parity", "even", "--stop-bits", "2", "--timeout", "500",
          "--address", "7", "--read-gap", "4", "--fast"},
         allSerial, 7, 4, "", true},
        {"a path the map knows", kConnectionSerial, {"--port", "/dev/ttyUSB9"}, pathOnly, 1, 0, "/dev/ttyUSB9", true},
        {"a path the map does not know", kConnectionSerial, {"--port", "/dev/pts/77"}, kSerial, 1, 0, "/dev/pts/77",
         true},
        {"a host and RTU framing", kConnectionSerial,
         {"--host", "10.0.0.7:1502", "--rtu-over-tcp", "--timeout", "300", "--address", "9", "--baud", "19200"}, rtuHost, 9, 0, "",
         true},
        {"a host without a port", kConnectionSerial, {"--host", "plc.example"}, hostWithoutPort, 1, 0, "", true},
        // Over Modbus TCP unit ids 0 and 255 are ordinary.
        {"unit 0 over Modbus TCP", kConnectionSerial, {"--host", "plc.example", "--address", "0"}, hostWithoutPort, 0, 0,
         "", true},
        {"unit 255 over Modbus TCP", kConnectionSerial, {"--host", "plc.example", "--address", "255"}, hostWithoutPort,
         255, 0, "", true},
        {"a host without a port over the document's port", kConnectionNetwork, {"--host", "plc.example"},
         hostOverOwnNetwork, 1, 0, "", true, 1502},
        {"a reply that waits out its time-out", kConnectionSerial, {"--port", "/dev/pts/77", "--no-early-end"}, kSerial,
         1, 0, "/dev/pts/77", false},
        {"leading zeros are decimal", kConnectionSerial, {"--port", "COM03", "--address", "08", "--timeout", "0100"},
         leadingZeros, 8, 0, "", true},
        {"the document's own network device", kConnectionNetwork, {"--address", "5", "--read-gap", "2"}, ownNetwork,
         5, 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        Fill(doc, c.documentType);
        doc.device.ipPort = c.documentPort;
        cli::Args args(c.args);
        const cli::LineFlags flags = cli::TakeLineFlags(args);
        EXPECT_TRUE(args.Positional().empty());
        const LinkOptions link = cli::ApplyLineFlags(flags, doc);
        EXPECT_EQ(LineFieldsOf(doc.device), c.after);
        for (const opcTagInfo& t : doc.tags) EXPECT_EQ(t.deviceAddress, c.deviceAddress) << "tag " << t.id;
        EXPECT_EQ(ReadGapSetting(doc.parameters), c.readGap);
        EXPECT_EQ(link.portPath, c.portPath);
        EXPECT_EQ(link.earlyEnd, c.earlyEnd);
    }
}

// Integer options are decimal: a leading zero changes nothing, and no other base is taken.
TEST(LineFlags, IntegersAreDecimal) {
    struct Case {
        const char* text;
        long long value;  // -1: a usage error
    } cases[] = {{"010", 10}, {"08", 8}, {"0009", 9}, {"0", 0}, {"255", 255}, {"256", -1}, {"0x10", -1},
                 {"1e1", -1}, {" 5", -1}, {"+5", -1}, {"5 ", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value < 0)
            EXPECT_THROW(cli::ParseInteger("--address", c.text, 0, 255), cli::UsageError);
        else
            EXPECT_EQ(cli::ParseInteger("--address", c.text, 0, 255), c.value);
    }
    EXPECT_EQ(cli::ParseInteger("--log-level", "-07", -100, 100), -7);
}

// --fast is what happens anyway; with its opposite it makes no sense.
TEST(LineFlags, FastAndNoEarlyEndTogetherAreAUsageError) {
    cli::Args args({"--port", "COM1", "--fast", "--no-early-end"});
    EXPECT_THROW(cli::TakeLineFlags(args), cli::UsageError);
}

// Without --port or --host only a document whose device is on the network
// says where to go; nothing is written into one that is not.
TEST(LineFlags, NoTargetForASerialDocumentIsAUsageErrorAndChangesNothing) {
    nltConfigDoc doc;
    Fill(doc, kConnectionSerial);
    cli::Args args({"--address", "5", "--baud", "19200"});
    const cli::LineFlags flags = cli::TakeLineFlags(args);
    EXPECT_THROW(cli::ApplyLineFlags(flags, doc), cli::UsageError);
    EXPECT_EQ(LineFieldsOf(doc.device), kSerial);
    for (const opcTagInfo& t : doc.tags) EXPECT_EQ(t.deviceAddress, 1);
}

// poll's --interval: decimal milliseconds up to an hour, written as the
// document's poll period for the line the flags choose.
TEST(LineFlags, IntervalIsThePollPeriodOfTheDocument) {
    struct Case {
        std::vector<std::string> args;
        unsigned period;                 // in force afterwards
        std::optional<unsigned> setting;  // the named setting afterwards
    };
    const Case cases[] = {
        {{"--host", "10.0.0.7"}, 100, std::nullopt},
        {{"--port", "COM2"}, 0, std::nullopt},
        {{"--host", "10.0.0.7", "--interval", "0"}, 0, 0u},
        {{"--host", "10.0.0.7", "--interval", "100"}, 100, std::nullopt},
        {{"--host", "10.0.0.7", "--interval", "250"}, 250, 250u},
        {{"--port", "COM2", "--interval", "3600000"}, 3600000, 3600000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        nltConfigDoc doc;
        Fill(doc, kConnectionSerial);
        cli::Args args(c.args);
        cli::LineFlags flags = cli::TakeLineFlags(args);
        cli::TakeIntervalFlag(args, flags);
        EXPECT_TRUE(args.Positional().empty());
        cli::ApplyLineFlags(flags, doc);
        EXPECT_EQ(PollPeriod(doc.parameters, doc.device.connectionType), c.period);
        EXPECT_EQ(PollPeriodSetting(doc.parameters), c.setting);
    }
    for (const char* bad : {"-1", "3600001", "1.5", "fast", ""}) {
        SCOPED_TRACE(bad);
        cli::Args args({"--interval", bad});
        cli::LineFlags flags;
        EXPECT_THROW(cli::TakeIntervalFlag(args, flags), cli::UsageError);
    }
}

}  // namespace
}  // namespace nlt
