// The command table and the dispatcher, called in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/run_cli.h"
#include "common/files.h"

namespace fs = std::filesystem;

namespace nlt {
namespace {

// A command file left out of the table would be built and never reachable.
TEST(CommandTable, ListsEveryCommandFileOnceByName) {
    std::vector<std::string> files;
    // The command sources are found next to the samples folder, in src/cli.
    for (const auto& entry : fs::directory_iterator(fs::path(NLT_SAMPLES_DIR) / ".." / "src" / "cli")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("cmd_", 0) == 0 && entry.path().extension() == ".cpp") {
            // cmd_write_registers.cpp holds "write-registers".
            std::string command = name.substr(4, name.size() - 8);
            std::replace(command.begin(), command.end(), '_', '-');
            files.push_back(command);
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    // The names must equal the sorted file list, so the table must be in name order, with no
    // duplicates and no entries without a file.
    std::vector<std::string> listed;
    for (const cli::Command* c : cli::Commands()) {
        listed.push_back(c->name);
        // Each synopsis must start with the command's name followed by a space.
        EXPECT_EQ(c->synopsis.rfind(c->name + " ", 0), 0u) << c->synopsis;
        EXPECT_FALSE(c->help.empty()) << c->name;
        EXPECT_NE(c->run, nullptr) << c->name;
    }
    // --help lists the table as it stands: by name.
    EXPECT_EQ(listed, files);
}

TEST(RunCli, ExitCodesAndTheCommandNamedInErrors) {
    const fs::path dir = test::TempDir();
    const std::string sample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";
    const std::string report = (dir / "report.txt").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string error;  // the start of standard error
    };
    std::vector<Case> cases = {
        {{}, cli::kExitUsage, "Usage: nltconfig-cli"},
        {{"nonsense"}, cli::kExitUsage, "nltconfig-cli: unknown command 'nonsense'"},
        {{"--log-level"}, cli::kExitUsage, "nltconfig-cli: --log-level needs a value"},
        {{"--log-level=x", "show", sample}, cli::kExitUsage, "nltconfig-cli: --log-level expects"},
        {{"show", (dir / "missing.nlt").string()}, cli::kExitFailure, "nltconfig-cli show: "},
        {{"--log-level", "0", "convert", sample, report}, cli::kExitOk, ""},
    };
    // Every command in the table must refuse an unknown flag as a usage error, and name itself
    // after the program name.
    for (const cli::Command* c : cli::Commands())
        cases.push_back({{c->name, "--no-such-flag"}, cli::kExitUsage, "nltconfig-cli " + c->name + ": "});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ::testing::internal::CaptureStderr();
        const int code = cli::RunCli(c.args);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        // This is a prefix check; an empty prefix always matches, so an expected empty error is
        // then checked for exact emptiness.
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
        if (c.error.empty()) {
            EXPECT_EQ(err, "");
        }
    }
    EXPECT_TRUE(fs::is_regular_file(report));
}

}  // namespace
}  // namespace nlt
