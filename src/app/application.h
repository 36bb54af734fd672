// The application object: settings identity, start-up order and the debug level.
#pragma once

#include <QStringList>
#include <memory>

namespace nlt {

class CMainFrame;

class nltConfigApp {
public:
    nltConfigApp();
    ~nltConfigApp();

    // Organisation and application names under which QSettings keeps every value.
    static void SetIdentity();

    // Start-up: main window, the document named by the arguments, else the
    // documents of the last run, else the new-document dialog; then the window
    // is shown and the debug level is read. False when start-up failed.
    bool InitInstance(const QStringList& arguments);

    CMainFrame* MainFrame() const { return frame_.get(); }
    int DebugLevel() const { return m_nDebugLevel; }

private:
    std::unique_ptr<CMainFrame> frame_;
    int m_nDebugLevel = 0;
};

}  // namespace nlt
