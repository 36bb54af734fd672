// The write journal: one CSV line per value written, read back newest first,
// and a journal that cannot be written never stops the write.
#include "session/write_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    void TearDown() override { WriteJournal::SetPath(WriteJournal::DefaultPath()); }
};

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
