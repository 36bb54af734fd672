#include <QApplication>
#include <cstdio>
#include <cstring>

#include "application.h"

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
    nlt::nltConfigApp theApp;
    if (!theApp.InitInstance(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
