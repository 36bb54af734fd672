/*
 * Implements the compare and read commands over DeviceReadRun, a QObject parented to the document
 * that starts a DeviceReadJob and polls it every 50 ms on the user-interface thread. A command
 * first asks Of() for a pending run of its own kind and stops it instead. Otherwise StartReading
 * refuses while the session has another job, asks before replacing modified values, shows the
 * connection sheet if needed and starts the run. When Tick sees the job finished it joins it,
 * marks the run delivered, calls the finished callback (ReadingUsable, then ShowComparison or
 * StoreReading) and deletes itself later.
 */
#include "device_read_command.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStatusBar>

#include <exception>
#include <string>
#include <vector>

#include "child_frame.h"
#include "compare_view.h"
#include "connect_dialog.h"
#include "document.h"
#include "link/frame_log.h"
#include "link_indicator.h"
#include "log/format.h"
#include "log/log.h"
#include "main_window.h"
#include "port_enumeration.h"
#include "prompts.h"
#include "protocol/frames.h"
#include "serial_page.h"
#include "session/write_handover.h"
#include "tab_groups.h"
#include "text/encoding.h"

namespace nlt {

// The translation context of the texts below.
class DeviceReadCommand {
    Q_DECLARE_TR_FUNCTIONS(nlt::DeviceReadCommand)
};

namespace {

QString CompareAction() { return DeviceReadCommand::tr("Сравнение с устройством"); }
QString ReadAction() { return DeviceReadCommand::tr("Чтение из устройства"); }

// Polling and None share the closing return; Upload, Reading and Writing each get their own
// phrase.
QString JobName(SessionJob job) {
    switch (job) {
        case SessionJob::Upload: return DeviceReadCommand::tr("идёт загрузка параметров в устройство");
        case SessionJob::Reading: return DeviceReadCommand::tr("идёт чтение параметров из устройства");
        case SessionJob::Writing: return DeviceReadCommand::tr("идёт запись значения в устройство");
        case SessionJob::Polling:
        case SessionJob::None: break;
    }
    return DeviceReadCommand::tr("идёт опрос устройства");
}

// Starts a reading of the document after the checks every reading makes;
// nullptr when it was refused or cancelled (the user has been told why).
DeviceReadRun* StartReading(CMainFrame& frame, nltDocument& document, DeviceReadRun::Kind kind,
                            DeviceReadRun::Finished finished) {
    const bool compare = kind == DeviceReadRun::Kind::Compare;
    const QString action = compare ? CompareAction() : ReadAction();
    const SessionJob job = document.Doc().Session().Job();
    // Checked here so the user sees the refusal before any prompt or sheet; Start reports a job
    // found at start time through `running` as well.
    if (job != SessionJob::None) {
        Prompts::Current().Message(&frame, ApplicationTitle(), ReadRefusedText(action, job));
        return nullptr;
    }
    // A comparison leaves the document's values and any queued write alone, so only a reading asks
    // and drops.
    if (!compare) {
        // The reading replaces the document's values: unsaved edits go only when the user says so.
        if (document.IsModified() &&
            !Prompts::Current().AskYesNo(&frame, ApplicationTitle(),
                                         DeviceReadCommand::tr("Документ изменён. Заменить значения параметров в "
                                                               "документе значениями из устройства? Несохранённые "
                                                               "изменения будут потеряны.")))
            return nullptr;
        // A write still waiting is not sent after the values it was typed over are replaced.
        document.Doc().Session().DropQueuedWrite(WriteDropCause::ReadFromDevice);
    }
    // ReadOptionsFromSettings reads the port map and the early-end setting from this same settings
    // object once the sheet has closed.
    QSettings settings;
    if (!ConfirmLine(document, settings, &frame)) return nullptr;
    const QString status = (compare ? DeviceReadCommand::tr("Сравнение с устройством: чтение параметров (%1)...")
                                    : DeviceReadCommand::tr("Чтение параметров из устройства (%1)..."))
                               .arg(document.Title());
    // Filled by Start only on refusal: `running` names the job that blocked it, `error` holds the
    // exception text when the thread failed to start; an empty error falls back to the refusal
    // sentence.
    SessionJob running = SessionJob::None;
    QString error;
    DeviceReadRun* run =
        DeviceReadRun::Start(frame, document, kind, ReadOptionsFromSettings(settings, compare),
                             status, std::move(finished), &running, &error);
    if (run == nullptr) {
        const QString text = error.isEmpty() ? ReadRefusedText(action, running)
                                             : DeviceReadCommand::tr("%1 не началось: %2").arg(action, error);
        Prompts::Current().Message(&frame, ApplicationTitle(), text);
    }
    // Called on both outcomes, so the menu commands reflect whether a run now exists.
    frame.UpdateCommands();
    return run;
}

// Tells the user why a reading gave nothing; true when it has something to show.
bool ReadingUsable(CMainFrame& frame, DeviceReadRun& run, const QString& action) {
    // The link error is checked first, because `finished` gets the run even when the line never
    // opened.
    if (run.Job()->Error() != LinkError::None) {
        // The next reading shows the connection sheet again, to set the line right.
        run.Document().SetLineConfirmed(false);
        const QString cause = LinkErrorCause(run.Job()->Error());
        Prompts::Current().Message(&frame, ApplicationTitle(),
                                   DeviceReadCommand::tr("%1 не выполнено: не удалось открыть линию устройства%2.")
                                       .arg(action, cause.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(cause)));
        return false;
    }
    // A stop requested by the user, or a job that ended without completing its reading, gives only
    // a five-second status message rather than a box.
    if (run.Stopped() || !run.Job()->Reading().done) {
        if (frame.statusBar())
            frame.statusBar()->showMessage(DeviceReadCommand::tr("%1 остановлено").arg(action), 5000);
        return false;
    }
    return true;
}

void ShowComparison(CMainFrame& frame, const std::shared_ptr<nltDocument>& document, const DeviceReading& reading);

void StartComparison(CMainFrame& frame, const std::shared_ptr<nltDocument>& document) {
    // Pointers are captured because the lambda outlives this call.
    CMainFrame* f = &frame;
    // The run belongs to the document, so the document is alive when it finishes.
    nltDocument* d = document.get();
    StartReading(frame, *document, DeviceReadRun::Kind::Compare, [f, d](DeviceReadRun& run) {
        if (!ReadingUsable(*f, run, CompareAction())) return;
        // The loop finds the document's shared_ptr among the frame's open documents, which
        // ShowComparison needs to build a tab; when none matches, nothing is shown.
        for (const auto& open : f->Documents())
            if (open.get() == d) ShowComparison(*f, open, run.Job()->Reading());
    });
}

void ShowComparison(CMainFrame& frame, const std::shared_ptr<nltDocument>& document, const DeviceReading& reading) {
    // An existing comparison tab is reused, and only its reading is replaced.
    CChildFrame* window = ComparisonWindow(frame, *document);
    if (window == nullptr) {
        auto* view = new nltCompareView(*document);
        window = new CChildFrame(document, view, QStringLiteral(" - ") + CompareAction());
        // Beside the document's grid, in the same tab group.
        int group = -1;
        // The first window of the document that has a grid view decides the group; -1 is passed
        // when none has one.
        for (CChildFrame* w : frame.WindowsOf(document.get()))
            if (w->View() != nullptr) {
                group = frame.Tabs()->GroupOf(w);
                break;
            }
        CMainFrame* f = &frame;
        nltDocument* d = document.get();
        // Read again goes through StartComparison after looking the document up by raw pointer, so
        // the view's connection holds no shared_ptr to its own document.
        QObject::connect(view, &nltCompareView::readAgain, view, [f, d] {
            for (const auto& open : f->Documents())
                if (open.get() == d) StartComparison(*f, open);
        });
        frame.AddChildWindow(window, group);
    }
    // ComparisonWindow only returns windows whose content is an nltCompareView, and a new window
    // is built with one, so the cast is non-null.
    qobject_cast<nltCompareView*>(window->Content())->SetReading(reading);
    frame.Tabs()->Activate(window);
}

void StoreReading(CMainFrame& frame, nltDocument& document, const DeviceReading& reading) {
    std::vector<int32_t> stored;
    std::vector<std::string> unanswered;
    // Tags and reads are paired by index, and only up to the shorter of the two lengths.
    for (size_t i = 0; i < reading.tags.size() && i < reading.reads.size(); ++i) {
        // Only Read outcomes are stored and only NoAnswer outcomes are reported; any other outcome
        // is neither stored nor listed.
        if (reading.reads[i].outcome == TagReadOutcome::Read) stored.push_back(reading.tags[i].id);
        else if (reading.reads[i].outcome == TagReadOutcome::NoAnswer)
            unanswered.push_back(Format("%s (id %d): %s", Cp1251ToUtf8(reading.tags[i].name).c_str(), reading.tags[i].id,
                                        TagUnreadLogText(reading.reads[i]).c_str()));
    }
    // The marks of written values described the values this reading replaces.
    ClearWriteMarks(document.Doc());
    int count = 0;
    // ValuesChangedBy records the stored ids around the call to StoreReadings, which returns how
    // many values it stored; with 0 no undo step and no good-read note are made.
    TagChange change = ValuesChangedBy(document.Doc(), stored, [&] { count = StoreReadings(document.Doc(), reading); });
    if (count > 0) {
        // One step of the undo stack: Undo gives the document its values back.
        document.PushTagChange(std::move(change), DeviceReadCommand::tr("Прочитать из устройства"));
        // Read just now: the grid shows them as live readings.
        document.Doc().Session().NoteGoodReads(stored);
    }
    const std::string device = MakeFrameLogContext(document.Doc().GetDevice()).deviceName;
    // Each unanswered parameter gets its own warning line in the log, prefixed with the device
    // name.
    for (const std::string& name : unanswered)
        LogMessage(LogWarning, Format("WARNING: %s parameter %s, not read into the document", device.c_str(),
                                      name.c_str()));
    QString text = DeviceReadCommand::tr("Прочитано из устройства параметров: %1.").arg(count);
    // With every parameter answered an informational box is shown; otherwise a message adds the
    // unanswered count, e.g. "Прочитано ...: 40." followed by "Не прочитаны: 2 ...".
    if (unanswered.empty()) {
        Prompts::Current().Inform(&frame, ApplicationTitle(), text);
        return;
    }
    text += QLatin1Char('\n') +
            DeviceReadCommand::tr("Не прочитаны: %1 (перечислены с причинами в окне вывода); в документе у них прежние значения.")
                .arg(unanswered.size());
    Prompts::Current().Message(&frame, ApplicationTitle(), text);
}

}  // namespace

QString ReadRefusedText(const QString& action, SessionJob running) {
    // Only polling can be stopped by the user, so only it gets the hint to stop; other jobs ask
    // the user to wait.
    if (running == SessionJob::Polling)
        return DeviceReadCommand::tr("%1 невозможно: для этого документа %2. Остановите опрос и повторите.")
            .arg(action, JobName(running));
    return DeviceReadCommand::tr("%1 невозможно: для этого документа %2. Дождитесь окончания.")
        .arg(action, JobName(running));
}

DeviceReadOptions ReadOptionsFromSettings(QSettings& settings, bool writableOnly) {
    // The port map is loaded from settings as part of preparing the line; only writableOnly and
    // the early-end flag go into the returned options.
    LoadPortMap(settings);
    DeviceReadOptions options;
    // Comparisons pass true and read only writable parameters; full reads pass false.
    options.writableOnly = writableOnly;
    options.link.earlyEnd = ppSerial::EarlyEndSetting(settings);
    return options;
}

bool ConfirmLine(nltDocument& document, QSettings& settings, QWidget* parent) {
    // A confirmed line skips the sheet; ReadingUsable clears the flag after a link error, so the
    // sheet comes back on the next reading.
    if (document.LineConfirmed()) return true;
    dlgConnect sheet(document.Doc(), settings, parent);
    // Here the sheet only sets the line; accepting it does not start polling.
    sheet.SetStartsPolling(false);
    if (sheet.exec() != QDialog::Accepted) return false;
    document.SetLineConfirmed(true);
    return true;
}

// ---------------------------------------------------------------- DeviceReadRun

DeviceReadRun::DeviceReadRun(CMainFrame& frame, nltDocument& document, Kind kind, QString statusText,
                             Finished finished)
    : QObject(&document),
      frame_(&frame),
      document_(document),
      kind_(kind),
      statusText_(std::move(statusText)),
      finished_(std::move(finished)) {
    // The 50 ms period bounds how long a finished job waits before its result is handed on.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &DeviceReadRun::Tick);
}

DeviceReadRun::~DeviceReadRun() {
    // Ends with its document: the session has stopped and joined the job by now.
    if (job_) job_->Join();
}

DeviceReadRun* DeviceReadRun::Start(CMainFrame& frame, nltDocument& document, Kind kind, DeviceReadOptions options,
                                    QString statusText, Finished finished, SessionJob* running, QString* error) {
    // Created before the job so that on failure it is simply deleted; per its declaration,
    // DeviceReadJob::Start returns null with `running` set on refusal.
    auto* run = new DeviceReadRun(frame, document, kind, std::move(statusText), std::move(finished));
    try {
        run->job_ = DeviceReadJob::Start(document.Doc(), std::move(options), running);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        // Makes the exception case fall into the same null-job branch below.
        run->job_.reset();
    }
    if (!run->job_) {
        delete run;
        return nullptr;
    }
    if (frame.statusBar()) frame.statusBar()->showMessage(run->statusText_);
    run->timer_.start();
    return run;
}

DeviceReadRun* DeviceReadRun::Of(const nltDocument& document) {
    // Only direct children of the document count. A run that has delivered but awaits deleteLater
    // is skipped, so a command issued from `finished` starts a new run instead of stopping the
    // finished one.
    for (DeviceReadRun* run : document.findChildren<DeviceReadRun*>(Qt::FindDirectChildrenOnly))
        if (run->job_ && !run->delivered_) return run;
    return nullptr;
}

void DeviceReadRun::Stop() {
    // Both the job and the document's session are asked to stop; the run still ends through Tick,
    // and stopped_ makes ReadingUsable report it as stopped.
    stopped_ = true;
    if (job_) job_->RequestStop();
    document_.Doc().Session().RequestStop();
}

void DeviceReadRun::Tick() {
    // Polled on the timer rather than signalled, so `finished` runs on the user-interface thread.
    if (!job_->Finished()) {
        // A menu's prompt may have replaced the text meanwhile.
        if (frame_ && frame_->statusBar()->currentMessage().isEmpty()) frame_->statusBar()->showMessage(statusText_);
        return;
    }
    timer_.stop();
    job_->Join();
    // Only its own text is cleared, leaving any message another command put up.
    if (frame_ && frame_->statusBar()->currentMessage() == statusText_) frame_->statusBar()->clearMessage();
    // From here on Of() no longer finds this run: the result is the views' now.
    delivered_ = true;
    if (finished_) finished_(*this);
    if (frame_) frame_->UpdateCommands();
    // Deferred deletion keeps the object valid for the rest of this slot and for code still on the
    // stack that called into `finished`.
    deleteLater();
}

// ---------------------------------------------------------------- commands

CChildFrame* ComparisonWindow(const CMainFrame& frame, const nltDocument& document) {
    // Found by content type; the first matching window is returned.
    for (CChildFrame* w : frame.WindowsOf(&document))
        if (qobject_cast<nltCompareView*>(w->Content()) != nullptr) return w;
    return nullptr;
}

void RunCompareCommand(CMainFrame& frame, const std::shared_ptr<nltDocument>& document) {
    // Only a pending run of the same kind is stopped; a run of the other kind does not match, so
    // StartReading refuses with the session's job text.
    if (DeviceReadRun* run = DeviceReadRun::Of(*document); run && run->RunKind() == DeviceReadRun::Kind::Compare) {
        run->Stop();
        return;
    }
    StartComparison(frame, document);
}

void RunReadDeviceCommand(CMainFrame& frame, const std::shared_ptr<nltDocument>& document) {
    if (DeviceReadRun* run = DeviceReadRun::Of(*document); run && run->RunKind() == DeviceReadRun::Kind::Read) {
        run->Stop();
        return;
    }
    CMainFrame* f = &frame;
    // Only the frame is captured; the document comes from run.Document(), the run's own document.
    StartReading(frame, *document, DeviceReadRun::Kind::Read, [f](DeviceReadRun& run) {
        if (!ReadingUsable(*f, run, ReadAction())) return;
        StoreReading(*f, run.Document(), run.Job()->Reading());
    });
}

}  // namespace nlt
