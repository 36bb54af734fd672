// The toolbar layout kept in the settings: what each stored value reads as,
// and that what is written reads back the same.
#include <gtest/gtest.h>

#include <QStringList>

#include "customize/toolbar_layout.h"

namespace nlt {
namespace {

using B = ToolbarButton;

// Every command counts as known except 99999 and 99998, so any entry with one of those two ids is
// dropped while decoding, both in the button lists and in the user toolbars below.
bool Known(int command) { return command != 99999 && command != 99998; }

// A stored button reads as an id, then an optional ":image", then an optional "h" for hidden, and
// 0 stands for a separator. Without an image the button gets -1, so "57603h" becomes {57603, -1,
// true}.
TEST(ToolbarLayoutTest, ButtonListsReadAsWritten) {
    struct Case {
        const char* name;
        QVariant stored;
        std::vector<B> buttons;
    };
    // The stale case traces as follows: 99999 is unknown, "junk" is no number, ":3" has no id, and
    // "57664:x" keeps its id but not its image. That leaves 57600, 57601 hidden, the separator and
    // 57664.
    const std::vector<Case> cases = {
        {"plain", QStringLiteral("57600,57603h,0,32860:2"), {{57600}, {57603, -1, true}, {0}, {32860, 2}}},
        {"image and hidden", QStringLiteral("32860:2h"), {{32860, 2, true}}},
        {"stale and broken entries skipped", QStringLiteral("57600,99999,junk,57601h,0,:3,57664:x"),
         {{57600}, {57601, -1, true}, {0}, {57664}}},
        {"spaces and empty items", QStringLiteral(" 57600 , ,0 "), {{57600}, {0}}},
        {"written without quotes", QStringList{QStringLiteral("57600"), QStringLiteral("57603h")},
         {{57600}, {57603, -1, true}}},
        {"empty", QStringLiteral(""), {}},
        {"absent", QVariant(), {}},
    };
    for (const Case& c : cases) {
        // The trace names the failing case, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeToolbarButtons(c.stored, Known), c.buttons);
    }
}

TEST(ToolbarLayoutTest, LayoutIsStoredUnderItsKeysAndReadsBack) {
    SavedToolbarLayout layout;
    // A built-in toolbar is stored under its own name. A user toolbar is stored under "User" plus
    // its id, and the "User" key lists those ids in their order.
    layout.builtIn[QStringLiteral("Standard")] = {{57600}, {57603, -1, true}, {0}};
    layout.user = {{59441, QStringLiteral("Мои кнопки"), {{57664, 3}, {0}, {57600, -1, true}}},
                   {59432, QStringLiteral("Second"), {}}};
    // A user toolbar with no buttons still gets a Buttons key, holding an empty string.
    const QVariantMap values = EncodeToolbarLayout(layout);
    const QVariantMap expected = {
        {QStringLiteral("Standard/Buttons"), QStringLiteral("57600,57603h,0")},
        {QStringLiteral("User59441/Buttons"), QStringLiteral("57664:3,0,57600h")},
        {QStringLiteral("User59441/Name"), QStringLiteral("Мои кнопки")},
        {QStringLiteral("User59432/Buttons"), QStringLiteral("")},
        {QStringLiteral("User59432/Name"), QStringLiteral("Second")},
        {QStringLiteral("User"), QStringLiteral("59441,59432")},
    };
    EXPECT_EQ(values, expected);
    // The round trip holds only if decoding restores the buttons, their order and the user toolbar
    // ids exactly as they were encoded.
    EXPECT_EQ(DecodeToolbarLayout(values, Known), layout);
}

TEST(ToolbarLayoutTest, UserToolbarsOutOfRangeRepeatedOrUnlistedAreSkipped) {
    // Of the listed ids, 12, the second 59432, "abc" and 59450 all stay out of the result. 59433
    // has keys but is not listed, so it stays out as well.
    const QVariantMap values = {
        {QStringLiteral("User"), QStringLiteral("59432,12,59432,abc,59450,59441")},
        {QStringLiteral("User59432/Buttons"), QStringLiteral("99998,57664:7")},
        {QStringLiteral("User59432/Name"), QStringLiteral("  Mine  ")},
        {QStringLiteral("User59441/Name"), QStringLiteral("")},
        {QStringLiteral("User59433/Buttons"), QStringLiteral("57600")},
        {QStringLiteral("DeviceCommands/Buttons"), QStringLiteral("32870h")},
    };
    SavedToolbarLayout expected;
    expected.builtIn[QStringLiteral("DeviceCommands")] = {{32870, -1, true}};
    // The name "  Mine  " is trimmed, 99998 is dropped as unknown, and 59441, with an empty name
    // and no Buttons key, gets a default name and no buttons.
    expected.user = {{59432, QStringLiteral("Mine"), {{57664, 7}}}, {59441, QStringLiteral("Настраиваемая 10"), {}}};
    EXPECT_EQ(DecodeToolbarLayout(values, Known), expected);
    // The id list written without quotes reads the same.
    QVariantMap unquoted = values;
    // The id list as a string list, as a settings file keeps a comma list written without quotes.
    unquoted[QStringLiteral("User")] = QStringList{QStringLiteral("59432"), QStringLiteral("59441")};
    EXPECT_EQ(DecodeToolbarLayout(unquoted, Known), expected);
}

}  // namespace
}  // namespace nlt
