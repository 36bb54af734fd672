/*
 * Runs the device commands that depend on the session. RunPollingCommand is a toggle: it asks a
 * running poll to stop, and otherwise opens the connection sheet, which starts polling itself.
 * MakeWriteCarrier binds a document and its parent widget into callbacks that confirm the line and
 * start a write-only poller job. StartWriteJob reports a refused start at once. It then checks the
 * job every 50 ms and, when the job has ended, reports only a line that could not be opened,
 * because other outcomes appear elsewhere.
 */
#include "polling_command.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "connect_dialog.h"
#include "core_texts.h"
#include "device_read_command.h"
#include "document.h"
#include "grid_model.h"
#include "jobs/poller.h"
#include "link_indicator.h"
#include "log/log.h"
#include "prompts.h"
#include "session/open_document.h"
#include "ui_job_prompt.h"

namespace nlt {

// The translation context of the texts below.
class WriteJobTexts {
    // Gives the class a tr() whose translation context is "nlt::WriteJobTexts".
    Q_DECLARE_TR_FUNCTIONS(nlt::WriteJobTexts)
};

namespace {

bool StartWriteJob(nltDocument& document, QWidget* parent) {
    QSettings settings;
    nltConfigDoc& doc = document.Doc();
    PollerOptions options;
    // The port map and the early end of a reply, as for a reading.
    options.link = ReadOptionsFromSettings(settings, false).link;
    options.prompt = &UiJobPrompt::Shared();
    // An unsaved document is named in the journal by its title.
    options.journalDocument = (document.Path().isEmpty() ? document.Title() : document.Path()).toStdString();
    options.writeOnly = true;
    QString refusal;
    std::shared_ptr<PollerJob> job;
    try {
        SessionJob running = SessionJob::None;
        // A null job with no exception means another session job runs; running then names it for
        // the refusal text.
        job = PollerJob::Start(doc, options, &running);
        if (!job) refusal = JobRunningText(running);
    } catch (const std::exception& e) {
        // An exception thrown while starting is turned into the refusal text instead of escaping
        // into the command handler.
        refusal = QString::fromStdString(e.what());
    }
    if (!job) {
        Prompts::Current().Message(parent, ApplicationTitle(),
                                   WriteJobTexts::tr("Значение не записано: %1.").arg(refusal));
        return false;
    }
    // Watches for the end: the outcome itself shows in the cell, the journal
    // and the output pane; a line that did not open is said here.
    auto* watch = new QTimer(&document);
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, watch,
                     [watch, job, d = &document, p = QPointer<QWidget>(parent)] {
                         if (!job->Finished()) return;
                         watch->stop();
                         // deleteLater, not delete, because the timer is still inside its own
                         // timeout signal.
                         watch->deleteLater();
                         if (job->Error() == LinkError::None) return;
                         // The line is marked unconfirmed only on an error, so a failed open drops
                         // the earlier confirmation.
                         d->SetLineConfirmed(false);
                         const QString cause = LinkErrorCause(job->Error());
                         Prompts::Current().Message(
                             p, ApplicationTitle(),
                             WriteJobTexts::tr("Значение не записано: не удалось открыть линию устройства%1.")
                                 .arg(cause.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(cause)));
                     });
    watch->start();
    return true;
}

}  // namespace

PollingCommandResult RunPollingCommand(nltConfigDoc& doc, QSettings& settings, QWidget* parent,
                                       const QString& journalDocument) {
    // Only a polling job is stopped here; any other running job falls through to the sheet.
    if (doc.Session().Job() == SessionJob::Polling) {
        doc.Session().RequestStop();
        return PollingCommandResult::StopRequested;
    }
    dlgConnect sheet(doc, settings, parent);
    sheet.SetJournalDocument(journalDocument);
    return sheet.exec() == QDialog::Accepted ? PollingCommandResult::Started : PollingCommandResult::Cancelled;
}

// Checked for any running job, not only for polling.
bool PollingButtonChecked(const nltConfigDoc& doc) { return doc.Session().JobRunning(); }

WriteCarrier MakeWriteCarrier(nltDocument& document, QWidget* parent) {
    nltDocument* d = &document;
    // The parent is held by a guarded pointer, so a callback run after the widget is gone passes
    // null instead.
    QPointer<QWidget> p(parent);
    WriteCarrier carrier;
    carrier.confirmLine = [d, p] {
        // A fresh QSettings is made for each confirmation, so the latest stored settings are used.
        QSettings settings;
        return ConfirmLine(*d, settings, p);
    };
    carrier.startWrite = [d, p] { return StartWriteJob(*d, p); };
    return carrier;
}

void RunRequestSizeCommand(nltConfigDoc& doc) {
    uint16_t size = 1;
    {
        // The write and the read-back are done under the document's mutex, so the logged value is
        // the one the document held while locked.
        std::lock_guard lock(doc.Mutex());
        doc.device.maxRequestSize = size;
        size = doc.device.maxRequestSize;
    }
    LogMessage(LogInfo, "Установка параметра: максимальный размер всех запросов: " + std::to_string(size));
}

}  // namespace nlt
