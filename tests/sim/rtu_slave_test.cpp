// The slave logic without a line: register map, replies, exceptions, framing
// shapes and fault specs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "sim/fault.h"
#include "sim/fault_plan.h"
#include "sim/register_map.h"
#include "sim/rtu_slave.h"
#include "sim/support/line.h"

using namespace nlt;
using namespace nlt::sim;
using namespace nlt::simtest;

namespace {

// Holding registers 10, 11 and 20..21 (32-bit), input register 100, discrete input 50, and coils
// 0..9. Only coils 0, 3, 6 and 9 are set.
RegisterMap TestMap() {
    std::vector<opcTagInfo> tags{
        Tag(10, 16, 0x0102), Tag(11, 16, 0x0304), Tag(20, 32, 0x12345678), Tag(100, 16, 7, 4, 0),
        Tag(50, 1, 1, 2, 0),
    };
    for (int i = 0; i < 10; ++i) tags.push_back(Tag(i, 1, (i % 3 == 0) ? 1 : 0, 1, 0));
    return RegisterMap::FromTags(tags);
}

Bytes Serve(RegisterMap& map, const Bytes& request) {
    // Serves the request as the device at address 1 and keeps only the reply bytes. The
    // disposition is dropped.
    return ServeRequest(map, 1, request.data(), request.size()).reply;
}

// Builds an exception reply: address 1, the function with its high bit set, then the code and a
// CRC. The codes are Modbus's: 1 illegal function, 2 illegal data address, 3 illegal data value.
Bytes Exception(uint8_t function, uint8_t code) { return WithCrc({1, static_cast<uint8_t>(function | 0x80), code}); }

}  // namespace

struct ReadCase {
    const char* name;
    Bytes request;
    Bytes reply;
};

TEST(RtuSlave, AnswersEachReadFunctionAndRaisesExceptions) {
    // The expected coil bytes pack coil 0 into the lowest bit. Coils 0, 3 and 6 give 0b01001001 =
    // 0x49, and coil 9 becomes bit 1 of the second byte, 0x02.
    const ReadCase cases[] = {
        {"holding 16-bit", ReadRequest(1, 3, 10, 2), WithCrc({1, 3, 4, 0x01, 0x02, 0x03, 0x04})},
        {"32-bit high word first", ReadRequest(1, 3, 20, 2), WithCrc({1, 3, 4, 0x12, 0x34, 0x56, 0x78})},
        {"input register", ReadRequest(1, 4, 100, 1), WithCrc({1, 4, 2, 0x00, 0x07})},
        {"coils 0..9", ReadRequest(1, 1, 0, 10), WithCrc({1, 1, 2, 0x49, 0x02})},
        {"discrete input", ReadRequest(1, 2, 50, 1), WithCrc({1, 2, 1, 0x01})},
        {"input register is not a holding register", ReadRequest(1, 3, 100, 1), Exception(3, 2)},
        {"range runs past the last register", ReadRequest(1, 3, 10, 3), Exception(3, 2)},
        {"range wraps past 65535", ReadRequest(1, 3, 0xFFFF, 2), Exception(3, 2)},
        {"coil read of registers", ReadRequest(1, 1, 10, 1), Exception(1, 2)},
        {"count 0", ReadRequest(1, 3, 10, 0), Exception(3, 3)},
        {"126 registers", ReadRequest(1, 3, 10, 126), Exception(3, 3)},
        {"2001 coils", ReadRequest(1, 1, 0, 2001), Exception(1, 3)},
        {"write to a coil it lacks", WithCrc({1, 5, 0, 200, 0xFF, 0}), Exception(5, 2)},
        {"coil value neither on nor off", WithCrc({1, 5, 0, 0, 0x12, 0x34}), Exception(5, 3)},
        {"coils to a coil it lacks", WithCrc({1, 15, 0, 9, 0, 2, 1, 3}), Exception(15, 2)},
        {"coil byte count disagrees", WithCrc({1, 15, 0, 0, 0, 9, 1, 3}), Exception(15, 3)},
        {"unknown function", WithCrc({1, 0x2B, 0x0E, 1, 0}), Exception(0x2B, 1)},
        {"write to a register it lacks", WriteSingle(1, 999, 1), Exception(6, 2)},
        {"byte count disagrees with count", WithCrc({1, 16, 0, 10, 0, 2, 2, 0, 1}), Exception(16, 3)},
        {"read frame of the wrong length", WithCrc({1, 3, 0, 10, 0, 1, 0}), Exception(3, 3)},
    };
    // Each case gets a fresh map, so a write in one case cannot change what a later case reads.
    for (const auto& c : cases) {
        RegisterMap map = TestMap();
        EXPECT_EQ(Serve(map, c.request), c.reply) << c.name;
    }
}

