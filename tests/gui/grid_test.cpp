// The parameter grid over a document: rows and groups, colours, editable cells,
// the refresh that reports only changed cells, and the write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <optional>

#include "docio/docio.h"
#include "grid_model.h"
#include "core_texts.h"
#include "grid_view.h"
#include "gui_support.h"
#include "value_delegate.h"
#include "log/log.h"
#include "session/write_handover.h"
#include "state_colours.h"
#include "prompts.h"
#include "text/encoding.h"

namespace nlt {
namespace {

using M = nltGridModel;

// Counts a model's dataChanged emissions and keeps their ranges.
struct ChangeSpy {
    // Each dataChanged emission records its top-left and bottom-right index; the roles argument is
    // ignored. The lambda captures this, so the spy must live as long as the model can emit, which
    // holds when both are locals of the same test.
    explicit ChangeSpy(M& model) {
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& tl, const QModelIndex& br) { ranges.emplace_back(tl, br); });
    }
    std::vector<std::pair<QModelIndex, QModelIndex>> ranges;
};
// Counts valueHandedOver emissions. The tests compare this count before and after an edit to see
// whether a write left the grid.
struct HandOverSpy {
    explicit HandOverSpy(M& model) { QObject::connect(&model, &M::valueHandedOver, [this] { ++count; }); }
    int count = 0;
};

// Builds a polled tag on device 1 whose write address equals its read address and whose write
// function is 6. Group and name are converted to CP1251, the encoding the document stores. The
// name becomes "Параметр <id>", so tag 1 is "Параметр 1", which the sorting test checks.
opcTagInfo Tag(int32_t id, int32_t address, int16_t valueType, uint8_t writable, const char* group) {
    opcTagInfo t;
    t.id = id;
    t.address = address;
    t.writeAddress = address;
    t.writeFunction = 6;
    t.valueType = valueType;
    t.writable = writable;
    t.kind = kKindPolled;
    t.deviceAddress = 1;
    t.groupName = Utf8ToCp1251(group);
    t.name = Utf8ToCp1251("Параметр " + std::to_string(id));
    return t;
}

// Group record 100 "Ручные", then tags: 1 (addr 0), 2 (addr 0), 3 (addr 5, float,
// writable), 4 (addr 7, empty group name naming record 100), 5 (addr 7).
void FillFixture(nltConfigDoc& doc) {
    opcTagInfo group;
    group.id = 100;
    group.kind = kKindGroup;
    group.name = Utf8ToCp1251("Ручные");
    // The group record sits at index 0, so doc.tags[i] is the tag with id i for i from 1 to 5.
    // Every test that edits doc.tags[n] relies on this.
    doc.tags = {group,
                Tag(1, 0, 2, 1, "Б"),
                Tag(2, 0, 2, 0, "Б"),
                Tag(3, 5, 4, 1, "А"),
                Tag(4, 7, 2, 1, ""),
                Tag(5, 7, 2, 0, "Б")};
    // This is tag 4. Its group name is empty and its groupId points at record 100; the grid fills
    // in the name "Ручные" from that record.
    doc.tags[4].groupId = 100;
    // Tag 3 is multiplied by 0.1 and then has 40 subtracted. Raw 1000 reads as 1000 × 0.1 − 40 =
    // 60, and a typed 70 goes back as (70 + 40) / 0.1 = 1100.
    doc.tags[3].corrections = {{CorrectionMultiply, 0, 0.1}, {CorrectionAdd, 0, -40.0}};
    doc.tags[3].rawValue = 1000;
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillFixture(doc);
        // The model reads the tags when the document is set. A later change to a tag's format
        // needs SetDocument again, as the float32 test does.
        model.SetDocument(&doc);
    }
    // Maps a tag id to its cell in the given column. The index is invalid for ids that have no
    // row, such as group record 100.
    QModelIndex Cell(int32_t id, int column) { return model.IndexForTag(id, column); }
    QString Group(int32_t id) { return Cell(id, M::ColGroup).data().toString(); }

    nltConfigDoc doc;
    M model;
};

