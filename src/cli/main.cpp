#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command.h"
#include "docio/docio.h"
#include "log/log.h"
#include "modbus/beep.h"
#include "modbus/serial_port.h"
#include "standard_output.h"

namespace nlt::cli {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

bool Args::Flag(const std::string& name) {
    auto it = std::find(args_.begin(), args_.end(), name);
    if (it == args_.end()) return false;
    args_.erase(it);
    return true;
}

bool Args::Option(const std::string& name, std::string& value) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == name) {
            if (i + 1 >= args_.size()) throw UsageError{name + " needs a value"};
            value = args_[i + 1];
            args_.erase(args_.begin() + static_cast<long>(i), args_.begin() + static_cast<long>(i) + 2);
            return true;
        }
        if (args_[i].rfind(name + "=", 0) == 0) {
            value = args_[i].substr(name.size() + 1);
            args_.erase(args_.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

std::vector<std::string> Args::Options(const std::string& name) {
    std::vector<std::string> values;
    std::string v;
    while (Option(name, v)) values.push_back(v);
    return values;
}

std::vector<std::string> Args::Positional() const {
    for (const auto& a : args_)
        if (a.size() > 1 && a[0] == '-' && a[1] == '-') throw UsageError{"unknown option " + a};
    return args_;
}

long long ParseInteger(const std::string& option, const std::string& text, long long lo, long long hi) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used, 0);
        if (used == text.size() && v >= lo && v <= hi) return v;
    } catch (const std::exception&) {
    }
    throw UsageError{option + " expects an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", got '" + text + "'"};
}

bool KnownDocumentName(const char* command, const std::string& path) {
    if (DocumentKindForPath(path) != DocumentFileKind::Unknown) return true;
    std::fprintf(stderr, "nltconfig-cli %s: %s: file type is not known (the name must contain .nlt or .scf)\n", command,
                 path.c_str());
    return false;
}

}  // namespace nlt::cli

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out, "Usage: nltconfig-cli [--log-level N] [--beep] COMMAND ...\n\n"
                      "Configuration and commissioning of Modbus RTU field devices.\n\nCommands:\n");
    auto commands = nlt::cli::Commands();
    std::sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (const auto& c : commands) std::fprintf(out, "  %s\n", c.synopsis.c_str());
    std::fprintf(out, "\nGlobal options:\n"
                      "  --log-level N   show log lines up to level N on standard error (default 3)\n"
                      "  --beep          ring the terminal bell on each exception reply of a device\n"
                      "  --help          this text; COMMAND --help describes one command\n"
                      "  --version       the program's version\n"
                      "\nExit codes: 0 success, 1 failure, 2 usage error.\n");
}

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int level = 3;
    bool beep = false;
    std::vector<std::string> rest;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--log-level") {
                if (i + 1 >= args.size()) throw nlt::cli::UsageError{"--log-level needs a value"};
                level = static_cast<int>(nlt::cli::ParseInteger("--log-level", args[++i], -1000000, 1000000));
            } else if (args[i].rfind("--log-level=", 0) == 0) {
                level = static_cast<int>(nlt::cli::ParseInteger("--log-level", args[i].substr(12), -1000000, 1000000));
            } else if (args[i] == "--beep") {
                beep = true;
            } else {
                rest.push_back(args[i]);
            }
        }
    } catch (const nlt::cli::UsageError& e) {
        std::fprintf(stderr, "nltconfig-cli: %s\n", e.message.c_str());
        return nlt::cli::kExitUsage;
    }
    if (rest.empty()) {
        PrintUsage(stderr);
        return nlt::cli::kExitUsage;
    }
    if (rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        PrintUsage(stdout);
        return nlt::cli::kExitOk;
    }
    if (rest[0] == "--version") {
        std::printf("nltconfig-cli %s\n", NLT_VERSION);
        return nlt::cli::kExitOk;
    }
    static nlt::StderrLogSink sink;
    nlt::SetLogSink(&sink);
    nlt::SetDebugLevel(level);
    // Silent unless asked: the bell character goes to the terminal on standard error.
    if (beep) nlt::SetBeepHook([] { std::fputc('\a', stderr); });

    for (const auto& c : nlt::cli::Commands()) {
        if (c.name != rest[0]) continue;
        std::vector<std::string> cmdArgs(rest.begin() + 1, rest.end());
        if (std::find(cmdArgs.begin(), cmdArgs.end(), "--help") != cmdArgs.end()) {
            std::printf("Usage: nltconfig-cli %s\n\n%s\n", c.synopsis.c_str(), c.help.c_str());
            return nlt::cli::kExitOk;
        }
        try {
            return c.run(cmdArgs);
        } catch (const nlt::cli::UsageError& e) {
            std::fprintf(stderr, "nltconfig-cli %s: %s\n", c.name.c_str(), e.message.c_str());
            return nlt::cli::kExitUsage;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "nltconfig-cli %s: %s\n", c.name.c_str(), e.what());
            return nlt::cli::kExitFailure;
        }
    }
    std::fprintf(stderr, "nltconfig-cli: unknown command '%s' (see --help)\n", rest[0].c_str());
    return nlt::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) { return nlt::cli::CloseStandardOutput(Run(argc, argv)); }