TEST(RtuSlave, WritesChangeLaterReads) {
    RegisterMap map = TestMap();
    // A successful function 6 reply echoes the request byte for byte.
    EXPECT_EQ(Serve(map, WriteSingle(1, 10, 0xBEEF)), WriteSingle(1, 10, 0xBEEF));  // echo
    EXPECT_EQ(Serve(map, ReadRequest(1, 3, 10, 1)), WithCrc({1, 3, 2, 0xBE, 0xEF}));

    // The function 16 reply echoes only the start address and the register count.
    EXPECT_EQ(Serve(map, WriteMultiple(1, 20, {0xCAFE, 0xF00D})), WithCrc({1, 16, 0, 20, 0, 2}));
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 20), 0xCAFE);
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 21), 0xF00D);

    // Coils: one through 05, two through 15 (bit 0 first).
    EXPECT_EQ(Serve(map, WithCrc({1, 5, 0, 1, 0xFF, 0})), WithCrc({1, 5, 0, 1, 0xFF, 0}));
    // The data byte 0x02 clears coil 2 and sets coil 3. Reading coils 0..3 then gives coils 0, 1
    // and 3 set: 0b1011 = 0x0B.
    EXPECT_EQ(Serve(map, WithCrc({1, 15, 0, 2, 0, 2, 1, 0x02})), WithCrc({1, 15, 0, 2, 0, 2}));
    EXPECT_EQ(Serve(map, ReadRequest(1, 1, 0, 4)), WithCrc({1, 1, 1, 0x0B}));

    // A range with one register missing writes nothing at all.
    EXPECT_EQ(Serve(map, WriteMultiple(1, 10, {1, 2, 3})), Exception(16, 2));
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 10), 0xBEEF);
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 11), 0x0304);
}

TEST(RtuSlave, OtherAddressesAreIgnoredAndBroadcastWritesWithoutReply) {
    RegisterMap map = TestMap();
    auto other = WriteSingle(2, 10, 5);
    // Called directly to see the disposition. The request carries address 2, but the slave serves
    // address 1.
    auto r = ServeRequest(map, 1, other.data(), other.size());
    EXPECT_EQ(r.disposition, RequestDisposition::OtherAddress);
    EXPECT_TRUE(r.reply.empty());
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 10), 0x0102);

    // Address 0 is a broadcast: the write is applied but no reply is sent.
    auto broadcast = WriteSingle(0, 10, 5);
    r = ServeRequest(map, 1, broadcast.data(), broadcast.size());
    EXPECT_EQ(r.disposition, RequestDisposition::Broadcast);
    EXPECT_TRUE(r.reply.empty());
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 10), 5);
}

