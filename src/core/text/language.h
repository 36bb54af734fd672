// Which language a user interface speaks, from the environment as Linux
// programs read it: LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG,
// the first that is set and not empty. Russian for "ru..." values, English
// for anything else ("C", "POSIX", "en_US.UTF-8", "de_DE"). The variables are
// read themselves, so the rule also holds where no locale was generated.
#pragma once

#include <functional>
#include <string>

namespace nlt {

enum class UiLanguage { Russian, English };

// `lookup` gives a variable's value, nullptr when it is not set (getenv).
UiLanguage LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup);
UiLanguage LanguageFromEnvironment();

// "ru" and "en"; ParseLanguage takes them back (false for anything else).
const char* LanguageCode(UiLanguage language);
bool ParseLanguage(const std::string& code, UiLanguage& out);

}  // namespace nlt
