// The interface language from the locale variables, read as given.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text/language.h"

using namespace nlt;

TEST(Language, FromTheLocaleVariables) {
    struct Case {
        const char* name;
        // Only the variables listed here are set; every other one reads as unset.
        std::map<std::string, std::string> set;
        UiLanguage expected;
    } cases[] = {
        {"nothing set", {}, UiLanguage::English},
        {"LANG ru", {{"LANG", "ru_RU.UTF-8"}}, UiLanguage::Russian},
        {"LANG ru without a country", {{"LANG", "ru"}}, UiLanguage::Russian},
        {"LANG en", {{"LANG", "en_US.UTF-8"}}, UiLanguage::English},
        {"LANG C", {{"LANG", "C"}}, UiLanguage::English},
        {"LANG POSIX", {{"LANG", "POSIX"}}, UiLanguage::English},
        {"LANG C.UTF-8", {{"LANG", "C.UTF-8"}}, UiLanguage::English},
        {"not ru, only like it", {{"LANG", "rw_RW.UTF-8"}}, UiLanguage::English},
        {"LC_ALL over LANG", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::English},
        {"LC_ALL C over LANG ru", {{"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::English},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, UiLanguage::Russian},
        {"LC_ALL over LC_MESSAGES", {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, UiLanguage::English},
        {"empty LC_ALL is skipped", {{"LC_ALL", ""}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::Russian},
        {"empty LANGUAGE is skipped", {{"LANGUAGE", ""}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::Russian},
        {"LANGUAGE first", {{"LANGUAGE", "ru:en"}, {"LC_ALL", "en_US.UTF-8"}}, UiLanguage::Russian},
        {"LANGUAGE's first entry only", {{"LANGUAGE", "en:ru"}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::English},
        {"LANGUAGE with an empty first entry", {{"LANGUAGE", ":en"}, {"LANG", "ru_RU.UTF-8"}}, UiLanguage::Russian},
        {"LANGUAGE ru_RU", {{"LANGUAGE", "ru_RU"}}, UiLanguage::Russian},
        {"modifier", {{"LANG", "ru_UA.UTF-8@euro"}}, UiLanguage::Russian},
    };
    // Going by these cases, LANGUAGE (its first entry) decides first, then LC_ALL, LC_MESSAGES and
    // LANG; empty values are skipped, and C, POSIX and C.UTF-8 all give English.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup answers from the case's map and gives nullptr for any variable not in it.
        EXPECT_EQ(LanguageFromEnvironment([&](const char* variable) -> const char* {
                      const auto at = c.set.find(variable);
                      // The pointer stays valid because the case's map outlives the call.
                      return at == c.set.end() ? nullptr : at->second.c_str();
                  }),
                  c.expected);
    }
}

TEST(Language, Names) {
    EXPECT_EQ(ParseLanguageName("ru"), UiLanguage::Russian);
    EXPECT_EQ(ParseLanguageName("en"), UiLanguage::English);
    // Only the exact lowercase codes are accepted, so "RU", "ru_RU", the empty string and full
    // names all give nullopt; the streamed name labels a failure.
    for (const char* bad : {"", "RU", "de", "ru_RU", "english"}) EXPECT_EQ(ParseLanguageName(bad), std::nullopt) << bad;
}
