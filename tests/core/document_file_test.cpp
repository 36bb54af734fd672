/*
 * Checks the document file: its header, tag records, device records and trailing settings list,
 * written and read through an in-memory Archive. StoredDocument serialises a document, and
 * ReadBack parses those bytes, optionally logging the reader's lines. BuildSampleDocument builds
 * the pump-station document that the committed .nlt and .scf samples must match byte for byte.
 * Further tests cover settings that fill device fields, the version 115 value-format records,
 * reads cut at every offset, how a path picks the reader, and the kind and text each FileError
 * carries.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/files.h"
#include "docio/docio.h"
#include "log/log.h"
#include "model/archive.h"
#include "model/groups.h"
#include "model/nlt_file.h"
#include "scf/opc_file.h"
#include "session/open_document.h"
#include "text/encoding.h"

using namespace nlt;
using namespace nlt::test;

namespace {

std::string StoredDocument(const nltConfigDoc& doc) {
    Archive ar = Archive::StoreToMemory();
    WriteDocumentFile(ar, doc);
    return ar.Bytes();
}

// Reads back what StoredDocument(doc) holds.
bool ReadBack(const nltConfigDoc& doc, nltConfigDoc& back) {
    const std::string bytes = StoredDocument(doc);
    Archive in = Archive::LoadFromMemory(bytes);
    return ReadDocumentFile(in, back);
}

// The same, with the reader's lines down to level 7 going to `log`.
bool ReadBack(const nltConfigDoc& doc, nltConfigDoc& back, MemoryLogSink& log) {
    // The debug level stays at 7 after this returns.
    ScopedLogSink scope(&log);
    SetDebugLevel(7);
    return ReadBack(doc, back);
}

// Names, ranges and comments in the sample are converted from UTF-8 to code page 1251 before they
// are stored.
std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// ---- the sample document shipped in samples/ -------------------------------

opcTagInfo Group(int32_t id, const char* name) {
    opcTagInfo g;
    g.id = id;
    g.kind = kKindGroup;
    g.name = Cp(name);
    return g;
}

// One row of the sample table, copied field by field into a tag by Parameter.
struct Param {
    int32_t id;
    int32_t group;
    const char* name;
    const char* number;
    const char* range;
    const char* comment;
    int16_t valueType;
    uint8_t sizeBits;
    uint8_t readFunction;
    int32_t address;
    bool writable;
    int32_t rawValue;
    std::vector<CorrectionInfo> steps;
};

// Every sample parameter reads from device address 1. A writable one writes with function 6 to its
// own read address.
opcTagInfo Parameter(const Param& p) {
    opcTagInfo t;
    t.id = p.id;
    t.groupId = p.group;
    t.kind = kKindPolled;
    t.name = Cp(p.name);
    t.number = p.number;
    t.range = Cp(p.range);
    t.comment = Cp(p.comment);
    t.valueType = p.valueType;
    t.sizeBits = p.sizeBits;
    t.deviceAddress = 1;
    t.readFunction = p.readFunction;
    t.address = p.address;
    t.rawValue = p.rawValue;
    t.corrections = p.steps;
    if (p.writable) {
        t.writable = 1;
        t.writeFunction = 6;
        t.writeAddress = p.address;
    }
    return t;
}

// A small pump-station controller: measurements, set points, discrete signals
// and service words, with the usual scaling steps.
void BuildSampleDocument(nltConfigDoc& doc) {
    // With these steps, tag 101 reads 650 × 0.1 - 40 = 25, and tag 402 reads 0x0203 >> 8 = 2.
    const CorrectionInfo tenth{CorrectionMultiply, 0, 0.1};
    const CorrectionInfo hundredth{CorrectionMultiply, 0, 0.01};
    const CorrectionInfo minus40{CorrectionAdd, 0, -40.0};
    doc.headerValue = 40001;
    doc.tags = {
        Group(1, "Измерения"),
        Parameter({101, 1, "Температура масла", "1.01", "-40...150 °C", "Датчик в поддоне", 2, 16, 3, 0, false, 650,
                   {tenth, minus40}}),
        Parameter({102, 1, "Давление на выходе", "1.02", "0...16 бар", "", 4, 32, 3, 1, false, 1234, {hundredth}}),
        Parameter({103, 1, "Ток двигателя", "1.03", "0...100 А", "", 4, 16, 3, 3, false, 153, {tenth}}),
        Parameter({104, 1, "Наработка", "1.04", "0...4294967295 ч", "Часы работы насоса", 3, 32, 3, 4, false, 123456,
                   {}}),
        Group(2, "Уставки"),
        Parameter({201, 2, "Уставка температуры", "2.01", "-40...150 °C", "", 2, 16, 3, 16, true, 900,
                   {tenth, minus40}}),
        Parameter({202, 2, "Задержка пуска", "2.02", "0...60 с", "", 2, 16, 3, 17, true, 5, {}}),
        Parameter({203, 2, "Режим работы", "2.03", "0 - ручной, 1 - авто", "", 1, 8, 3, 18, true, 1, {}}),
        Parameter({204, 2, "Коэффициент усиления", "2.04", "0...10", "", 4, 16, 3, 19, true, 150, {hundredth}}),
        Group(3, "Дискретные сигналы"),
        Parameter({301, 3, "Насос включён", "3.01", "0/1", "", 1, 1, 1, 0, false, 1, {}}),
        Parameter({302, 3, "Авария", "3.02", "0/1", "", 1, 1, 2, 0, false, 0, {}}),
        Parameter({303, 3, "Дверь шкафа открыта", "3.03", "0/1", "", 1, 1, 2, 1, false, 0, {}}),
        Group(4, "Служебные"),
        Parameter({401, 4, "Код ошибки", "4.01", "0...255", "", 2, 16, 3, 32, false, 0, {}}),
        Parameter({402, 4, "Версия ПО", "4.02", "", "Старший байт", 2, 16, 3, 33, false, 0x0203,
                   {{CorrectionShiftRight, 0, 8.0}}}),
        Parameter({403, 4, "Слово состояния", "4.03", "", "", 2, 8, 3, 34, false, 3, {{CorrectionAnd, 0, 255.0}}}),
    };
    opcDeviceInfo& d = doc.device;
    d.name = Cp("Насосная станция");
    d.ipAddress = "127.0.0.1";
    d.ipPort = 502;
    d.deviceIndex = 0;
    d.failureLimit = 3;
    d.responseTimeout = 100;
    d.connectionType = kConnectionSerial;
    d.comPort = 1;
    d.baudRate = 9600;
    d.stopBits = 0;
    d.parity = 0;
    // This setting's "1,120" makes the loaded device's maxRequestSize 120.
    doc.parameters = {{kMaxRequestsSizeSetting, "1,120"}};
}

const std::string kSampleNlt = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";
const std::string kSampleScf = std::string(NLT_SAMPLES_DIR) + "/sample.scf";

}  // namespace

// The committed samples are what this generator writes; NLT_WRITE_SAMPLES=1
// rewrites them.
TEST(DocumentFile, CommittedSamplesMatchTheGenerator) {
    nltConfigDoc doc;
    BuildSampleDocument(doc);
    std::string nlt = StoredDocument(doc);
    // The .nlt bytes are taken before NumberGroups changes the tags, so only the .scf output sees
    // that numbering.
    NumberGroups(doc.tags);
    Archive scfAr = Archive::StoreToMemory();
    WriteOpcConfiguration(scfAr, doc);
    std::string scf = scfAr.Bytes();
    // Setting NLT_WRITE_SAMPLES to 1 writes both files before the comparison, which then passes by
    // construction.
    if (const char* w = std::getenv("NLT_WRITE_SAMPLES"); w && std::string(w) == "1") {
        WriteAll(kSampleNlt, nlt);
        WriteAll(kSampleScf, scf);
    }
    EXPECT_EQ(ReadAll(kSampleNlt), nlt);
    EXPECT_EQ(ReadAll(kSampleScf), scf);
}

TEST(DocumentFile, EmptyDocumentIs43Bytes) {
    nltConfigDoc doc;
    doc.headerValue = 7;
    doc.device.name.clear();
    doc.device.ipAddress.clear();
    doc.device.ipPort = 0x0102;
    doc.device.auxByte1 = 3;
    doc.device.deviceIndex = 4;
    doc.device.failureLimit = 5;
    doc.device.auxWord1 = 0x0607;
    doc.device.responseTimeout = 0x0809;
    doc.device.connectionType = 10;
    doc.device.comPort = 11;
    doc.device.baudRate = 0x0C0D0E0F;
    doc.device.stopBits = 16;
    doc.device.parity = 17;
    doc.device.auxByte2 = 18;
    doc.device.auxWord2 = 0x1314;
    doc.device.auxByte3 = 21;
    // The layout is: version 0x72 (114), tag count 0, header 7, device count 1, then the device
    // record, in which each empty string takes one byte and each multi-byte field comes low byte
    // first. A settings count of 0 ends the file. Reading these bytes and writing them again must
    // give the same 43 bytes.
    const std::string expected =
        Bytes({0x72, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x02, 0x01, 3, 4, 5, 0x07, 0x06, 0x09,
               0x08, 10, 11, 0x0F, 0x0E, 0x0D, 0x0C, 16, 17, 18, 0x14, 0x13, 21, 0, 0, 0, 0});
    ASSERT_EQ(expected.size(), 43u);
    EXPECT_EQ(StoredDocument(doc), expected);

    nltConfigDoc back;
    Archive in = Archive::LoadFromMemory(expected);
    ASSERT_TRUE(ReadDocumentFile(in, back));
    EXPECT_EQ(back.headerValue, 7);
    EXPECT_TRUE(back.tags.empty());
    EXPECT_EQ(StoredDocument(back), expected);
}

TEST(DocumentFile, TagRecordFieldOrderAndSize) {
    nltConfigDoc doc;
    doc.device.name.clear();
    doc.device.ipAddress.clear();
    opcTagInfo t;
    t.deviceIndex = 1;
    t.deviceAddress = 2;
    t.valueType = 0x0304;
    t.id = 5;
    t.groupId = 6;
    t.kind = 3;
    t.auxByte1 = 7;
    t.readFunction = 8;
    t.address = 9;
    t.sizeBits = 10;
    t.writable = 11;
    t.writeFunction = 12;
    t.writeAddress = 13;
    t.auxByte2 = 14;
    t.auxInt1 = 15;
    t.priority = 16;
    t.auxByte3 = 17;
    t.auxByte4 = 18;
    t.auxInt2 = 19;
    t.rawValue = 20;
    doc.tags.push_back(t);
    // A tag record is 51 bytes of fixed fields, low byte first. With no tags before it, it starts
    // at offset 12, after the version, count and header.
    const std::string record = Bytes({1, 2, 4, 3, 5, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0, 0, 7, 8, 9, 0, 0, 0, 10,
                                      11, 12, 13, 0, 0, 0, 14, 15, 0, 0, 0, 16, 17, 18, 19, 0, 0, 0, 0, 20, 0, 0, 0,
                                      0, 0, 0, 0});
    ASSERT_EQ(record.size(), 51u);
    std::string bytes = StoredDocument(doc);
    EXPECT_EQ(bytes.size(), 43u + 51u);
    EXPECT_EQ(bytes.substr(12, 51), record);

    // One step adds 13 bytes after the record and sets the record's step count, at offset 47
    // within it, to 1.
    doc.tags[0].corrections.push_back({CorrectionMultiply, 0x21, 1.0});
    bytes = StoredDocument(doc);
    EXPECT_EQ(bytes.size(), 43u + 51u + 13u);
    EXPECT_EQ(bytes.substr(12 + 47, 4), Bytes({1, 0, 0, 0}));  // step count
    EXPECT_EQ(bytes.substr(12 + 51, 13), Bytes({0x21, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    nltConfigDoc back;
    Archive in = Archive::LoadFromMemory(bytes);
    ASSERT_TRUE(ReadDocumentFile(in, back));
    ASSERT_EQ(back.tags.size(), 1u);
    // Every field, the step included, must survive the round trip.
    EXPECT_EQ(back.tags[0], doc.tags[0]);
}

TEST(DocumentFile, SampleRoundTripsByteForByte) {
    std::string bytes = ReadAll(kSampleNlt);
    ASSERT_FALSE(bytes.empty());
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSampleNlt, doc));
    // The sample has 4 groups and 14 parameters, and its "1,120" setting fills maxRequestSize.
    // Both storing the loaded document and saving it to a file must reproduce the original bytes.
    EXPECT_EQ(doc.tags.size(), 18u);
    EXPECT_EQ(doc.device.maxRequestSize, 120);
    EXPECT_EQ(StoredDocument(doc), bytes);

    std::string path = TempDir() + "/copy.nlt";
    SaveDocument(path, doc);
    EXPECT_EQ(ReadAll(path), bytes);
}

TEST(DocumentFile, TheLastOfSeveralDeviceRecordsWins) {
    nltConfigDoc doc;
    doc.device.name = "first";
    std::string one = StoredDocument(doc);
    Archive extra = Archive::StoreToMemory();
    opcDeviceInfo second;
    second.name = "second";
    second.baudRate = 19200;
    WriteDeviceRecord(extra, second);
    // device count 2: the first record, then the second, then the settings
    std::string bytes = one.substr(0, 12) + Bytes({2, 0, 0, 0}) + one.substr(16, one.size() - 20) + extra.Bytes() +
                        one.substr(one.size() - 4);
    nltConfigDoc back;
    Archive in = Archive::LoadFromMemory(bytes);
    ASSERT_TRUE(ReadDocumentFile(in, back));
    EXPECT_EQ(back.device.name, "second");
    EXPECT_EQ(back.device.baudRate, 19200u);
}

TEST(DocumentFile, MaxRequestsSizeSetting) {
    const std::string text = "Установка параметра: максимальный размер всех запросов: ";
    struct Case {
        std::string name;
        std::string value;
        uint16_t expected;
        const char* logged;  // text after the fixed words; nullptr: no line
    };
    // The value is read after the first comma. An empty side leaves the default 248 and logs
    // nothing, and text that is not a number gives 0. -3 wraps to 65533, and 70000 becomes 70000 -
    // 65536 = 4464. Each read value is logged with the text after the comma, and a setting with
    // another name is ignored.
    const Case cases[] = {
        {kMaxRequestsSizeSetting, "1,120", 120, "120"},
        {kMaxRequestsSizeSetting, "120", 248, nullptr},
        {kMaxRequestsSizeSetting, ",120", 248, nullptr},
        {kMaxRequestsSizeSetting, "1,", 248, nullptr},
        {kMaxRequestsSizeSetting, "1,abc", 0, "abc"},
        {kMaxRequestsSizeSetting, "1, -3x,9", 65533, " -3x,9"},
        {kMaxRequestsSizeSetting, "1,70000", 4464, "70000"},
        {"device_max_requests_size", "1,120", 248, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        nltConfigDoc doc;
        doc.parameters = {{c.name, c.value}};
        MemoryLogSink log;
        nltConfigDoc back;
        ASSERT_TRUE(ReadBack(doc, back, log));
        EXPECT_EQ(back.device.maxRequestSize, c.expected);
        EXPECT_EQ(back.parameters, doc.parameters);
        if (c.logged) {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_NE(log.Lines()[0].find(text + c.logged), std::string::npos) << log.Lines()[0];
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
    // duplicates stay in file order; the last applicable one wins
    nltConfigDoc doc;
    // "9" has no comma and so does not apply, which makes "1,64" the last setting that does.
    doc.parameters = {{kMaxRequestsSizeSetting, "1,100"}, {kMaxRequestsSizeSetting, "1,64"}, {kMaxRequestsSizeSetting, "9"}};
    nltConfigDoc back;
    ASSERT_TRUE(ReadBack(doc, back));
    EXPECT_EQ(back.device.maxRequestSize, 64);
    EXPECT_EQ(back.parameters.size(), 3u);
}

TEST(DocumentFile, NetworkFramingSetting) {
    struct Case {
        std::vector<opcParameter> settings;
        NetworkFraming expected;
        bool warned;
    };
    // No setting means Modbus TCP. Among recognised values the last wins. An unrecognised value is
    // logged once and keeps the earlier choice, and a setting with another name is ignored.
    const Case cases[] = {
        {{}, NetworkFraming::ModbusTcp, false},
        {{{kNetworkFramingSetting, kRtuOverTcpValue}}, NetworkFraming::RtuOverTcp, false},
        {{{kNetworkFramingSetting, kRtuOverTcpValue}, {kNetworkFramingSetting, kModbusTcpValue}},
         NetworkFraming::ModbusTcp, false},
        {{{kNetworkFramingSetting, kRtuOverTcpValue}, {kNetworkFramingSetting, "rtu"}}, NetworkFraming::RtuOverTcp,
         true},
        {{{"device_network_framing", kRtuOverTcpValue}}, NetworkFraming::ModbusTcp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.size());
        nltConfigDoc doc;
        doc.parameters = c.settings;
        MemoryLogSink log;
        nltConfigDoc back;
        ASSERT_TRUE(ReadBack(doc, back, log));
        EXPECT_EQ(back.device.networkFraming, c.expected);
        EXPECT_EQ(back.parameters, c.settings);
        EXPECT_EQ(log.Lines().size(), c.warned ? 1u : 0u);
    }
}

// Choosing a framing rewrites the setting that decides it, else adds one, so
// that the saved document reads back the same way.
TEST(DocumentFile, SetNetworkFramingKeepsOneDecidingSetting) {
    nltConfigDoc doc;
    doc.parameters = {{kNetworkFramingSetting, kModbusTcpValue}, {"X", "1"}, {kNetworkFramingSetting, "rtu"}};
    SetNetworkFraming(doc, NetworkFraming::RtuOverTcp);
    // The last framing entry is the one rewritten; the earlier entry and the unrelated one stay as
    // they were.
    const std::vector<opcParameter> expected = {
        {kNetworkFramingSetting, kModbusTcpValue}, {"X", "1"}, {kNetworkFramingSetting, kRtuOverTcpValue}};
    EXPECT_EQ(doc.parameters, expected);

    nltConfigDoc fresh;
    // A document without a framing setting gets one appended.
    SetNetworkFraming(fresh, NetworkFraming::ModbusTcp);
    EXPECT_EQ(fresh.parameters, (std::vector<opcParameter>{{kNetworkFramingSetting, kModbusTcpValue}}));

    for (nltConfigDoc* d : {&doc, &fresh}) {
        nltConfigDoc back;
        ASSERT_TRUE(ReadBack(*d, back));
        EXPECT_EQ(back.device.networkFraming, d->device.networkFraming);
    }
}

// Another version reads nothing, logs the level-0 line, and LoadDocument fails
// with that text instead of showing a silently empty document.
// Value formats make the file version 115: everything of version 114 as it
// was, then a record of four bytes per tag; a damaged record is refused.
TEST(DocumentFile, ValueFormatsRoundTripAsVersion115) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSampleNlt, doc));
    const std::string old = StoredDocument(doc);
    // Format changes on tags 3, 4 and 5 make the file longer by five bytes per tag plus two per
    // text register. Every byte after the version must equal the old file's, and the version
    // becomes 115.
    doc.tags[3].format = ValueFormat::Float32;
    doc.tags[3].wordOrder = WordOrder::CDAB;
    doc.tags[4].format = ValueFormat::Text;
    doc.tags[4].textRegisters = 8;
    doc.tags[4].registers = {0x4142, 0x4300, 0, 0, 0, 0, 0, 0};
    doc.tags[5].display = DisplayBase::Hex;
    const std::string bytes = StoredDocument(doc);
    ASSERT_EQ(bytes.size(), old.size() + 5 * doc.tags.size() + 2 * 8);
    EXPECT_EQ(bytes.substr(4, old.size() - 4), old.substr(4));
    EXPECT_EQ(bytes[0], 115);

    nltConfigDoc back;
    ASSERT_TRUE(ReadBack(doc, back));
    ASSERT_EQ(back.tags.size(), doc.tags.size());
    for (size_t i = 0; i < doc.tags.size(); ++i) {
        EXPECT_EQ(back.tags[i].format, doc.tags[i].format) << i;
        EXPECT_EQ(back.tags[i].wordOrder, doc.tags[i].wordOrder) << i;
        EXPECT_EQ(back.tags[i].textRegisters, doc.tags[i].textRegisters) << i;
        EXPECT_EQ(back.tags[i].display, doc.tags[i].display) << i;
        EXPECT_EQ(back.tags[i].registers, doc.tags[i].registers) << i;
    }
    EXPECT_EQ(StoredDocument(back), bytes);

    struct Damage {
        size_t tagIndex;
        size_t byte;
        uint8_t value;
    };
    // Tags 0 to 3 have records of 5 bytes; tag 4's count is its fifth byte.
    for (const Damage& d : {Damage{0, 0, 10}, Damage{0, 1, 4}, Damage{0, 3, 3}, Damage{4, 2, 0}, Damage{4, 2, 124},
                            Damage{4, 4, 7}, Damage{0, 4, 1}}) {
        std::string damaged = bytes;
        damaged[old.size() + 5 * d.tagIndex + d.byte] = static_cast<char>(d.value);
        nltConfigDoc hurt;
        Archive in = Archive::LoadFromMemory(damaged);
        // Each of these bytes must make the reader throw ArchiveError rather than accept the
        // record.
        EXPECT_THROW(ReadDocumentFile(in, hurt), ArchiveError) << d.tagIndex << " " << d.byte;
    }
}

TEST(DocumentFile, OtherVersionOpensEmptyAndFailsTheLoad) {
    std::string path = TempDir() + "/old.nlt";
    std::string bytes = ReadAll(kSampleNlt);
    // Version 113: ReadDocumentFile stops after the 4-byte version, reads no tags and logs
    // kUnsupportedVersionText at level 0. LoadDocument turns this into a FileError and leaves the
    // document empty, with the default device name "COM".
    bytes[0] = 113;
    WriteAll(path, bytes);
    MemoryLogSink log;
    ScopedLogSink scope(&log);
    SetDebugLevel(0);

    nltConfigDoc direct;
    Archive in = Archive::LoadFromMemory(bytes);
    EXPECT_FALSE(ReadDocumentFile(in, direct));
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_TRUE(direct.tags.empty());
    EXPECT_TRUE(log.Contains(kUnsupportedVersionText));

    nltConfigDoc doc;
    try {
        LoadDocument(path, doc);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_EQ(e.problem(), kUnsupportedVersionText);
    }
    EXPECT_TRUE(doc.tags.empty());
    EXPECT_TRUE(doc.parameters.empty());
    EXPECT_EQ(doc.device.name, "COM");
}

// A file cut at any byte raises the end-of-file error; every tag record that
// was complete before the cut has been read.
TEST(DocumentFile, TruncatedAtEveryOffset) {
    nltConfigDoc doc;
    BuildSampleDocument(doc);
    // The header and tag records are written by hand to learn where each tag ends, and this prefix
    // must equal the full document's bytes.
    std::vector<uint64_t> tagEnds;
    Archive out = Archive::StoreToMemory();
    out.WriteI32(kDocumentVersion);
    out.WriteI32(static_cast<int32_t>(doc.tags.size()));
    out.WriteI32(doc.headerValue);
    for (const opcTagInfo& t : doc.tags) {
        WriteTagRecord(out, TagRecordLayout::Document, t);
        tagEnds.push_back(out.Position());
    }
    const std::string full = StoredDocument(doc);
    ASSERT_EQ(out.Bytes(), full.substr(0, tagEnds.back()));

    // Each cut must throw ArchiveEndOfFile. The document keeps exactly the tags whose records end
    // at or before the cut, so a cut at a tag's last byte keeps that tag.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        nltConfigDoc back;
        std::string part = full.substr(0, cut);
        Archive in = Archive::LoadFromMemory(part);
        EXPECT_THROW(ReadDocumentFile(in, back), ArchiveEndOfFile) << cut;
        std::size_t complete = static_cast<std::size_t>(
            std::count_if(tagEnds.begin(), tagEnds.end(), [&](uint64_t end) { return end <= cut; }));
        ASSERT_EQ(back.tags.size(), complete) << cut;
        for (std::size_t i = 0; i < complete; ++i) EXPECT_EQ(back.tags[i], doc.tags[i]);
    }

    // Through LoadDocument: a FileError naming the path, and an empty document.
    std::string path = TempDir() + "/cut.nlt";
    WriteAll(path, full.substr(0, full.size() - 3));
    nltConfigDoc loaded;
    try {
        LoadDocument(path, loaded);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_NE(e.problem().find("past the end"), std::string::npos) << e.problem();
    }
    // Unlike a direct read, LoadDocument leaves no tags read before the cut.
    EXPECT_TRUE(loaded.tags.empty());
}

TEST(DocumentFile, ThePathPicksTheReader) {
    struct Case {
        const char* path;
        DocumentFileKind kind;
    };
    // Only the last path component counts, and its match is case-sensitive. .scf anywhere in it
    // picks the OPC-server reader, and an empty last component is Unknown.
    const Case cases[] = {
        {"plant.scf.nlt", DocumentFileKind::OpcConfiguration},
        {"/data/x.nlt.scf", DocumentFileKind::OpcConfiguration},
        {"a.nlt", DocumentFileKind::Document},
        {"/d.nlt/readme", DocumentFileKind::Unknown},  // only the file's own name counts
        {"/cfg.scf.d/plant.nlt", DocumentFileKind::Document},
        {"x.scf/sub.nlt/opc.scf", DocumentFileKind::OpcConfiguration},
        {"/data.nlt/", DocumentFileKind::Unknown},
        {"notes.txt", DocumentFileKind::Unknown},
        {"PLANT.NLT", DocumentFileKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(DocumentKindForPath(c.path), c.kind) << c.path;

    std::string dir = TempDir();
    // ".scf" is tested first: an OPC-server file under an .scf.nlt name opens.
    std::filesystem::copy_file(kSampleScf, dir + "/plant.scf.nlt");
    nltConfigDoc doc;
    EXPECT_TRUE(LoadDocument(dir + "/plant.scf.nlt", doc));
    EXPECT_EQ(doc.tags.size(), 22u);

    // A folder's name never makes a document an OPC-server file.
    std::filesystem::create_directory(dir + "/cfg.scf.d");
    std::filesystem::copy_file(kSampleNlt, dir + "/cfg.scf.d/plant.nlt");
    EXPECT_TRUE(LoadDocument(dir + "/cfg.scf.d/plant.nlt", doc));
    EXPECT_FALSE(doc.tags.empty());

    std::filesystem::copy_file(kSampleNlt, dir + "/notes.txt");
    // A name of unknown kind loads nothing and returns false, while a missing file or a folder
    // throws.
    EXPECT_FALSE(LoadDocument(dir + "/notes.txt", doc));
    EXPECT_TRUE(doc.tags.empty());
    EXPECT_THROW(LoadDocument(dir + "/missing.nlt", doc), FileError);
    EXPECT_THROW(LoadDocument(dir, doc), FileError);
}

// Each way a file can fail travels as its kind, with the system's error and
// its text as the only detail; what() keeps the English sentence that names the path.
TEST(DocumentFile, EachFailureCarriesItsKind) {
    nltConfigDoc doc;
    BuildSampleDocument(doc);
    const std::string full = StoredDocument(doc);
    const std::string dir = TempDir();
    std::string old = full;
    old[0] = 113;
    WriteAll(dir + "/cut.nlt", full.substr(0, full.size() - 3));
    WriteAll(dir + "/old.nlt", old);
    std::filesystem::create_directories(dir + "/folder.nlt");

    struct Case {
        const char* name;
        std::function<void()> act;
        FileProblem kind;
        int systemError;  // -1: none, and no detail
    };
    const std::string missing = dir + "/missing.nlt";
    // Each case fails one way: a missing file, a folder with a .nlt name, a cut file, an old
    // version, or a save to /dev/full, where writes fail with ENOSPC on Linux. Only the open and
    // write failures carry a system error, whose strerror text becomes the detail.
    const Case cases[] = {
        {"missing", [&] { nltConfigDoc d; LoadDocument(missing, d); }, FileProblem::CannotOpen, ENOENT},
        {"folder", [&] { nltConfigDoc d; LoadDocument(dir + "/folder.nlt", d); }, FileProblem::IsFolder, -1},
        {"truncated", [&] { nltConfigDoc d; LoadDocument(dir + "/cut.nlt", d); }, FileProblem::Truncated, -1},
        {"old version", [&] { nltConfigDoc d; LoadDocument(dir + "/old.nlt", d); },
         FileProblem::UnsupportedVersion, -1},
        {"full device", [&] { SaveDocument("/dev/full", doc); }, FileProblem::WriteFailed, ENOSPC},
    };
    for (const Case& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
            if (c.systemError < 0) {
                EXPECT_EQ(e.systemError(), 0) << c.name;
                EXPECT_EQ(e.detail(), "") << c.name;
            } else {
                EXPECT_EQ(e.systemError(), c.systemError) << c.name;
                EXPECT_EQ(e.detail(), std::strerror(c.systemError)) << c.name;
            }
            // problem() is built from the kind and the detail, and what() prefixes it with the
            // path.
            EXPECT_EQ(e.problem(), FileProblemText(c.kind, e.detail())) << c.name;
            EXPECT_EQ(std::string(e.what()), e.path() + ": " + e.problem()) << c.name;
        }
    }
}
