/*
 * Removes the global options from anywhere in the command line, handles --help and --version, then
 * sets the language, log and bell and runs the command named by the first remaining word. Errors
 * become exit codes: 2 for usage errors, 1 for other exceptions.
 */
#include "run_cli.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "commands.h"
#include "texts.h"
#include "log/log.h"
#include "jobs/beep.h"
#include "words/interface_words.h"

namespace nlt::cli {

namespace {

// The log lines on standard error are read by the user: this program's own
// lines in the chosen language (the log file, where there is one, keeps them
// as the core wrote them).
class WordedStderrLog final : public StderrLogSink {
public:
    // Each log line is put into the chosen language before it reaches stderr.
    void Append(std::string line) override { StderrLogSink::Append(LogLineIn(Language(), line)); }
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "Usage: nltconfig-cli [--log-level N] [--beep] [--lang ru|en] COMMAND ...\n\n"
                      "Configuration and commissioning of Modbus RTU field devices.\n\nCommands:\n");
    for (const Command* c : Commands()) std::fprintf(out, "  %s\n", c->synopsis.c_str());
    std::fprintf(out, "\nGlobal options:\n"
                      "  --log-level N   show log lines up to level N on standard error (default 3)\n"
                      "  --beep          ring the terminal bell on each exception reply of a device\n"
                      "  --lang ru|en    the language of what the program says (not --help, JSON or files)\n"
                      "                  (default: LANGUAGE, LC_ALL, LC_MESSAGES, LANG; ru* is Russian)\n"
                      "  --help          this text; COMMAND --help describes one command\n"
                      "  --version       the program's version\n"
                      "\nExit codes: 0 success, 1 failure, 2 usage error.\n");
}

// Any --help among the command's own arguments prints its help and exits 0 without running it. A
// UsageError gives exit code 2; any other std::exception gives 1.
int RunCommand(const Command& c, const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::printf("Usage: nltconfig-cli %s\n\n%s\n", c.synopsis.c_str(), c.help.c_str());
        return kExitOk;
    }
    try {
        return c.run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "nltconfig-cli %s: %s\n", c.name.c_str(), e.message.c_str());
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nltconfig-cli %s: %s\n", c.name.c_str(), e.what());
        return kExitFailure;
    }
}

}  // namespace

// Global options are taken out wherever they appear, even after the command name, so a command
// never sees them.
int RunCli(const std::vector<std::string>& args) {
    int level = 3;
    bool beep = false;
    UiLanguage language = LanguageFromEnvironment();
    std::vector<std::string> rest;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--log-level") {
                if (i + 1 >= args.size()) throw UsageError{NeedsValueText("--log-level")};
                level = static_cast<int>(ParseInteger("--log-level", args[++i], -1000000, 1000000));
            } else if (args[i].rfind("--log-level=", 0) == 0) {
                // "--log-level=5": the 12-character prefix is cut off, leaving "5".
                level = static_cast<int>(ParseInteger("--log-level", args[i].substr(12), -1000000, 1000000));
            } else if (args[i] == "--lang" || args[i].rfind("--lang=", 0) == 0) {
                std::string name;
                if (args[i] == "--lang") {
                    if (i + 1 >= args.size()) throw UsageError{UsageText(Usage::LangNeedsValue)};
                    name = args[++i];
                } else {
                    // "--lang=en": the 7-character prefix is cut off, leaving "en".
                    name = args[i].substr(7);
                }
                const auto parsed = ParseLanguageName(name);
                if (!parsed) throw UsageError{LanguageNameText(name)};
                language = *parsed;
            } else if (args[i] == "--beep") {
                beep = true;
            } else {
                rest.push_back(args[i]);
            }
        }
    } catch (const UsageError& e) {
        std::fprintf(stderr, "nltconfig-cli: %s\n", e.message.c_str());
        return kExitUsage;
    }
    if (rest.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    // Only the first remaining word is checked here; a later --help belongs to the command.
    if (rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (rest[0] == "--version") {
        std::printf("nltconfig-cli %s\n", NLT_VERSION);
        return kExitOk;
    }
    // Language, log and bell are set only after the early returns, so --help and --version leave
    // them untouched.
    SetLanguage(language);
    // Static, so the sink handed to SetLogSink outlives this call.
    static WordedStderrLog sink;
    SetLogSink(&sink);
    SetDebugLevel(level);
    // Silent unless asked: the bell character goes to the terminal on standard error.
    if (beep) SetBeepHook([] { std::fputc('\a', stderr); });

    // Names must match exactly; the words after the command name are passed to it.
    for (const Command* c : Commands()) {
        if (c->name == rest[0]) return RunCommand(*c, std::vector<std::string>(rest.begin() + 1, rest.end()));
    }
    std::fprintf(stderr, "nltconfig-cli: %s\n", UnknownCommandText(rest[0]).c_str());
    return kExitUsage;
}

}  // namespace nlt::cli