TEST_F(GridTest, GroupsRowsAndFilledGroupNames) {
    // The group record is not shown; tag 4 is shown under the record it names.
    EXPECT_EQ(model.ParameterCount(), 5);
    ASSERT_EQ(model.GroupCount(), 3);
    QStringList names;
    for (int g = 0; g < model.rowCount(); ++g) names << model.index(g, 0).data().toString();
    EXPECT_EQ(names, (QStringList{"А", "Б", "Ручные"}));
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 3);
    EXPECT_EQ(Group(4), "Ручные");
    // Filling the group name changes the document itself, not only what the model shows.
    EXPECT_EQ(Cp1251ToUtf8(doc.tags[4].groupName), "Ручные");
    EXPECT_FALSE(Cell(100, M::ColName).isValid());
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(M::ColValue, Qt::Horizontal).toString(), "Значение параметра");
}

TEST_F(GridTest, RowColoursFollowRunsOfAddressesInDocumentOrder) {
    // Address 0 first keeps the flag off (light blue); each new address flips it.
    struct Case {
        int32_t id;
        QColor colour;
    } cases[] = {{1, M::SecondRowColour()}, {2, M::SecondRowColour()}, {3, M::FirstRowColour()},
                 {4, M::SecondRowColour()}, {5, M::SecondRowColour()}};
    // Trace in document order, with previous starting at address 0 and the flag off. Tags 1 and 2
    // (address 0) keep it off and get the second colour. Tag 3 (address 5) flips it on and gets
    // the first colour. Tag 4 (address 7) flips it off, and tag 5 (address 7) keeps it off. Column
    // 0 is skipped.
    for (const Case& c : cases)
        for (int col = 1; col < M::ColumnCount; ++col)
            EXPECT_EQ(Cell(c.id, col).data(Qt::BackgroundRole).value<QColor>(), c.colour) << c.id << " " << col;
}

TEST_F(GridTest, OnlyValueCellsOfWritableTagsAreEditableAndTypedByValueType) {
    for (int32_t id : {1, 2, 3, 4, 5})
        for (int col = 0; col < M::ColumnCount; ++col) {
            // Tags 1, 3 and 4 were built writable. Only their value column may be editable; every
            // other column of every tag must not be.
            bool writable = id == 1 || id == 3 || id == 4;
            EXPECT_EQ(bool(model.flags(Cell(id, col)) & Qt::ItemIsEditable), writable && col == M::ColValue)
                << id << " " << col;
        }
    // The edit-role type gives tag 3 a float editor and tag 1 an unsigned one. "60" is the scaled
    // 1000 × 0.1 − 40.
    EXPECT_EQ(Cell(3, M::ColValue).data(Qt::EditRole).metaType().id(), QMetaType::Float);
    EXPECT_EQ(Cell(3, M::ColValue).data().toString(), "60");
    EXPECT_EQ(Cell(1, M::ColValue).data(Qt::EditRole).metaType().id(), QMetaType::UInt);
    // A top-level row is a group band, and it cannot be selected.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
}

TEST_F(GridTest, IntegerValueBelowZeroIsShownSigned) {
    opcTagInfo t;
    ASSERT_TRUE(doc.FindTagById(1, t));
    // Raw 0 with only "add −40" gives −40. The displayed text must keep the sign even though the
    // edit type of integer cells is unsigned.
    t.rawValue = 0;
    t.corrections = {{CorrectionAdd, 0, -40.0}};
    ASSERT_TRUE(doc.StoreTagById(t));
    model.RefreshValues();
    EXPECT_EQ(Cell(1, M::ColValue).data().toString(), "-40");
}

