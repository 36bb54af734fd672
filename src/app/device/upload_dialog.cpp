/*
 * Runs an UploadJob that writes a document's writable parameters to the device, and shows its
 * progress. OnUpload pauses the document's poller, then starts the job with a UiJobPrompt and an
 * UploadProgressRelay. The job's thread reports through the relay, which queues each report to the
 * dialog's On* methods on the UI thread. OnEnded shows the counts and read-back problems, releases
 * the job and restarts the poller with its saved options and observers. Closing during a run goes
 * through done() and StopAndWait, which stops the job and waits while still delivering its
 * reports.
 */
#include "upload_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <mutex>

#include "core_texts.h"
#include "prompts.h"
#include "jobs/upload.h"
#include "log/log.h"
#include "text/encoding.h"
#include "model/value_codec.h"
#include "session/open_document.h"
#include "state_colours.h"
#include "port_enumeration.h"
#include "serial_page.h"
#include "ui_job_prompt.h"

namespace nlt {

// Carries the job's reports to the dialog on the UI thread without blocking
// the job (the UI thread may be waiting for it). Reports that arrive after the
// dialog is gone are dropped.
class UploadProgressRelay : public UploadProgress {
public:
    explicit UploadProgressRelay(dlgUploadParameters* dialog) : dialog_(dialog) {}

    // The status text is built on the job's thread and captured by value into the queued call.
    void Started(int total) override {
        const QString text = UploadStartedText();
        Post([total, text](dlgUploadParameters* d) { d->OnStarted(total, text); });
    }
    void Uploaded(int uploaded) override {
        Post([uploaded](dlgUploadParameters* d) { d->OnUploaded(uploaded); });
    }
    void Step(int position) override {
        Post([position](dlgUploadParameters* d) { d->OnStep(position); });
    }
    void Ended(UploadEnd end, int uploaded, int total) override {
        // Only a port that failed to open gives -1; every other end reaches jobEnded as 0.
        const int exitCode = end == UploadEnd::PortFailed ? -1 : 0;
        const QString text = UploadEndText(end);
        Post([exitCode, text, uploaded, total](dlgUploadParameters* d) {
            // A port that did not open counted nothing: the shown total stays.
            if (exitCode == 0) d->m_lblTotal->setText(QString::number(total));
            d->m_lblUploaded->setText(QString::number(uploaded));
            d->OnEnded(exitCode, text);
        });
    }

private:
    template <class F>
    void Post(F f) {
        dlgUploadParameters* d = dialog_;
        QMetaObject::invokeMethod(d, [d, f] { f(d); }, Qt::QueuedConnection);
    }
    dlgUploadParameters* dialog_;
};

// Also used to size the status label, so the label fits at least this text.
QString dlgUploadParameters::PromptText() {
    return tr("Нажмите \"Загрузить\", чтобы начать запись параметров в устройство");
}

dlgUploadParameters::dlgUploadParameters(nltConfigDoc& doc, QSettings& settings, QWidget* parent)
    : QDialog(parent), m_pDoc(doc), m_settings(settings) {
    setWindowTitle(tr("Загрузка параметров в устройство"));

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // A placeholder until ShowNewRun puts the counts in on show.
    m_lblTotal = new QLabel(QStringLiteral("-//-"), this);
    m_lblUploaded = new QLabel(QStringLiteral("-//-"), this);
    m_lblVerified = new QLabel(this);
    m_lblVerified->hide();
    m_lblUnchanged = new QLabel(this);
    m_lblUnchanged->hide();
    m_chkChangedOnly = new QCheckBox(tr("&Только изменённые"), this);
    m_chkChangedOnly->setToolTip(
        tr("Прочитать параметры устройства и записать только те, значения которых отличаются"));
    m_lblDifferences = new QLabel(this);
    m_lblDifferences->setTextFormat(Qt::PlainText);
    m_lblDifferences->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        // The parameters the device does not hold as written stand out.
        QPalette palette = m_lblDifferences->palette();
        // The colour is taken once, at construction, from the current state colours.
        palette.setColor(QPalette::WindowText, CurrentStateColours().errorText);
        m_lblDifferences->setPalette(palette);
    }
    m_lblDifferences->hide();
    m_lblStatus = new QLabel(PromptText(), this);
    m_lblStatus->setAlignment(Qt::AlignCenter);
    // The layout fixes the dialog's size, so this minimum width of the prompt's width plus 16
    // pixels keeps the dialog from shrinking when shorter status texts appear.
    m_lblStatus->setMinimumWidth(m_lblStatus->fontMetrics().horizontalAdvance(PromptText()) + 16);

