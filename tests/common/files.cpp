/*
 * Byte-string and whole-file helpers, plus scratch folders for each test. TempDir adds every
 * folder it makes to a list that lasts for the whole process. A gtest global environment,
 * registered during static initialisation, removes every folder on that list in its TearDown after
 * all tests have run.
 */
#include "common/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace nlt::test {

namespace {

// Scratch folders of this run, removed when every test has run.
std::vector<std::filesystem::path>& ScratchFolders() {
    // Being a function-local static, the list exists before first use whatever the static
    // initialisation order.
    static std::vector<std::filesystem::path> folders;
    return folders;
}

class RemoveScratchFolders : public ::testing::Environment {
public:
    void TearDown() override {
        for (const auto& dir : ScratchFolders()) {
            std::error_code ec;
            // Owner permissions are given back to the folder first, so one a test made read-only
            // can still be removed; errors are ignored.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
            std::filesystem::remove_all(dir, ec);
        }
    }
};
// The variable only makes registration run at start-up; gtest owns the environment from then on.
[[maybe_unused]] ::testing::Environment* const kScratchCleanup =
    ::testing::AddGlobalTestEnvironment(new RemoveScratchFolders);

}  // namespace

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string TempDir() {
    // Must be called inside a running test, since current_test_info is null otherwise.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("nlt_test_") + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" +
                       test->name();
    // Parameterised test names contain '/', which would make nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = std::filesystem::temp_directory_path() / name;
    // Clears a folder left behind by an earlier run with the same pid and test name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ScratchFolders().push_back(dir);
    return dir.string();
}

}  // namespace nlt::test