TEST_F(GridTest, RefreshReportsOnlyChangedCellsAndWriteColours) {
    ChangeSpy changed(model);
    // A refresh with nothing changed returns 0 and emits nothing, so views repaint only when a
    // value or state moves.
    EXPECT_EQ(model.RefreshValues(), 0);
    EXPECT_TRUE(changed.ranges.empty());

    {
        // The document's tags are changed under its mutex, the same lock the model's refresh works
        // against.
        std::lock_guard lock(doc.Mutex());
        doc.tags[1].rawValue = 42;
        doc.tags[2].writeState = kWriteDone;
    }
    // One value change (tag 1) and one write-state change (tag 2) give two emissions. Each covers
    // exactly one value cell, as the loop below checks.
    EXPECT_EQ(model.RefreshValues(), 2);
    ASSERT_EQ(changed.ranges.size(), 2u);
    EXPECT_EQ(Cell(1, M::ColValue).data().toString(), "42");
    EXPECT_EQ(Cell(2, M::ColValue).data(Qt::BackgroundRole).value<QColor>(), M::WrittenColour());
    for (const auto& [tl, br] : changed.ranges) {
        EXPECT_EQ(tl, br);
        EXPECT_EQ(tl.column(), M::ColValue);
    }
    doc.tags[2].writeState = kWriteFailed;
    // Going from done to failed changes only the colour, and that still counts as one changed
    // cell.
    EXPECT_EQ(model.RefreshValues(), 1);
    EXPECT_EQ(Cell(2, M::ColValue).data(Qt::BackgroundRole).value<QColor>(), M::WriteFailedColour());
}

// A poll refreshes the grid while the user types into a value cell: the
// editor keeps the text; the reading shows once the editor is closed.
TEST_F(GridTest, AnOpenEditorKeepsItsTextAcrossARefresh) {
    // The view builds its own model over doc, reached through GridModel(). show() is needed for
    // edit() to open an editor in the viewport.
    nltGridView view(&doc);
    view.show();
    const QModelIndex cell = view.GridModel()->IndexForTag(1, M::ColValue);
    view.setCurrentIndex(cell);
    view.edit(cell);
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("12");
    {
        std::lock_guard lock(doc.Mutex());
        doc.tags[1].rawValue = 42;
    }
    // The model reports the change, yet the open editor keeps the typed "12". Escape closes it
    // without committing, so the cell then shows the polled 42.
    ASSERT_EQ(view.GridModel()->RefreshValues(), 1);
    EXPECT_EQ(editor->text(), "12");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(cell.data().toString(), "42");
}

