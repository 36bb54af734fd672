// A poll with a long reply time-out against a device that never answers ends
// at once on Ctrl+C, SIGTERM or the end of --seconds, not after the time-out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/tcp_peer.h"
#include "protocol/mbap.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kCli = std::string(NLT_BIN_DIR) + "/nltconfig-cli";
const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(kCli.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits up to `limit` for the process to end; false (and kills it) when it did not.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

TEST(CliStop, EndsTheWaitForAReplyAtOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int signal;  // 0: none, the run ends by --seconds
    };
    const Case cases[] = {
        {"Ctrl+C", {}, SIGINT},
        {"SIGTERM", {}, SIGTERM},
        {"--seconds", {"--seconds", "1"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlt::test::TcpPeer peer;  // accepts and never answers
        std::vector<std::string> args = {"poll", kSample, "--host", "127.0.0.1:" + std::to_string(peer.Port()),
                                         "--timeout", "20000"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        const int fd = peer.Accept();
        ASSERT_GE(fd, 0);
        // The first request is out: the program now waits for its reply.
        ASSERT_EQ(nlt::test::ReadBytes(fd, nlt::kMbapRequestSize).size(), nlt::kMbapRequestSize);
        if (c.signal != 0) ::kill(pid, c.signal);
        int status = 0;
        // A hang check, not a speed goal: the wait would otherwise last 20 s.
        ASSERT_TRUE(EndsWithin(pid, 3s, status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
