/*
 * Checks the configuration model and the helpers around it. It covers the defaults that a fresh
 * document, device and tag carry, and that copies are independent. It covers how tags are found
 * and stored by id, and how the debug level filters lines into a scoped memory sink. It also
 * covers the Cp1251 conversions, and how the read-gap setting is read from and written into a
 * parameter list. The tests that change the global debug level leave it at a known value when
 * done, so later tests do not inherit a changed filter.
 */
#include <gtest/gtest.h>

#include "log/log.h"
#include "session/open_document.h"
#include "model/read_gap.h"
#include "text/encoding.h"

using namespace nlt;

namespace {

// Sets only id and name and leaves every other field at its default, so the find/store test can
// tell records apart by name alone.
opcTagInfo Tag(int32_t id, const std::string& name) {
    opcTagInfo t;
    t.id = id;
    t.name = name;
    return t;
}

}  // namespace

// A document's device differs from a bare opcDeviceInfo in name, timeout and stop bits. The
// document must therefore set its own device values instead of relying on the struct defaults, and
// this test pins both sets.
TEST(Model, NewRecordsCarryTheirDefaults) {
    nltConfigDoc doc;
    const opcDeviceInfo& d = doc.device;
    EXPECT_EQ(d.name, "COM");
    EXPECT_EQ(d.ipAddress, "127.0.0.1");
    EXPECT_EQ(d.ipPort, 502);
    EXPECT_EQ(d.baudRate, 9600u);
    EXPECT_EQ(d.comPort, 1);
    EXPECT_EQ(d.stopBits, 0);
    EXPECT_EQ(d.parity, 0);
    EXPECT_EQ(d.responseTimeout, 100);
    EXPECT_EQ(d.failureLimit, 3);
    EXPECT_EQ(d.maxRequestSize, 248);
    EXPECT_EQ(d.connectionType, 100);
    EXPECT_EQ(doc.Session().JobRunning(), 0);
    // The live state starts clear: no counts, no queued write.
    EXPECT_EQ(doc.Session().Snapshot().counters, ExchangeState{});
    EXPECT_EQ(doc.Session().Mailbox(), WriteMailbox());
    // and a document read anew clears it again.
    doc.Session().Update([](SessionLive& live) { live.counters[CounterGoodReplies] = 5; });
    doc.Session().QueueWrite(opcTagInfo(), 9);
    doc.Reset();
    EXPECT_EQ(doc.Session().Snapshot().counters, ExchangeState{});
    EXPECT_EQ(doc.Session().Mailbox(), WriteMailbox());

    opcDeviceInfo plain;
    EXPECT_EQ(plain.name, "Device");
    EXPECT_EQ(plain.responseTimeout, 250);
    EXPECT_EQ(plain.stopBits, 1);

    opcTagInfo t;
    EXPECT_EQ(t.auxInt1, 1);
    EXPECT_EQ(t.writeState, 0xFF);
    EXPECT_EQ(t.value, 0.0);
    EXPECT_TRUE(t.corrections.empty());
    EXPECT_EQ(opcTagData().name, "NOT INITIALIZED");
}

// b is a copy, so changing its second correction step must leave a's step at 10.0; the corrections
// must be owned per tag, not shared.
TEST(Model, CopiesAreDeepAndWhole) {
    opcTagInfo a = Tag(1, "a");
    a.corrections = {{1, 0, 1.5}, {2, 0, 10.0}, {6, 0, 255.0}};
    opcTagInfo b = a;
    b.corrections[1].operand = 99.0;
    EXPECT_EQ(a.corrections[1].operand, 10.0);

    nltConfigDoc doc;
    opcDeviceInfo copy = doc.device;
    EXPECT_EQ(copy, doc.device);
    copy.name = "X";
    // SetDevice replaces the whole record: the equality check after the call covers every field,
    // not just the changed name.
    doc.SetDevice(copy);
    EXPECT_EQ(doc.device, copy);
    EXPECT_EQ(doc.device.name, "X");
}

// Duplicate ids resolve to the earliest entry. FindTagById returns the tag at position 1 with its
// index set to 1. StoreTagById writes back to that same slot and leaves the later duplicate at
// position 2 untouched.
TEST(Model, FindAndStoreTakeTheFirstMatch) {
    nltConfigDoc doc;
    opcTagInfo out;
    EXPECT_FALSE(doc.FindTagById(5, out));
    doc.tags = {Tag(1, "one"), Tag(5, "first"), Tag(5, "second")};
    ASSERT_TRUE(doc.FindTagById(5, out));
    EXPECT_EQ(out.name, "first");
    EXPECT_EQ(out.index, 1);

    out.name = "changed";
    EXPECT_TRUE(doc.StoreTagById(out));
    EXPECT_EQ(doc.tags[1].name, "changed");
    EXPECT_EQ(doc.tags[2].name, "second");

    // A store for an id that no tag has returns false and must neither append nor alter any entry.
    auto before = doc.tags;
    EXPECT_FALSE(doc.StoreTagById(Tag(42, "none")));
    EXPECT_EQ(doc.tags, before);
}

