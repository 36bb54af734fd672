/*
 * Checks OPC configuration files: reading them from memory archives, their exact bytes when
 * exported, and how groups are numbered and carried through an export. A hand-built file is a
 * four-byte little-endian version, a tag count and a header value, then the tag records with their
 * step counts. After those come a device count with records made of a length-prefixed name and 22
 * more bytes, and a settings count. Exported writes a document into an in-memory Archive and
 * returns its bytes. Reading goes through Archive::LoadFromMemory and ReadOpcConfiguration, which
 * returns false on an unsupported version and throws ArchiveEndOfFile on a cut file. Several tests
 * set the global debug level and collect log lines through a scoped memory sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/files.h"
#include "docio/docio.h"
#include "log/log.h"
#include "model/archive.h"
#include "model/groups.h"
#include "model/nlt_file.h"
#include "scf/opc_file.h"
#include "session/open_document.h"

using namespace nlt;
using namespace nlt::test;

namespace {

// Writing goes to memory, so the tests compare and reread bytes without touching disk.
std::string Exported(const nltConfigDoc& doc) {
    Archive ar = Archive::StoreToMemory();
    WriteOpcConfiguration(ar, doc);
    return ar.Bytes();
}

const std::string kSampleScf = std::string(NLT_SAMPLES_DIR) + "/sample.scf";
const std::string kSampleNlt = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

// Fields 1-23 of a tag record with distinct values and empty strings (42 bytes).
const std::string kTagFields = Bytes({1, 2, 4, 3, 5, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0, 0, 7, 8, 9, 0, 0, 0, 10, 11, 12,
                                      13, 0, 0, 0, 14, 15, 0, 0, 0, 16, 17, 18, 19, 0, 0, 0});
// A four-byte little-endian step count of zero.
const std::string kNoSteps = Bytes({0, 0, 0, 0});
// A device count of 1, then a record whose zero name length is followed by 22 more zero bytes, 23
// in all.
const std::string kOneEmptyDevice = Bytes({1, 0, 0, 0}) + std::string(23, '\0');
const std::string kNoSettings = Bytes({0, 0, 0, 0});

// Version, tag count 1 and header value 5, then one 42-byte tag, the bytes a version adds after
// it, no steps, one empty device and no settings: 12 + 42 + 4 + 27 + 4 = 89 bytes when nothing is
// reserved.
std::string OneTagFile(int version, const std::string& reserved) {
    return Bytes({version, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}) + kTagFields + reserved + kNoSteps + kOneEmptyDevice +
           kNoSettings;
}

opcTagInfo Tag(uint8_t kind, int32_t id, int32_t groupId, const std::string& name) {
    opcTagInfo t;
    t.kind = kind;
    t.id = id;
    t.groupId = groupId;
    t.name = name;
    return t;
}

// The group name the grid shows for a tag.
std::string ShownGroup(const std::vector<opcTagInfo>& tags, const opcTagInfo& tag) {
    if (!tag.groupName.empty()) return tag.groupName;
    for (const opcTagInfo& t : tags)
        if (t.id == tag.groupId) return t.name;
    return "";
}

}  // namespace

TEST(OpcFile, ReadsVersions113And114) {
    // Version 114 carries one byte more after the tag fields, which the reader must consume,
    // leaving BytesLeft at 0, without it changing the tag.
    const std::string v113 = OneTagFile(113, "");
    const std::string v114 = OneTagFile(114, Bytes({0xAB}));
    ASSERT_EQ(v113.size(), 89u);
    ASSERT_EQ(v114.size(), 90u);
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    // Even at level 4 the read logs only the one completion line with the path.
    SetDebugLevel(4);
    std::vector<opcTagInfo> first;
    for (const std::string* bytes : {&v113, &v114}) {
        log.Clear();
        nltConfigDoc doc;
        Archive in = Archive::LoadFromMemory(*bytes);
        ASSERT_TRUE(ReadOpcConfiguration(in, doc, "/plant/line 1.scf"));
        EXPECT_EQ(in.BytesLeft(), 0u);
        ASSERT_EQ(doc.tags.size(), 1u);
        const opcTagInfo& t = doc.tags[0];
        EXPECT_EQ(t.rawValue, 0);
        EXPECT_EQ(t.valueType, 0x0304);
        EXPECT_EQ(t.id, 5);
        EXPECT_EQ(t.auxInt2, 19);
        EXPECT_EQ(doc.headerValue, 5);
        EXPECT_EQ(doc.device.name, "");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("Загрузка конфигурации /plant/line 1.scf завершена."), std::string::npos)
            << log.Lines()[0];
        // The first version's tags are kept so that the second must read identically.
        if (first.empty()) first = doc.tags;
        EXPECT_EQ(doc.tags, first);
    }
}

TEST(OpcFile, OtherVersionsOpenEmptyWithTheLevel0Line) {
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    // The unsupported-version line is still the only log line at level 7.
    SetDebugLevel(7);
    const std::filesystem::path dir = TempDir();
    for (int version : {112, 115, 0}) {
        log.Clear();
        std::string bytes = OneTagFile(version, Bytes({0}));
        nltConfigDoc doc;
        Archive in = Archive::LoadFromMemory(bytes);
        EXPECT_FALSE(ReadOpcConfiguration(in, doc, "x.scf"));
        // Only the four version bytes are consumed; nothing past them is read.
        EXPECT_EQ(in.Position(), 4u);
        EXPECT_TRUE(doc.tags.empty());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(kUnsupportedVersionText), std::string::npos);

        std::string path = (dir / "old.scf").string();
        WriteAll(path, bytes);
        nltConfigDoc loaded;
        try {
            // Through LoadDocument the same file throws a FileError whose problem is that text,
            // and the document stays empty.
            LoadDocument(path, loaded);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.problem(), kUnsupportedVersionText);
        }
        EXPECT_TRUE(loaded.tags.empty());
    }
}

// A document keeps one device: of several records the last, and one level-1
// line says how many were dropped.
TEST(OpcFile, SeveralDeviceRecordsKeepTheLastAndSayHowManyWereDropped) {
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    SetDebugLevel(1);
    const std::string tagFile = OneTagFile(113, "");
    // The one-tag file up to the end of the tag's steps, so each case appends its own device count
    // and records.
    const std::string head = tagFile.substr(0, tagFile.size() - kOneEmptyDevice.size() - kNoSettings.size());
    struct Case {
        std::string names;  // one device record named by each letter
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {}},
        {"AB", {"ERROR: /plant/two.scf holds 2 device records: 1 dropped, the document keeps the last one"}},
        {"ABC", {"ERROR: /plant/two.scf holds 3 device records: 2 dropped, the document keeps the last one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        std::string bytes = head + Bytes({static_cast<int>(c.names.size()), 0, 0, 0});
        // Each record is a name length of 1, the letter, then 22 zero bytes.
        for (char name : c.names) bytes += Bytes({1}) + name + std::string(22, '\0');
        bytes += kNoSettings;
        log.Clear();
        nltConfigDoc doc;
        Archive in = Archive::LoadFromMemory(bytes);
        ASSERT_TRUE(ReadOpcConfiguration(in, doc, "/plant/two.scf"));
        EXPECT_EQ(in.BytesLeft(), 0u);
        // With no device record the document keeps its default device; otherwise it keeps the
        // record of the last letter.
        EXPECT_EQ(doc.device.name, c.names.empty() ? nltConfigDoc().device.name : c.names.substr(c.names.size() - 1));
        EXPECT_EQ(doc.tags.size(), 1u);
        // Zero or one record logs nothing, and n records log one line reporting n - 1 dropped.
        EXPECT_EQ(log.Lines(), c.lines);
    }
    // The level is global, so it is set back to 0 at the end.
    SetDebugLevel(0);
}

TEST(OpcFile, CutAtEveryOffsetKeepsTheCompleteRecords) {
    const std::string full = ReadAll(kSampleScf);
    ASSERT_FALSE(full.empty());
    nltConfigDoc whole;
    Archive all = Archive::LoadFromMemory(full);
    ASSERT_TRUE(ReadOpcConfiguration(all, whole, "sample.scf"));
    std::size_t previous = 0;
    // Each prefix of the sample, from empty to one byte short, must throw ArchiveEndOfFile yet
    // keep the tags it read whole: a prefix of the full list, never shorter than at a smaller cut.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        std::string part = full.substr(0, cut);
        nltConfigDoc doc;
        Archive in = Archive::LoadFromMemory(part);
        EXPECT_THROW(ReadOpcConfiguration(in, doc, "sample.scf"), ArchiveEndOfFile) << cut;
        ASSERT_LE(doc.tags.size(), whole.tags.size());
        ASSERT_GE(doc.tags.size(), previous) << cut;
        previous = doc.tags.size();
        for (std::size_t i = 0; i < doc.tags.size(); ++i) ASSERT_EQ(doc.tags[i], whole.tags[i]) << cut;
    }
    // At the last cut every tag is already there, since the bytes after the tag records belong to
    // the device and settings records.
    EXPECT_EQ(previous, whole.tags.size());
}

TEST(OpcExport, EmptyDocumentIs51Bytes) {
    nltConfigDoc doc;
    // The export writes its own fixed header value in place of this one, as back.headerValue shows
    // in a later test.
    doc.headerValue = 77;
    doc.device.connectionType = kConnectionSerial;
    // 4 bytes of version 113, 4 of tag count 0, 4 of header value, 4 of device count 1, a 31-byte
    // device record (name length 8, eight name bytes, 22 more), and 4 of settings count 0: 51 in
    // all.
    const std::string expected =
        Bytes({113, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x9C, 0, 0, 1, 0, 0, 0, 8, 'C', 'O', 'M', '-', 0xEF, 0xEE, 0xF0, 0xF2,
               0, 0, 0, 0, 0, 1, 100, 0, 0xE8, 0x03, 101, 1, 0x00, 0xC2, 0x01, 0x00, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(expected.size(), 51u);
    EXPECT_EQ(Exported(doc), expected);
}

// A network document names its own address and port; the rest of the record
// stays the fixed one.
TEST(OpcExport, NetworkDocumentCarriesItsAddressAndPort) {
    nltConfigDoc doc;
    doc.device.connectionType = kConnectionNetwork;
    doc.device.ipAddress = "plc-7.local";
    doc.device.ipPort = 1502;
    doc.device.baudRate = 57600;
    // The RtuOverTcp framing must survive the write and the read.
    SetNetworkFraming(doc, NetworkFraming::RtuOverTcp);
    const std::string bytes = Exported(doc);
    nltConfigDoc back;
    Archive in = Archive::LoadFromMemory(bytes);
    ASSERT_TRUE(ReadOpcConfiguration(in, back, "x.scf"));
    EXPECT_EQ(back.device.connectionType, kConnectionNetwork);
    EXPECT_EQ(back.device.ipAddress, "plc-7.local");
    EXPECT_EQ(back.device.ipPort, 1502);
    // The baud rate is written as a fixed 115200 whatever the document holds, and the name is that
    // of the export's default device.
    EXPECT_EQ(back.device.baudRate, 115200u);
    EXPECT_EQ(back.device.name, OpcExportDevice(opcDeviceInfo{}).name);
    EXPECT_EQ(back.device.networkFraming, NetworkFraming::RtuOverTcp);
}

TEST(OpcExport, GroupRecordsFollowRunsOfGroupNumbers) {
    struct Case {
        std::vector<uint8_t> groupIndex;
        std::vector<std::string> groupName;
        std::vector<std::string> groupRecordNames;  // records made, 10000, 10001, ...
        std::vector<int32_t> tagGroupIds;
    };
    // A record is made for each run of equal groupIndex, in order of the runs, with ids counting
    // up from 10000. A group that returns after another gets a new record, but its tags keep
    // pointing to its first one, 10000 in the second case. A run of kNoGroup gets an unnamed
    // record while its tags get groupId 0.
    const Case cases[] = {
        {{0, 0, 1}, {"A", "A", "B"}, {"A", "B"}, {10000, 10000, 10001}},
        {{0, 1, 0}, {"A", "B", "A"}, {"A", "B", "A"}, {10000, 10001, 10000}},
        {{0, kNoGroup, 1}, {"A", "", "B"}, {"A", "", "B"}, {10000, 0, 10002}},
        {{1, 0}, {"B", "A"}, {"B", "A"}, {10000, 10001}},
    };
    for (const Case& c : cases) {
        nltConfigDoc doc;
        for (std::size_t i = 0; i < c.groupIndex.size(); ++i) {
            opcTagInfo t = Tag(kKindPolled, static_cast<int32_t>(100 + i), 0, "t" + std::to_string(i));
            t.groupIndex = c.groupIndex[i];
            t.groupName = c.groupName[i];
            doc.tags.push_back(t);
        }
        std::string bytes = Exported(doc);
        nltConfigDoc back;
        Archive in = Archive::LoadFromMemory(bytes);
        ASSERT_TRUE(ReadOpcConfiguration(in, back, "x.scf"));
        const std::size_t groups = c.groupRecordNames.size();
        // The group records come first, then the document's tags in their own order.
        ASSERT_EQ(back.tags.size(), groups + doc.tags.size());
        for (std::size_t g = 0; g < groups; ++g) {
            EXPECT_EQ(back.tags[g].id, 10000 + static_cast<int32_t>(g));
            EXPECT_EQ(back.tags[g].kind, kKindGroup);
            EXPECT_EQ(back.tags[g].groupId, 0);
            EXPECT_EQ(back.tags[g].deviceIndex, 0);
            EXPECT_EQ(back.tags[g].name, c.groupRecordNames[g]);
        }
        for (std::size_t i = 0; i < doc.tags.size(); ++i) EXPECT_EQ(back.tags[groups + i].groupId, c.tagGroupIds[i]);
    }
}

TEST(OpcExport, RecordFieldsAreNormalisedAndTheDocumentKept) {
    nltConfigDoc doc;
    opcTagInfo a = Tag(1, 0, 0, "a");
    a.deviceIndex = 7;
    a.priority = 3;
    a.auxByte2 = 9;
    a.auxInt1 = 42;
    a.auxInt2 = 43;
    a.auxByte3 = 5;
    a.rawValue = 1234;
    a.corrections = {{CorrectionMultiply, 17, 0.5}};
    opcTagInfo b = Tag(kKindGroup, 0, 0, "g");
    opcTagInfo c = Tag(kKindPolled, 31, 0, "c");
    doc.tags = {a, b, c};
    doc.parameters = {{"X", "1"}, {kMaxRequestsSizeSetting, "1,64"}};
    doc.device.baudRate = 57600;
    doc.device.connectionType = kConnectionSerial;
    // Kept to show that the export leaves the document's tags as they were.
    const std::vector<opcTagInfo> before = doc.tags;

    std::string bytes = Exported(doc);
    EXPECT_EQ(doc.tags, before);
    nltConfigDoc back;
    Archive in = Archive::LoadFromMemory(bytes);
    ASSERT_TRUE(ReadOpcConfiguration(in, back, "x.scf"));
    EXPECT_EQ(back.headerValue, kOpcExportHeaderValue);
    ASSERT_EQ(back.tags.size(), 4u);  // one run: all share groupIndex 0
    const opcTagInfo& ra = back.tags[1];
    // Zero ids become 20001 and 20002 by position while 31 stays. a's kind comes back as
    // kKindPolled, its device index, priority, auxByte2, auxInt2 and raw value as 0, and its
    // auxInt1 as 1, while auxByte3 and the steps come back as given.
    EXPECT_EQ(ra.id, 20001);
    EXPECT_EQ(ra.kind, kKindPolled);
    EXPECT_EQ(ra.deviceIndex, 0);
    EXPECT_EQ(ra.priority, 0);
    EXPECT_EQ(ra.auxByte2, 0);
    EXPECT_EQ(ra.auxInt1, 1);
    EXPECT_EQ(ra.auxInt2, 0);
    EXPECT_EQ(ra.auxByte3, 5);
    EXPECT_EQ(ra.rawValue, 0);
    EXPECT_EQ(ra.corrections, a.corrections);
    EXPECT_EQ(back.tags[2].id, 20002);
    EXPECT_EQ(back.tags[2].kind, kKindGroup);
    EXPECT_EQ(back.tags[3].id, 31);
    // The settings come back in order, and the max-requests setting "1,64" also sets the device's
    // maxRequestSize to 64 on reading.
    EXPECT_EQ(back.parameters, doc.parameters);
    EXPECT_EQ(back.device.maxRequestSize, 64);
    EXPECT_EQ(back.device.baudRate, 115200u);
    EXPECT_EQ(back.device.connectionType, kConnectionSerial);
}

TEST(Groups, NumberedInTheOrderOfTheirGroupRecords) {
    std::vector<opcTagInfo> tags = {
        Tag(kKindPolled, 100, 2, "p"),   // before its group record
        Tag(kKindGroup, 1, 0, "One"),    //
        Tag(kKindGroup, 2, 0, "Two"),    //
        Tag(kKindPolled, 101, 1, "q"),   //
        Tag(kKindPolled, 102, 99, "r"),  // no such group
        Tag(kKindGroup, 1, 0, "Again"),  // duplicate id: the first one names
        Tag(kKindPolled, 103, 1, "s"),   //
        Tag(kKindPolled, 104, 101, "t"), // a parameter's id is not a group
    };
    tags[6].groupName = "kept";
    // Group records are numbered in their own order, 0, 1, 2. Each parameter then takes the index
    // and name of the first record with its groupId, so p, which comes before its record, still
    // gets Two.
    NumberGroups(tags);
    // A duplicate id gets its own index, 2, but parameters with that id go to One. A parameter
    // whose groupName is already set keeps it and only takes the index. An id that belongs to no
    // record, or only to a parameter, gives kNoGroup and no name.
    const std::vector<std::pair<uint8_t, std::string>> expected = {
        {1, "Two"}, {0, "One"}, {1, "Two"}, {0, "One"}, {kNoGroup, ""}, {2, "Again"}, {0, "kept"}, {kNoGroup, ""},
    };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].groupIndex, expected[i].first) << i;
        EXPECT_EQ(tags[i].groupName, expected[i].second) << i;
    }
}

// Reading back the export of a document shows every parameter under a group
// of the same name as before, whatever the order of its records.
TEST(Groups, ExportRoundTripKeepsEveryParametersGroup) {
    // Four documents: the sample, interleaved groups, parameters placed before their groups, and a
    // mix of a missing group, a duplicate group id, an unnamed group and zero ids.
    std::vector<std::vector<opcTagInfo>> documents;
    {
        nltConfigDoc sample;
        ASSERT_TRUE(LoadDocument(kSampleNlt, sample));
        documents.push_back(sample.tags);
    }
    documents.push_back({Tag(2, 1, 0, "G1"), Tag(2, 2, 0, "G2"), Tag(3, 10, 1, "a"), Tag(3, 11, 2, "b"),
                         Tag(3, 12, 1, "c"), Tag(3, 13, 2, "d")});
    documents.push_back({Tag(3, 10, 2, "a"), Tag(3, 11, 1, "b"), Tag(2, 1, 0, "G1"), Tag(2, 2, 0, "G2"),
                         Tag(3, 12, 2, "c")});
    documents.push_back({Tag(3, 10, 7, "loose"), Tag(2, 5, 0, "X"), Tag(2, 5, 0, "Y"), Tag(3, 0, 5, "x"),
                         Tag(2, 6, 0, ""), Tag(3, 0, 6, "unnamed"), Tag(3, 12, 5, "x2")});
    for (std::size_t d = 0; d < documents.size(); ++d) {
        SCOPED_TRACE(d);
        nltConfigDoc doc;
        doc.tags = documents[d];
        NumberGroups(doc.tags);
        std::string bytes = Exported(doc);
        nltConfigDoc back;
        Archive in = Archive::LoadFromMemory(bytes);
        ASSERT_TRUE(ReadOpcConfiguration(in, back, "x.scf"));
        NumberGroups(back.tags);
        ASSERT_GE(back.tags.size(), doc.tags.size());
        // The export puts its group records before the document's tags, so the original tags are
        // the last doc.tags.size() of what is read back.
        const std::size_t offset = back.tags.size() - doc.tags.size();
        for (std::size_t i = 0; i < doc.tags.size(); ++i) {
            // Group records are skipped; only parameters must keep their shown group.
            if (doc.tags[i].kind == kKindGroup) continue;
            EXPECT_EQ(ShownGroup(back.tags, back.tags[offset + i]), ShownGroup(doc.tags, doc.tags[i]))
                << doc.tags[i].name;
        }
    }
}
