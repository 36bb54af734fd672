/*
 * Runs shell commands for tests through popen and collects their standard output, and asks the
 * shell whether a program is on the PATH.
 */
#include "common/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace nlt::test {

ShellResult RunShell(const std::string& command) {
    ShellResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    // A command killed by a signal reports -1, the same as one that never started.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace nlt::test
