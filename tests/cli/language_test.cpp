// The language of the command line's messages: the locale variables, and
// --lang over them, on the same commands.
#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "cli/texts.h"
#include "common/shell.h"
#include "docio/docio.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

using namespace nlt;

namespace {

// Built from a directory the build defines; the Language and Sentence cases load it into the
// simulator, and commands receive it as their file argument.
const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

// Runs nltconfig-cli under a clean locale plus `locale` ("LANG=C", ...);
// standard error is merged into the output.
test::ShellResult RunUnder(const std::string& locale, const std::string& args) {
    // Unsetting all four locale variables first means only the assignments in `locale` take
    // effect, so the runner's own environment cannot change the language. timeout bounds a hung
    // run, and reading /dev/null keeps any prompt from waiting for input.
    return test::RunShell("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + locale + " timeout 60 " +
                          std::string(NLT_BIN_DIR) + "/nltconfig-cli " + args + " 2>&1 </dev/null");
}

// One run setting: the locale assignments, the global options placed before and after the command
// name, and which language the expected messages are in.
struct LanguageCase {
    const char* name;
    std::string locale;
    std::string before;  // global options before the command name
    std::string after;   // ... and after it
    bool russian;
};

// Besides plain LANG values, the cases check that LC_ALL wins over LANG and that the first
// LANGUAGE entry (en) wins over a Russian LANG. They also check that --lang wins over the locale,
// both before the command and in --lang=ru form after it.
const LanguageCase kCases[] = {
    {"LangRu", "LANG=ru_RU.UTF-8", "", "", true},
    {"LangEn", "LANG=en_US.UTF-8", "", "", false},
    {"LangC", "LANG=C", "", "", false},
    {"NothingSet", "", "", "", false},
    {"LcAllOverLang", "LC_ALL=ru_RU.UTF-8 LANG=en_US.UTF-8", "", "", true},
    {"LanguageListFirst", "LANGUAGE=en:ru LANG=ru_RU.UTF-8", "", "", false},
    {"OptionEnOverRu", "LANG=ru_RU.UTF-8", "--lang en", "", false},
    {"OptionRuAfterTheCommand", "LANG=C", "", "--lang=ru", true},
};

class Language : public ::testing::TestWithParam<LanguageCase> {};

}  // namespace

// Two commands per case: a successful upload to the simulated device, whose first output line is
// compared exactly, and a poll on a path that does not exist, which must exit 1 with the
// no-such-device message somewhere in its output.
TEST_P(Language, CoreMessagesFollowIt) {
    const LanguageCase& c = GetParam();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc, {});
    // The simulator must stay alive while the commands run, since they talk to the pty path it
    // returns.
    const std::string port = device.StartPty();

    const auto upload =
        RunUnder(c.locale, c.before + " upload " + kSample + " --port " + port + " --timeout 30 --no " + c.after);
    EXPECT_EQ(upload.code, 0) << upload.out;
    // The substring runs through the first newline, including it. With no newline, find gives
    // npos, npos + 1 wraps to 0, and the empty substring fails the comparison.
    EXPECT_EQ(upload.out.substr(0, upload.out.find('\n') + 1),
              c.russian ? "Запись параметров завершена успешно (4/4)\n" : "Parameter upload completed successfully (4/4)\n");

    const auto missing = RunUnder(c.locale, c.before + " poll " + kSample + " --port /dev/nonexistent-nlt --passes 1 " + c.after);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.out.find(c.russian
                                   ? ": нет такого устройства: проверьте номер порта или путь и подключён ли адаптер\n"
                                   : ": no such device: check the port number or path and that the adapter is plugged in\n"),
              std::string::npos)
        << missing.out;
}

// The name generator turns each case's name into the test's suffix, e.g. Cases/Language.LangRu/….
INSTANTIATE_TEST_SUITE_P(Cases, Language, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Each rejected form (an unsupported language, a missing value, an empty value, uppercase RU) must
// exit 2 and name --lang. The lowercase ru accepted below shows that the value check is
// case-sensitive.
TEST(LanguageOption, OnlyRuOrEn) {
    for (const char* args : {"--lang de show x.nlt", "--lang", "show x.nlt --lang=", "--lang RU --version"}) {
        SCOPED_TRACE(args);
        const auto r = RunUnder("LANG=C", args);
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("--lang"), std::string::npos) << r.out;
    }
    EXPECT_EQ(RunUnder("LANG=C", "--lang ru --version").code, 0);
}

