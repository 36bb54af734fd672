#include <QApplication>

#include "application.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    nlt::nltConfigApp::SetIdentity();
    nlt::nltConfigApp theApp;
    if (!theApp.InitInstance(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
