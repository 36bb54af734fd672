// Line settings written into a document: what a serial or a network line
// changes, what an unset value leaves alone, and that a refused value writes
// nothing at all.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "session/open_document.h"
#include "model/line_settings.h"
#include "model/nlt_file.h"
#include "model/poll_period.h"
#include "model/read_gap.h"
#include "common/files.h"
#include "docio/docio.h"

namespace nlt {
namespace {

using test::LineFields;

// What a line can change: the record's line fields, every tag's address, the named settings.
struct Stored {
    LineFields line;
    std::vector<int> addresses;
    std::vector<opcParameter> settings;
    bool operator==(const Stored&) const = default;
};

void PrintTo(const Stored& s, std::ostream* os) {
    test::PrintTo(s.line, os);
    *os << " addresses";
    for (int a : s.addresses) *os << " " << a;
    for (const auto& p : s.settings) *os << " " << p.name << "=" << p.value;
}

Stored StoredIn(const nltConfigDoc& doc) {
    Stored s{test::LineFieldsOf(doc.device), {}, doc.parameters};
    for (const opcTagInfo& t : doc.tags) s.addresses.push_back(t.deviceAddress);
    return s;
}

// A serial device at COM1 9600 8N1, 100 ms, with a group and two parameters at address 1.
const Stored kBefore{{kConnectionSerial, 1, 9600, 0, 0, 100, "10.1.1.1", 502, NetworkFraming::ModbusTcp},
                     {1, 1, 1},
                     {{"DEVICE_MAX_REQUESTS_SIZE", "1,120"}}};

void Fill(nltConfigDoc& doc) {
    doc.tags.resize(kBefore.addresses.size());
    for (size_t i = 0; i < doc.tags.size(); ++i) {
        doc.tags[i].id = static_cast<int32_t>(i + 1);
        doc.tags[i].deviceAddress = static_cast<uint8_t>(kBefore.addresses[i]);
    }
    doc.tags[0].kind = kKindGroup;
    test::SetLineFields(doc.device, kBefore.line);
    doc.parameters = kBefore.settings;
}

TEST(LineSettings, WriteWhatIsGivenAndLeaveTheRest) {
    struct Case {
        const char* name;
        LineSettings settings;
        Stored after;
    };
    std::vector<Case> cases;
    {
        Stored after{{kConnectionSerial, 255, 19200, 2, 1, 700, "10.1.1.1", 502, NetworkFraming::ModbusTcp},
                     {7, 7, 7},
                     kBefore.settings};
        after.settings.push_back({"DEVICE_MAX_READ_GAP", "12"});
        cases.push_back({"every serial value", {SerialLineSettings{255, 19200, 2, 1}, 700, 7, 12}, after});
    }
    {
        Stored after = kBefore;
        after.line.baud = 4800;
        cases.push_back({"only the speed", {SerialLineSettings{{}, 4800, {}, {}}, {}, {}, {}}, after});
    }
    {
        // Host in UTF-8, kept in code page 1251; the framing also as its named setting.
        Stored after{{kConnectionNetwork, 1, 9600, 0, 0, 300, "\xF3\xE7\xE5\xEB-1", 1502, NetworkFraming::RtuOverTcp},
                     {0, 0, 0},
                     kBefore.settings};
        after.settings.push_back({"DEVICE_NETWORK_FRAMING", "RTU_OVER_TCP"});
        cases.push_back({"every network value",
                         {NetworkLineSettings{"узел-1", 1502, NetworkFraming::RtuOverTcp}, 300, 0, {}},
                         after});
    }
    {
        // Nothing given but the kind of line: only the connection type changes.
        Stored after = kBefore;
        after.line.type = kConnectionNetwork;
        cases.push_back({"the document's own network address", {NetworkLineSettings{}, {}, {}, {}}, after});
    }
    {
        Stored after = kBefore;
        after.addresses = {200, 200, 200};
        cases.push_back({"the device number alone", {SerialLineSettings{}, {}, 200, {}}, after});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        Fill(doc);
        ASSERT_EQ(StoredIn(doc), kBefore);
        EXPECT_EQ(ApplyLineSettings(doc, c.settings), LineSettingsError::None);
        EXPECT_EQ(StoredIn(doc), c.after);
    }

    // A read gap of 0 removes the setting a document had.
    nltConfigDoc doc;
    Fill(doc);
    doc.parameters.push_back({"DEVICE_MAX_READ_GAP", "9"});
    EXPECT_EQ(ApplyLineSettings(doc, {SerialLineSettings{}, {}, {}, 0u}), LineSettingsError::None);
    EXPECT_EQ(doc.parameters, kBefore.settings);
}

TEST(LineSettings, AValueOutOfRangeIsRefusedAndNothingIsWritten) {
    const struct {
        LineSettings settings;
        LineSettingsError error;
    } cases[] = {
        {{SerialLineSettings{0u, 19200, {}, {}}, 500, 5, {}}, LineSettingsError::ComPort},
        {{SerialLineSettings{256u, 19200, {}, {}}, 500, 5, {}}, LineSettingsError::ComPort},
        {{SerialLineSettings{2u, 0, {}, {}}, 500, 5, {}}, LineSettingsError::BaudRate},
        {{SerialLineSettings{2u, {}, 3, {}}, 500, 5, {}}, LineSettingsError::Parity},
        {{SerialLineSettings{2u, {}, {}, 3}, 500, 5, {}}, LineSettingsError::StopBits},
        {{SerialLineSettings{2u, {}, {}, {}}, 500, 5, kMaxReadGap + 1}, LineSettingsError::ReadGap},
        {{NetworkLineSettings{"", 502, {}}, 500, 5, {}}, LineSettingsError::Host},
        {{NetworkLineSettings{"gw", 0, NetworkFraming::RtuOverTcp}, 500, 5, 3u}, LineSettingsError::Port},
        {{NetworkLineSettings{"gw", 502, {}}, 500, 5, {}, kMaxPollPeriodMs + 1}, LineSettingsError::PollPeriod},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error));
        nltConfigDoc doc;
        Fill(doc);
        EXPECT_EQ(ApplyLineSettings(doc, c.settings), c.error);
        EXPECT_EQ(StoredIn(doc), kBefore);
    }
}

