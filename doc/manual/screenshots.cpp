// Takes the manual's screenshots from the program itself, offscreen, in one
// interface language: the main window polling the sample document (served by
// a simulated device on a pseudo-terminal), the connection sheet, the
// comparison tab and the device search dialog.
//
// Usage: nlt_manual_shots ru|en OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "app/device/compare_view.h"
#include "app/device/connect_dialog.h"
#include "app/device/device_read_command.h"
#include "app/device/scan_dialog.h"
#include "app/device/serial_page.h"
#include "application.h"
#include "child_frame.h"
#include "commands.h"
#include "docio/docio.h"
#include "language.h"
#include "link/port_map.h"
#include "main_window.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

namespace {

// Number of the port under which the pseudo-terminal is entered in the settings (Ports/COM200) and
// in the port map; AcceptSheetLater picks it in the sheet.
constexpr unsigned kPort = 200;

// Checks cond before each slice of up to 20 ms of event processing plus a 5 ms sleep. Returns
// false once more than timeoutMs has passed without it, and true at once if it already holds.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps events flowing for ms so that timers, repaints and worker results land before a picture is
// taken.
void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Grabs the widget as it paints now and writes a PNG at compression 9. On failure the path goes to
// stderr and false marks the run as failed.
bool Save(QWidget* widget, const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    if (widget->grab().save(path, "PNG", 9)) return true;
    std::fprintf(stderr, "nlt_manual_shots: cannot write %s\n", qPrintable(path));
    return false;
}

// Accepts the connection sheet on the simulated port once it is shown; `shot`
// names the picture to take of it first (none when empty).
void AcceptSheetLater(const QString& folder, const QString& shot, bool* ok) {
    // A zero timer fires only when the event loop runs again, which is inside the modal loop of
    // the sheet opened by the command run next. If the modal widget is not a connection sheet, the
    // timer does nothing.
    QTimer::singleShot(0, [folder, shot, ok] {
        auto* sheet = qobject_cast<nlt::dlgConnect*>(QApplication::activeModalWidget());
        if (sheet == nullptr) return;
        sheet->SerialPage()->SelectPort(kPort);
        // Lets the sheet repaint with the chosen port before it is grabbed.
        Settle(100);
        if (!shot.isEmpty() && !Save(sheet, folder, shot)) *ok = false;
        sheet->accept();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    // Exit code 2 means wrong arguments; 1 means any other failure.
    if (argc != 3 || (QByteArray(argv[1]) != "ru" && QByteArray(argv[1]) != "en")) {
        std::fprintf(stderr, "usage: nlt_manual_shots ru|en OUTPUT_FOLDER\n");
        return 2;
    }
    const bool english = QByteArray(argv[1]) == "en";
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir scratch;
    // The journal of this run and its settings stay in a scratch folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(scratch.filePath("state")));
    // Both variables must be set before QApplication is built, since that picks the platform.
    // Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nlt::nltConfigApp::SetIdentity();
    // Settings of this run go to the scratch folder, which QTemporaryDir removes when main
    // returns.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("settings"));
    nlt::InstallTranslators(app, english ? nlt::UiLanguage::English : nlt::UiLanguage::Russian);
    // A fixed font keeps the pictures alike from machine to machine.
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    if (!QDir().mkpath(folder)) return 1;

    nlt::nltConfigDoc served;
    if (!nlt::LoadDocument(NLT_SAMPLES_DIR "/sample.nlt", served)) return 1;
    nlt::sim::DeviceSimulator device(served, {});
    // StartPty gives the path of the terminal the simulator answers on.
    const std::string pty = device.StartPty();
    {
        // The entry is written in its own scope, so this QSettings object is gone before the
        // window reads the settings.
        QSettings settings;
        settings.setValue(QStringLiteral("Ports/COM%1").arg(kPort), QString::fromStdString(pty));
    }
    // The port map resolves COM200 for jobs that open the line without a dialog.
    nlt::SetPortMapEntry(kPort, pty);

    bool ok = true;
    {
        // The window and its documents live in this scope, so they are gone before the device
        // stops and the port map is cleared.
        nlt::CMainFrame frame;
        frame.resize(900, 600);
        frame.show();
        nlt::CChildFrame* grid = frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt");
        if (grid == nullptr) return 1;
        nlt::nltDocument& document = *grid->Document();
        Settle(200);

        // Must be scheduled before StartPolling, because that command opens the modal sheet and
        // waits there until it closes.
        AcceptSheetLater(folder, QStringLiteral("connect.png"), &ok);
        frame.RunCommand(nlt::cmd::StartPolling);
        // The new result is computed first, so each later step still runs after an earlier
        // failure, and `ok` stays false.
        ok = WaitUntil([&] { return document.Doc().Session().JobRunning(); }) && ok;
        // Two seconds of polling fill the grid and panes before the shot.
        Settle(2000);
        ok = Save(&frame, folder, QStringLiteral("main-polling.png")) && ok;
        // Polling stops so that the comparison can run its own read of the device.
        document.Doc().Session().StopAndWait();
        frame.UpdateCommands();

        // Two set points that differ on the device.
        device.Set(nlt::sim::Table::HoldingRegisters, 16, 950);
        device.Set(nlt::sim::Table::HoldingRegisters, 19, 175);
        // An empty name accepts the sheet without taking a picture of it.
        AcceptSheetLater(folder, QString(), &ok);
        frame.RunCommand(nlt::cmd::CompareDevice);
        nlt::nltCompareView* view = nullptr;
        // Done once the comparison window holds its view and the document has no device read run
        // left.
        ok = WaitUntil([&] {
                 nlt::CChildFrame* w = nlt::ComparisonWindow(frame, document);
                 view = w ? qobject_cast<nlt::nltCompareView*>(w->Content()) : nullptr;
                 return view != nullptr && nlt::DeviceReadRun::Of(document) == nullptr;
             }) && ok;
        Settle(300);
        ok = Save(&frame, folder, QStringLiteral("compare.png")) && ok;

        QSettings settings;
        // Shown without a modal loop, so the shot can be taken right after it paints.
        nlt::dlgScanDevice scan(document.Doc(), settings, &frame);
        scan.show();
        Settle(200);
        ok = Save(&scan, folder, QStringLiteral("scan.png")) && ok;
        document.Doc().Session().StopAndWait();
    }
    // The device stops only after the window scope has closed.
    device.Stop();
    nlt::SetPortMapEntries({});
    if (!ok) std::fprintf(stderr, "nlt_manual_shots: a screenshot could not be taken\n");
    return ok ? 0 : 1;
}
