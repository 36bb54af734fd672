/*
 * Checks how PlanRequests groups polled tags into Modbus read requests. Requests come out ordered
 * by device, function and start, and are split by priority, register holes, the size setting and
 * the protocol's per-read limits. A read gap can join them across unused registers. The tests also
 * check how the document's parameters feed the planner, which functions are planned, the log lines
 * for planned and unpolled tags, and how PlanJoinedWrites groups tags into function-16 write
 * requests. Summary reduces each request to comparable fields and asserts each request's own
 * consistency along the way.
 */
#include "protocol/planner.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/records.h"
#include "common/with_crc.h"
#include "jobs/plan_log.h"
#include "protocol/joined_write.h"
#include "log/log.h"
#include "session/open_document.h"

namespace nlt {
namespace {

// Reorders the arguments for test::Param so that cases can leave off the trailing ones; the fourth
// Param argument is always 0 here.
opcTagInfo Tag(int32_t id, int32_t address, uint8_t sizeBits = 16, uint8_t priority = 0, uint8_t device = 1,
               uint8_t function = 3) {
    return test::Param(id, address, sizeBits, 0, function, priority, device);
}

// The fields a plan is compared on; ids lists the request's tags in the order the request holds
// them.
struct Planned {
    uint8_t device;
    uint8_t function;
    uint16_t start;
    uint16_t count;
    uint8_t priority;
    std::vector<int32_t> ids;
    bool operator==(const Planned&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Planned& p) {
    os << "{dev " << int(p.device) << " fn " << int(p.function) << " start " << p.start << " count " << p.count
       << " prio " << int(p.priority) << " ids";
    for (int32_t id : p.ids) os << ' ' << id;
    return os << '}';
}

// Besides reducing, asserts each request's invariants. The count spans start to last inclusive, so
// start 10 and last 12 give 3. skipCounter starts at 0. A joined request's parts begin at its
// start and end at its last.
std::vector<Planned> Summary(const std::vector<modbusRequest>& requests) {
    std::vector<Planned> out;
    for (const modbusRequest& r : requests) {
        EXPECT_EQ(r.count, static_cast<uint16_t>(r.last - r.start + 1));
        EXPECT_EQ(r.skipCounter, 0);
        if (!r.parts.empty()) {
            EXPECT_EQ(r.parts.front().start, r.start);
            EXPECT_EQ(r.parts.back().last, r.last);
        }
        std::vector<int32_t> ids;
        for (const opcTagInfo& t : r.tags) ids.push_back(t.id);
        out.push_back({r.device, r.function, r.start, r.count, r.priority, ids});
    }
    return out;
}

TEST(Planner, Cases) {
    auto withKind = [](opcTagInfo t, uint8_t kind) {
        t.kind = kind;
        return t;
    };
    auto withWritable = [](opcTagInfo t, uint8_t w) {
        t.writable = w;
        return t;
    };
    // A 32-bit tag covers two registers, so a 32-bit tag at 10 and a 16-bit tag at 12 form one
    // read of 3. A register hole splits a run, and so does a change of priority, function or
    // device. Of two tags at one address only the first is kept. Tags with kind set to 0 or 2,
    // function 0, or writable 2 are not polled, while writable 0 is.
    struct Case {
        const char* name;
        std::vector<opcTagInfo> tags;
        uint16_t maxRequestSize;
        std::vector<Planned> expected;
    } cases[] = {
        {"run of three", {Tag(1, 10), Tag(2, 11), Tag(3, 12)}, 248, {{1, 3, 10, 3, 0, {1, 2, 3}}}},
        {"unsorted input", {Tag(3, 12), Tag(1, 10), Tag(2, 11)}, 248, {{1, 3, 10, 3, 0, {1, 2, 3}}}},
        {"gap of one register", {Tag(1, 10), Tag(2, 12)}, 248, {{1, 3, 10, 1, 0, {1}}, {1, 3, 12, 1, 0, {2}}}},
        {"32-bit then 16-bit", {Tag(1, 10, 32), Tag(2, 12)}, 248, {{1, 3, 10, 3, 0, {1, 2}}}},
        {"32-bit alone", {Tag(1, 40, 32)}, 248, {{1, 3, 40, 2, 0, {1}}}},
        {"priorities differ", {Tag(1, 10, 16, 0), Tag(2, 11, 16, 2)}, 248,
         {{1, 3, 10, 1, 0, {1}}, {1, 3, 11, 1, 2, {2}}}},
        {"functions differ", {Tag(1, 10, 16, 0, 1, 4), Tag(2, 11, 16, 0, 1, 3)}, 248,
         {{1, 3, 11, 1, 0, {2}}, {1, 4, 10, 1, 0, {1}}}},
        {"devices sorted", {Tag(1, 10, 16, 0, 2), Tag(2, 11, 16, 0, 1), Tag(3, 11, 16, 0, 2)}, 248,
         {{1, 3, 11, 1, 0, {2}}, {2, 3, 10, 2, 0, {1, 3}}}},
        {"same address twice", {Tag(1, 10), Tag(2, 11), Tag(3, 11)}, 248, {{1, 3, 10, 2, 0, {1, 2}}}},
        {"not polled",
         {withKind(Tag(1, 10), 2), withKind(Tag(2, 11), 0), Tag(3, 12, 16, 0, 1, 0), withWritable(Tag(4, 13), 2),
          withWritable(Tag(5, 14), 0)},
         248,
         {{1, 3, 14, 1, 0, {5}}}},
        {"bits", {Tag(1, 16, 1, 0, 1, 1), Tag(2, 17, 1, 0, 1, 1), Tag(3, 18, 1, 0, 1, 1)}, 248,
         {{1, 1, 16, 3, 0, {1, 2, 3}}}},
        {"size limit 2", {Tag(1, 0), Tag(2, 1), Tag(3, 2)}, 2, {{1, 3, 0, 2, 0, {1, 2}}, {1, 3, 2, 1, 0, {3}}}},
        {"32-bit counts four bytes a register", {Tag(1, 0), Tag(2, 1, 32)}, 2,
         {{1, 3, 0, 1, 0, {1}}, {1, 3, 1, 2, 0, {2}}}},
        {"address outside 16 bits", {Tag(1, -1), Tag(2, 65535, 32), Tag(3, 70000), Tag(4, 65535)}, 248,
         {{1, 3, 65535, 1, 0, {4}}}},
        {"empty", {}, 248, {}},
    };
    // Negative addresses, addresses above 65535, and a 32-bit tag at 65535 whose second register
    // would pass 65535 are all dropped; a 16-bit tag at 65535 is kept. A size limit of 2 splits
    // three registers into 2 and 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Summary(PlanRequests(c.tags, c.maxRequestSize)), c.expected);
    }
}

// A gap of N lets a run take in up to N unused registers. Tags at 10 and 13 with gap 2 leave 11-12
// unused and become one read of 4, while tags at 10 and 14 leave three unused and stay apart. In
// the chain case, 10, 13-14 and 17 give 10 through 17, a read of 8. A joined run still obeys the
// size limit and never crosses a register used at another priority, including the second word of a
// 32-bit tag.
TEST(Planner, ReadGapJoinsRunsAcrossUnusedRegisters) {
    struct Case {
        const char* name;
        std::vector<opcTagInfo> tags;
        uint16_t maxRequestSize;
        unsigned gap;
        std::vector<Planned> expected;
    } cases[] = {
        {"gap of N joins", {Tag(1, 10), Tag(2, 13)}, 248, 2, {{1, 3, 10, 4, 0, {1, 2}}}},
        {"gap of N+1 does not", {Tag(1, 10), Tag(2, 14)}, 248, 2, {{1, 3, 10, 1, 0, {1}}, {1, 3, 14, 1, 0, {2}}}},
        {"gap 0 keeps every split", {Tag(1, 10), Tag(2, 12)}, 248, 0, {{1, 3, 10, 1, 0, {1}}, {1, 3, 12, 1, 0, {2}}}},
        {"chain of three", {Tag(1, 10), Tag(2, 13, 32), Tag(3, 17)}, 248, 2, {{1, 3, 10, 8, 0, {1, 2, 3}}}},
        {"size limit holds", {Tag(1, 0), Tag(2, 4)}, 4, 8, {{1, 3, 0, 1, 0, {1}}, {1, 3, 4, 1, 0, {2}}}},
        {"size limit reached exactly", {Tag(1, 0), Tag(2, 3)}, 4, 8, {{1, 3, 0, 4, 0, {1, 2}}}},
        {"priorities never join", {Tag(1, 10, 16, 0), Tag(2, 12, 16, 1)}, 248, 8,
         {{1, 3, 10, 1, 0, {1}}, {1, 3, 12, 1, 1, {2}}}},
        {"a register used at another priority stops the join",
         {Tag(1, 10, 16, 0), Tag(2, 12, 16, 1), Tag(3, 14, 16, 0)}, 248, 8,
         {{1, 3, 10, 1, 0, {1}}, {1, 3, 12, 1, 1, {2}}, {1, 3, 14, 1, 0, {3}}}},
        {"second word of a 32-bit value is used", {Tag(1, 10), Tag(2, 11, 32, 2), Tag(3, 14)}, 248, 8,
         {{1, 3, 10, 1, 0, {1}}, {1, 3, 11, 2, 2, {2}}, {1, 3, 14, 1, 0, {3}}}},
        {"functions and devices never join",
         {Tag(1, 10, 16, 0, 1, 3), Tag(2, 12, 16, 0, 1, 4), Tag(3, 14, 16, 0, 2, 3)}, 248, 8,
         {{1, 3, 10, 1, 0, {1}}, {1, 4, 12, 1, 0, {2}}, {2, 3, 14, 1, 0, {3}}}},
        {"bits join bits", {Tag(1, 0, 1, 0, 1, 1), Tag(2, 9, 1, 0, 1, 1)}, 248, 8, {{1, 1, 0, 10, 0, {1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Summary(PlanRequests(c.tags, c.maxRequestSize, nullptr, c.gap)), c.expected);
    }
}

// A read never asks for more than a device may give in one reply: 125
// registers or 2000 bits, whatever the size setting says; the setting can
// only lower that.
TEST(Planner, ReadsStayWithinTheProtocolsLimits) {
    // n contiguous items from register 0 (a 32-bit value takes two registers).
    auto run = [](int32_t n, uint8_t function, uint8_t sizeBits) {
        std::vector<opcTagInfo> tags;
        const int32_t step = sizeBits == 32 ? 2 : 1;
        for (int32_t i = 0; i < n; ++i) tags.push_back(Tag(i + 1, step * i, sizeBits, 0, 1, function));
        return tags;
    };
    auto counts = [](const std::vector<modbusRequest>& requests) {
        std::vector<uint16_t> out;
        for (const modbusRequest& r : requests) out.push_back(r.count);
        return out;
    };
    // Register reads stop at 125 registers and bit reads at 2000 bits, whatever the setting. 100
    // 32-bit values give 124 and 76, because a 63rd value would need registers 124-125 and make
    // 126. With gap 99, tags at 0 and 100 join into 101 registers. Joining 130 as well would make
    // 131, so it stays alone.
    struct Case {
        const char* name;
        std::vector<opcTagInfo> tags;
        uint16_t maxRequestSize;
        unsigned gap;
        std::vector<uint16_t> counts;
    } cases[] = {
        {"200 input registers", run(200, 4, 16), 248, 0, {125, 75}},
        {"100 32-bit values", run(100, 3, 32), 248, 0, {124, 76}},
        {"the setting lowers the limit", run(200, 3, 16), 50, 0, {50, 50, 50, 50}},
        {"a setting above the limit", run(200, 3, 16), 1000, 0, {125, 75}},
        {"2500 coils", run(2500, 1, 1), 248, 0, {2000, 500}},
        {"2500 discrete inputs, setting 65535", run(2500, 2, 1), 65535, 0, {2000, 500}},
        {"joined across gaps", {Tag(1, 0), Tag(2, 100), Tag(3, 130)}, 248, 99, {101, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto requests = PlanRequests(c.tags, c.maxRequestSize, nullptr, c.gap);
        EXPECT_EQ(counts(requests), c.counts);
        // The tag counts summed over all requests must match the input, so no split drops a tag.
        size_t tags = 0;
        for (const modbusRequest& r : requests) tags += r.tags.size();
        EXPECT_EQ(tags, c.tags.size());
    }
}

// With gap 5, the tags at 10-11, 15 and 20-21 join into one request. Its parts equal the three
// requests planned without a gap. Parts do not nest, and an unjoined request has an empty parts
// list.
TEST(Planner, JoinedRequestListsTheRequestsItWasJoinedFrom) {
    const std::vector<opcTagInfo> tags{Tag(1, 10), Tag(2, 11), Tag(3, 15), Tag(4, 20, 32)};
    const auto separate = PlanRequests(tags, 248);
    ASSERT_EQ(separate.size(), 3u);
    const auto joined = PlanRequests(tags, 248, nullptr, 5);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(Summary(joined[0].parts), Summary(separate));
    for (const auto& part : joined[0].parts) EXPECT_TRUE(part.parts.empty());
    EXPECT_TRUE(separate[0].parts.empty());
}

// The document's DEVICE_MAX_READ_GAP parameter sets the gap. Tags at 0 and 5 leave registers 1-4
// unused, so a gap of 4 joins them and a gap of 3 does not.
TEST(Planner, DocumentSettingGivesTheReadGap) {
    nltConfigDoc doc;
    doc.tags = {Tag(1, 0), Tag(2, 5)};
    EXPECT_EQ(PlanRequests(doc).size(), 2u);
    doc.parameters = {{"DEVICE_MAX_READ_GAP", "4"}};
    EXPECT_EQ(PlanRequests(doc).size(), 1u);
    doc.parameters = {{"DEVICE_MAX_READ_GAP", "3"}};
    EXPECT_EQ(PlanRequests(doc).size(), 2u);
}

// Polling only reads: functions 01-04 are planned; 0 means "not read" and is
// left out silently, every other function is left out with one warning.
TEST(Planner, OnlyReadFunctionsArePlanned) {
    struct Case {
        uint8_t function;
        bool planned;
    } cases[] = {{0, false}, {1, true},   {2, true},   {3, true},    {4, true},   {5, false},
                 {6, false}, {15, false}, {16, false}, {0x83, false}, {255, false}};
    std::vector<opcTagInfo> tags;
    std::vector<uint8_t> expected;
    for (const Case& c : cases) {
        const auto n = static_cast<int32_t>(tags.size());
        // Addresses 10 apart keep every planned tag in its own request, so the planned functions
        // line up in order with the expected list.
        tags.push_back(Tag(n + 1, 10 * n, 16, 0, 1, c.function));
        if (c.planned) expected.push_back(c.function);
    }
    std::vector<opcTagInfo> polled;
    std::vector<uint8_t> planned;
    for (const modbusRequest& r : PlanRequests(tags, 248, &polled)) planned.push_back(r.function);
    EXPECT_EQ(planned, expected);

    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    int previous = DebugLevel();
    SetDebugLevel(LogWarning);
    // Warns once per unpolled tag whose function is neither 0 nor a read function, in tag order;
    // tags with function 0 produce no line.
    LogUnpolledTags("COM", polled);
    SetDebugLevel(previous);
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        if (c.planned || c.function == 0) continue;
        lines.push_back("read function " + std::to_string(c.function) + " is not a read function");
    }
    const auto logged = sink.Lines();
    ASSERT_EQ(logged.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(logged[i].find(lines[i]), std::string::npos) << logged[i];
    // The second warning is for the function 6 tag; 7 and 60 are that tag's id and address, the
    // address being 10 times its position 6.
    EXPECT_EQ(logged[1], "WARNING: COM tag P7, register addr 60: read function 6 is not a read function, the tag is "
                         "not polled");
}

// The default size setting (248) is above what one read may ask for:
// registers 0-248 are read as 125 and 124.
TEST(Planner, DefaultSizeLimitSplitsAt125Registers) {
    std::vector<opcTagInfo> tags;
    for (int a = 0; a <= 248; ++a) tags.push_back(Tag(a + 1, a));
    auto requests = PlanRequests(tags, 248);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].start, 0);
    EXPECT_EQ(requests[0].count, 125);
    EXPECT_EQ(requests[0].tags.size(), 125u);
    EXPECT_EQ(requests[1].start, 125);
    EXPECT_EQ(requests[1].count, 124);
    EXPECT_EQ(requests[1].tags.size(), 124u);
}

// The group-kind tag is left out. The polled list comes back ordered by address, 20 before 30, but
// each tag keeps its index in the input list, 2 and 1. The request's tags carry the same index.
TEST(Planner, PolledTagsKeepTheirPositions) {
    opcTagInfo group = Tag(6, 0);
    group.kind = kKindGroup;
    std::vector<opcTagInfo> tags{group, Tag(7, 30), Tag(8, 20)};
    std::vector<opcTagInfo> polled;
    auto requests = PlanRequests(tags, 248, &polled);
    ASSERT_EQ(polled.size(), 2u);
    EXPECT_EQ(polled[0].id, 8);
    EXPECT_EQ(polled[0].index, 2);
    EXPECT_EQ(polled[1].id, 7);
    EXPECT_EQ(polled[1].index, 1);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tags[0].index, 2);
}

// PlanTag adds one tag at a time to an existing plan under the device's maxRequestSize; with a
// limit of 1, neighbours at 5 and 6 cannot share a request.
TEST(Planner, PlanTagTakesTheDeviceLimit) {
    opcDeviceInfo device;
    device.maxRequestSize = 1;
    std::vector<modbusRequest> requests;
    PlanTag(requests, device, Tag(1, 5));
    PlanTag(requests, device, Tag(2, 6));
    EXPECT_EQ(requests.size(), 2u);
}

TEST(Planner, FromDocumentAndLogLines) {
    nltConfigDoc doc;
    doc.tags = {Tag(1, 0x10), Tag(2, 0x11, 16, 3, 0x2A, 4)};
    doc.device.maxRequestSize = 248;
    auto requests = PlanRequests(doc);
    ASSERT_EQ(requests.size(), 2u);

    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    int previous = DebugLevel();
    SetDebugLevel(LogInfo);
    LogPlannedRequests("COM", requests);
    SetDebugLevel(previous);
    // Device, function, start and count are printed in upper-case hex with a fixed width, and the
    // priority in decimal: device 0x2A shows as 2A and start 0x11 as 0011.
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{
                                "COM request 0: device 01, function 03, start 0010, number 0001, priority 0",
                                "COM request 1: device 2A, function 04, start 0011, number 0001, priority 3"}));
}

// The upload's joined writes: neighbours in the list and in the registers,
// written with 16 and owning their registers whole, share one request of at
// most 123 registers; anything else breaks a run.
TEST(Planner, JoinedWritesTakeOnlyWholeRegistersInARow) {
    // w16 marks a tag for write function 16; the with helper lets a case change one field on a
    // copy.
    auto w16 = [](int32_t id, int32_t address, uint8_t sizeBits = 16, uint8_t device = 1) {
        opcTagInfo t = test::Param(id, address, sizeBits, id, 3, 0, device);
        t.writeFunction = 16;
        return t;
    };
    auto with = [](opcTagInfo t, auto change) {
        change(t);
        return t;
    };
    std::vector<opcTagInfo> long130;
    for (int i = 0; i < 130; ++i) long130.push_back(w16(i + 1, i));
    struct Run {
        size_t first, count;
        uint16_t address, registers;
        bool operator==(const Run&) const = default;
    };
    // A joined write needs at least two tags that follow each other both in list order and in
    // registers, on one device, with function 16, writable, and each owning whole registers. A
    // bit, an 8-bit value or an AND step breaks the run. Run holds the first list position, the
    // tag count, the start address and the register count. long130 splits at 123 even with a limit
    // of 248. With a limit of 2, the run at 10-11 ends there and nothing more joins.
    struct Case {
        const char* name;
        std::vector<opcTagInfo> tags;
        size_t maxRegisters;
        std::vector<Run> expected;
    } cases[] = {
        {"a row of three", {w16(1, 10), w16(2, 11), w16(3, 12)}, 123, {{0, 3, 10, 3}}},
        {"a 32-bit value takes two", {w16(1, 10), w16(2, 11, 32), w16(3, 13)}, 123, {{0, 3, 10, 4}}},
        {"one alone is not joined", {w16(1, 10)}, 123, {}},
        {"a hole breaks the row", {w16(1, 10), w16(2, 12), w16(3, 13)}, 123, {{1, 2, 12, 2}}},
        {"the list's order, not the registers'", {w16(1, 11), w16(2, 10)}, 123, {}},
        {"another device", {w16(1, 10), w16(2, 11, 16, 2)}, 123, {}},
        {"write function 06", {w16(1, 10), with(w16(2, 11), [](opcTagInfo& t) { t.writeFunction = 6; }), w16(3, 12)},
         123, {}},
        {"not writable", {w16(1, 10), with(w16(2, 11), [](opcTagInfo& t) { t.writable = 0; }), w16(3, 12), w16(4, 13)},
         123, {{2, 2, 12, 2}}},
        {"a byte shares its register", {w16(1, 10), w16(2, 11, 8), w16(3, 12)}, 123, {}},
        {"an AND step leaves bits to others",
         {w16(1, 10), with(w16(2, 11), [](opcTagInfo& t) { t.corrections = {test::Step(CorrectionAnd, 255)}; })}, 123,
         {}},
        {"a bit", {w16(1, 10, 1), w16(2, 11)}, 123, {}},
        {"beyond 65535", {w16(1, 65534), w16(2, 65535, 32)}, 123, {}},
        {"123 registers at most", long130, 123, {{0, 123, 0, 123}, {123, 7, 123, 7}}},
        {"the device's own limit", {w16(1, 10), w16(2, 11), w16(3, 12), w16(4, 13, 32)}, 2, {{0, 2, 10, 2}}},
        {"never above 123 whatever the limit", long130, 248, {{0, 123, 0, 123}, {123, 7, 123, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Run> got;
        for (const JoinedWrite& j : PlanJoinedWrites(c.tags, c.maxRegisters)) {
            got.push_back({j.first, j.count, j.address, static_cast<uint16_t>(j.values.size())});
            // A function-16 frame is 9 fixed bytes (unit, function, address, count, byte count and
            // a two-byte CRC) plus two data bytes per register.
            EXPECT_EQ(j.frame.size(), 9 + 2 * j.values.size());
        }
        EXPECT_EQ(got, c.expected);
    }
    // The request itself: the values as the document holds them, high word first.
    opcTagInfo wide = w16(2, 0x0111, 32);
    wide.rawValue = 0x00012345;
    const auto joined = PlanJoinedWrites({w16(1, 0x0110), wide});
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].frame,
              test::WithCrc({1, 16, 0x01, 0x10, 0, 3, 6, 0x00, 0x01, 0x00, 0x01, 0x23, 0x45}));
}

}  // namespace
}  // namespace nlt