// A document of several devices: each address asked gets its new number,
// every other parameter (and every group row) is left as it was, and two
// addresses are never put on one number: that is refused and nothing written.
TEST(LineSettings, SeveralDevicesAreRenumberedAddressByAddress) {
    // A group row at 9, then parameters at 1, 2, 2, 5.
    const std::vector<int> before{9, 1, 2, 2, 5};
    struct Case {
        const char* name;
        std::map<uint8_t, uint8_t> numbers;
        std::vector<int> after;  // empty: refused
        std::optional<MergedAddresses> merged;
    };
    const Case cases[] = {
        {"one address changed", {{2, 7}}, {9, 1, 7, 7, 5}, {}},
        {"named with its own number", {{1, 1}, {5, 5}}, {9, 1, 2, 2, 5}, {}},
        {"swapped", {{1, 2}, {2, 1}}, {9, 2, 1, 1, 5}, {}},
        {"an address no parameter uses", {{9, 3}, {4, 6}}, {9, 1, 2, 2, 5}, {}},
        {"onto an address kept", {{2, 5}}, {}, MergedAddresses{2, 5, 5}},
        {"two onto one new number", {{1, 8}, {5, 8}}, {}, MergedAddresses{1, 5, 8}},
        {"onto the group row's address", {{5, 9}}, {9, 1, 2, 2, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        Fill(doc);
        doc.tags.resize(before.size());
        for (size_t i = 0; i < before.size(); ++i) doc.tags[i].deviceAddress = static_cast<uint8_t>(before[i]);
        doc.tags[0].kind = kKindGroup;
        const std::map<uint8_t, size_t> use = DeviceAddressUse(doc.tags);
        EXPECT_EQ(use, (std::map<uint8_t, size_t>{{1, 1}, {2, 2}, {5, 1}}));
        EXPECT_EQ(FindMergedAddresses(use, c.numbers), c.merged);

        LineSettings settings{SerialLineSettings{3u, {}, {}, {}}, 400, {}, {}};
        settings.deviceNumbers = c.numbers;
        EXPECT_EQ(ApplyLineSettings(doc, settings),
                  c.after.empty() ? LineSettingsError::MergedDevices : LineSettingsError::None);
        Stored expected = kBefore;
        expected.addresses = c.after.empty() ? before : c.after;
        if (!c.after.empty()) {
            expected.line.comPort = 3;
            expected.line.timeout = 400;
        }
        EXPECT_EQ(StoredIn(doc), expected);
    }
}

// The poll period: without the setting, the default of the kind of line;
// set through the line settings (the default of the line removes it); kept
// through the file.
TEST(LineSettings, PollPeriodDefaultsByLineAndIsKeptInTheFile) {
    struct Case {
        const char* name;
        std::vector<opcParameter> before;
        LineSettings settings;
        std::vector<opcParameter> after;
        unsigned period;
    };
    const opcParameter size{"DEVICE_MAX_REQUESTS_SIZE", "1,120"};
    const Case cases[] = {
        {"network, none", {size}, {NetworkLineSettings{}, {}, {}, {}}, {size}, 100},
        {"serial, none", {size}, {SerialLineSettings{}, {}, {}, {}}, {size}, 0},
        {"network at 0", {size}, {NetworkLineSettings{}, {}, {}, {}, 0u}, {size, {"DEVICE_POLL_PERIOD", "0"}}, 0},
        {"serial at 250", {size}, {SerialLineSettings{}, {}, {}, {}, 250u}, {size, {"DEVICE_POLL_PERIOD", "250"}},
         250},
        {"network at its default",
         {{"DEVICE_POLL_PERIOD", "40"}, size},
         {NetworkLineSettings{}, {}, {}, {}, 100u},
         {size},
         100},
        {"kept when not given", {{"DEVICE_POLL_PERIOD", "40"}}, {SerialLineSettings{}, {}, {}, {}},
         {{"DEVICE_POLL_PERIOD", "40"}}, 40},
        {"not a number: the default", {{"DEVICE_POLL_PERIOD", "soon"}}, {NetworkLineSettings{}, {}, {}, {}},
         {{"DEVICE_POLL_PERIOD", "soon"}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        doc.parameters = c.before;
        ASSERT_EQ(ApplyLineSettings(doc, c.settings), LineSettingsError::None);
        EXPECT_EQ(doc.parameters, c.after);
        const std::string path = test::TempDir() + "/period.nlt";
        SaveDocument(path, doc);
        nltConfigDoc loaded;
        ASSERT_TRUE(LoadDocument(path, loaded));
        EXPECT_EQ(loaded.parameters, c.after);
        EXPECT_EQ(PollPeriod(loaded.parameters, loaded.device.connectionType), c.period);
    }
}

}  // namespace
}  // namespace nlt
