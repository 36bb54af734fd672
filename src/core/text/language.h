// The language of the user interface, chosen from the locale variables the way
// Linux programs read them, without asking the C library: the choice also
// holds on a machine where no locale has been generated.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace nlt {

enum class UiLanguage { Russian, English };

// Reads LANGUAGE (the first entry of its colon list), LC_ALL, LC_MESSAGES and
// LANG, in that order; the first that is set and not empty decides. Russian
// for a value naming ru ("ru", "ru_RU.UTF-8", "ru@..."), English for anything
// else, C and POSIX included, and when none is set. `lookup` returns a
// variable's value, or nullptr when it is not set.
UiLanguage LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup);
// The same over the process environment.
UiLanguage LanguageFromEnvironment();

// "ru" or "en" (the --lang option's values); nothing for any other text.
std::optional<UiLanguage> ParseLanguageName(std::string_view name);

}  // namespace nlt