// A line is shown when its level is at or below the debug level, and only while a sink is
// attached. With level 3, messages at 3, 4 and 0 give two lines. Level -1 then hides even level 0,
// and level 100 shows level 7, so the sink ends with three lines.
TEST(Log, LevelFilterAndSink) {
    MemoryLogSink sink;
    SetDebugLevel(3);
    // No sink is attached yet, so this line goes nowhere even though its level passes the filter.
    LogMessage(0, "dropped: no sink yet");
    {
        ScopedLogSink scoped(&sink);
        LogMessage(3, "equal is shown");
        LogMessage(4, "above is hidden");
        // An empty message still counts as a line, which is why the expected list holds an empty
        // string.
        LogMessage(0, "");
        SetDebugLevel(-1);
        LogMessage(0, "negative level hides FATAL");
        SetDebugLevel(100);
        LogMessage(7, "high level shows all");
    }
    // The scoped sink was detached when its block ended, so this line never reaches the memory
    // sink.
    LogMessage(0, "dropped again");
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"equal is shown", "", "high level shows all"}));
    SetDebugLevel(0);
}

// Cp1251 holds one byte per character, so the 17-character phrase becomes 17 bytes and converts
// back unchanged. Characters the code page lacks and malformed UTF-8 bytes each become a single
// '?', from UTF-8 and UTF-16 alike.
TEST(Encoding, Cp1251RoundTripAndReplacement) {
    const std::string utf8 = "Группа параметров";
    std::string cp = Utf8ToCp1251(utf8);
    EXPECT_EQ(cp.size(), 17u);
    EXPECT_EQ(static_cast<unsigned char>(cp[0]), 0xC3);  // 'Г'
    EXPECT_EQ(Cp1251ToUtf8(cp), utf8);
    EXPECT_EQ(Utf8ToCp1251("a\xE2\x82\xAC" "b\xE4\xB8\xAD"), "a\x88" "b?");  // euro maps, CJK does not
    EXPECT_EQ(Utf16ToCp1251(u"AB"), "AB");
    EXPECT_EQ(Utf16ToCp1251(u"Я\u4E2Dz"), "\xDF?z");
    EXPECT_EQ(Utf8ToCp1251("x\xFFy"), "x?y");
}

// Only the exact upper-case name is read, with spaces trimmed and values up to 125 accepted. A bad
// value logs one warning and leaves the gap as it was. A later good entry replaces an earlier one,
// so "4" then "x" gives 4 with one warning, while "4" then "9" gives 9.
TEST(Model, ReadGapSetting) {
    struct Case {
        std::vector<opcParameter> settings;
        unsigned gap;
        size_t warnings;
    } cases[] = {
        {{}, 0, 0},
        {{{"DEVICE_MAX_READ_GAP", "16"}}, 16, 0},
        {{{"DEVICE_MAX_READ_GAP", " 8 "}}, 8, 0},
        {{{"DEVICE_MAX_READ_GAP", "125"}}, 125, 0},
        {{{"DEVICE_MAX_READ_GAP", "126"}}, 0, 1},
        {{{"DEVICE_MAX_READ_GAP", "-1"}}, 0, 1},
        {{{"DEVICE_MAX_READ_GAP", "1,6"}}, 0, 1},
        {{{"DEVICE_MAX_READ_GAP", ""}}, 0, 1},
        {{{"device_max_read_gap", "4"}}, 0, 0},
        {{{"DEVICE_MAX_READ_GAP", "4"}, {"DEVICE_MAX_READ_GAP", "x"}}, 4, 1},
        {{{"DEVICE_MAX_READ_GAP", "4"}, {"DEVICE_MAX_READ_GAP", "9"}}, 9, 0},
    };
    const int level = DebugLevel();
    // Only warnings need to reach the sink; the caller's level is saved first and restored after
    // the loop.
    SetDebugLevel(LogWarning);
    for (const Case& c : cases) {
        MemoryLogSink sink;
        ScopedLogSink scoped(&sink);
        EXPECT_EQ(ReadGapSetting(c.settings), c.gap) << (c.settings.empty() ? "" : c.settings.back().value);
        EXPECT_EQ(sink.Lines().size(), c.warnings);
    }
    SetDebugLevel(level);
}

// SetReadGapSetting returns whether it changed the list. Setting 0 with no entry changes nothing,
// setting 16 appends an entry, and setting 16 again is a no-op. With two gap entries, setting 7
// keeps the count at three and the last entry reads "7". Setting 0 then removes the gap entries
// and brings back the original list.
TEST(Model, SetReadGapSetting) {
    std::vector<opcParameter> settings{{"DEVICE_MAX_REQUESTS_SIZE", "1,120"}};
    const auto original = settings;
    EXPECT_FALSE(SetReadGapSetting(settings, 0));
    EXPECT_EQ(settings, original);
    EXPECT_TRUE(SetReadGapSetting(settings, 16));
    EXPECT_FALSE(SetReadGapSetting(settings, 16));
    EXPECT_EQ(ReadGapSetting(settings), 16u);
    settings.push_back({"DEVICE_MAX_READ_GAP", "2"});
    EXPECT_TRUE(SetReadGapSetting(settings, 7));
    EXPECT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings.back().value, "7");
    EXPECT_TRUE(SetReadGapSetting(settings, 0));
    EXPECT_EQ(settings, original);
}
