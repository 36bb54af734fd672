// Running a shell command from a test.
#pragma once

#include <string>

namespace nlt::test {

struct ShellResult {
    int code = -1;    // exit status; -1 when it could not start or did not exit normally
    std::string out;  // everything it wrote to standard output
};

// Runs `command` with /bin/sh and collects its standard output.
ShellResult RunShell(const std::string& command);

// True when `program` is on the PATH (tests that need it skip otherwise).
bool Installed(const std::string& program);

}  // namespace nlt::test
