/*
 * Picks the interface language from the locale variables in priority order. The variable lookup is
 * a parameter, and the no-argument form passes getenv. The --lang option's two names are also
 * mapped.
 */
#include "text/language.h"

#include <cstdlib>
#include <string>

namespace nlt {

namespace {

bool NamesRussian(std::string_view locale) {
    if (locale.substr(0, 2) != "ru") return false;
    // Counts only "ru" followed by nothing, a territory, a codeset or a modifier: "ru_RU" and
    // "ru@x" match, "rus" does not.
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@';
}

}  // namespace

UiLanguage LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value == nullptr) continue;
        std::string_view text(value);
        // Only LANGUAGE's first entry decides: "en:ru" gives English, while ":ru" has an empty
        // first entry and falls through to LC_ALL.
        if (std::string_view(name) == "LANGUAGE") text = text.substr(0, text.find(':'));
        if (text.empty()) continue;
        return NamesRussian(text) ? UiLanguage::Russian : UiLanguage::English;
    }
    return UiLanguage::English;
}

UiLanguage LanguageFromEnvironment() {
    return LanguageFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

std::optional<UiLanguage> ParseLanguageName(std::string_view name) {
    if (name == "ru") return UiLanguage::Russian;
    if (name == "en") return UiLanguage::English;
    return std::nullopt;
}

}  // namespace nlt
