/*
 * Checks the plain-text report. BuildTextReport lays out a boxed header with the document's title
 * and date, a boxed heading for each run of one group, one tab-separated row per parameter and a
 * fixed footer, every line ending in CRLF and the text in code page 1251. B, Boxed, Header and
 * kFooter rebuild those pieces so whole reports compare byte for byte. Also covered are
 * FormatReportDate, WriteTextReport writing the same text to a file, and the choice of export kind
 * by file name in ExportKindForPath and ExportDocument.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/records.h"
#include "docio/docio.h"
#include "model/file_error.h"
#include "report/text_report.h"
#include "session/open_document.h"

using namespace nlt;
using namespace nlt::test;

namespace {

// The box border: 117 characters, a plus at each end of 115 dashes.
const std::string B = "+" + std::string(115, '-') + "+\r\n";

// Pads to 114 so that "| ", the text and "|" make a line exactly as wide as the border; longer
// text is left whole and makes the line wider.
std::string Boxed(const std::string& text) {
    std::string s = "| " + text;
    if (text.size() < 114) s.append(114 - text.size(), ' ');
    return s + "|\r\n";
}

// Border, a two-line note, border, then a line of 117 spaces and an empty line.
const std::string kFooter =
    B + "| This document written in russian with win-1251 codepage characters. If russian text above is unreadable please    |\r\n"
        "| switch codepage in your editor/viewer.                                                                            |\r\n" +
    B + std::string(117, ' ') + "\r\n\r\n";

// "Документ: " and "Дата формирования: " in code page 1251.
const std::string kDocLabel = "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2: ";
const std::string kDateLabel = "\xC4\xE0\xF2\xE0 \xF4\xEE\xF0\xEC\xE8\xF0\xEE\xE2\xE0\xED\xE8\xFF: ";

std::string Header(const std::string& title, const std::string& date) {
    return B + Boxed(kDocLabel + title) + Boxed(kDateLabel + date) + B;
}

// Names each group G followed by its number, so headings read G0, G1 and so on.
opcTagInfo Tag(const std::string& number, const std::string& name, uint8_t group, int32_t raw = 0) {
    opcTagInfo t;
    t.number = number;
    t.name = name;
    t.groupIndex = group;
    t.groupName = "G" + std::to_string(group);
    t.rawValue = raw;
    return t;
}

}  // namespace

// With no parameters the report is only the header and footer, with no heading at all.
TEST(Report, EmptyDocumentIsHeaderFooterAndBlankLine) {
    EXPECT_EQ(BuildTextReport({}, "NLTConfig1", "01-02-2024 03:04:05"),
              Header("NLTConfig1", "01-02-2024 03:04:05") + kFooter);
}

TEST(Report, RowsGroupsAndValuesByteForByte) {
    opcTagInfo temp = Tag("12", "\xD2\xE5\xEC\xEF", 0, 1000);  // "Темп"
    temp.valueType = 4;
    temp.corrections = {Step(CorrectionMultiply, 0.1), Step(CorrectionAdd, -40)};
    opcTagInfo type5 = Tag("", "Level", 0, 125);  // type 5 takes the integer path
    type5.valueType = 5;
    type5.corrections = {Step(CorrectionMultiply, 0.1)};
    opcTagInfo negative = Tag("3", "Offset", 1, -7);
    const std::vector<opcTagInfo> tags = {temp, type5, negative};

    // The name column is as wide as the longest name plus 8: Offset, 6 letters, gets 8 spaces, and
    // Темп, 4 letters, gets 10. An empty number shows as ---. Type 4 turns 1000 * 0.1 - 40 into
    // 60.0000 with four decimals, type 5 shows 12.5 as 12, and -7 with no steps stays -7.
    const std::string expected = Header("a.nlt", "") + B + Boxed("G0") + B +
                                 " 12\t \xD2\xE5\xEC\xEF " + std::string(6 - 4 + 8, ' ') + "\t 60.0000\t\t \r\n" +
                                 " ---\t Level " + std::string(6 - 5 + 8, ' ') + "\t 12\t\t \r\n" + B + Boxed("G1") + B +
                                 " 3\t Offset " + std::string(8, ' ') + "\t -7\t\t \r\n" + kFooter;
    EXPECT_EQ(BuildTextReport(tags, "a.nlt", ""), expected);
}

TEST(Report, OneHeadingPerRunOfAGroup) {
    const std::vector<opcTagInfo> tags = {Tag("1", "a", 1), Tag("2", "b", 1), Tag("3", "c", 2), Tag("4", "d", 1)};
    const std::string report = BuildTextReport(tags, "t", "");
    size_t headings = 0;
    // Heading lines start with "| G", while the title and date lines start with their 1251 labels,
    // so only headings are counted.
    for (size_t pos = 0; (pos = report.find("| G", pos)) != std::string::npos; ++pos) ++headings;
    // G1, G2, then G1 again: a group that returns after another gets a second heading.
    EXPECT_EQ(headings, 3u);
    EXPECT_LT(report.find(Boxed("G1")), report.find(Boxed("G2")));
    EXPECT_LT(report.find(Boxed("G2")), report.rfind(Boxed("G1")));
}

TEST(Report, LongNamesAndTitlesAreNotCut) {
    const std::string longName(120, 'N');
    const std::vector<opcTagInfo> tags = {Tag("1", longName, 0), Tag("2", "xy", 0)};
    const std::string title(110, 'T');
    const std::string report = BuildTextReport(tags, title, "d");

    // The 120-letter name sets the column, so it gets the bare 8 spaces, and xy is padded with 120
    // - 2 + 8 = 126.
    EXPECT_NE(report.find(" 1\t " + longName + " " + std::string(8, ' ') + "\t 0\t\t \r\n"), std::string::npos);
    EXPECT_NE(report.find(" 2\t xy " + std::string(128 - 2, ' ') + "\t 0\t\t \r\n"), std::string::npos);
    // The title line is 6 bytes wider than the border.
    const std::string titleLine = "| " + kDocLabel + title + "|\r\n";
    // kDocLabel is 10 bytes, so 10 + 110 = 120 characters of text meet a line that holds 114.
    EXPECT_EQ(titleLine.size(), B.size() + 6);
    EXPECT_NE(report.find(titleLine), std::string::npos);
}

TEST(Report, TitleIsConvertedToCodePage1251) {
    // The title arrives in UTF-8 and appears in the report as its 1251 bytes.
    const std::string report = BuildTextReport({}, "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.nlt", "");  // "отчёт.nlt"
    EXPECT_NE(report.find(Boxed(kDocLabel + "\xEE\xF2\xF7\xB8\xF2.nlt")), std::string::npos);
}

TEST(Report, DateFormatAndUnconvertibleTime) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    // Pinning TZ to UTC makes the result independent of the machine's zone; the old value is put
    // back afterwards.
    setenv("TZ", "UTC", 1);
    tzset();
    // 31 days plus 3723 seconds is 1 February 1970 at 01:02:03, written day-month-year.
    EXPECT_EQ(FormatReportDate(86400 * 31 + 3723), "01-02-1970 01:02:03");
    // A time that cannot be converted gives an empty string rather than a date.
    EXPECT_EQ(FormatReportDate(std::numeric_limits<std::time_t>::max()), "");
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(Report, WriteTextReportWritesTheWholeReport) {
    const std::filesystem::path dir = TempDir();
    nltConfigDoc doc;
    doc.tags = {Tag("1", "a", 0, 5)};
    const auto path = (dir / "r.txt").string();
    // The last argument is the time; the file must hold what BuildTextReport gives with that time
    // formatted.
    WriteTextReport(path, doc, "r.nlt", 0);
    EXPECT_EQ(ReadAll(path), BuildTextReport(doc.tags, "r.nlt", FormatReportDate(0)));

    // A folder that does not exist: a FileError naming the file, nothing created.
    const auto bad = (dir / "missing" / "r.txt").string();
    try {
        WriteTextReport(bad, doc, "r.nlt", 0);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), bad);
    }
    // The failed write leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST(Export, KindByName) {
    struct Case {
        const char* path;
        bool allowDocument;
        ExportKind expected;
    };
    // A file name containing .txt anywhere counts as a text report before .scf is looked at, and
    // .nlt gives a document only when allowed.
    const std::vector<Case> cases = {
        {"/a/report.txt", false, ExportKind::TextReport},
        {"a.txt.scf", false, ExportKind::TextReport},  // ".txt" is tested first
        {"my.txtfile", false, ExportKind::TextReport},  // substring, not extension
        {"opc.scf", false, ExportKind::OpcConfiguration},
        {"REPORT.TXT", false, ExportKind::Unknown},  // case-sensitive
        {"doc.nlt", false, ExportKind::Unknown},
        {"doc.nlt", true, ExportKind::DocumentFile},
        {"doc.nlt.scf", true, ExportKind::OpcConfiguration},
        {"", true, ExportKind::Unknown},
        // Only the file's own name counts, never its folders'.
        {"/tmp/x.txt.d/copy.nlt", true, ExportKind::DocumentFile},
        {"/tmp/x.txt.d/opc.scf", false, ExportKind::OpcConfiguration},
        {"a.scf.d/report.txt", false, ExportKind::TextReport},
        {"r.txt/notes", true, ExportKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportKindForPath(c.path, c.allowDocument), c.expected) << c.path;
}

TEST(Export, UnknownKindWritesNothing) {
    const std::filesystem::path dir = TempDir();
    nltConfigDoc doc;
    const auto path = (dir / "out.nlt").string();
    // Without allowDocument a .nlt path is refused and the folder stays empty; once allowed, the
    // document is written.
    EXPECT_EQ(ExportDocument(path, doc), ExportKind::Unknown);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(ExportDocument(path, doc, true), ExportKind::DocumentFile);
    EXPECT_TRUE(std::filesystem::exists(path));
}