TEST(RegisterMapBuild, FollowsTheParameters) {
    opcTagInfo group = Tag(5, 16, 9);
    group.kind = kKindGroup;
    opcTagInfo aliased = Tag(30, 16, 1);
    aliased.writeAddress = 300;
    opcTagInfo wideAliased = Tag(40, 32, 0);
    wideAliased.writeAddress = 400;
    // The tags cover a group record, a duplicate address, an 8-bit value, addresses -1 and 70000
    // outside the 16-bit range, a 32-bit value at 0xFFFF, two write aliases, and a bit and a
    // register that share address 8.
    const RegisterMap map = RegisterMap::FromTags({group, Tag(6, 16, 1), Tag(6, 16, 2), Tag(7, 8, 0x1FF), Tag(-1, 16, 1),
                                                   Tag(70000, 16, 1), Tag(0xFFFF, 32, 1), aliased, wideAliased,
                                                   Tag(8, 1, 5), Tag(8, 16, 3)});
    EXPECT_FALSE(map.Holds(Table::HoldingRegisters, 5)) << "group records hold no register";
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 6), 1) << "the first parameter at an address wins";
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 7), 0xFF) << "8-bit keeps its low byte";
    // A 32-bit value at 0xFFFF would need a second register at 0x10000, so the map holds neither
    // half.
    EXPECT_FALSE(map.Holds(Table::HoldingRegisters, 0xFFFF)) << "32-bit needs both registers in range";
    EXPECT_EQ(map.Get(Table::Coils, 8), 1);
    EXPECT_EQ(map.Get(Table::HoldingRegisters, 8), 3) << "bits and registers are separate tables";
    // Six holding registers remain: 6, 7, 30, 40, 41 and 8. Every other register tag was skipped.
    EXPECT_EQ(map.Size(Table::HoldingRegisters), 6u);  // 6, 7, 30, 40, 41, 8

    // WriteTarget maps a write address to the register it stands for. 300 leads to 30, and 401
    // leads to 41, the second word of the 32-bit value at 40.
    const auto alias = map.WriteTarget(300);
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->address, 30);
    ASSERT_TRUE(map.WriteTarget(401));
    EXPECT_EQ(map.WriteTarget(401)->address, 41);
    // The 16-bit alias covers only 300, so 301 has no target.
    EXPECT_FALSE(map.WriteTarget(301));
}

TEST(RtuFraming, RequestLengthByShape) {
    struct Case {
        Bytes head;
        size_t length;
    } cases[] = {
        {{1}, 0},          {{1, 3}, 8},           {{1, 6, 0}, 8},           {{1, 16, 0, 0, 0, 2}, 0},
        {{1, 16, 0, 0, 0, 2, 4}, 13}, {{1, 15, 0, 0, 0, 9, 2}, 11}, {{1, 0x2B, 0x0E}, 0},
    };
    // RequestLengthByShape returns the full frame length once the head shows it, and 0 while it
    // cannot yet tell or for functions it does not size. Function 16 with byte count 4 gives 7 + 4
    // + 2 = 13. Function 15 with byte count 2 gives 7 + 2 + 2 = 11.
    for (const auto& c : cases) EXPECT_EQ(RequestLengthByShape(c.head.data(), c.head.size()), c.length);
    Bytes good = ReadRequest(1, 3, 0, 1);
    EXPECT_TRUE(FrameCrcValid(good.data(), good.size()));
    EXPECT_EQ(good[6], 0x84);
    EXPECT_EQ(good[7], 0x0A);
    // Flipping one bit of the start address must make the CRC check fail.
    good[3] ^= 1;
    EXPECT_FALSE(FrameCrcValid(good.data(), good.size()));
}

TEST(FaultSpecParse, AcceptsTheDocumentedForms) {
    struct Case {
        const char* text;
        FaultKind kind;
        unsigned every;
        unsigned value;
    } cases[] = {
        {"silence:5", FaultKind::Silence, 5, 0},       {"badcrc:3", FaultKind::BadCrc, 3, 0},
        {"exception:4:6", FaultKind::Exception, 4, 6}, {"late:3:400", FaultKind::Late, 3, 400},
        {"split:2:300", FaultKind::Split, 2, 300},     {"garbage:7", FaultKind::Garbage, 7, 0},
    };
    for (const auto& c : cases) {
        const FaultSpec f = FaultSpec::Parse(c.text);
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.every, c.every) << c.text;
        EXPECT_EQ(f.value, c.value) << c.text;
        // Every accepted spec must also print back to exactly the same text.
        EXPECT_EQ(f.ToString(), c.text);
    }
    // A spec applies to request n when n is a multiple of every: 3 and 6 yes, 2 no.
    const FaultSpec third = FaultSpec::Parse("silence:3");
    EXPECT_FALSE(third.AppliesTo(2));
    EXPECT_TRUE(third.AppliesTo(3));
    EXPECT_TRUE(third.AppliesTo(6));
}

