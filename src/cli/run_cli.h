// The dispatcher of nltconfig-cli: global options, --help and --version, then
// the command named by the first word.
#pragma once

#include <string>
#include <vector>

namespace nlt::cli {

// Runs the command line `args` (without the program's name) and returns the
// exit code. Standard output is left open: the caller closes it
// (CloseStandardOutput) so that a lost write still turns into a failure.
int RunCli(const std::vector<std::string>& args);

}  // namespace nlt::cli
