/*
 * Gives the main frame two device commands, line listening and recording a document's values to a
 * file, and keeps a status bar label that names the file of every running recording.
 * InstallLineCommands binds the command ids to handlers. The recording command starts or stops a
 * ValueRecording on the active document. The label is rebuilt from all open documents whenever a
 * recording starts, ends or is destroyed, and it is looked up again each time by its object name
 * rather than kept in a variable.
 */
#include "line_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include "commands.h"
#include "document.h"
#include "line_monitor.h"
#include "main_window.h"
#include "prompts.h"
#include "value_recording.h"

namespace nlt {

namespace {

// Object name by which RecordingIndicator finds the label among the status bar's direct children;
// creating and finding the label both depend on it.
const QString kIndicatorName = QStringLiteral("recordingIndicator");

// Rebuilds the label from scratch on each call, so it never drifts from the documents' actual
// recordings. With two documents recording "a.csv" and "b.csv", the text ends in "a.csv, b.csv".
void UpdateRecordingIndicator(CMainFrame& frame) {
    QStringList names;
    for (const auto& d : frame.Documents())
        if (const ValueRecording* r = ValueRecording::Of(*d)) names << QFileInfo(r->Path()).fileName();
    QLabel* label = RecordingIndicator(frame);
    if (names.isEmpty()) {
        // With no recording left, the label is deleted rather than hidden; deleting a null pointer
        // does nothing when no label existed.
        delete label;
        return;
    }
    if (label == nullptr) {
        label = new QLabel;
        label->setObjectName(kIndicatorName);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
        // Added as a permanent widget, so temporary status messages such as the "recording ended"
        // text do not cover it.
        frame.statusBar()->addPermanentWidget(label);
    }
    label->setText(QCoreApplication::translate("LineCommands", "Запись в файл: ") + names.join(QStringLiteral(", ")));
    label->show();
}

// The file of a new recording, next to the document, named after it.
QString ProposedRecordingFile(const nltDocument& d) {
    // An unsaved document has an empty path, so its title serves as the base name and the current
    // directory as the folder. Example: "/data/pump.nlt" gives "/data/pump.csv"; an unsaved "Doc1"
    // gives "<current dir>/Doc1.csv". completeBaseName keeps inner dots, so "a.b.nlt" gives
    // "a.b.csv".
    const QFileInfo info(d.Path().isEmpty() ? d.Title() : d.Path());
    const QString folder = d.Path().isEmpty() ? QDir::currentPath() : info.absolutePath();
    return QDir(folder).filePath(info.completeBaseName() + QStringLiteral(".csv"));
}

// A second use of the command on a recording document stops that recording instead of starting
// another, so each document runs at most one recording.
void ToggleRecording(CMainFrame& frame) {
    nltDocument* d = frame.ActiveDocument();
    if (d == nullptr) return;
    if (ValueRecording* running = ValueRecording::Of(*d)) {
        running->Stop();
        return;
    }
    Prompts::FileDialog dialog;
    dialog.caption = QCoreApplication::translate("LineCommands", "Записывать значения в файл");
    dialog.initial = ProposedRecordingFile(*d);
    dialog.filter = QCoreApplication::translate("LineCommands", "Файлы CSV (*.csv);;Все файлы (*)");
    dialog.save = true;
    QString path = Prompts::Current().ChooseFile(&frame, dialog);
    if (path.isEmpty()) return;
    // ".csv" is added only when the name has no suffix and no such file exists. "log" becomes
    // "log.csv", but an existing suffixless "log" is kept as chosen.
    if (QFileInfo(path).suffix().isEmpty() && !QFileInfo::exists(path)) path += QStringLiteral(".csv");
    QString error;
    ValueRecording* recording = ValueRecording::Start(*d, path, &error);
    if (recording == nullptr) {
        Prompts::Current().Message(&frame, ApplicationTitle(), ValueRecording::FailureText(path, error));
        // The command states are refreshed after a failed start as well as after a successful one.
        frame.UpdateCommands();
        return;
    }
    CMainFrame* f = &frame;
    // The recording may already be gone when "ended" arrives. The guarded pointer then yields an
    // empty file name and zero rows instead of being dereferenced.
    QPointer<ValueRecording> watched(recording);
    QObject::connect(recording, &ValueRecording::ended, f, [f, watched](const QString& failure) {
        const QString file = watched ? QFileInfo(watched->Path()).fileName() : QString();
        const size_t rows = watched ? watched->Rows() : 0;
        // The indicator and command states are refreshed before any message is shown, so they
        // already reflect the end while a failure box is open.
        UpdateRecordingIndicator(*f);
        f->UpdateCommands();
        if (!failure.isEmpty()) {
            Prompts::Current().Message(f, ApplicationTitle(), ValueRecording::FailureText(file, failure));
            return;
        }
        f->statusBar()->showMessage(
            QCoreApplication::translate("LineCommands", "Запись значений в файл %1 закончена, строк: %2")
                .arg(file)
                .arg(rows),
            5000);
    });
    // A document that closes takes its recording with it.
    QObject::connect(recording, &QObject::destroyed, f,
                     [f] { QTimer::singleShot(0, f, [f] { UpdateRecordingIndicator(*f); }); });
    // Both are also refreshed here, right after the start, so the new file name appears at once.
    UpdateRecordingIndicator(frame);
    frame.UpdateCommands();
}

void Listen(CMainFrame& frame) {
    nltDocument* d = frame.ActiveDocument();
    QSettings settings;
    opcDeviceInfo device;
    // The device record is copied only when a document is active; without one the sheet receives
    // null and shows the defaults.
    if (d != nullptr) device = d->Doc().GetDevice();
    dlgListenLine sheet(settings, d != nullptr ? &device : nullptr, &frame);
    if (sheet.exec() != QDialog::Accepted) return;
    const ListenSettings line = sheet.Settings();
    // Without a document the window receives no tags and no title, so its rows show frames only.
    auto* window = new LineMonitorWindow(line, d != nullptr ? d->Doc().GetTags() : std::vector<opcTagInfo>{},
                                         d != nullptr ? d->Title() : QString(), &frame);
    // The frame is the parent for ownership, but the window flag makes the monitor a separate
    // top-level window.
    window->setWindowFlag(Qt::Window);
    if (const LinkError error = window->Start(); error != LinkError::None) {
        // A window that could not open its port is deleted here and never shown; a shown window is
        // deleted by the window itself when closed.
        delete window;
        Prompts::Current().Message(&frame, ApplicationTitle(),
                                   LineMonitorWindow::OpenFailureText(line.portNumber, error));
        return;
    }
    window->show();
}

}  // namespace

QLabel* RecordingIndicator(const CMainFrame& frame) {
    // Searches only the status bar's direct children; addPermanentWidget reparents the label
    // there.
    return frame.statusBar()->findChild<QLabel*>(kIndicatorName, Qt::FindDirectChildrenOnly);
}

void InstallLineCommands(CMainFrame& frame) {
    CMainFrame* f = &frame;
    // Each lambda captures the frame pointer, so the handlers assume the frame outlives its
    // command table.
    f->SetCommandHandler(cmd::ListenLine, [f] { Listen(*f); });
    f->SetCommandHandler(
        cmd::RecordValues, [f] { ToggleRecording(*f); },
        [f] {
            const nltDocument* d = f->ActiveDocument();
            if (d == nullptr) return false;
            const DeviceSession& session = d->Doc().Session();
            // Recording can be started only on a document whose session is polling, and stopped
            // while it records. Any other running job, or no job, leaves the command unavailable.
            return ValueRecording::Of(*d) != nullptr || (session.JobRunning() && session.Job() == SessionJob::Polling);
        },
        [f] { return f->ActiveDocument() != nullptr && ValueRecording::Of(*f->ActiveDocument()) != nullptr; });
}

}  // namespace nlt
