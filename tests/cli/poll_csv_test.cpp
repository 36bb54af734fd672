// poll --csv: a header of parameter names and a row per pass, with the
// separator and decimal mark of the locale; a full disk ends the recording but
// not the polling.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/shell.h"
#include "docio/docio.h"
#include "model/value_recorder.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;

namespace {

// The sample document is read by each test and also handed to the command line, so the in-process
// copy and the child process see the same parameters.
const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

// Splits on newlines with getline. A trailing newline adds no empty element, so a file with a
// header and two rows gives exactly three lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The fields of a row after the time.
std::string ValuesOf(const std::string& row, char separator) { return row.substr(row.find(separator) + 1); }

// One simulated device on a pseudo-terminal that serves the sample document's registers. The
// simulator is built only after the document has loaded, which is why it is held by pointer.
// `path` is what every poll is given as --port.
struct Served {
    nltConfigDoc doc;
    std::unique_ptr<sim::DeviceSimulator> device;
    std::string path;
    Served() {
        EXPECT_TRUE(LoadDocument(kSample, doc));
        device = std::make_unique<sim::DeviceSimulator>(doc);
        path = device->StartPty();
        // Oil temperature 23 (an integer: raw 635 x0.1 - 40), output pressure
        // 12.34 (raw 1234 in two registers x0.01), motor current 15.3 (raw 153 x0.1).
        device->Set(sim::Table::HoldingRegisters, 0, 635);
        device->Set(sim::Table::HoldingRegisters, 1, 0);
        device->Set(sim::Table::HoldingRegisters, 2, 1234);
        device->Set(sim::Table::HoldingRegisters, 3, 153);
    }
    // `env` sets or blanks the locale variables for the child alone, and `timeout 60` bounds a
    // hung run. Merging stderr into the result lets tests find the error lines. `more` is appended
    // as is, so it must begin with a space.
    test::ShellResult Poll(const std::string& env, const std::string& csv, const std::string& more = "") const {
        return test::RunShell("env " + env + " timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli poll " +
                              kSample + " --port " + path + " --timeout 30 --passes 2 --csv " + csv + more + " 2>&1");
    }
};

// The time column and the --trace lines speak the interface language.
TEST(PollCsv, RowsForTwoPassesInTheLocalesFormat) {
    // Each case is a locale environment and what it should produce: the field separator, the start
    // of every row's values, the header's time column and one traced request line.
    struct Case {
        const char* env;
        char separator;
        const char* firstValues;
        const char* time;
        const char* traced;
    };
    const char* const english = "read holding registers (03), device 1, from 0, 6 registers";
    // Empty LC_ALL or LC_NUMERIC count as unset. With LC_NUMERIC=ru_RU and LANG=en_US the numbers
    // switch to ';' and ',', while the time header and trace stay English. A set LC_ALL=de_DE
    // overrides LANG=C.
    const Case cases[] = {
        {"LC_ALL= LC_NUMERIC= LANG=C", ',', "23,12.34,15.3,", "Time", english},
        {"LC_ALL= LC_NUMERIC=ru_RU.UTF-8 LANG=en_US.UTF-8", ';', "23;12,34;15,3;", "Time", english},
        {"LC_ALL=de_DE.UTF-8 LANG=C", ';', "23;12,34;15,3;", "Time", english},
        {"LC_ALL= LC_NUMERIC= LANG=en_GB.UTF-8", ',', "23,12.34,15.3,", "Time", english},
        {"LC_ALL= LC_NUMERIC= LANG=ru_RU.UTF-8", ';', "23;12,34;15,3;", "Время",
         "чтение регистров хранения (03), устройство 1, с 0, регистров: 6"},
    };
    // A single device serves every case, and each case overwrites the same CSV path.
    Served s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const std::string csv = test::TempDir() + "/values.csv";
        const test::ShellResult r = s.Poll(c.env, csv, " --trace");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.traced), std::string::npos) << r.out;
        const std::vector<std::string> lines = Lines(test::ReadAll(csv));
        // One header line plus one row for each of the two passes.
        ASSERT_EQ(lines.size(), 3u) << test::ReadAll(csv);
        const std::string sep(1, c.separator);
        EXPECT_EQ(lines[0].rfind(c.time + sep + "Температура масла" + sep + "Давление на выходе" + sep, 0), 0u)
            << lines[0];
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(ValuesOf(lines[i], c.separator).rfind(c.firstValues, 0), 0u) << lines[i];
            // Local time to the millisecond, then one field per parameter of the header.
            EXPECT_EQ(lines[i].find(c.separator), 23u) << lines[i];
            // A row with as many separators as the header has one field per column; a value that
            // contained the separator would break this count.
            EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), c.separator),
                      std::count(lines[0].begin(), lines[0].end(), c.separator));
        }
    }
}

