// The write journal: one CSV line per value written, read back newest first,
// and a journal that cannot be written never stops the write.
#include "session/write_journal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/files.h"
#include "common/records.h"
#include "common/scripted_slave.h"
#include "common/wait.h"
#include "common/with_crc.h"
#include "jobs/poller.h"
#include "log/log.h"
#include "session/write_handover.h"

namespace nlt {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct JournalTest : ::testing::Test {
    std::string dir = test::TempDir();
    void TearDown() override { WriteJournal::UseDefaultPath(); }
};

JournalEntry Entry(int32_t id) { return {"d", "l", 1, id, "p", "", std::to_string(id), "verified"}; }

off_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

int CountLines(const MemoryLogSink& sink, const std::string& text) {
    const auto lines = sink.Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST_F(JournalTest, LinesAreCsvWithAHeaderAndReadNewestFirst) {
    const std::string path = dir + "/state/nltconfig/journal.csv";  // folders made as needed
    WriteJournal::SetPath(path);
    WriteJournal::Append({"/a/b, c.nlt", "/dev/ttyUSB0", 1, 201, "Уставка \"T\"", "50", "70", "verified"});
    WriteJournal::Append({"doc.nlt", "127.0.0.1:502", 2, 202, "Задержка", "", "5", "refused (code 2)"});
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), kJournalHeader);
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,"/a/b, c.nlt",/dev/ttyUSB0,1,201,"Уставка ""T""",50,70,verified\n)")))
        << text;
    const auto rows = WriteJournal::Read(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][5], "Задержка");
    EXPECT_EQ(rows[0][8], "refused (code 2)");
    EXPECT_EQ(rows[1][1], "/a/b, c.nlt");
    EXPECT_EQ(rows[1][5], "Уставка \"T\"");
}

// A read-only folder: one level-0 line for the file, however many writes.
TEST_F(JournalTest, AJournalThatCannotBeWrittenIsReportedOnce) {
    if (::geteuid() == 0) {
        // root writes anywhere: a path under a regular file cannot be made by anyone.
        std::ofstream(dir + "/file") << "x";
        WriteJournal::SetPath(dir + "/file/journal.csv");
    } else {
        ::mkdir((dir + "/ro").c_str(), 0500);
        WriteJournal::SetPath(dir + "/ro/journal.csv");
    }
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    for (int i = 0; i < 3; ++i) WriteJournal::Append({"d", "l", 1, 1, "p", "", "1", "accepted"});
    const auto lines = sink.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("FATAL: the write journal") != std::string::npos; }),
              1);
}

// A write cut short (a full disk; here a file size limit, with SIGXFSZ ignored
// so that the write just comes back short) is taken back off: one level-0 line,
// and once there is room again the next record stands on its own line. A line
// an earlier program left cut is closed the same way.
TEST_F(JournalTest, ARecordIsInTheFileWholeOrNotAtAll) {
    const std::string path = dir + "/journal.csv";
    WriteJournal::SetPath(path);
    WriteJournal::Append(Entry(1));
    const off_t whole = FileSize(path);
    MemoryLogSink sink;
    ScopedLogSink scoped(&sink);
    {
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit cut = old;
        cut.rlim_cur = static_cast<rlim_t>(whole + 20);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
        WriteJournal::Append(Entry(2));
        WriteJournal::Append(Entry(3));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    EXPECT_EQ(FileSize(path), whole);
    EXPECT_EQ(CountLines(sink, "FATAL: the write journal " + path + " cannot be written (File too large)"), 1);
    WriteJournal::Append(Entry(4));
    std::ofstream(path, std::ios::app) << "2026-03-01T10:00:00+03:00,d,l,1,5";
    WriteJournal::Append(Entry(6));

    std::vector<std::pair<std::string, size_t>> rows;  // id, fields
    for (const auto& row : WriteJournal::Read(path)) rows.emplace_back(row.size() > 4 ? row[4] : "", row.size());
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, size_t>>{{"6", 9}, {"5", 5}, {"4", 9}, {"1", 9}}));
}

// With no place for the journal (HOME and XDG_STATE_HOME unset or empty) one
// level-0 line says it is off, however many writes follow; --no-journal is
// asked for and says nothing.
TEST_F(JournalTest, WithoutAHomeTheJournalIsOffAndSaysSoOnce) {
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string savedState = state ? state : "";
    ::unsetenv("HOME");
    ::setenv("XDG_STATE_HOME", "", 1);
    MemoryLogSink sink;
    {
        ScopedLogSink scoped(&sink);
        WriteJournal::SetPath(std::string());
        WriteJournal::Append(Entry(1));
        EXPECT_EQ(sink.Lines().size(), 0u);
        WriteJournal::UseDefaultPath();
        for (int i = 0; i < 3; ++i) WriteJournal::Append(Entry(1));
    }
    if (home) ::setenv("HOME", savedHome.c_str(), 1);
    if (state) ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(sink.Lines(), std::vector<std::string>{"FATAL: the write journal is off: neither XDG_STATE_HOME (an "
                                                     "absolute path) nor HOME is set; writes go on without it"});
}

// A single write through the poller leaves one line: the value before (the
// last good reading), the value written, and what the read-back found.
TEST_F(JournalTest, SingleWriteLeavesOneLine) {
    const std::string path = dir + "/journal.csv";
    WriteJournal::SetPath(path);
    using Bytes = std::vector<uint8_t>;
    test::ScriptedSlave slave([](const Bytes& r) {
        if (r[1] == 6) return test::WithCrc(Bytes(r.begin(), r.begin() + 6));
        return test::WithCrc({r[0], 3, 2, 0, 70});
    });
    nltConfigDoc doc;
    doc.tags = {test::Param(1, 10, 16, 42)};
    doc.tags[0].status = kStatusGood;
    doc.device.responseTimeout = 50;
    opcTagInfo tag = doc.tags[0];
    ASSERT_EQ(HandOverWrite(doc, tag, 70), WriteHandOverResult::Ok);
    PollerOptions o;
    o.link.portPath = slave.Path();
    o.journalDocument = "doc.nlt";
    auto job = PollerJob::Start(doc, o);
    ASSERT_TRUE(test::WaitUntil([&] { return WriteJournal::Read(path).size() == 1; }));
    doc.Session().StopAndWait();
    const auto rows = WriteJournal::Read(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{rows[0][0], "doc.nlt", slave.Path(), "1", "1", "P1", "42", "70",
                                                 "verified"}));
}

}  // namespace
}  // namespace nlt