// A write sent but not confirmed (no answer to its read-back, or a broadcast)
// has a colour of its own, neither green nor red.
TEST_F(GridTest, UnconfirmedWriteHasAColourOfItsOwn) {
    {
        std::lock_guard lock(doc.Mutex());
        doc.tags[2].writeState = kWriteUnverified;
    }
    // The change of write state alone makes the refresh report one cell.
    EXPECT_EQ(model.RefreshValues(), 1);
    const QColor colour = Cell(2, M::ColValue).data(Qt::BackgroundRole).value<QColor>();
    EXPECT_EQ(colour, M::UnverifiedColour());
    EXPECT_NE(colour, M::WrittenColour());
    EXPECT_NE(colour, M::WriteFailedColour());
}

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(const QColor& c) {
    // Linearises one 0–255 channel as WCAG 2 defines it: divide by 12.92 below 0.03928, otherwise
    // use a 2.4 power curve. White gives a luminance of 1 and black gives 0.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(const QColor& a, const QColor& b) {
    // Puts the lighter colour on top, so the order of the arguments does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every state text on every background it is drawn on keeps 4.5:1, in each scheme.
TEST(StateColoursTest, EveryStateTextIsReadableOnItsBackgroundsInEveryScheme) {
    using C = QColor StateColours::*;
    // Pointers to StateColours members let one table name each foreground and the backgrounds it
    // is drawn on. The same table is then checked against each scheme's instance.
    const struct {
        const char* text;
        C foreground;
        std::vector<std::pair<const char*, C>> backgrounds;
    } pairs[] = {
        {"text", &StateColours::text,
         {{"first row", &StateColours::firstRow}, {"second row", &StateColours::secondRow},
          {"written", &StateColours::written}, {"refused", &StateColours::refused},
          {"unverified", &StateColours::unverified}, {"differs", &StateColours::differs}}},
        {"stale", &StateColours::stale,
         {{"first row", &StateColours::firstRow}, {"second row", &StateColours::secondRow},
          {"written", &StateColours::written}, {"refused", &StateColours::refused},
          {"unverified", &StateColours::unverified}, {"differs", &StateColours::differs}}},
        {"error", &StateColours::errorText,
         {{"base", &StateColours::base}, {"window", &StateColours::window},
          {"error background", &StateColours::errorBackground}}},
        {"good", &StateColours::goodText, {{"base", &StateColours::base}}},
        {"muted", &StateColours::mutedText, {{"base", &StateColours::base}}},
        {"group name", &StateColours::groupText, {{"group band", &StateColours::groupBand}}},
        {"group count", &StateColours::groupCount, {{"group band", &StateColours::groupBand}}},
    };
    // Every pair must reach 4.5:1 in both the light and the dark scheme. A failure names the
    // scheme, the text and the background.
    for (const auto& [schemeName, scheme] : {std::pair{"light", ColourScheme::Light}, {"dark", ColourScheme::Dark}}) {
        const StateColours& colours = StateColoursOf(scheme);
        for (const auto& p : pairs)
            for (const auto& [backgroundName, background] : p.backgrounds)
                EXPECT_GE(Contrast(colours.*(p.foreground), colours.*background), 4.5)
                    << schemeName << ": " << p.text << " on " << backgroundName;
    }
}

TEST_F(GridTest, SortingByAColumnKeepsGroupsAndPersistentIndexes) {
    QPersistentModelIndex tag1 = Cell(1, M::ColName);
    // Sorting happens inside each group. Group "Б" holds tags 5 (address 7), 1 (0) and 2 (0), so
    // descending order gives 7, 0, 0, and the group band "А" stays first.
    model.sort(M::ColAddress, Qt::DescendingOrder);
    QModelIndex b = model.index(1, 0);
    QList<int> addresses;
    for (int r = 0; r < model.rowCount(b); ++r) addresses << model.index(r, M::ColAddress, b).data(Qt::EditRole).toInt();
    EXPECT_EQ(addresses, (QList<int>{7, 0, 0}));
    EXPECT_EQ(model.index(0, 0).data().toString(), "А");
    EXPECT_EQ(tag1.data().toString(), "Параметр 1");
    // The persistent index taken before the sort follows tag 1 to its new row.
    EXPECT_EQ(QModelIndex(tag1), Cell(1, M::ColName));
}

class WriteBackTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // Debug level 4 lets the INFO write line reach the log sink. TearDown sets it back to 0,
        // so later tests do not inherit it.
        SetDebugLevel(4);
    }
    void TearDown() override { SetDebugLevel(0); }

    // The sinks are declared before their scopes, so each scope is built after its sink and
    // destroyed before it.
    MemoryLogSink log;
    ScopedLogSink logScope{&log};
    ScriptedPrompts prompts;
    ScopedPrompts promptScope{&prompts};
};

