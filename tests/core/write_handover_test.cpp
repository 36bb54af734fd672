/*
 * Checks HandOverWrite, which checks an edited value for a tag and converts it back through the
 * tag's scaling steps into a register value. On success it marks the document's first record with
 * the tag's id as pending and fills the session mailbox for the poller's single write. On every
 * refusal both the document and the mailbox stay unchanged. PlanTagWrite is checked as well: it
 * builds the RTU request frames for each write function, size and address scheme.
 * SharedRegisterBits is checked for the bits that other parameters own in the written registers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "common/records.h"
#include "common/with_crc.h"
#include "log/log.h"
#include "model/value_codec.h"
#include "session/write_handover.h"

using namespace nlt;
using nlt::test::Step;

namespace {

// A writable tag on device 7, register 40, written with 06, whose write state starts as Done so
// that a switch to Pending shows.
opcTagInfo Tag(int32_t id, int16_t valueType, std::vector<CorrectionInfo> steps = {}) {
    opcTagInfo t;
    t.id = id;
    t.valueType = valueType;
    t.address = 40;
    t.deviceAddress = 7;
    t.writable = 1;
    t.writeFunction = 6;
    t.writeState = kWriteDone;
    t.corrections = std::move(steps);
    return t;
}

using Bytes = std::vector<uint8_t>;
// Copies a frame's bytes so they can be compared with the expected bytes plus their CRC.
Bytes ToBytes(const WriteFrame& f) { return Bytes(f.begin(), f.end()); }

// Log lines go to an in-memory sink at debug level 4. savedLevel is read at construction, before
// SetUp raises the level, so TearDown restores the level in force before the test. scoped is
// declared after sink, so it is destroyed first and the sink outlives its registration.
struct HandOverTest : ::testing::Test {
    nltConfigDoc doc;
    MemoryLogSink sink;
    ScopedLogSink scoped{&sink};
    int savedLevel = DebugLevel();
    void SetUp() override { SetDebugLevel(4); }
    void TearDown() override { SetDebugLevel(savedLevel); }
};

}  // namespace

TEST_F(HandOverTest, IntegerValueIsHandedOverAndLogged) {
    // Two records share id 2. Only the first of them, which is the one passed in, may change.
    doc.tags = {Tag(1, 0), Tag(2, 0), Tag(2, 0)};
    ASSERT_EQ(HandOverWrite(doc, doc.tags[1], 1234), WriteHandOverResult::Ok);

    const opcTagInfo& stored = doc.tags[1];
    EXPECT_EQ(stored.value, 1234.0);
    EXPECT_EQ(stored.rawValue16, 1234);
    EXPECT_EQ(stored.rawValue, 1234);
    EXPECT_EQ(stored.writeState, kWritePending);
    EXPECT_EQ(stored.index, 0);               // the document's record keeps its own index
    EXPECT_EQ(doc.tags[2].writeState, kWriteDone);  // first match only
    EXPECT_EQ(doc.tags[0].writeState, kWriteDone);

    // The mailbox holds a copy of the tag with the entered value, the register value to send, and
    // the poller mode switched to a single write.
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.id, 2);
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.value, 1234.0);
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.rawValue, 1234);
    EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, 1234);
    EXPECT_EQ(doc.Session().Mailbox().pollerMode, kPollerSingleWrite);
    EXPECT_EQ(sink.Lines(), std::vector<std::string>{"INFO: write reg 40, value 1234.000000 to device 7"});
}

TEST_F(HandOverTest, RealValueGoesThroughTheScalingSteps) {
    // The steps are undone in reverse order: for 60 entered, (60 + 40) / 0.1 = 1000 goes to the
    // register.
    doc.tags = {Tag(5, 4, {Step(CorrectionMultiply, 0.1), Step(CorrectionAdd, -40)})};
    ASSERT_EQ(HandOverWrite(doc, doc.tags[0], 60), WriteHandOverResult::Ok);
    EXPECT_EQ(doc.tags[0].rawValue, 1000);
    EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, 1000);
    // pendingWrite keeps the entered value, with rawValue16 also 60. The register value is
    // computed from pendingWrite again when the poller sends.
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.value, 60.0);
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.rawValue16, 60);
    // What the poller sends from pendingWrite at send time.
    EXPECT_EQ(ValueToRegister(doc.Session().Mailbox().pendingWrite), 1000);
}

// The mailbox holds one write; the second handover overwrites the first.
TEST_F(HandOverTest, SecondEditReplacesTheFirst) {
    doc.tags = {Tag(1, 0), Tag(2, 0)};
    ASSERT_EQ(HandOverWrite(doc, doc.tags[0], 11), WriteHandOverResult::Ok);
    ASSERT_EQ(HandOverWrite(doc, doc.tags[1], 22), WriteHandOverResult::Ok);
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.id, 2);
    EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, 22);
}

TEST_F(HandOverTest, RefusedValuesChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int16_t valueType;
        std::vector<CorrectionInfo> steps;
        double entered;
    };
    // For type 0 the refusals are values outside 0..65535, a fractional value and NaN. For type 4
    // they are NaN, 1e9 and -40000. A multiply step of 0 cannot be undone because undoing it would
    // divide by zero.
    const std::vector<Case> cases = {
        {0, {}, 65536}, {0, {}, 70000}, {0, {}, -1}, {0, {}, 1.5}, {0, {}, nan},
        {4, {}, nan},   {4, {}, 1e9},   {4, {}, -40000},
        {4, {Step(CorrectionMultiply, 0)}, 5},  // divides by zero
    };
    for (const auto& c : cases) {
        nltConfigDoc d;
        d.tags = {Tag(1, c.valueType, c.steps)};
        // Each case uses a fresh document, so it can check that the tags and the mailbox equal
        // their state before the call.
        const auto before = d.tags;
        EXPECT_EQ(HandOverWrite(d, d.tags[0], c.entered), WriteHandOverResult::ConversionFailed) << c.entered;
        EXPECT_EQ(d.tags, before);
        EXPECT_EQ(d.Session().Mailbox(), WriteMailbox());
    }
    // No refusal writes a log line; only a successful handover logs.
    EXPECT_TRUE(sink.Lines().empty());
}

// A frame carries 16 address bits: a write whose registers do not all lie in
// 0..65535 would land somewhere else and is refused before anything changes.
TEST_F(HandOverTest, WriteAddressMustLieInTheRegisterSpace) {
    // A 32-bit write also uses writeAddress + 1, so 65534 passes and 65535 is refused. INT32_MAX
    // with 32 bits checks that this sum cannot overflow into the range.
    struct Case {
        int32_t writeAddress;
        uint8_t sizeBits;
        WriteHandOverResult result;
    } cases[] = {
        {0, 16, WriteHandOverResult::Ok},
        {65535, 16, WriteHandOverResult::Ok},
        {65534, 32, WriteHandOverResult::Ok},
        {65535, 32, WriteHandOverResult::AddressOutOfRange},
        {65536, 16, WriteHandOverResult::AddressOutOfRange},
        {65552, 16, WriteHandOverResult::AddressOutOfRange},
        {-1, 16, WriteHandOverResult::AddressOutOfRange},
        {INT32_MIN, 16, WriteHandOverResult::AddressOutOfRange},
        {INT32_MAX, 32, WriteHandOverResult::AddressOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writeAddress);
        nltConfigDoc d;
        d.tags = {Tag(1, 0)};
        d.tags[0].writeAddress = c.writeAddress;
        d.tags[0].sizeBits = c.sizeBits;
        const auto before = d.tags;
        EXPECT_EQ(HandOverWrite(d, d.tags[0], 5), c.result);
        // Only refusals must leave the document and mailbox untouched; successful cases skip that
        // check.
        if (c.result == WriteHandOverResult::Ok) continue;
        EXPECT_EQ(d.tags, before);
        EXPECT_EQ(d.Session().Mailbox(), WriteMailbox());
    }
}

TEST_F(HandOverTest, BoundaryValuesAreAccepted) {
    // Both ends of 0..65535 pass for type 0. For type 4, 65535 reaches the register as 0xFFFF and
    // -1 is refused.
    doc.tags = {Tag(1, 0), Tag(2, 4)};
    EXPECT_EQ(HandOverWrite(doc, doc.tags[0], 65535), WriteHandOverResult::Ok);
    EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, 65535);
    EXPECT_EQ(HandOverWrite(doc, doc.tags[0], 0), WriteHandOverResult::Ok);
    EXPECT_EQ(HandOverWrite(doc, doc.tags[1], 65535), WriteHandOverResult::Ok);
    EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, 0xFFFF);
    EXPECT_EQ(HandOverWrite(doc, doc.tags[1], -1), WriteHandOverResult::ConversionFailed);
}

TEST_F(HandOverTest, MissingTagHandsNothingOver) {
    doc.tags = {Tag(1, 0)};
    // A tag whose id is not in the document is refused without a log line, and the document's own
    // record keeps its state.
    EXPECT_EQ(HandOverWrite(doc, Tag(9, 0), 5), WriteHandOverResult::TagNotFound);
    EXPECT_EQ(doc.Session().Mailbox(), WriteMailbox());
    EXPECT_EQ(doc.tags[0].writeState, kWriteDone);
    EXPECT_TRUE(sink.Lines().empty());
}

// A value wider than 16 bits takes its whole 32-bit range and is handed over
// with both registers; 16 bits stay 0..65535.
TEST_F(HandOverTest, WideParameterTakesThe32BitRange) {
    // 32-bit parameters take 0..4294967295 after the steps are undone. 7000 with a 0.1 multiply
    // gives 70000, and 100000.5 with a 0.5 multiply gives 200001. 70000 is refused for 16 bits.
    struct Case {
        uint8_t sizeBits;
        int16_t valueType;
        std::vector<CorrectionInfo> steps;
        double entered;
        WriteHandOverResult result;
        uint32_t registers;
    } cases[] = {
        {32, 0, {}, 70000, WriteHandOverResult::Ok, 70000},
        {32, 0, {}, 4294967295.0, WriteHandOverResult::Ok, 0xFFFFFFFF},
        {32, 0, {}, 4294967296.0, WriteHandOverResult::ConversionFailed, 0},
        {32, 0, {}, -1, WriteHandOverResult::ConversionFailed, 0},
        {32, 0, {Step(CorrectionMultiply, 0.1)}, 7000, WriteHandOverResult::Ok, 70000},
        {32, 4, {Step(CorrectionMultiply, 0.5)}, 100000.5, WriteHandOverResult::Ok, 200001},
        {32, 4, {}, -5, WriteHandOverResult::ConversionFailed, 0},
        {16, 0, {}, 70000, WriteHandOverResult::ConversionFailed, 0},
        {16, 0, {}, 65535, WriteHandOverResult::Ok, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.sizeBits) << "-bit " << c.entered);
        nltConfigDoc d;
        d.tags = {Tag(1, c.valueType, c.steps)};
        d.tags[0].sizeBits = c.sizeBits;
        ASSERT_EQ(HandOverWrite(d, d.tags[0], c.entered), c.result);
        if (c.result != WriteHandOverResult::Ok) continue;
        EXPECT_EQ(d.Session().Mailbox().singleWriteValue, c.registers);
        // rawValue is cast to uint32_t, since 0xFFFFFFFF held in a 32-bit signed field reads as
        // -1.
        EXPECT_EQ(static_cast<uint32_t>(d.tags[0].rawValue), c.registers);
    }
}

// A write function that cannot carry the value is refused before anything
// changes, with a message that names it.
TEST_F(HandOverTest, WriteFunctionThatCannotCarryTheValueIsRefused) {
    // Functions 3 and 0 are not writes. Coil functions 5 and 15 cannot carry 32 bits.
    struct Case {
        uint8_t function;
        uint8_t sizeBits;
        TagWriteRefusal refusal;
    } cases[] = {
        {3, 16, TagWriteRefusal::NotAWriteFunction},
        {0, 16, TagWriteRefusal::NotAWriteFunction},
        {5, 32, TagWriteRefusal::WideCoil},
        {15, 32, TagWriteRefusal::WideCoil},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.function));
        nltConfigDoc d;
        d.tags = {Tag(1, 0)};
        d.tags[0].writeFunction = c.function;
        d.tags[0].sizeBits = c.sizeBits;
        const auto before = d.tags;
        EXPECT_EQ(HandOverWrite(d, d.tags[0], 5), WriteHandOverResult::WriteFunctionRefused);
        EXPECT_EQ(d.tags, before);
        EXPECT_EQ(d.Session().Mailbox(), WriteMailbox());
        // HandOverWrite reports only WriteFunctionRefused; PlanTagWrite gives the specific reason.
        EXPECT_EQ(PlanTagWrite(d.tags[0], 0).refusal, c.refusal);
    }
}

// The requests of one parameter's write: one in the layout of its function,
// or for a 32-bit value two registers, high word at writeAddress: one request
// with 16, two single writes (high word first) with 06.
TEST(TagWritePlan, EachFunctionAndSize) {
    // Frames are device, function and register address high then low, then the payload. 70000 is
    // 0x00011170, so its high word 0x0001 goes first. 05 sends FF 00 for a set coil. 15 sends a
    // count of 1 and one byte of bits. A value wider than sizeBits is refused: 0x11234 for 16
    // bits, 300 for 8.
    struct Case {
        const char* name;
        uint8_t function;
        uint8_t sizeBits;
        uint32_t value;
        std::vector<Bytes> frames;  // without CRCs
        TagWriteRefusal refusal;
    } cases[] = {
        {"06, 16 bits", 6, 16, 0x1234, {{7, 6, 0, 40, 0x12, 0x34}}, TagWriteRefusal::None},
        {"06, 16 bits, beyond them", 6, 16, 0x00011234, {}, TagWriteRefusal::OutOfRange},
        {"06, 8 bits, beyond them", 6, 8, 300, {}, TagWriteRefusal::OutOfRange},
        {"16, 16 bits", 16, 16, 0x1234, {{7, 16, 0, 40, 0, 1, 2, 0x12, 0x34}}, TagWriteRefusal::None},
        {"16, 32 bits", 16, 32, 70000, {{7, 16, 0, 40, 0, 2, 4, 0x00, 0x01, 0x11, 0x70}}, TagWriteRefusal::None},
        {"06, 32 bits", 6, 32, 70000, {{7, 6, 0, 40, 0x00, 0x01}, {7, 6, 0, 41, 0x11, 0x70}}, TagWriteRefusal::None},
        {"05, 1 bit", 5, 1, 1, {{7, 5, 0, 40, 0xFF, 0x00}}, TagWriteRefusal::None},
        {"15, 1 bit", 15, 1, 0, {{7, 15, 0, 40, 0, 1, 1, 0}}, TagWriteRefusal::None},
        {"05, 32 bits", 5, 32, 1, {}, TagWriteRefusal::WideCoil},
        {"03", 3, 16, 1, {}, TagWriteRefusal::NotAWriteFunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opcTagInfo t = Tag(1, 0);
        t.writeAddress = 40;
        t.writeFunction = c.function;
        t.sizeBits = c.sizeBits;
        const TagWrite plan = PlanTagWrite(t, c.value);
        EXPECT_EQ(plan.refusal, c.refusal);
        ASSERT_EQ(plan.count, c.frames.size());
        for (size_t i = 0; i < plan.count; ++i) EXPECT_EQ(ToBytes(plan.frames[i]), test::WithCrc(c.frames[i]));
        // The refusal text is empty exactly when the write is not refused.
        EXPECT_EQ(TagWriteRefusalText(t, c.refusal).empty(), c.refusal == TagWriteRefusal::None);
    }
}

// Over RTU framing device 255 is refused and device 0 is a broadcast; over
// Modbus TCP both are unit ids like any other.
TEST(TagWritePlan, DeviceAddressesOfEachScheme) {
    // Over RTU, device 255 is refused and device 0 is planned as a broadcast. Over Modbus TCP both
    // are plain unit ids.
    struct Case {
        AddressScheme scheme;
        uint8_t device;
        TagWriteRefusal refusal;
        bool broadcast;
    } cases[] = {
        {AddressScheme::Rtu, 255, TagWriteRefusal::Device255, false},
        {AddressScheme::Rtu, 0, TagWriteRefusal::None, true},
        {AddressScheme::Rtu, 1, TagWriteRefusal::None, false},
        {AddressScheme::UnitId, 255, TagWriteRefusal::None, false},
        {AddressScheme::UnitId, 0, TagWriteRefusal::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.device));
        opcTagInfo t = Tag(1, 0);
        t.deviceAddress = c.device;
        const TagWrite plan = PlanTagWrite(t, 5, c.scheme);
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.broadcast, c.broadcast);
        EXPECT_EQ(plan.count, c.refusal == TagWriteRefusal::None ? 1u : 0u);
    }
}

// The bits of a write that belong to other parameters of the document: those
// of the same device, written with 06 or 16, in the registers the write covers,
// that the parameter does not own itself.
TEST(TagWritePlan, BitsOfOtherParametersInTheWrittenRegisters) {
    using test::Param;
    // A shift right by 8 makes this tag own the high byte of register 10. The AND masks 1 and 6
    // make two flag tags in one register.
    opcTagInfo highByte = Param(2, 10, 16);
    highByte.corrections = {Step(CorrectionShiftRight, 8)};
    opcTagInfo flag1 = Param(1, 10, 16), flag2 = Param(2, 10, 16);
    flag1.corrections = {Step(CorrectionAnd, 1)};
    flag2.corrections = {Step(CorrectionAnd, 6)};
    opcTagInfo otherDevice = highByte;
    otherDevice.deviceAddress = 2;
    opcTagInfo readOnly = highByte;
    readOnly.writeFunction = 0;
    opcTagInfo coil = Param(1, 10, 1);
    coil.writeFunction = 5;
    struct Case {
        const char* name;
        opcTagInfo tag;
        std::vector<opcTagInfo> others;
        uint32_t keep;
    } cases[] = {
        {"a byte alone", Param(1, 10, 8), {}, 0},
        {"the low byte beside the high byte", Param(1, 10, 8), {highByte}, 0xFF00},
        {"the high byte beside the low byte", highByte, {Param(1, 10, 8)}, 0x00FF},
        {"a whole register over a byte", Param(1, 10, 16), {Param(2, 10, 8)}, 0},
        {"flags of one register", flag1, {flag2}, 0x0006},
        {"a byte in a 32-bit value's second register", Param(2, 11, 8), {Param(1, 10, 32)}, 0xFF00},
        {"a 32-bit value over a byte in its first register", Param(1, 10, 32), {highByte}, 0},
        {"another device", Param(1, 10, 8), {otherDevice}, 0},
        {"a parameter not written", Param(1, 10, 8), {readOnly}, 0},
        {"a coil", coil, {Param(2, 10, 16)}, 0},
        {"a twin with the same id", Param(1, 10, 8), {Param(1, 10, 16)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<opcTagInfo> tags = c.others;
        // The tag is appended to the list it is checked against, so its own bits must not be kept.
        tags.push_back(c.tag);
        EXPECT_EQ(SharedRegisterBits(c.tag, tags), c.keep);
    }
}
