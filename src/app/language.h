// The desktop program's interface language: the setting "Язык интерфейса"
// (System, Русский, English), System following the environment. Read once at
// start: a change takes effect at the next start.
#pragma once

#include <QString>

#include "text/language.h"

class QCoreApplication;
class QSettings;

namespace nlt {

enum class LanguageChoice { System, Russian, English };

LanguageChoice StoredLanguageChoice(QSettings& settings);
void StoreLanguageChoice(QSettings& settings, LanguageChoice choice);

// The language a choice stands for now.
UiLanguage EffectiveLanguage(LanguageChoice choice);

// Installs the translators of `language` into `app`: for English the
// program's own English texts (built into the program); for Russian, the
// source language, Qt's own Russian texts (file dialogs, standard buttons),
// when the system has them. Returns the language installed.
UiLanguage InstallTranslators(QCoreApplication& app, UiLanguage language);

// The language the program's texts are shown in now: InterfaceLanguage() of
// views/interface_texts.h, which InstallTranslators sets.

}  // namespace nlt
