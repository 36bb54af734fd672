// show and convert, run as the real executable, plus the JSON writer they use.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/json.h"
#include "common/files.h"
#include "common/shell.h"
#include "docio/docio.h"
#include "model/nlt_file.h"
#include "report/text_report.h"
#include "session/open_document.h"
#include "text/encoding.h"

using namespace nlt;
using nlt::test::ReadAll;
using nlt::test::TempDir;
namespace fs = std::filesystem;

namespace {

// What one run of the executable left behind: its exit status, which is -1 when it did not exit
// normally, and everything it wrote to standard output and standard error.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Wraps a string in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and reaches the program as one argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Each test gets a fresh temporary folder and a plant.nlt saved in it: one group and two polled
// parameters under it, whose values the show tests look for in the output.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir();

        // Names are kept in the single-byte code page that Cp1251ToUtf8 converts from, and the
        // show tests expect them back as UTF-8.
        nltConfigDoc doc;
        opcTagInfo group;
        group.id = 100;
        group.kind = kKindGroup;
        group.name = "\xC4\xE0\xF2\xF7\xE8\xEA\xE8";  // "Датчики"
        opcTagInfo temp;
        temp.id = 101;
        temp.groupId = 100;
        temp.kind = kKindPolled;
        temp.name = "\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0";  // "Температура"
        temp.number = "7";
        // A tab and double quotes, so the show tests can check that the comment is printed escaped
        // as \t and \".
        temp.comment = "tab\there \"q\"";
        temp.valueType = 4;
        temp.address = 16;
        temp.rawValue = 1000;
        // Applied in order, the corrections take the raw 1000 to 1000 × 0.1 = 100, then 100 − 40 =
        // 60, which is the engineeringValue the show tests expect.
        temp.corrections = {{CorrectionMultiply, 5, 0.1}, {CorrectionAdd, 0, -40}};
        opcTagInfo count;
        count.id = 102;
        count.groupId = 100;
        count.kind = kKindPolled;
        count.name = "Count";
        count.rawValue = 0x1230;
        // A right shift by 4 takes the raw 0x1230 to 0x123, which is 291.
        count.corrections = {{CorrectionShiftRight, 0, 4}};
        doc.tags = {group, temp, count};
        // The show test expects both this parameter as written ("1,120") and a maxRequestSize of
        // 120 taken from it.
        doc.parameters = {{"DEVICE_MAX_REQUESTS_SIZE", "1,120"}};
        doc.headerValue = 77;
        nlt = (dir / "plant.nlt").string();
        SaveDocument(nlt, doc);
    }

    // Standard output goes to a file read back, or where `redirect` (">/dev/full") sends it.
    Result Run(const std::string& args, const std::string& redirect = std::string()) {
        const auto out = dir / "stdout", err = dir / "stderr";
        // Removes the earlier run's output, so a run whose output goes elsewhere through
        // `redirect` cannot be read back as this run's.
        fs::remove(out);
        // The executable, the arguments as given (already quoted by the caller), standard output
        // to its file or to `redirect`, and standard error always to its file.
        const std::string cmd = Quote(std::string(NLT_BIN_DIR) + "/nltconfig-cli") + " " + args + " " +
                                (redirect.empty() ? ">" + Quote(out.string()) : redirect) + " 2>" +
                                Quote(err.string());
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status; WIFEXITED/WEXITSTATUS take the exit code from it, and
        // a run ended by a signal reports -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
    }

    fs::path dir;
    std::string nlt;
};

size_t Lines(const std::string& s) {
    size_t n = 0;
    // Counts newline characters, so a last line without a newline is not counted.
    for (char c : s) n += c == '\n';
    return n;
}

// Error lines of the program itself (log lines may come before them).
size_t ErrorLines(const std::string& s) {
    size_t n = 0;
    // Counts a match only at the very start or right after a newline, so "log\nnltconfig-cli show:
    // x\n" gives 1 and the name inside a line gives 0; ++pos moves past each match so that find
    // does not return it again.
    for (size_t pos = 0; (pos = s.find("nltconfig-cli", pos)) != std::string::npos; ++pos)
        n += pos == 0 || s[pos - 1] == '\n';
    return n;
}

