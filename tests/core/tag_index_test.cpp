#include <gtest/gtest.h>

#include "common/records.h"
#include "model/tag_index.h"

namespace nlt {
namespace {

using test::Param;

// Positions found for an id, with the copy's own position as the hint.
TEST(TagIndex, FindsTheCopysOwnRowElseTheFirstWithTheId) {
    std::vector<opcTagInfo> tags = {Param(7, 0), Param(3, 1), Param(7, 2), Param(9, 3)};
    struct Case {
        int32_t id;
        int32_t position;
        int expected;  // row, -1 for none
    };
    const Case cases[] = {
        {7, 0, 0},    // the first row is a position like any other
        {7, 2, 2},    // a twin keeps its own row
        {7, -1, 0},   // no position: the first with the id
        {7, 1, 0},    // a stale position: the first with the id
        {9, 42, 3},   // a position past the end
        {5, 0, -1},   // no such id
    };
    TagIndex index;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " at " << c.position);
        const opcTagInfo* found = index.Find(tags, c.id, c.position);
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, &tags[static_cast<size_t>(c.expected)]);
        }
    }
}

// The list changing under an index built on it: rows removed, a row given
// another id in place, a new row appended.
TEST(TagIndex, FollowsTheListWhenItChanges) {
    std::vector<opcTagInfo> tags = {Param(1, 0), Param(2, 1), Param(3, 2)};
    TagIndex index;
    ASSERT_EQ(index.Find(tags, 3), &tags[2]);

    tags.erase(tags.begin());
    EXPECT_EQ(index.Find(tags, 3), &tags[1]);
    EXPECT_EQ(index.Find(tags, 1), nullptr);

    tags[0].id = 4;
    EXPECT_EQ(index.Find(tags, 4), &tags[0]);
    EXPECT_EQ(index.Find(tags, 2), nullptr);

    tags.push_back(Param(2, 5));
    EXPECT_EQ(index.Find(tags, 2), &tags.back());
}

}  // namespace
}  // namespace nlt