TEST_F(WriteBackTest, EditHandsTheWriteOverAndLogs) {
    HandOverSpy handed(model);
    // Tag 1 holds 0, so 1234 is a real change. It is handed over once with no prompt.
    ASSERT_TRUE(model.setData(Cell(1, M::ColValue), 1234.0));
    EXPECT_EQ(handed.count, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
    // The mailbox is copied into a local, so the fields below are one snapshot of the handed-over
    // write.
    const WriteMailbox mailbox = doc.Session().Mailbox();
    EXPECT_EQ(mailbox.pendingWrite.id, 1);
    EXPECT_EQ(mailbox.singleWriteValue, 1234);
    EXPECT_EQ(mailbox.pollerMode, kPollerSingleWrite);
    EXPECT_EQ(doc.tags[1].writeState, kWritePending);
    EXPECT_TRUE(log.Contains("INFO: write reg 0, value 1234.000000 to device 1"));
    // The cell shows the typed value right away, before any read-back.
    EXPECT_EQ(Cell(1, M::ColValue).data().toString(), "1234");
}

// A float32 held low word first: edited as the text it shows, what the format
// cannot hold is refused with why and nothing is handed over; a value it
// holds goes as its two registers.
TEST_F(WriteBackTest, FormatCellParsesItsOwnTermsAndRefusesWhatItCannotHold) {
    {
        std::lock_guard lock(doc.Mutex());
        // Tag 1 becomes a float32 sent with write function 16. Word order CDAB puts the low word
        // first, so registers {0x0000, 0x4148} form the pattern 0x41480000, which is 12.5.
        doc.tags[1].format = ValueFormat::Float32;
        doc.tags[1].wordOrder = WordOrder::CDAB;
        doc.tags[1].writeFunction = 16;
        doc.tags[1].registers = {0x0000, 0x4148};
    }
    // Needed so the model picks up the new format.
    model.SetDocument(&doc);
    EXPECT_EQ(Cell(1, M::ColValue).data().toString(), "12.5");
    // Only a cell with such a format is edited as text. Tag 3, a plain real, is not.
    EXPECT_TRUE(nltValueDelegate::IsTypedAsText(Cell(1, M::ColValue)));
    EXPECT_FALSE(nltValueDelegate::IsTypedAsText(Cell(3, M::ColValue)));
    HandOverSpy handed(model);
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {{"abc", "Ошибка записи значения! Не число формата float32."},
                   {"1e39", "Ошибка записи значения! Число вне диапазона формата float32."}};
    // "abc" is not a number, and 1e39 is above the largest float32. Each refusal shows exactly one
    // message and hands nothing over.
    for (const auto& r : refused) {
        prompts.messages.clear();
        EXPECT_FALSE(model.setData(Cell(1, M::ColValue), QString::fromLatin1(r.typed))) << r.typed;
        EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf8(r.message)}) << r.typed;
    }
    EXPECT_EQ(handed.count, 0);
    // The poller stays in polling mode, so nothing was queued.
    EXPECT_EQ(doc.Session().Mailbox().pollerMode, kPollerPolling);

    prompts.messages.clear();
    // A comma is taken as the decimal point. 3.25 is the pattern 0x40500000, sent low word first
    // as {0x0000, 0x4050}.
    ASSERT_TRUE(model.setData(Cell(1, M::ColValue), QStringLiteral("3,25")));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(handed.count, 1);
    const WriteMailbox mailbox = doc.Session().Mailbox();
    EXPECT_EQ(mailbox.pendingWrite.registers, (std::vector<uint16_t>{0x0000, 0x4050}));
    EXPECT_EQ(mailbox.beforeRegisters, (std::vector<uint16_t>{}));  // never read from the device
    EXPECT_EQ(Cell(1, M::ColValue).data().toString(), "3.25");
}

TEST_F(WriteBackTest, ScaledRealCellSendsTheRegisterValue) {
    ASSERT_TRUE(model.setData(Cell(3, M::ColValue), 70.0));
    // 70 goes back through the corrections as (70 + 40) / 0.1 = 1100 in the register. pendingWrite
    // keeps the typed 70.
    EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, 1100);
    EXPECT_EQ(doc.Session().Mailbox().pendingWrite.value, 70.0);
}

TEST_F(WriteBackTest, RefusedValuesShowTheirMessageAndHandNothingOver) {
    HandOverSpy handed(model);
    // Tag 1 is an unsigned 16-bit value, so 70000 is refused with its range. The cell still shows
    // the unchanged 0.
    EXPECT_FALSE(model.setData(Cell(1, M::ColValue), 70000.0));
    ASSERT_EQ(prompts.messages, QStringList{QStringLiteral("Ошибка записи значения! Допустимо от 0 до 65535 с шагом 1.")});
    EXPECT_EQ(handed.count, 0);
    EXPECT_EQ(doc.Session().Mailbox().pollerMode, kPollerPolling);
    EXPECT_EQ(Cell(1, M::ColValue).data().toString(), "0");

    prompts.messages.clear();
    {
        std::lock_guard lock(doc.Mutex());
        // Removes tag 4 from the document while the model still has its row, so the write below
        // cannot find the parameter.
        doc.tags.erase(doc.tags.begin() + 4);
    }
    model.setData(Cell(4, M::ColValue), 5.0);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Ошибка записи значения - не найден параметр (внутренняя ошибка)!")});
    EXPECT_EQ(handed.count, 0);
}