// A report without its third line, the time it was made; other files unchanged.
std::string WithoutDateLine(std::string text) {
    // Only text beginning with "+---" is treated as a report.
    if (text.rfind("+---", 0) != 0) return text;
    const size_t second = text.find('\n') + 1;
    const size_t third = text.find('\n', second) + 1;
    const size_t fourth = text.find('\n', third) + 1;
    // For "+---\nTitle\nDate\nrest", third and fourth are the starts of the third and fourth
    // lines, so the erase removes "Date\n" and leaves "+---\nTitle\nrest".
    return text.erase(third, fourth - third);
}

}  // namespace

TEST_F(Cli, ShowPrintsEverythingReadably) {
    const Result r = Run("show " + Quote(nlt));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("headerValue       77\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("maxRequestSize    120\n"), std::string::npos);
    EXPECT_NE(r.out.find("\"DEVICE_MAX_REQUESTS_SIZE\"  \"1,120\"\n"), std::string::npos);
    EXPECT_NE(r.out.find("    name              \"Температура\"\n"), std::string::npos);
    EXPECT_NE(r.out.find("    comment           \"tab\\there \\\"q\\\"\"\n"), std::string::npos);
    EXPECT_NE(r.out.find("2 multiply      operand 0.1           auxInt 5\n"), std::string::npos);
    // 60 for the temperature (1000 × 0.1 − 40).
    EXPECT_NE(r.out.find("    engineeringValue  60\n"), std::string::npos);
    EXPECT_NE(r.out.find("    engineeringValue  291\n"), std::string::npos);  // 0x1230 >> 4
    // The fixture sets no baud rate, so this is the value the saved document carries without one.
    EXPECT_NE(r.out.find("  baudRate          9600\n"), std::string::npos);
}

TEST_F(Cli, ShowJsonIsOneObjectWithModelNames) {
    const Result r = Run("show --json " + Quote(nlt));
    ASSERT_EQ(r.code, 0) << r.err;
    // The whole output is one JSON object followed by a single newline.
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
    // The fixture's group is its only tag without corrections, and writeState is never set by the
    // fixture, so these parts check values a tag gets on its own.
    for (const char* part : {"\"headerValue\": 77", "\"maxRequestSize\": 120", "\"comPort\": 1",
                             "\"name\": \"DEVICE_MAX_REQUESTS_SIZE\"", "\"value\": \"1,120\"",
                             "\"name\": \"Датчики\"", "\"name\": \"Температура\"", "\"comment\": \"tab\\there \\\"q\\\"\"",
                             "\"operation\": 2", "\"auxInt\": 5", "\"operand\": 0.1", "\"operand\": -40",
                             "\"engineeringValue\": 60", "\"engineeringValue\": 291", "\"groupName\": \"Датчики\"",
                             "\"writeState\": 255", "\"corrections\": []"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

// How the device is reached, in one line and in the JSON's connection object.
TEST_F(Cli, ShowTellsHowTheDeviceIsReached) {
    struct Case {
        uint8_t type;
        std::string address;
        uint16_t port;
        bool rtuOverTcp;
        std::string line;
        std::vector<std::string> json;
    };
    // An IPv6 address is bracketed in the line ("[::1]:1502") but bare in the JSON; the serial
    // case sets RTU over TCP framing too, yet its line shows only the port, and its address and
    // port are left out.
    const Case cases[] = {
        {kConnectionNetwork, "127.0.0.1", 502, false, "network 127.0.0.1:502, Modbus TCP",
         {"\"type\": \"network\"", "\"address\": \"127.0.0.1\"", "\"port\": 502", "\"framing\": \"Modbus TCP\"",
          "\"pollPeriodMs\": 100"}},
        {kConnectionNetwork, "::1", 1502, true, "network [::1]:1502, Modbus RTU over TCP",
         {"\"address\": \"::1\"", "\"port\": 1502", "\"framing\": \"Modbus RTU over TCP\"", "\"pollPeriodMs\": 100"}},
        {kConnectionSerial, "127.0.0.1", 502, true, "serial COM3",
         {"\"type\": \"serial\"", "\"comPort\": 3", "\"pollPeriodMs\": 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        nltConfigDoc doc;
        doc.device.connectionType = c.type;
        doc.device.ipAddress = c.address;
        doc.device.ipPort = c.port;
        doc.device.comPort = 3;
        // Without this call the network cases are expected to show Modbus TCP framing.
        if (c.rtuOverTcp) SetNetworkFraming(doc, NetworkFraming::RtuOverTcp);
        // Each case overwrites the same file.
        const std::string path = (dir / "net.nlt").string();
        SaveDocument(path, doc);
        const Result human = Run("show " + Quote(path));
        ASSERT_EQ(human.code, 0) << human.err;
        EXPECT_NE(human.out.find("connection        " + c.line + "\n"), std::string::npos) << human.out;
        // The poll period is expected to be 100 ms for a network connection and 0 for a serial
        // one.
        const std::string period = c.type == kConnectionNetwork ? "100" : "0";
        EXPECT_NE(human.out.find("pollPeriod        " + period + " ms\n"), std::string::npos) << human.out;
        const Result json = Run("show --json " + Quote(path));
        ASSERT_EQ(json.code, 0) << json.err;
        const size_t object = json.out.find("\"connection\": {");
        ASSERT_NE(object, std::string::npos) << json.out;
        // Searches only from the connection object's opening to its first closing brace, so a part
        // that appears elsewhere in the output does not count.
        const std::string connection = json.out.substr(object, json.out.find('}', object) - object);
        for (const auto& part : c.json) EXPECT_NE(connection.find(part), std::string::npos) << part;
    }
}

// Problems with the file exit with 1, and wrong arguments exit with 2; either way there is exactly
// one error line and nothing on standard output.
TEST_F(Cli, ShowFailuresNameTheFile) {
    struct Case {
        std::string args;
        int code;
        std::string inError;
    };
    // Two short files with an .nlt name that the program is expected to refuse; the test checks
    // only that the error names the file.
    std::ofstream((dir / "bad.nlt").string(), std::ios::binary) << std::string("\x72\x00\x00\x00\x05", 5);
    std::ofstream((dir / "old.nlt").string(), std::ios::binary) << std::string("\x71\x00\x00\x00", 4);
    const std::vector<Case> cases = {
        {"show " + Quote((dir / "notes.doc").string()), 1, "notes.doc: file type is not known"},
        {"show " + Quote((dir / "missing.nlt").string()), 1, "missing.nlt: cannot open"},
        {"show " + Quote((dir / "bad.nlt").string()), 1, "bad.nlt: "},
        {"show " + Quote((dir / "old.nlt").string()), 1, "old.nlt: "},
        {"show", 2, "FILE"},
        {"show a.nlt b.nlt", 2, "FILE"},
        {"show --xml a.nlt", 2, "--xml"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.inError), std::string::npos) << c.args << ": " << r.err;
        // Log lines may also appear, but only one line may start with the program's name.
        EXPECT_EQ(ErrorLines(r.err), 1u) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

TEST_F(Cli, ConvertWritesEachKindByName) {
    // Document to document reproduces the file; a name that selects neither a
    // report nor an OPC-server configuration gets the document too.
    for (const char* name : {"copy.nlt", "backup", "out.bin", "REPORT.TXT"}) {
        const auto copy = (dir / name).string();
        ASSERT_EQ(Run("convert " + Quote(nlt) + " " + Quote(copy)).code, 0) << name;
        EXPECT_EQ(ReadAll(copy), ReadAll(nlt)) << name;
    }
    // A character device is written into as it is.
    const Result null = Run("convert " + Quote(nlt) + " /dev/null");
    // The output name here is a character device, not a regular file, and writing to it must still
    // succeed.
    EXPECT_EQ(null.code, 0) << null.err;

    // The OPC-server configuration reads back with one group record per run.
    const auto scf = (dir / "plant.scf").string();
    ASSERT_EQ(Run("convert " + Quote(nlt) + " " + Quote(scf)).code, 0);
    nltConfigDoc back;
    ASSERT_TRUE(LoadDocument(scf, back));
    // More than the fixture's three tags come back, and the header is 40001 rather than the
    // document's 77.
    EXPECT_GT(back.tags.size(), 3u);
    EXPECT_EQ(back.headerValue, 40001);

    // The report, titled with the input's file name; ".txt" wins over ".scf".
    const auto txt = (dir / "r.txt.scf").string();
    ASSERT_EQ(Run("convert " + Quote(nlt) + " " + Quote(txt)).code, 0);
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(nlt, doc));
    const std::string report = ReadAll(txt);
    // The expected report is built with "DATE" in place of the time, because the real report holds
    // the time at which convert ran.
    const std::string expected = BuildTextReport(doc.tags, "plant.nlt", "DATE");
    const size_t dateLine = expected.find("DATE");
    ASSERT_NE(dateLine, std::string::npos);
    // Everything before the date must match exactly.
    EXPECT_EQ(report.substr(0, dateLine), expected.substr(0, dateLine));
    const size_t rest = expected.find('\n', dateLine);
    // The tail after the date line must also match; its length is expected.size() − rest, so it is
    // taken from the end of the real report, whatever the length of the real date.
    EXPECT_EQ(report.substr(report.size() - (expected.size() - rest)), expected.substr(rest));
}

// The OPC server's file cannot carry value formats nor a display other than
// decimal: the export names those parameters and writes nothing.
TEST_F(Cli, OpcExportRefusesValueFormatsByName) {
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(nlt, doc));
    // Only parameters are collected, not groups, because formats and display bases are set on
    // parameters.
    std::vector<size_t> params;
    for (size_t i = 0; i < doc.tags.size(); ++i)
        if (doc.tags[i].kind != kKindGroup) params.push_back(i);
    ASSERT_GE(params.size(), 2u);
    opcTagInfo& first = doc.tags[params[0]];
    opcTagInfo& second = doc.tags[params[1]];
    // One parameter gets a value format and another a non-decimal display, so the error is
    // expected to name both, in document order, converted to UTF-8.
    first.format = ValueFormat::Float32;
    second.display = DisplayBase::Hex;
    const auto formats = (dir / "formats.nlt").string();
    SaveDocument(formats, doc);
    const auto scf = (dir / "out.scf").string();
    // --lang en makes the message English, so it can be matched word for word.
    const Result r = Run("--lang en convert " + Quote(formats) + " " + Quote(scf));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("out.scf: the OPC server's file cannot carry the value formats of: " +
                         Cp1251ToUtf8(first.name) + ", " + Cp1251ToUtf8(second.name) + "; nothing written"),
              std::string::npos)
        << r.err;
    // A refused export must not leave even a partial file.
    EXPECT_FALSE(fs::exists(scf));
    // The same document as a report or a document file is written.
    EXPECT_EQ(Run("convert " + Quote(formats) + " " + Quote((dir / "r.txt").string())).code, 0);
}

TEST_F(Cli, ConvertFailuresWriteNothing) {
    // The folder "no" does not exist, so the output cannot be created; the error must name the
    // whole path on a single line.
    const auto missingFolder = (dir / "no" / "r.txt").string();
    Result r = Run("convert " + Quote(nlt) + " " + Quote(missingFolder));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(missingFolder), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u);

    // A failed read leaves an existing OUT untouched.
    const auto keep = (dir / "keep.txt").string();
    // A file with known content, used to prove that a failed read leaves OUT untouched.
    std::ofstream(keep) << "old";
    r = Run("convert " + Quote((dir / "missing.nlt").string()) + " " + Quote(keep));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadAll(keep), "old");

    // Without an output name, the run is a usage error (exit 2).
    EXPECT_EQ(Run("convert " + Quote(nlt)).code, 2);
    // The input has a report's name and does not exist, and this is expected to be a plain
    // failure, not a usage error.
    EXPECT_EQ(Run("convert " + Quote((dir / "in.txt").string()) + " " + Quote(keep)).code, 1);
}

// A register map: export then import gives the same map; a bad row is named by
// its line, in the interface's language, and writes no document.
TEST_F(Cli, RegisterMapExportAndImport) {
    const std::string csv = (dir / "map.csv").string();
    const std::string again = (dir / "again.nlt").string();
    const std::string sample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";
    ASSERT_EQ(Run("export " + Quote(sample) + " " + Quote(csv)).code, 0);
    // Builds a document from the exported map, with the given port and baud rate; show must then
    // print 19200.
    const Result made = Run("import " + Quote(csv) + " --output " + Quote(again) + " --port /dev/null --baud 19200");
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_NE(Run("show " + Quote(again)).out.find("19200"), std::string::npos);
    const std::string csv2 = (dir / "map2.csv").string();
    ASSERT_EQ(Run("export " + Quote(again) + " " + Quote(csv2)).code, 0);
    // Exporting the imported document must give the first CSV back byte for byte.
    EXPECT_EQ(ReadAll(csv2), ReadAll(csv));

    const std::string bad = (dir / "bad.csv").string();
    test::WriteAll(bad, "name,function,address\nA,3,1\nB,3,70000\n");
    const std::string none = (dir / "none.nlt").string();
    for (const auto& [lang, text] : {std::pair{"en", "line 3: column \"address\": \"70000\""},
                                     std::pair{"ru", "строка 3: столбец \"address\": \"70000\""}}) {
        const Result r = Run(std::string("--lang ") + lang + " import " + Quote(bad) + " --output " + Quote(none));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    // Neither language's run may create the output document.
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Cli, LostOutputIsAFailure) {
    struct Case {
        std::string args;
        std::string redirect;
        int code;
        std::string inError;  // empty: nothing on standard error
    };
    // Writing to /dev/full fails with "No space left on device", and ">&-" closes standard output
    // so that every write to it fails.
    const std::string full = ">/dev/full", closed = ">&-";
    const std::string copy = Quote((dir / "copy.nlt").string());
    const std::vector<Case> cases = {
        {"show " + Quote(nlt), full, 1, "output lost: No space left on device"},
        {"show --json " + Quote(nlt), full, 1, "output lost: No space left on device"},
        {"plan " + Quote(nlt), full, 1, "output lost: No space left on device"},
        {"--help", full, 1, "output lost"},
        {"--version", full, 1, "output lost"},
        {"show " + Quote(nlt), closed, 1, "output lost"},
        // Failures keep their own code and say why; a command that prints nothing loses nothing.
        {"show " + Quote((dir / "missing.nlt").string()), full, 1, "missing.nlt: cannot open"},
        {"show", full, 2, "FILE"},
        {"convert " + Quote(nlt) + " " + copy, full, 0, ""},
        {"convert " + Quote(nlt) + " " + copy, closed, 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args, c.redirect);
        EXPECT_EQ(r.code, c.code) << c.args << " " << c.redirect << ": " << r.err;
        // An empty inError means standard error must be exactly empty, not just free of any
        // message.
        if (c.inError.empty()) {
            EXPECT_EQ(r.err, "") << c.args;
        } else {
            EXPECT_NE(r.err.find(c.inError), std::string::npos) << c.args << ": " << r.err;
            EXPECT_EQ(ErrorLines(r.err), 1u) << r.err;
        }
    }
}

TEST_F(Cli, OnlyTheFileNameDecidesItsType) {
    // A document in a folder named like an OPC-server file reads as a document.
    fs::create_directory(dir / "cfg.scf.d");
    const auto inFolder = (dir / "cfg.scf.d" / "plant.nlt").string();
    fs::copy_file(nlt, inFolder);
    Result r = Run("show " + Quote(inFolder));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("headerValue       77\n"), std::string::npos) << r.out;

    // A document written into a folder named like a report is a document.
    fs::create_directory(dir / "x.txt.d");
    const auto copy = (dir / "x.txt.d" / "copy.nlt").string();
    r = Run("convert " + Quote(inFolder) + " " + Quote(copy));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(copy), ReadAll(nlt));

    // A folder's name alone names no type: the plain name gets the document.
    fs::create_directory(dir / "out.scf");
    // "plain" has no extension, so the document itself is written, even though the folder is named
    // like an OPC-server file.
    const auto plain = (dir / "out.scf" / "plain").string();
    r = Run("convert " + Quote(nlt) + " " + Quote(plain));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(plain), ReadAll(nlt));
}