// A row for every pass, however short: at the network's default period, and
// back to back.
TEST(PollCsv, ARowForEveryPass) {
    // The simulator's registers were preset, but only the document is shared with this second,
    // TCP-served simulator.
    Served served;
    sim::DeviceSimulator network(served.doc);
    // Port 0 lets the system choose a free port; the returned host:port string is used directly as
    // --host.
    const std::string host = network.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
    // The first target polls at the default network period and the second polls back to back. Both
    // must still record every pass.
    for (const std::string& target : {"--host " + host, "--host " + host + " --interval 0"}) {
        SCOPED_TRACE(target);
        const std::string csv = test::TempDir() + "/values.csv";
        const test::ShellResult r =
            test::RunShell("env LANG=C timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli poll " + kSample + " " +
                           target + " --passes 5 --csv " + csv + " 2>&1");
        EXPECT_EQ(r.code, 0) << r.out;
        // Five passes give five rows under the header.
        EXPECT_EQ(Lines(test::ReadAll(csv)).size(), 6u) << test::ReadAll(csv);
    }
}

// Writes to /dev/full fail with "No space left on device". The exit code is 1, yet the frame
// counts show that both passes still ran.
TEST(PollCsv, AFullDiskEndsTheRecordingNotThePolling) {
    Served s;
    const test::ShellResult r = s.Poll("LANG=C", "/dev/full");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("FATAL: recording of values to /dev/full stopped: No space left on device"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("nltconfig-cli poll: /dev/full: recording stopped: No space left on device"), std::string::npos);
    EXPECT_NE(r.out.find("frames sent 10, good replies 10"), std::string::npos) << r.out;
}

// Several documents: one file, a column group per document ("FILE: NAME"),
// a row for every pass of either, with that document's values in its group and
// the other group empty.
TEST(PollCsv, AColumnGroupPerDocument) {
    // Two copies of the same document are polled on one line, so each group has the same columns
    // and values.
    Served s;
    const std::string dir = test::TempDir();
    const std::string first = dir + "/first.nlt", second = dir + "/second.nlt";
    SaveDocument(first, s.doc);
    SaveDocument(second, s.doc);
    const std::string csv = dir + "/values.csv";
    const test::ShellResult r =
        test::RunShell("env LANG=C timeout 60 " + std::string(NLT_BIN_DIR) + "/nltconfig-cli poll " + first + " " +
                       second + " --port " + s.path + " --timeout 300 --passes 2 --csv " + csv + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> lines = Lines(test::ReadAll(csv));
    // Two documents times two passes gives four rows under the header.
    ASSERT_EQ(lines.size(), 5u) << test::ReadAll(csv);
    const std::string header = lines[0];
    // Only the parameter columns are preceded by a comma, so this counts them. The two equal
    // groups make the count even.
    const size_t columns = static_cast<size_t>(std::count(header.begin(), header.end(), ','));
    ASSERT_EQ(columns % 2, 0u);
    EXPECT_EQ(header.rfind("Time," + first + ": Температура масла," + first + ": Давление на выходе,", 0), 0u) << header;
    EXPECT_NE(header.find("," + second + ": Температура масла," + second + ": Давление на выходе,"), std::string::npos)
        << header;
    // The second group begins right after the first group's last column.
    EXPECT_EQ(header.find("," + second + ": Температура масла"), header.find("," + first + ": Слово состояния") +
                                                                         std::string("," + first + ": Слово состояния").size());
    // N empty fields in a row of comma-joined values appear as N commas. A first-document row ends
    // with that run, and a second-document row begins with it.
    const std::string empty(columns / 2, ',');
    size_t ofFirst = 0, ofSecond = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string values = ValuesOf(lines[i], ',');
        if (values.rfind("23,12.34,15.3,", 0) == 0 && values.ends_with(empty)) ++ofFirst;
        if (values.rfind(empty + "23,12.34,15.3,", 0) == 0) ++ofSecond;
    }
    EXPECT_EQ(ofFirst, 2u) << test::ReadAll(csv);
    EXPECT_EQ(ofSecond, 2u) << test::ReadAll(csv);
}

// Locales with a comma mark give ','. The encoding suffix and the "@euro" modifier are ignored.
// Both language and territory decide: de_CH gets '.', unlike de_DE. Unknown, empty, C and POSIX
// names fall back to '.'.
TEST(PollCsv, DecimalMarkOfLocaleNames) {
    const std::pair<const char*, char> cases[] = {
        {"ru_RU.UTF-8", ','}, {"uk_UA", ','}, {"de_DE@euro", ','}, {"fr_FR.UTF-8", ','}, {"pt_BR.UTF-8", ','},
        {"de_CH.UTF-8", '.'}, {"es_MX", '.'},  {"en_US.UTF-8", '.'}, {"C", '.'},          {"POSIX", '.'},
        {"C.UTF-8", '.'},     {"", '.'},       {"ja_JP.eucJP", '.'},
    };
    for (const auto& [name, mark] : cases) EXPECT_EQ(DecimalMarkOf(name), mark) << name;
}

}  // namespace