// Green: the device was read back holding the value written; red: it refused
// it. Either describes the device's value as the cell shows it, and goes once
// that changes or can no longer be read; a write on its way has no mark.
TEST_F(WriteBackTest, AWriteMarkDescribesTheDevicesCurrentValue) {
    const QModelIndex cell = Cell(1, M::ColValue);
    // The cell's background before any write mark, used as the expected "no mark" colour.
    const QColor plain = cell.data(Qt::BackgroundRole).value<QColor>();
    // The document's tag as a job leaves it; a good read also notes its time.
    auto settle = [&](int32_t raw, std::optional<uint8_t> writeState, uint8_t status, bool read) {
        {
            std::lock_guard lock(doc.Mutex());
            doc.tags[1].rawValue = raw;
            doc.tags[1].status = status;
            if (writeState) doc.tags[1].writeState = *writeState;
        }
        // Only a good read notes the read in the session. A failed read sets the error status and
        // skips this.
        if (read) doc.Session().NoteGoodReads({1});
        model.RefreshValues();
        return cell.data(Qt::BackgroundRole).value<QColor>();
    };
    // Trace: the green mark stays while reads return the written 5 and goes when the device reads
    // 6. A refusal turns the cell red with the typed 8 and keeps it red while the device's 7 is
    // read. Reading 9 clears it. A failed read also clears a green mark.
    const struct {
        const char* step;
        int32_t raw;
        std::optional<uint8_t> writeState;
        uint8_t status;
        bool read;
        QColor shown;
    } steps[] = {
        {"written and read back", 5, kWriteDone, kStatusGood, true, M::WrittenColour()},
        {"polled, the same", 5, std::nullopt, kStatusGood, true, M::WrittenColour()},
        {"the device's value changed", 6, std::nullopt, kStatusGood, true, plain},
        {"written again", 7, kWriteDone, kStatusGood, true, M::WrittenColour()},
        {"refused: the typed value stays", 8, kWriteFailed, kStatusGood, false, M::WriteFailedColour()},
        {"polled: the device's value", 7, std::nullopt, kStatusGood, true, M::WriteFailedColour()},
        {"polled, the same", 7, std::nullopt, kStatusGood, true, M::WriteFailedColour()},
        {"the device's value changed", 9, std::nullopt, kStatusGood, true, plain},
        {"written", 10, kWriteDone, kStatusGood, true, M::WrittenColour()},
        {"the read failed", 10, std::nullopt, kStatusError, false, plain},
        {"written", 11, kWriteDone, kStatusGood, true, M::WrittenColour()},
    };
    for (const auto& s : steps) EXPECT_EQ(settle(s.raw, s.writeState, s.status, s.read), s.shown) << s.step;
    // An edit: pending is not green.
    ASSERT_TRUE(model.setData(cell, 12.0));
    // The new edit leaves a pending write, which carries no mark, so the cell is plain again.
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), plain);
}