TEST(FaultSpecParse, RejectsMalformedSpecs) {
    // The rejected forms include a missing or zero interval, a non-number, an extra value on
    // silence, and a missing value on exception or late. They also include an exception code of 0
    // or 256, a negative or oversized delay, an unknown kind and a negative interval.
    for (const char* bad : {"", "silence", "silence:0", "silence:x", "silence:2:1", "exception:4", "exception:4:0",
                            "exception:4:256", "late:3", "late:3:-1", "split:2:99999999", "noise:2", "badcrc:-3"}) {
        EXPECT_THROW(FaultSpec::Parse(bad), std::invalid_argument) << bad;
    }
}

// Several faults on one request: silence wins, the first exception and the
// first split count, late delays add up; each acting fault is named.
TEST(FaultPlanOfOneRequest, CombinesTheFaultsThatAct) {
    std::vector<FaultSpec> faults;
    for (const char* text : {"silence:2", "exception:3:6", "exception:1:4", "late:1:100", "late:3:50", "split:3:20",
                             "split:1:70", "badcrc:3", "garbage:4"})
        faults.push_back(FaultSpec::Parse(text));
    struct Case {
        uint64_t request;
        bool silence, badCrc, garbage;
        uint8_t exception;
        unsigned lateMs, splitMs;
        const char* names;
    } cases[] = {
        {1, false, false, false, 4, 100, 70, " exception:1:4 late:1:100 split:1:70"},
        {3, false, true, false, 6, 150, 20, " exception:3:6 exception:1:4 late:1:100 late:3:50 split:3:20 split:1:70 badcrc:3"},
        {4, true, false, true, 4, 100, 70, " silence:2 exception:1:4 late:1:100 split:1:70 garbage:4"},
    };
    for (const Case& c : cases) {
        // Request 3: exception:3:6 is listed first, so code 6 wins. The late delays add up, 100 +
        // 50 = 150, and split:3:20 is the first split that acts. Request 4: silence:2 and
        // garbage:4 act, and exception:3:6 does not.
        const FaultPlan plan = PlanFaults(faults, c.request);
        EXPECT_EQ(plan.silence, c.silence) << c.request;
        EXPECT_EQ(plan.badCrc, c.badCrc) << c.request;
        EXPECT_EQ(plan.garbage, c.garbage) << c.request;
        EXPECT_EQ(plan.exception, std::optional<uint8_t>(c.exception)) << c.request;
        EXPECT_EQ(plan.lateMs, c.lateMs) << c.request;
        EXPECT_EQ(plan.splitMs, std::optional<unsigned>(c.splitMs)) << c.request;
        // Names follow the list order, each one preceded by a space.
        EXPECT_EQ(plan.names, c.names);
        // In these cases the value is 0xBAD0 exactly when badCrc is set, and 0 otherwise.
        EXPECT_EQ(plan.MbapProtocolId(), c.badCrc ? 0xBAD0 : 0);
    }
    // Request 1 is not a multiple of 2, so no fault acts.
    EXPECT_FALSE(PlanFaults({FaultSpec::Parse("silence:2")}, 1).Any());
}

TEST(FaultPlanOfOneRequest, SpoiltAnswersNeverCarryAGoodCrc) {
    const Bytes answer = WithCrc({1, 3, 2, 0x12, 0x34});
    FaultPlan badCrc;
    badCrc.badCrc = true;
    FaultPlan garbage;
    garbage.garbage = true;
    // Over 300 noise seeds, both spoiling kinds must keep the length and leave a frame that fails
    // the CRC check. The noise value is passed by reference.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        for (const FaultPlan* plan : {&badCrc, &garbage}) {
            Bytes reply = answer;
            uint32_t noise = seed;
            plan->Spoil(reply, noise);
            EXPECT_EQ(reply.size(), answer.size());
            EXPECT_FALSE(FrameCrcValid(reply.data(), reply.size())) << seed;
        }
    }
    Bytes untouched = answer;
    uint32_t noise = 1;
    // An empty plan must leave the reply untouched.
    FaultPlan{}.Spoil(untouched, noise);
    EXPECT_EQ(untouched, answer);
}
