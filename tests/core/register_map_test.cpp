/*
 * Checks the register map, the CSV form of a document's parameters. Text written by
 * WriteRegisterMap and read back by ReadRegisterMap must give the same fields, and writing those
 * again must give the same text. A short hand-written map must fill what it leaves out with
 * defaults. Input that cannot be read must come back as a RegisterMapError naming its line,
 * problem and column. Read calls ReadRegisterMap with "Параметры" as the default group and turns
 * an error into a test failure, and ExpectSameParameter compares two parameters field by field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docio/docio.h"
#include "docio/register_map.h"
#include "model/document.h"
#include "text/encoding.h"

using namespace nlt;

namespace {

// The sample document, found in the folder the build passes as NLT_SAMPLES_DIR.
const std::string kSampleNlt = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

// On an error the failure is recorded and an empty list returned, so the caller's size assertion
// stops the test instead of indexing into nothing.
std::vector<opcTagInfo> Read(const std::string& csv) {
    auto result = ReadRegisterMap(csv, "Параметры");
    if (const auto* error = std::get_if<RegisterMapError>(&result)) {
        ADD_FAILURE() << "line " << error->line << " problem " << static_cast<int>(error->problem) << " "
                      << error->column << " '" << error->field << "'";
        return {};
    }
    return std::get<std::vector<opcTagInfo>>(result);
}

// The fields a register map carries.
void ExpectSameParameter(const opcTagInfo& a, const opcTagInfo& b) {
    // Names are held in code page 1251, so the trace converts them to UTF-8 to be readable in
    // failure output.
    SCOPED_TRACE(Cp1251ToUtf8(a.name));
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.groupId, b.groupId);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.range, b.range);
    EXPECT_EQ(a.number, b.number);
    // A group record is compared only on the fields above; its polling fields are not checked.
    if (a.kind == kKindGroup) return;
    EXPECT_EQ(a.readFunction, b.readFunction);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.valueType, b.valueType);
    EXPECT_EQ(a.sizeBits, b.sizeBits);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.wordOrder, b.wordOrder);
    EXPECT_EQ(a.textRegisters, b.textRegisters);
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.corrections, b.corrections);
    EXPECT_EQ(a.writable, b.writable);
    EXPECT_EQ(a.writeFunction, b.writeFunction);
    EXPECT_EQ(a.writeAddress, b.writeAddress);
    EXPECT_EQ(a.deviceAddress, b.deviceAddress);
    EXPECT_EQ(a.priority, b.priority);
    EXPECT_EQ(a.rawValue, b.rawValue);
    EXPECT_EQ(a.registers, b.registers);
}

}  // namespace

TEST(RegisterMap, ExportThenImportGivesTheSameParameters) {
    DocumentContent doc;
    ASSERT_TRUE(LoadDocument(kSampleNlt, doc));
    // Beside the sample's own: formats, steps no scale and offset can say, and
    // texts that need quoting.
    opcTagInfo f = doc.tags.back();
    f.id = 900;
    f.address = f.writeAddress = 500;
    // A comma and quotes in the name and a line break in the comment make the writer quote these
    // fields and the reader undo it.
    f.name = Utf8ToCp1251("Энергия, \"кВт·ч\"");
    f.comment = Utf8ToCp1251("две строки\nописания");
    f.format = ValueFormat::Float32;  // a format has no value type or raw value of the files' own
    f.valueType = 0;
    f.rawValue = 0;
    f.sizeBits = 32;
    f.wordOrder = WordOrder::CDAB;
    // Two registers for a 32-bit float, held as stored words in the CDAB order set above.
    f.registers = {0xE979, 0x42F6};
    f.corrections = {{CorrectionShiftRight, 3, 8}, {CorrectionAnd, 0, 255}, {CorrectionAdd, 0, 0.1}};
    doc.tags.push_back(f);
    // The second extra parameter starts from the first, keeping its name and comment, and becomes
    // a three-register text.
    f.id = 901;
    f.address = f.writeAddress = 600;
    f.format = ValueFormat::Text;
    f.sizeBits = 16;
    f.textRegisters = 3;
    f.registers = {0x4142, 0x4300, 0};
    f.display = DisplayBase::Decimal;
    // A step kind given as the bare number 7 must come back unchanged as well.
    f.corrections = {{7, 0, 1.5}};
    doc.tags.push_back(f);

    const std::string csv = WriteRegisterMap(doc.tags);
    const std::vector<opcTagInfo> back = Read(csv);
    // Written and read back, the list keeps its length and order, so parameters compare by
    // position.
    ASSERT_EQ(back.size(), doc.tags.size());
    for (size_t i = 0; i < back.size(); ++i) ExpectSameParameter(back[i], doc.tags[i]);
    // Writing what was read gives the same text, so a second export does not drift from the first.
    EXPECT_EQ(WriteRegisterMap(back), csv);
}

// A map as a manual gives it: semicolons, the table by name, a scale, the
// rest left to defaults.
TEST(RegisterMap, ShortMapTakesDefaults) {
    // The text opens with the UTF-8 byte order mark, names the columns in another case and order
    // than the writer, has a blank line, and gives one scale with a decimal comma, 0,01 read as
    // 0.01.
    const std::vector<opcTagInfo> tags = Read(
        "\xEF\xBB\xBFName;Function;Address;Format;Order;Scale;Writable;Group\n"
        "Voltage L1;input;0x0000;float32;CDAB;;no;Измерения\n"
        "\n"
        "Current;4;6;uint16;;0,01;;Измерения\n"
        "Set point;holding;100;;;;yes;\n");
    // The named group's record comes before its two rows; a second record for the default group is
    // made for the row with an empty Group and comes before Set point.
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].kind, kKindGroup);
    EXPECT_EQ(Cp1251ToUtf8(tags[0].name), "Измерения");
    // The function name input reads as 4, the same as the bare 4 on the next row.
    EXPECT_EQ(tags[1].readFunction, 4);
    EXPECT_EQ(tags[1].format, ValueFormat::Float32);
    EXPECT_EQ(tags[1].wordOrder, WordOrder::CDAB);
    EXPECT_EQ(tags[1].id, 101);
    EXPECT_EQ(tags[2].corrections, (std::vector<CorrectionInfo>{{CorrectionMultiply, 0, 0.01}}));
    // An empty Writable cell reads as not writable.
    EXPECT_EQ(tags[2].writable, 0);
    EXPECT_EQ(Cp1251ToUtf8(tags[3].name), "Параметры");  // the default group
    // No format falls back to Legacy with 16 bits, and Writable yes writes with function 6 to the
    // read address on device 1.
    EXPECT_EQ(tags[4].format, ValueFormat::Legacy);
    EXPECT_EQ(tags[4].sizeBits, 16);
    EXPECT_EQ(tags[4].writeFunction, 6);
    EXPECT_EQ(tags[4].writeAddress, 100);
    EXPECT_EQ(tags[4].deviceAddress, 1);
    EXPECT_EQ(tags[4].groupId, tags[3].id);
}

TEST(RegisterMap, ARowThatCannotBeReadIsNamedWithItsLine) {
    struct Case {
        std::string csv;
        int line;
        RegisterMapProblem problem;
        std::string column;
    };
    // Eleven columns; rows fill them by position, so an empty cell stands for a default and a
    // twelfth value is one too many.
    const std::string head = "name,function,address,format,bits,type,scale,steps,id,raw,order\n";
    const Case cases[] = {
        {"", 1, RegisterMapProblem::Empty, ""},
        {"name,function,adress\n", 1, RegisterMapProblem::UnknownColumn, "adress"},
        {"name,function,name\n", 1, RegisterMapProblem::RepeatedColumn, "name"},
        {"name,function\nA,3\n", 1, RegisterMapProblem::MissingColumn, "address"},
        {head + "A,3,1\nB,3,65536\n", 3, RegisterMapProblem::BadValue, "address"},
        {head + "A,5,1\n", 2, RegisterMapProblem::BadValue, "function"},
        {head + ",3,1\n", 2, RegisterMapProblem::BadValue, "name"},
        {head + "A,3,1,real\n", 2, RegisterMapProblem::BadValue, "format"},
        {head + "A,3,1,,12\n", 2, RegisterMapProblem::BadValue, "bits"},
        {head + "A,3,1,float32,,4\n", 2, RegisterMapProblem::FormatWithBits, ""},
        {head + "A,3,1,float32,16\n", 2, RegisterMapProblem::FormatWithBits, ""},
        {head + "A,3,1,,,,0.1,*2\n", 2, RegisterMapProblem::ScaleWithSteps, ""},
        {head + "A,3,1,,,,,*x\n", 2, RegisterMapProblem::BadValue, "steps"},
        {head + "A,3,1,,,,,,7\nB,3,2,,,,,,7\n", 3, RegisterMapProblem::RepeatedId, "id"},
        {head + "A,3,1,float32,,,,,,0x1\n", 2, RegisterMapProblem::BadValue, "raw"},
        {head + "A,3,1,,,,,,,,ACBD\n", 2, RegisterMapProblem::BadValue, "order"},
        {head + "A,3,1,,,,,,,,,extra\n", 2, RegisterMapProblem::FieldCount, ""},
        {head + "\"A,3,1\n", 2, RegisterMapProblem::UnclosedQuote, ""},
        {head + "A\xFF,3,1\n", 2, RegisterMapProblem::NotUtf8, "name"},
        {head + "Ω 😀,3,1\n", 2, RegisterMapProblem::NotCp1251, "name"},
        {head + "A,3,10,float32\nB,3,20\nC,3,11\n", 4, RegisterMapProblem::Check, ""},
        {head + "A,1,10,float32\n", 2, RegisterMapProblem::Check, ""},
    };
    // Each case must fail rather than parse, and is traced by its input so a failing case shows
    // which one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        const auto result = ReadRegisterMap(c.csv, "G");
        ASSERT_TRUE(std::holds_alternative<RegisterMapError>(result));
        const RegisterMapError& error = std::get<RegisterMapError>(result);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.problem, c.problem);
        EXPECT_EQ(error.column, c.column);
    }
}