TEST_F(WriteBackTest, UnchangedValueAndReadOnlyCellsAreNoEdits) {
    // 0 equals tag 1's current value, tag 2 is read-only, and a name cell is never editable. All
    // three return false and log nothing.
    EXPECT_FALSE(model.setData(Cell(1, M::ColValue), 0.0));
    EXPECT_FALSE(model.setData(Cell(2, M::ColValue), 9.0));
    EXPECT_FALSE(model.setData(Cell(1, M::ColName), "x"));
    EXPECT_EQ(doc.Session().Mailbox().pollerMode, kPollerPolling);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WriteBackTest, CellEditorTakesSignedDecimalNumbers) {
    struct Case {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {{"1234", true, 1234}, {"-5", true, -5},        {"1.5", true, 1.5}, {"12,5", true, 12.5},
                 {"-40.25", true, -40.25}, {"abc", false, 0}, {"", false, 0}};
    nltGridView view(&doc);
    for (const Case& c : cases) {
        for (int32_t id : {1, 3}) {  // an integer cell and a real one alike
            // The same cases run for tag 1 (integer) and tag 3 (real), so both kinds take signs
            // and either decimal separator alike.
            const QModelIndex cell = view.GridModel()->IndexForTag(id, M::ColValue);
            auto* delegate = view.itemDelegateForIndex(cell);
            QWidget* editor = delegate->createEditor(view.viewport(), QStyleOptionViewItem(), cell);
            auto* edit = qobject_cast<QLineEdit*>(editor);
            ASSERT_NE(edit, nullptr);
            QString text = QString::fromUtf8(c.text);
            int pos = 0;
            // ParseEntered only runs on text the validator accepts. Empty text and "abc" stop at
            // the validator.
            bool acceptable = edit->validator()->validate(text, pos) == QValidator::Acceptable;
            double parsed = 0;
            bool ok = acceptable && nltValueDelegate::ParseEntered(text, parsed);
            EXPECT_EQ(ok, c.accepted) << c.text;
            if (ok) {
                EXPECT_EQ(parsed, c.value) << c.text;
            }
            // The editor's parent is the viewport, so without this delete each editor would stay
            // alive until the view is destroyed.
            delete editor;
        }
    }
}

// Types `text` into the editor key by key, as a user does.
void Type(QLineEdit* edit, const QString& text) {
    // Each character is sent as a key press that carries its text, so the editor's validator
    // filters it as it would filter a user's typing.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

// The sample's set points edited in their cells: a sign and decimals (a point
// or a comma) reach the device as typed; a value the parameter cannot hold, or
// outside the range its row shows, is refused with that range and nothing is
// handed over.
TEST(GridEditorTest, TypedValuesAreHandedOverExactlyOrRefusedWithTheirRange) {
    nltConfigDoc doc;
    // The sample's tags 201, 203 and 204 are the set points that the cases below edit.
    ASSERT_TRUE(LoadDocument(NLT_SAMPLES_DIR "/sample.nlt", doc));
    ScriptedPrompts prompts;
    ScopedPrompts promptScope{&prompts};
    nltGridView view(&doc);
    HandOverSpy handed(*view.GridModel());
    struct Case {
        int32_t id;
        const char* typed;
        std::optional<uint32_t> registerValue;  // none: refused with the message
        const char* message;
    } cases[] = {
        {201, "-10", 300, ""},   // "Уставка температуры": times 0.1, less 40
        {201, "150", 1900, ""},
        {204, "2,04", 204, ""},  // "Коэффициент усиления": a real, step 0.01
        {204, "5.5", 550, ""},
        {201, "55.5", std::nullopt, "Ошибка записи значения! Допустимо от -40 до 150 с шагом 1."},
        {201, "151", std::nullopt, "Ошибка записи значения! Допустимо от -40 до 150 с шагом 1."},
        {204, "25", std::nullopt, "Ошибка записи значения! Допустимо от 0 до 10 с шагом 0.01."},
        {204, "0.535", std::nullopt, "Ошибка записи значения! Допустимо от 0 до 10 с шагом 0.01."},
        {204, "-", std::nullopt, "Ошибка записи значения! Допустимо от 0 до 10 с шагом 0.01."},
        {203, "300", std::nullopt, "Ошибка записи значения! Допустимо от 0 до 1 с шагом 1."},
    };
    // Trace: −10 becomes (−10 + 40) / 0.1 = 300 and 150 becomes 1900. On tag 204, 2.04 becomes 204
    // and 5.5 becomes 550. 55.5 and 0.535 are off their step, 151 and 25 are above the maximum,
    // and "-" alone is no number.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        prompts.messages.clear();
        const int handedBefore = handed.count;
        const QModelIndex cell = view.GridModel()->IndexForTag(c.id, M::ColValue);
        auto* delegate = view.itemDelegateForIndex(cell);
        QWidget* editor = delegate->createEditor(view.viewport(), QStyleOptionViewItem(), cell);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(edit, nullptr);
        Type(edit, QString::fromUtf8(c.typed));
        // Every key got through, refused cases included, so a refusal comes from setModelData and
        // not from the editor.
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        // Commits the editor's text as the view does when the editor closes.
        delegate->setModelData(editor, view.GridModel(), cell);
        delete editor;
        if (c.registerValue) {
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
            EXPECT_EQ(handed.count, handedBefore + 1);
            EXPECT_EQ(doc.Session().Mailbox().pendingWrite.id, c.id);
            EXPECT_EQ(doc.Session().Mailbox().singleWriteValue, *c.registerValue);
            // After a handover the cell shows the typed text with a comma turned into a point.
            EXPECT_EQ(cell.data().toString(), QString::fromUtf8(c.typed).replace(',', '.'));
        } else {
            EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(handed.count, handedBefore);
        }
    }
}

TEST(GridSampleTest, SampleDocumentFollowsTheFillRules) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(NLT_SAMPLES_DIR "/sample.nlt", doc));
    // A copy taken before SetDocument. The group name is read back from the document later because
    // SetDocument fills it in.
    const std::vector<opcTagInfo> tags = doc.GetTags();
    M model;
    model.SetDocument(&doc);

    int shown = 0;
    int32_t previous = 0;
    bool flag = false;
    for (const opcTagInfo& t : tags) {
        if (t.kind == kKindGroup) continue;
        ++shown;
        // The same colour rule as the fixture's: the flag starts off at address 0 and flips on
        // each new address, in document order.
        if (t.address != previous) flag = !flag;
        previous = t.address;
        QModelIndex value = model.IndexForTag(t.id, M::ColValue);
        ASSERT_TRUE(value.isValid());
        EXPECT_EQ(value.siblingAtColumn(M::ColName).data().toString().toStdString(), Cp1251ToUtf8(t.name));
        EXPECT_EQ(value.data(Qt::BackgroundRole).value<QColor>(), flag ? M::FirstRowColour() : M::SecondRowColour());
        EXPECT_EQ(bool(model.flags(value) & Qt::ItemIsEditable), t.writable != 0);
        EXPECT_EQ(value.data(Qt::EditRole).metaType().id(), t.IsReal() ? QMetaType::Float : QMetaType::UInt);
        opcTagInfo now;
        ASSERT_TRUE(doc.FindTagById(t.id, now));  // carries the filled group name
        EXPECT_EQ(value.parent().data().toString().toStdString(), Cp1251ToUtf8(now.groupName));
    }
    EXPECT_EQ(model.ParameterCount(), shown);
    // The sample must spread its parameters over more than one group.
    EXPECT_GT(model.GroupCount(), 1);
}

