#include "application.h"

#include <QCoreApplication>
#include <QSettings>

#include "bell.h"
#include "device/port_enumeration.h"
#include "log/log.h"
#include "main_window.h"
#include "settings_keys.h"

namespace nlt {

nltConfigApp::nltConfigApp() = default;
nltConfigApp::~nltConfigApp() { RemoveDesktopBell(); }

void nltConfigApp::SetIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("KB Telmar"));
    QCoreApplication::setApplicationName(QStringLiteral("NLTConfig"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NLT_VERSION));
}

bool nltConfigApp::InitInstance(const QStringList& arguments) {
    SetIdentity();
    // Until the setting is read only level-0 lines are shown.
    m_nDebugLevel = 0;
    SetDebugLevel(0);
    // The user's port map holds for every job from the start, also those that
    // open their line without a dialog (the register window, a line started
    // from the Lines pane, a grid write).
    {
        QSettings settings;
        LoadPortMap(settings);
    }

    frame_ = std::make_unique<CMainFrame>();
    InstallDesktopBell();

    QString file;
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1Char('-'))) continue;  // switches of other launchers are ignored
        file = arg;
        break;
    }
    if (file.isEmpty()) {
        if (!frame_->RestoreMdiState()) frame_->ShowNewDocumentDialog();
    } else if (frame_->OpenDocumentFile(file) == nullptr) {
        frame_.reset();
        return false;
    }

    frame_->RestoreWorkspace();
    frame_->show();

    m_nDebugLevel = QSettings().value(key::DebugLevel, key::kDefaultDebugLevel).toInt();
    SetDebugLevel(m_nDebugLevel);
    return true;
}

}  // namespace nlt
