// The interface language from the environment's variables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text/language.h"

namespace nlt {
namespace {

TEST(Language, FromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        UiLanguage expected;
    } cases[] = {
        {{}, UiLanguage::English},
        {{{"LANG", "ru_RU.UTF-8"}}, UiLanguage::Russian},
        {{{"LANG", "en_US.UTF-8"}}, UiLanguage::English},
        {{{"LANG", "C"}}, UiLanguage::English},
        {{{"LANG", "de_DE.UTF-8"}}, UiLanguage::English},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}}, UiLanguage::English},            // LC_ALL before LANG
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ru_UA"}}, UiLanguage::Russian},   // LC_MESSAGES before LANG
        {{{"LC_ALL", ""}, {"LANG", "ru_RU"}}, UiLanguage::Russian},                  // an empty one is skipped
        {{{"LANGUAGE", "ru:en"}, {"LC_ALL", "en_US.UTF-8"}}, UiLanguage::Russian},    // LANGUAGE's first entry
        {{{"LANGUAGE", "en_GB:ru"}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::English},
        {{{"LANGUAGE", ":ru"}, {"LANG", "en_US"}}, UiLanguage::English},              // an empty first entry
    };
    for (const Case& c : cases) {
        const UiLanguage got = LanguageFromEnvironment([&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.env);
    }
    UiLanguage parsed = UiLanguage::English;
    EXPECT_TRUE(ParseLanguage("ru", parsed));
    EXPECT_EQ(parsed, UiLanguage::Russian);
    EXPECT_FALSE(ParseLanguage("de", parsed));
    EXPECT_STREQ(LanguageCode(UiLanguage::English), "en");
}

}  // namespace
}  // namespace nlt