// A write function that cannot carry the value: the message names the function,
// and for a wide value through a coil write its width.
TEST(WriteRefusalText, NamesTheFunctionAndTheWidth) {
    struct Case {
        uint8_t function;
        uint8_t sizeBits;
        const char* message;
    } cases[] = {
        {3, 16, "Ошибка записи значения: функция записи 3 не поддерживается (только 5, 6, 15 и 16)!"},
        {0, 16, "Ошибка записи значения: функция записи 0 не поддерживается (только 5, 6, 15 и 16)!"},
        {5, 32, "Ошибка записи значения: 32-разрядное значение нельзя записать функцией 5!"},
        {15, 32, "Ошибка записи значения: 32-разрядное значение нельзя записать функцией 15!"},
    };
    // Functions 3 and 0 are not among the write functions it accepts. A 32-bit value through
    // function 5 or 15 is refused with its width named.
    for (const Case& c : cases) {
        opcTagInfo tag;
        tag.writeFunction = c.function;
        tag.sizeBits = c.sizeBits;
        EXPECT_EQ(WriteHandOverText(WriteHandOverResult::WriteFunctionRefused, tag), QString::fromUtf8(c.message));
    }
    // A successful handover has no text.
    EXPECT_EQ(WriteHandOverText(WriteHandOverResult::Ok, opcTagInfo{}), QString());
}

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
