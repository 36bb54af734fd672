// What a sub-command of nltconfig-cli is, and the helpers the commands share.
// Each cmd_*.cpp defines one command; commands.cpp lists them all.
#pragma once

#include <string>
#include <vector>

namespace nlt::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Command {
    std::string name;
    std::string synopsis;  // one line: "show FILE [--json]"
    std::string help;      // a few lines shown by --help
    // args excludes the program and command names; global options already removed.
    int (*run)(const std::vector<std::string>& args);
};

// Thrown by commands for a usage error (exit code 2); the text names the problem.
struct UsageError {
    std::string message;
};

// Small argument helpers shared by commands.
class Args {
public:
    explicit Args(const std::vector<std::string>& args) : args_(args) {}
    // Removes a flag that takes no value; true when it was present.
    bool Flag(const std::string& name);
    // Removes "--name V" or "--name=V"; empty optional when absent. Throws UsageError
    // when the value is missing.
    bool Option(const std::string& name, std::string& value);
    // Repeated option: every value, in order.
    std::vector<std::string> Options(const std::string& name);
    // The remaining words, which must not start with "--" (else UsageError).
    std::vector<std::string> Positional() const;

private:
    std::vector<std::string> args_;
};

// Parses a decimal integer within [lo, hi] (a leading zero is decimal too) or
// throws UsageError naming the option.
long long ParseInteger(const std::string& option, const std::string& text, long long lo, long long hi);

// False, with a message on stderr, when the file name says neither document
// (.nlt) nor OPC-server configuration (.scf); checked before anything is read.
bool KnownDocumentName(const char* command, const std::string& path);

}  // namespace nlt::cli
