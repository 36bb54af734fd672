// The checks of a document's parameters (each alone and their overlaps) and
// the reversible changes of the tag array the editor's undo holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/records.h"
#include "model/correction_text.h"
#include "model/tag_checks.h"
#include "model/tag_edit.h"

namespace nlt {
namespace {

using test::Param;
using test::Step;

// A group record with only its id, kind and name set.
opcTagInfo Group(int32_t id, const std::string& name) {
    opcTagInfo g;
    g.id = id;
    g.kind = kKindGroup;
    g.name = name;
    return g;
}

// A parameter built by Param at the given register and placed in group groupId.
opcTagInfo Member(int32_t id, int32_t groupId, int32_t address) {
    opcTagInfo t = Param(id, address);
    t.groupId = groupId;
    return t;
}

// One parameter, or one beside another, and every problem the checks find with its text.
TEST(TagChecksTest, TableOfParametersAndTheirProblems) {
    using K = TagProblemKind;
    struct Case {
        const char* what;
        std::function<void(opcTagInfo&)> edit;  // the second parameter (id 2), beside P1 at register 10
        // Each problem holds its kind, the checked parameter's id (2), the other parameter's id or
        // 0, and the number its text shows.
        std::vector<TagProblem> problems;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"a plain holding register", [](opcTagInfo& t) { t.address = 11; }, {}, {}},
        {"the last register", [](opcTagInfo& t) { t.address = t.writeAddress = 65535; }, {}, {}},
        {"a 32-bit value ending on the last register",
         [](opcTagInfo& t) { t.sizeBits = 32; t.address = t.writeAddress = 65534; t.writeFunction = 16; }, {}, {}},
        {"a 32-bit value whose second register is past the end",
         [](opcTagInfo& t) { t.sizeBits = 32; t.address = 65535; t.writeAddress = 100; t.writeFunction = 16; },
         {{K::AddressOutOfRange, 2, 0, 65536}},
         {"address 65536 is out of range 0-65535"}},
        {"a negative write address", [](opcTagInfo& t) { t.address = 11; t.writeAddress = -1; },
         {{K::WriteAddressOutOfRange, 2, 0, -1}}, {"write address -1 is out of range 0-65535"}},
        {"a write address past the end, not writable and no write function",
         [](opcTagInfo& t) { t.address = 11; t.writable = 0; t.writeFunction = 0; t.writeAddress = 70000; }, {}, {}},
        {"a 32-bit value on coils",
         [](opcTagInfo& t) { t.sizeBits = 32; t.readFunction = 1; t.address = 11; t.writeFunction = 15; },
         {{K::WideValueOnBits, 2, 0, 1}}, {"a 32-bit value cannot be on function 1 (coils and discrete inputs)"}},
        {"a 32-bit value written to coils",
         [](opcTagInfo& t) { t.sizeBits = 32; t.address = 20; t.writeFunction = 5; },
         {{K::WideValueOnBits, 2, 0, 5}}, {"a 32-bit value cannot be on function 5 (coils and discrete inputs)"}},
        {"a write function that reads", [](opcTagInfo& t) { t.address = 11; t.writeFunction = 3; },
         {{K::WriteFunctionDoesNotWrite, 2, 0, 3}}, {"write function 3 does not write (05, 06, 15, 16)"}},
        {"a read function that writes", [](opcTagInfo& t) { t.address = 11; t.readFunction = 6; },
         {{K::ReadFunctionInvalid, 2, 0, 6}}, {"read function 6 does not read (01-04)"}},
        {"the same register", [](opcTagInfo& t) { t.address = 10; },
         {{K::Overlap, 2, 1, 10}}, {"register 10 overlaps parameter 1 of the same device and function"}},
        {"a 32-bit value over the other's register",
         [](opcTagInfo& t) { t.sizeBits = 32; t.address = 9; t.writeFunction = 16; },
         {{K::Overlap, 2, 1, 9}}, {"register 9 overlaps parameter 1 of the same device and function"}},
        {"the same register of another device", [](opcTagInfo& t) { t.address = 10; t.deviceAddress = 2; }, {}, {}},
        {"the same number in input registers", [](opcTagInfo& t) { t.address = 10; t.readFunction = 4; }, {}, {}},
        {"the same register shared by masks (the other keeps the low byte)",
         [](opcTagInfo& t) { t.address = 10; t.corrections = {Step(CorrectionShiftRight, 8)}; }, {}, {}},
    };
    for (const Case& c : cases) {
        opcTagInfo first = Param(1, 10);
        // Only the masks case gives the first parameter a step keeping the low byte, so the two
        // share register 10 through separate bytes.
        if (std::string(c.what).find("masks") != std::string::npos) first.corrections = {Step(CorrectionAnd, 0xFF)};
        opcTagInfo second = Param(2, 10);
        c.edit(second);
        // The list starts with a group record, id 50. The cases with no problems show that it
        // raises none.
        const std::vector<opcTagInfo> tags{Group(50, "G"), first, second};
        // Worked cases: a 32-bit value at 65535 also covers 65536, which is reported out of range.
        // At register 9 it covers 9 and 10, and the overlap with P1 is reported at 9, its own
        // start.
        const std::vector<TagProblem> found = CheckTags(tags);
        EXPECT_EQ(found, c.problems) << c.what;
        std::vector<std::string> texts;
        for (const TagProblem& p : found) texts.push_back(TagProblemText(p));
        EXPECT_EQ(texts, c.texts) << c.what;
        // An edit of the second is checked the same way against the others.
        EXPECT_EQ(CheckTagAmong(second, tags), c.problems) << c.what;
    }
}

// Group A (id 1) has parameters at registers 10 and 11, and group B (id 4) has parameters at 20
// and 21. Positions 0 to 5 hold ids 1 to 6 in order.
std::vector<opcTagInfo> Sample() {
    return {Group(1, "A"), Member(2, 1, 10), Member(3, 1, 11), Group(4, "B"), Member(5, 4, 20), Member(6, 4, 21)};
}

std::vector<int32_t> Ids(const std::vector<opcTagInfo>& tags) {
    std::vector<int32_t> ids;
    for (const opcTagInfo& t : tags) ids.push_back(t.id);
    return ids;
}

// Every change, applied and reversed, gives back exactly the records it started from.
TEST(TagEditTest, ChangesApplyAndReverseToTheSameRecords) {
    const std::vector<opcTagInfo> start = Sample();
    // renamed keeps id 5, so replacing it leaves the id list unchanged while its name and address
    // differ.
    opcTagInfo renamed = start[4];
    renamed.name = "X";
    renamed.address = 99;
    // PositionsOf takes ids and returns their positions, adding each group's parameters when its
    // last argument is true. The other calls take positions. New records get ids after the
    // highest, 6: an insert or a single copy gets 7, and a copied group gets 7 to 9.
    const struct {
        const char* what;
        TagChange change;
        std::vector<int32_t> ids;  // after the change
    } cases[] = {
        {"insert a parameter", InsertTags(start, 2, {Member(0, 1, 12)}), {1, 2, 7, 3, 4, 5, 6}},
        {"remove a group with its parameters", RemoveTags(start, PositionsOf(start, {4}, true)), {1, 2, 3}},
        {"remove two parameters", RemoveTags(start, PositionsOf(start, {2, 6}, false)), {1, 3, 4, 5}},
        {"duplicate a parameter", DuplicateTags(start, {1}), {1, 2, 7, 3, 4, 5, 6}},
        {"duplicate a group", DuplicateTags(start, PositionsOf(start, {1}, true)), {1, 2, 3, 7, 8, 9, 4, 5, 6}},
        {"move a parameter down", MoveTags(start, {1}, 2), {1, 3, 2, 4, 5, 6}},
        {"move a group up", MoveTags(start, PositionsOf(start, {4}, true), 0), {4, 5, 6, 1, 2, 3}},
        {"replace a parameter", ReplaceTags(start, {{4, renamed}}), {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        std::vector<opcTagInfo> tags = start;
        // Each change is applied forward (true), reversed (false) back to records equal to start,
        // then applied again as a redo.
        ASSERT_TRUE(ApplyTagChange(tags, c.change, true)) << c.what;
        EXPECT_EQ(Ids(tags), c.ids) << c.what;
        ASSERT_TRUE(ApplyTagChange(tags, c.change, false)) << c.what;
        EXPECT_EQ(tags, start) << c.what;
        ASSERT_TRUE(ApplyTagChange(tags, c.change, true)) << c.what;  // redo
        EXPECT_EQ(Ids(tags), c.ids) << c.what;
    }
    // A duplicated group's parameters belong to the copy.
    std::vector<opcTagInfo> tags = start;
    // After group A is duplicated, the copy sits at position 3 named "A (2)", and the parameters
    // at positions 4 and 5 point to its id, 7.
    ApplyTagChange(tags, DuplicateTags(start, PositionsOf(start, {1}, true)), true);
    EXPECT_EQ(tags[3].name, "A (2)");
    EXPECT_EQ(tags[4].groupId, 7);
    EXPECT_EQ(tags[5].groupId, 7);
    // A change made for other records refuses to apply.
    std::vector<opcTagInfo> other = {Member(9, 0, 1)};
    // The removal was built from start's records. On a different array it returns false and leaves
    // the array as it was.
    EXPECT_FALSE(ApplyTagChange(other, RemoveTags(start, {0}), true));
    EXPECT_EQ(Ids(other), std::vector<int32_t>{9});
}

// The scaling steps as the parameter editor shows them, and back.
TEST(TagEditTest, ScalingStepsAsText) {
    const std::vector<CorrectionInfo> steps{Step(CorrectionShiftRight, 8), Step(CorrectionAnd, 255),
                                            Step(CorrectionMultiply, 0.1), Step(CorrectionAdd, -40)};
    // The mask prints in upper-case hex, and an added negative number keeps its sign after the
    // plus.
    EXPECT_EQ(CorrectionsText(steps), ">>8; &0xFF; *0.1; +-40");
    EXPECT_EQ(ParseCorrections(">>8; &0xFF; *0.1; +-40"), steps);
    // Spaces around operators and separators, and lower-case hex, parse to the same steps.
    EXPECT_EQ(ParseCorrections(" >> 8 ;&0xff;* 0.1;+ -40 "), steps);
    // Empty text gives an empty list, not a failure.
    EXPECT_EQ(ParseCorrections(""), std::vector<CorrectionInfo>{});
    // Refused inputs: a missing operand, an unknown operator, a decimal comma, an empty step after
    // a separator, bad hex digits, and a number beyond double's range.
    for (const char* bad : {"*", "x2", "*0,1", "+1; ", "&0xZZ", "*1e999"}) EXPECT_EQ(ParseCorrections(bad), std::nullopt) << bad;
}

// A take of values into the document keeps the values it changed, and its reversal restores them alone.
TEST(TagEditTest, ValuesTakenAreReversedWithoutTouchingTheRest) {
    DocumentContent doc;
    doc.tags = Sample();
    // Ids 2, 5 and 6 are taken. The edit, which locks the document's mutex itself, also changes id
    // 3, which is not among them.
    const TagChange change = ValuesChangedBy(doc, {2, 5, 6}, [&] {
        std::lock_guard lock(doc.Mutex());
        doc.tags[1].rawValue = 7;  // id 2
        doc.tags[4].rawValue = 9;  // id 5
        doc.tags[2].rawValue = 3;  // id 3: not among those taken
    });
    // Only taken ids whose value changed are kept: 2 and 5.
    ASSERT_EQ(change.before.size(), 2u);  // id 6 kept its value
    // A status changed after the take is not part of the change, so reversing leaves it.
    doc.tags[1].status = kStatusGood;     // the poller's, since
    ASSERT_TRUE(ApplyTagChange(doc, change, false));
    // Reversal puts ids 2 and 5 back to 0 and leaves the newer status and id 3's value of 3.
    EXPECT_EQ(doc.tags[1].rawValue, 0);
    EXPECT_EQ(doc.tags[1].status, kStatusGood);
    EXPECT_EQ(doc.tags[4].rawValue, 0);
    EXPECT_EQ(doc.tags[2].rawValue, 3);
    // Applying again sets 7 and 9 once more.
    ASSERT_TRUE(ApplyTagChange(doc, change, true));
    EXPECT_EQ(doc.tags[1].rawValue, 7);
    EXPECT_EQ(doc.tags[4].rawValue, 9);
}

}  // namespace
}  // namespace nlt
