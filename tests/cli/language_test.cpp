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

const std::string kSample = std::string(NLT_SAMPLES_DIR) + "/sample.nlt";

// Runs nltconfig-cli under a clean locale plus `locale` ("LANG=C", ...);
// standard error is merged into the output.
test::ShellResult RunUnder(const std::string& locale, const std::string& args) {
    return test::RunShell("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + locale + " timeout 60 " +
                          std::string(NLT_BIN_DIR) + "/nltconfig-cli " + args + " 2>&1 </dev/null");
}

struct LanguageCase {
    const char* name;
    std::string locale;
    std::string before;  // global options before the command name
    std::string after;   // ... and after it
    bool russian;
};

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

TEST_P(Language, CoreMessagesFollowIt) {
    const LanguageCase& c = GetParam();
    nltConfigDoc doc;
    ASSERT_TRUE(LoadDocument(kSample, doc));
    sim::DeviceSimulator device(doc, {});
    const std::string port = device.StartPty();

    const auto upload =
        RunUnder(c.locale, c.before + " upload " + kSample + " --port " + port + " --timeout 30 --no " + c.after);
    EXPECT_EQ(upload.code, 0) << upload.out;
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

INSTANTIATE_TEST_SUITE_P(Cases, Language, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LanguageOption, OnlyRuOrEn) {
    for (const char* args : {"--lang de show x.nlt", "--lang", "show x.nlt --lang=", "--lang RU --version"}) {
        SCOPED_TRACE(args);
        const auto r = RunUnder("LANG=C", args);
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("--lang"), std::string::npos) << r.out;
    }
    EXPECT_EQ(RunUnder("LANG=C", "--lang ru --version").code, 0);
}

// The usage messages of the line flags stay English under either language.
TEST(UsageTexts, EveryLineSettingsRefusalIsWordedInEnglish) {
    for (UiLanguage language : {UiLanguage::Russian, UiLanguage::English}) {
        cli::SetLanguage(language);
        EXPECT_STREQ(cli::LineSettingsErrorText(LineSettingsError::None), "");
        for (LineSettingsError e : {LineSettingsError::ComPort, LineSettingsError::BaudRate, LineSettingsError::Parity,
                                    LineSettingsError::StopBits, LineSettingsError::Host, LineSettingsError::Port,
                                    LineSettingsError::ReadGap, LineSettingsError::PollPeriod})
            EXPECT_STRNE(cli::LineSettingsErrorText(e), "") << static_cast<int>(e);
        EXPECT_EQ(cli::LineSettingsErrorText(LineSettingsError::ComPort), std::string("the port number must be 1-255"));
        EXPECT_EQ(cli::HostPortErrorText(HostPortError::NoPort, "plc:"), "'plc:': no port after :");
    }
}
