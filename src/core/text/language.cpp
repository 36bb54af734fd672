#include "text/language.h"

#include <cstdlib>

namespace nlt {

UiLanguage LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value == nullptr || *value == '\0') continue;
        std::string v(value);
        if (std::string(name) == "LANGUAGE") v = v.substr(0, v.find(':'));
        if (v.empty()) continue;
        return v.rfind("ru", 0) == 0 ? UiLanguage::Russian : UiLanguage::English;
    }
    return UiLanguage::English;
}

UiLanguage LanguageFromEnvironment() {
    return LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

const char* LanguageCode(UiLanguage language) { return language == UiLanguage::Russian ? "ru" : "en"; }

bool ParseLanguage(const std::string& code, UiLanguage& out) {
    if (code == "ru") out = UiLanguage::Russian;
    else if (code == "en") out = UiLanguage::English;
    else return false;
    return true;
}

}  // namespace nlt