TEST_F(Cli, ConvertWritesIntoAPipeOrDeviceAndNeverReplacesIt) {
    const auto device = (dir / "null").string();
    // Making a device node needs privileges the test may lack, so the test is skipped instead of
    // failing.
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a character device here: " << std::strerror(errno);
    const auto pipe = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto socket = (dir / "socket").string();
    // A socket node, which the program must refuse with "is a socket" and exit 1.
    ASSERT_EQ(mknod(socket.c_str(), S_IFSOCK | 0600, 0), 0);
    struct Case {
        std::string link;  // the name converted to, a symbolic link to `node`
        std::string node;
        int code;
        std::string inError;
    };
    const std::vector<Case> cases = {
        {"device.txt", device, 0, ""},
        {"device.nlt", device, 0, ""},
        {"pipe.txt", pipe, 0, ""},
        {"pipe.scf", pipe, 0, ""},
        {"socket.txt", socket, 1, "is a socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = (dir / c.link).string();
        // Each output name is a symbolic link to the node; after the run the node's type and inode
        // must be unchanged and the link must still be a link, so the program wrote through the
        // link instead of replacing either one.
        ASSERT_EQ(symlink(c.node.c_str(), link.c_str()), 0);
        struct stat before {};
        ASSERT_EQ(lstat(c.node.c_str(), &before), 0);
        // A FIFO opened for writing waits until a reader exists, so a nonblocking reader is opened
        // first, both so that the program does not hang and so that what it writes can be read.
        const int reader = c.node == pipe ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const Result r = Run("convert " + Quote(nlt) + " " + Quote(link));
        EXPECT_EQ(r.code, c.code) << r.err;
        if (!c.inError.empty()) {
            EXPECT_NE(r.err.find(link + ": " + c.inError), std::string::npos) << r.err;
        }
        struct stat after {};
        ASSERT_EQ(lstat(c.node.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, before.st_ino);
        struct stat linkStat {};
        EXPECT_TRUE(lstat(link.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode));
        if (reader >= 0) {
            // What the pipe carried is what a file of that name would hold.
            std::string got(1 << 16, '\0');
            // One read of up to 64 KiB takes what the pipe holds; an error or an empty pipe gives
            // an empty string.
            const ssize_t n = ::read(reader, got.data(), got.size());
            ::close(reader);
            got.resize(n > 0 ? static_cast<size_t>(n) : 0);
            const auto file = (dir / ("file-" + c.link)).string();
            ASSERT_EQ(Run("convert " + Quote(nlt) + " " + Quote(file)).code, 0);
            // The same conversion to a regular file is the reference; the date line is dropped
            // because the two reports were made at different times, while a non-report is compared
            // whole.
            EXPECT_EQ(WithoutDateLine(got), WithoutDateLine(ReadAll(file)));
            // A minimum size, so that two empty outputs cannot pass as equal.
            EXPECT_GT(got.size(), 200u);
        }
    }
}

TEST(Json, EscapesAndNestsValidly) {
    cli::JsonWriter w;
    w.BeginObject()
        .Field("s", std::string("a\"b\\c\n\x01\x7F"))
        .Field("bad", std::string("x\xC3(\xED\xA0\x80y"))  // truncated sequence, surrogate
        .Field("i", -5)
        .Field("u", uint8_t{200})
        .Field("d", 0.1)
        .Field("f", 12.9f)
        .Field("b", true)
        .Field("nan", std::numeric_limits<double>::quiet_NaN());
    // Empty containers and a mix of value kinds inside an array check that commas are placed only
    // between elements.
    w.Key("a").BeginArray().EndArray();
    w.Key("o").BeginArray().Int(1).BeginObject().EndObject().Null().EndArray();
    w.EndObject();
    // Complete is expected only once every object and array that was opened has been closed.
    ASSERT_TRUE(w.Complete());
    // Bad bytes become U+FFFD: the truncated "\xC3" gives one replacement before "(", and the
    // surrogate's three bytes give three; NaN is written as null, and 12.9f as 12.9.
    EXPECT_EQ(w.Text(),
              "{\"s\":\"a\\\"b\\\\c\\n\\u0001\x7F\",\"bad\":\"x\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy\","
              "\"i\":-5,\"u\":200,\"d\":0.1,\"f\":12.9,\"b\":true,\"nan\":null,\"a\":[],\"o\":[1,{},null]}");

    // With an indent of 2, each nesting level adds two spaces, and a key is followed by ": ".
    cli::JsonWriter pretty(2);
    pretty.BeginObject().Field("k", "Ж").Key("l").BeginArray().Int(1).Int(2).EndArray().EndObject();
    EXPECT_EQ(pretty.Text(), "{\n  \"k\": \"Ж\",\n  \"l\": [\n    1,\n    2\n  ]\n}");
}

TEST(CliPlan, ReadGapFromFlagOrDocumentIsShownAndJoins) {
    const std::string sample = Quote(std::string(NLT_SAMPLES_DIR) + "/sample.nlt");
    const std::string cli = Quote(std::string(NLT_BIN_DIR) + "/nltconfig-cli");
    auto run = [&](const std::string& args) { return nlt::test::RunShell(cli + " plan " + args + " 2>/dev/null"); };

    // With no gap given, the document's own read gap applies, which for the sample is 0.
    const auto plain = run(sample);
    ASSERT_EQ(plain.code, 0);
    EXPECT_NE(plain.out.find("5 request(s) for 14 polled tag(s), max request size 120, read gap 0\n"),
              std::string::npos)
        << plain.out;
    EXPECT_EQ(plain.out.find("joined from"), std::string::npos);

    // The three runs of function 3 (0-5, 16-19, 32-34) lie 10 and 12 registers apart.
    const auto wide = run(sample + " --read-gap 12");
    ASSERT_EQ(wide.code, 0);
    EXPECT_NE(wide.out.find("3 request(s) for 14 polled tag(s), max request size 120, read gap 12\n"),
              std::string::npos)
        << wide.out;
    EXPECT_NE(wide.out.find("function 3, start 0, count 35, priority 0\n    tags 101 102 103 104 201 202 203 "
                            "204 401 402 403\n    joined from 0-5 16-19 32-34\n"),
              std::string::npos)
        << wide.out;
    // A gap of 11 joins only the runs 10 apart, which gives 4 requests.
    EXPECT_NE(run(sample + " --read-gap 11").out.find("4 request(s)"), std::string::npos);

    const auto json = run(sample + " --read-gap 12 --json");
    EXPECT_NE(json.out.find("\"joinedFrom\": [\n"), std::string::npos) << json.out;
    // A read gap of 126 is refused as a usage error.
    EXPECT_EQ(run(sample + " --read-gap 126").code, 2);
}