    m_btnUpload = new QPushButton(tr("&Загрузить"), this);
    m_btnUpload->setDefault(true);
    m_btnClose = new QPushButton(tr("За&крыть"), this);
    // Only Upload is a default button, so Enter never presses Close.
    m_btnClose->setAutoDefault(false);
    connect(m_btnUpload, &QPushButton::clicked, this, &dlgUploadParameters::OnUpload);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(tr("Параметров всего:"), this), 0, 0);
    counts->addWidget(m_lblTotal, 0, 1);
    counts->addWidget(new QLabel(tr("Параметров загружено:"), this), 1, 0);
    counts->addWidget(m_lblUploaded, 1, 1);
    counts->addWidget(m_lblUnchanged, 2, 0, 1, 2);
    counts->addWidget(m_lblVerified, 3, 0, 1, 2);
    counts->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkChangedOnly);
    buttons->addStretch(1);
    buttons->addWidget(m_btnUpload);
    buttons->addWidget(m_btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counts);
    layout->addWidget(m_progress);
    layout->addWidget(m_lblStatus);
    layout->addWidget(m_lblDifferences);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_prompt = new UiJobPrompt(this);
    // The constructor argument only sets the parent for message boxes, so the QObject parent is
    // set here so the prompt is deleted with the dialog.
    m_prompt->setParent(this);
    // The relay is owned by the dialog and handed to the job as a raw pointer in OnUpload.
    m_relay = std::make_unique<UploadProgressRelay>(this);
}

dlgUploadParameters::~dlgUploadParameters() {
    // Normally done() has waited already; a dialog destroyed another way still
    // must not leave the job with dangling progress and prompt pointers.
    if (m_pThread) {
        // Any question asked from now on is answered No without a box, since the dialog is going
        // away.
        m_prompt->SetDeclining(true);
        m_pThread->Join();
        m_pThread.reset();
    }
    // An upload closed before its end still gives the polling back.
    ResumePolling();
}

void dlgUploadParameters::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A run in progress keeps its figures; otherwise each showing starts from a fresh total.
    if (!m_pThread) ShowNewRun();
}