namespace {

// The commands' own sentences: Russian under a Russian locale, the English
// unchanged under LANG=C. "{file}" and "{port}" stand for the sample and the
// simulator's pty; each expected text starts a line of the output.
struct SentenceCase {
    const char* name;
    const char* args;
    const char* russian;
    const char* english;
};

// The parameter name in ReadOnlyWrite is the same in both languages. The ScanSummary texts are
// only prefixes, because the run time follows them.
const SentenceCase kSentences[] = {
    {"ReadOnlyWrite", "write {file} --port {port} --id 101 --value 1",
     "nltconfig-cli write: параметр 101 (Температура масла) только для чтения\n",
     "nltconfig-cli write: parameter 101 (Температура масла) is read-only\n"},
    {"PullFromSilentDevice", "pull {file} --port {port} --address 99 --timeout 30 --output {dir}/out.nlt",
     "nltconfig-cli pull: не прочитано параметров: 14, {dir}/out.nlt не записан (с --partial он будет записан)\n",
     "nltconfig-cli pull: 14 parameters could not be read, {dir}/out.nlt not written (--partial writes it)\n"},
    {"UploadChanged", "upload {file} --port {port} --timeout 30 --changed --no",
     "без изменений: 4 (эти значения уже были в устройстве)\n", "unchanged 4 (the device already held them)\n"},
    {"UsageError", "poll {file} --port {port} --address 256",
     "nltconfig-cli poll: --address: нужно целое число от 0 до 255, а не '256'\n",
     "nltconfig-cli poll: --address expects an integer from 0 to 255, got '256'\n"},
    {"UnknownFileType", "show plant.txt",
     "nltconfig-cli show: plant.txt: неизвестный тип файла (в имени должно быть .nlt или .scf)\n",
     "nltconfig-cli show: plant.txt: file type is not known (the name must contain .nlt or .scf)\n"},
    {"UnknownCommand", "pul {file}", "nltconfig-cli: неизвестная команда 'pul' (см. --help)\n",
     "nltconfig-cli: unknown command 'pul' (see --help)\n"},
    {"ScanSummary", "scan --port {port} --addresses 1-2 --baud 9600 --parity none",
     "готово: найдено устройств: 1, запросов: 1 за ", "done: 1 device(s) found, 1 probes in "},
};

// Searching resumes after the inserted value, so a value that contains a mark is not rescanned.
// For example, "{dir}/out.nlt" with dir "/tmp/language_X" becomes "/tmp/language_X/out.nlt".
std::string Filled(std::string text, const std::string& port, const std::string& dir) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{file}", kSample}, {"{port}", port},
                                      {"{dir}", dir}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

// Lets gtest show a failing parameter by its name instead of as raw bytes.
void PrintTo(const SentenceCase& c, std::ostream* out) { *out << c.name; }

class Sentence : public ::testing::TestWithParam<SentenceCase> {};

}  // namespace

TEST_P(Sentence, FollowsTheLanguage) {
    const SentenceCase& c = GetParam();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc, {});
    const std::string port = device.StartPty();
    // A per-case directory under TempDir, so two cases never share pull's output path.
    const std::string dir = ::testing::TempDir() + "language_" + c.name;
    // Both languages run against the same simulator and directory, Russian first.
    for (const bool russian : {true, false}) {
        const auto r = RunUnder(russian ? "LANG=ru_RU.UTF-8" : "LANG=C", Filled(c.args, port, dir));
        const std::string expected = Filled(russian ? c.russian : c.english, port, dir);
        // Prefixing both strings with "\n" requires the expected text to start a line, the first
        // line included.
        EXPECT_NE(("\n" + r.out).find("\n" + expected), std::string::npos) << expected << "in:\n" << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, Sentence, ::testing::ValuesIn(kSentences),
                         [](const auto& param) { return std::string(param.param.name); });

// The line flags' refusals follow the language as well; the English stays as it was.
TEST(UsageTexts, LineSettingsRefusalsInBothLanguages) {
    // Each listed error is rendered under English and then under Russian. The English text must
    // not be empty, and the Russian text must differ from it.
    for (LineSettingsError e : {LineSettingsError::ComPort, LineSettingsError::BaudRate, LineSettingsError::Parity,
                                LineSettingsError::StopBits, LineSettingsError::Host, LineSettingsError::Port,
                                LineSettingsError::ReadGap, LineSettingsError::PollPeriod,
                                LineSettingsError::MergedDevices}) {
        // The language is process-wide state set by SetLanguage, so it is switched before every
        // lookup.
        cli::SetLanguage(UiLanguage::English);
        const std::string english = cli::LineSettingsErrorText(e);
        cli::SetLanguage(UiLanguage::Russian);
        const std::string russian = cli::LineSettingsErrorText(e);
        EXPECT_FALSE(english.empty()) << static_cast<int>(e);
        EXPECT_NE(russian, english) << static_cast<int>(e);
    }
    cli::SetLanguage(UiLanguage::Russian);
    // Exact texts pin the wording and show that the offending argument is quoted in the message.
    EXPECT_EQ(cli::HostPortErrorText(HostPortError::NoPort, "plc:"), "'plc:': после : нет порта");
    // The test ends with English selected, which leaves later tests in the same process in
    // English.
    cli::SetLanguage(UiLanguage::English);
    EXPECT_EQ(cli::LineSettingsErrorText(LineSettingsError::ComPort), std::string("the port number must be 1-255"));
    EXPECT_EQ(cli::HostPortErrorText(HostPortError::NoPort, "plc:"), "'plc:': no port after :");
}
