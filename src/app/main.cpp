/*
 * Starts the application. "--version" is answered before any GUI object exists. After that it
 * creates QApplication, sets the identity, installs translators for the stored language, and runs
 * the event loop once the application instance has initialised with the remaining arguments.
 */
#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstring>

#include "application.h"
#include "language.h"

int main(int argc, char* argv[]) {
    // Answered before QApplication exists, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("nltconfig %s\n", NLT_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    nlt::nltConfigApp::SetIdentity();
    {
        QSettings settings;
        nlt::InstallTranslators(app, nlt::EffectiveLanguage(nlt::StoredLanguageChoice(settings)));
    }
    nlt::nltConfigApp theApp;
    if (!theApp.InitInstance(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