// Counts tags with writable == 1, limited to the ids in m_onlyIds when that list is not empty. For
// example, with m_onlyIds {2, 7}, at most those two tags count. The document's mutex is held while
// the tags are read.
void dlgUploadParameters::ShowNewRun() {
    int count = 0;
    {
        std::lock_guard lock(m_pDoc.Mutex());
        count = static_cast<int>(std::count_if(m_pDoc.tags.begin(), m_pDoc.tags.end(), [this](const opcTagInfo& t) {
            return t.writable == 1 &&
                   (m_onlyIds.empty() || std::find(m_onlyIds.begin(), m_onlyIds.end(), t.id) != m_onlyIds.end());
        }));
    }
    m_lblTotal->setText(QString::number(count));
    m_lblUploaded->setText(QStringLiteral("0"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_lblStatus->setText(PromptText());
    for (QLabel* last : {m_lblUnchanged, m_lblVerified, m_lblDifferences}) {
        last->clear();
        last->hide();
    }
}

void dlgUploadParameters::OnUpload() {
    // Ignored while a job runs or while the dialog is closing.
    if (m_pThread || m_closing) return;
    // Reloads the port map from the settings before the job opens its port.
    LoadPortMap(m_settings);
    UploadOptions options;
    // Early end comes from the stored setting, which every job shares.
    options.link.earlyEnd = ppSerial::EarlyEndSetting(m_settings);
    options.prompt = m_prompt;
    options.progress = m_relay.get();
    options.journalDocument = m_journalDocument.toStdString();
    options.changedOnly = m_chkChangedOnly->isChecked();
    options.onlyIds = m_onlyIds;
    QString refusal;
    // Nothing of the last run stays on show.
    ShowNewRun();
    // Polling is paused before Start so the job can take the session. If Start fails, it is
    // resumed at once below.
    PausePolling();
    try {
        SessionJob running = SessionJob::None;
        // Start returns null when another session job is running, naming it through running. A
        // thrown exception is caught, and its message becomes the refusal text.
        m_pThread = UploadJob::Start(m_pDoc, options, &running);
        if (!m_pThread) refusal = JobRunningText(running);
    } catch (const std::exception& e) {
        m_pThread.reset();
        refusal = QString::fromStdString(e.what());
    }
    if (!m_pThread) ResumePolling();
    // The choice holds for the run under way.
    m_chkChangedOnly->setEnabled(m_pThread == nullptr);
    // No thread: "Загрузить" can be pressed again.
    if (!m_pThread)
        Prompts::Current().Message(this, ApplicationTitle(), tr("Не удалось запустить запись параметров: %1")
                                                                 .arg(refusal));
}

// Pauses only a running poller job. Its resume options and pass observers are saved in
// m_pausedPoll before the session is stopped, so ResumePolling can rebuild the poller as it was.
void dlgUploadParameters::PausePolling() {
    if (m_pDoc.Session().Job() != SessionJob::Polling) return;
    const auto poller = std::dynamic_pointer_cast<PollerJob>(m_pDoc.Session().workerThread());
    if (!poller) return;
    m_pausedPoll = PausedPoll{poller->ResumeOptions(), poller->PassObservers()};
    LogMessage(LogMessageLevel, "INFO: " + Cp1251ToUtf8(m_pDoc.GetDevice().name) + " polling paused for the upload");
    m_pDoc.Session().StopAndWait();
}

void dlgUploadParameters::ResumePolling() {
    if (!m_pausedPoll) return;
    // The saved poll is taken and cleared first, so a second call, as from the destructor after
    // OnEnded, does nothing. If PollerJob::Start returns null, the saved observers are dropped.
    PausedPoll paused = std::move(*m_pausedPoll);
    m_pausedPoll.reset();
    const auto poller = PollerJob::Start(m_pDoc, std::move(paused.options));
    if (!poller) return;
    for (auto& observer : paused.observers) poller->AddPassObserver(std::move(observer));
    LogMessage(LogMessageLevel, "INFO: " + Cp1251ToUtf8(m_pDoc.GetDevice().name) + " polling resumed after the upload");
}

void dlgUploadParameters::OnStarted(int total, const QString& status) {
    m_lblTotal->setText(QString::number(total));
    // max keeps the range valid when the total is 0: the bar then runs from 0 to 1.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(0);
    m_lblStatus->setText(status);
}

void dlgUploadParameters::OnUploaded(int uploaded) { m_lblUploaded->setText(QString::number(uploaded)); }

void dlgUploadParameters::OnStep(int position) { m_progress->setValue(position); }

// Called on the UI thread through the relay. While the job is still held, its result and read-back
// summary are shown before it is released. An empty status leaves the current text in place.
void dlgUploadParameters::OnEnded(int exitCode, const QString& status) {
    if (!status.isEmpty()) m_lblStatus->setText(status);
    if (m_pThread) {
        // The count is known once the device has been read before the writes.
        const bool changedOnly = m_chkChangedOnly->isChecked() && exitCode == 0;
        m_lblUnchanged->setVisible(changedOnly);
        if (changedOnly) m_lblUnchanged->setText(tr("Без изменений: %1").arg(m_pThread->Result().unchanged));
        ShowVerification(m_pThread->Verification());
    }
    m_pThread.reset();
    m_chkChangedOnly->setEnabled(true);
    ResumePolling();
    emit jobEnded(exitCode);
}

// Shows one line per problem; the verified count appears only when the read-back ran.
void dlgUploadParameters::ShowVerification(const ReadBackSummary& summary) {
    m_lblVerified->setVisible(summary.done);
    // Parameters written in part are listed whether the read-back ran or not.
    m_lblDifferences->setVisible(!summary.problems.empty());
    if (summary.done) m_lblVerified->setText(tr("Проверено: %1 из %2").arg(summary.verified).arg(summary.checked));
    // The values as the grid shows them: the document's tag with the register
    // value written, and with the one the device holds.
    auto shown = [this](int32_t id, uint32_t raw) {
        opcTagInfo t;
        if (!m_pDoc.FindTagById(id, t)) return QString::number(raw);
        t.rawValue = static_cast<int32_t>(raw);
        const double v = EngineeringValue(t);
        return t.IsReal() ? QString::number(static_cast<float>(v)) : QString::number(static_cast<qint64>(v));
    };
    QStringList lines;
    for (const ReadBack& r : summary.problems) {
        const QString name = QString::fromStdString(r.name);
        switch (r.outcome) {
            case ReadBackOutcome::Differs:
                lines << tr("%1: записано %2, в устройстве %3")
                             .arg(name, shown(r.id, r.written), shown(r.id, r.deviceValue));
                break;
            case ReadBackOutcome::NoReadFunction:
                lines << tr("%1: не читается (нет функции чтения)").arg(name);
                break;
            case ReadBackOutcome::WrittenInPart:
                lines << (r.held ? tr("%1: записано частично, в устройстве %2").arg(name, shown(r.id, r.deviceValue))
                                 : tr("%1: записано частично, устройство не ответило на чтение").arg(name));
                break;
            // Every other outcome is reported as no reply to the read.
            default:
                lines << tr("%1: не удалось прочитать (нет ответа)").arg(name);
                break;
        }
    }
    m_lblDifferences->setText(lines.join(QLatin1Char('\n')));
}

// The local shared_ptr keeps the job alive even if OnEnded releases m_pThread during the wait.
// m_closing and the disabled dialog turn away close attempts meanwhile. A 10 ms timer checks
// Finished while the local loop keeps handling events, among them the job's queued reports.
void dlgUploadParameters::StopAndWait() {
    const std::shared_ptr<UploadJob> job = m_pThread;
    if (!job) return;
    m_closing = true;
    setEnabled(false);
    m_prompt->SetDeclining(true);
    job->RequestStop();
    // The document's session is asked to stop as well.
    m_pDoc.Session().RequestStop();
    QEventLoop loop;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (job->Finished()) loop.quit();
    });
    tick.start(10);
    if (!job->Finished()) loop.exec();
    job->Join();
    // Deliver the job's last reports (its closing text among them).
    QCoreApplication::sendPostedEvents(this);
    m_pThread.reset();
    m_prompt->SetDeclining(false);
    setEnabled(true);
    m_closing = false;
}

void dlgUploadParameters::done(int result) {
    // Calls made while StopAndWait runs return without closing. Otherwise the job is stopped and
    // waited for before the dialog closes.
    if (m_closing) return;
    StopAndWait();
    QDialog::done(result);
}

void dlgUploadParameters::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        // A close during the wait is ignored; the dialog closes through done() once the job has
        // ended.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);  // goes through reject() and done()
}

void dlgUploadParameters::keyPressEvent(QKeyEvent* event) {
    // Enter does what the default button says: it starts the upload (nothing
    // while one runs, when the button is disabled). Esc closes as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The click goes through OnUpload, which refuses a second run by itself.
        if (m_btnUpload->isEnabled()) m_btnUpload->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace nlt
