/*
 * Keeps the interface-language choice in QSettings under one key and resolves System through the
 * environment. InstallTranslators records the language with SetInterfaceLanguage, then loads the
 * matching translator into the application.
 */
#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include "interface_texts.h"

namespace nlt {

namespace {

// Written as "system", "ru" or "en".
const QString kLanguageKey = QStringLiteral("Settings/InterfaceLanguage");

// The translator is parented to the app, so it lives as long as the app. One that fails to load is
// deleted at once and never installed.
bool Install(QCoreApplication& app, const QString& file, const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(file, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace

// Any other stored value, including "system" or a missing key, reads as System.
LanguageChoice StoredLanguageChoice(QSettings& settings) {
    const QString v = settings.value(kLanguageKey).toString();
    if (v == QLatin1String("ru")) return LanguageChoice::Russian;
    if (v == QLatin1String("en")) return LanguageChoice::English;
    return LanguageChoice::System;
}

void StoreLanguageChoice(QSettings& settings, LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::System: settings.setValue(kLanguageKey, QStringLiteral("system")); break;
        case LanguageChoice::Russian: settings.setValue(kLanguageKey, QStringLiteral("ru")); break;
        case LanguageChoice::English: settings.setValue(kLanguageKey, QStringLiteral("en")); break;
    }
}

UiLanguage EffectiveLanguage(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::Russian: return UiLanguage::Russian;
        case LanguageChoice::English: return UiLanguage::English;
        case LanguageChoice::System: break;
    }
    return LanguageFromEnvironment();
}

// SetInterfaceLanguage runs first, whatever loads. English loads the program's texts from the
// ":/i18n" resource folder. Russian loads Qt's own translations from Qt's translations path. The
// language passed in is returned unchanged.
UiLanguage InstallTranslators(QCoreApplication& app, UiLanguage language) {
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    SetInterfaceLanguage(language);  // the words the views give the core's own English texts
    if (language == UiLanguage::English) {
        Install(app, QStringLiteral("nltconfig_en"), QStringLiteral(":/i18n"));
    } else {
        Install(app, QStringLiteral("qtbase_ru"), qtFolder);
    }
    return language;
}

}  // namespace nlt
