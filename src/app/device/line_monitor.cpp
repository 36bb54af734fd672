/*
 * Implements passive listening on a serial line. dlgListenLine reuses the serial page to ask for a
 * port and line settings, hides the rows a listener does not need, and remembers the chosen port.
 * LineMonitorWindow opens a MonitorJob with those settings. A timer then pulls the frames the job
 * has gathered every kBatchMs and turns each one into a table row with wall-clock time, hex bytes,
 * meaning and named parameter values. While paused, the rows are parked in a deque instead of the
 * model. When the job reports that it has finished, the window shows those parked rows, releases
 * the job and writes a final status. Stop joins the job and takes one last batch, so the batch
 * that follows shows the end.
 */
#include "line_monitor.h"

#include "interface_texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include "link/link_error.h"
#include "link_indicator.h"
#include "model/value_recorder.h"
#include "ok_cancel_buttons.h"
#include "prompts.h"
#include "protocol/frame_values.h"
#include "row_copy.h"
#include "serial_page.h"
#include "text/encoding.h"

#include <iterator>

namespace nlt {

namespace {
// The connection sheet's port, used as the proposal until a first listening has stored its own
// port.
const char* const kLastPortKey = "Connection/last port";
// The port listened to last; before the first listening the connection's.
const char* const kListenPortKey = "Monitor/last port";
}  // namespace

// ---------------------------------------------------------------- the sheet

dlgListenLine::dlgListenLine(QSettings& settings, const opcDeviceInfo* device, QWidget* parent)
    : QDialog(parent), m_store(settings) {
    // The serial page starts with its own defaults and is overwritten only by a document with a
    // serial connection.
    setWindowTitle(tr("Прослушивание линии"));
    m_page = new ppSerial(settings, this);
    if (device != nullptr && device->connectionType == kConnectionSerial) m_page->ShowSettings(*device, 0);
    // The lookup is the listen key, then the connection's last port, then 0. A result of 0 selects
    // nothing, so the page keeps its own choice.
    if (const unsigned last = settings.value(kListenPortKey, settings.value(kLastPortKey, 0)).toUInt())
        m_page->SelectPort(last);
    // A listener has no device of its own and ends no reply early.
    if (auto* form = qobject_cast<QFormLayout*>(m_page->layout())) {
        // Both are members of the shared serial page. Their form rows are hidden, not removed, so
        // the page's own code still finds them.
        QWidget* hidden[] = {m_page->m_edDeviceNumber, m_page->m_chkEarlyEnd};
        for (QWidget* w : hidden) {
            int row = -1;
            QFormLayout::ItemRole role{};
            // getWidgetPosition leaves row at -1 when the widget is not in this form, and such a
            // widget is skipped.
            form->getWidgetPosition(w, &row, &role);
            if (row >= 0) form->setRowVisible(row, false);
        }
    }
    m_page->m_edTimeout->setToolTip(
        tr("Сколько ждать ответа на запрос, прежде чем показать его без ответа: от 100 до 9999 мс"));
    auto* note = new QLabel(tr("Порт открывается только на чтение: в линию не передаётся ни один байт."),
                            this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addWidget(note);
    layout->addWidget(OkCancelButtons(this));
}

void dlgListenLine::accept() {
    // Validation runs first; on failure the page has already reported and focused the field, so
    // the dialog just stays open.
    if (!m_page->ExchangeAndValidate()) return;
    const int port = m_page->PortNumber();
    // A negative port number means none is selected in the list.
    if (port < 0) {
        Prompts::Current().Message(this, ApplicationTitle(),
                                   tr("Не выбран последовательный порт. Выберите порт в списке \"Порт:\" "
                                                  "или назначьте номер устройству."));
        m_page->m_cbPort->setFocus();
        return;
    }
    // The settings are built only from validated values, so Settings() returns the defaults until
    // accept succeeds.
    m_settings = {static_cast<unsigned>(port), m_page->BaudRate(), m_page->Parity(), m_page->StopBits(),
                  static_cast<unsigned>(m_page->Timeout())};
    // The port is stored only on a successful accept, so cancelling does not change the next
    // proposal.
    m_store.setValue(kListenPortKey, port);
    QDialog::accept();
}

// ---------------------------------------------------------------- the window

QString LineMonitorWindow::OpenFailureText(unsigned portNumber, LinkError error) {
    // The two-string arg fills %2 and %3 in one pass, so text in the cause cannot be taken for a
    // placeholder.
    return tr("Не удалось открыть порт COM%1 для прослушивания: %2 (%3).")
        .arg(portNumber)
        .arg(LinkErrorCause(error), QString::fromUtf8(LinkErrorText(error)));
}

LineMonitorWindow::LineMonitorWindow(const ListenSettings& settings, std::vector<opcTagInfo> tags,
                                     const QString& source, QWidget* parent)
    : QDialog(parent), settings_(settings), tags_(std::move(tags)), decimalMark_(UserDecimalMark()) {
    // The window deletes itself when closed, and closeEvent stops the job before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(source.isEmpty()
                       ? tr("Прослушивание линии COM%1").arg(settings.portNumber)
                       : tr("Прослушивание линии COM%1 - %2").arg(settings.portNumber).arg(source));
    // The model is given the same row limit that Start passes to the job, so neither keeps more
    // rows than the other.
    model_ = new LineFramesModel(kRowLimit, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    RowCopier::Attach(table_);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Rows are sized to one text line plus 4 pixels, matching the word wrap turned off above.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(LineFramesModel::ColTime, 100);
    table_->setColumnWidth(LineFramesModel::ColDirection, 90);
    table_->setColumnWidth(LineFramesModel::ColBytes, 260);
    table_->setColumnWidth(LineFramesModel::ColMeaning, 360);
    status_ = new QLabel(this);
    pauseButton_ = new QPushButton(tr("&Пауза"), this);
    pauseButton_->setCheckable(true);
    pauseButton_->setToolTip(tr("Остановить список, не прекращая прослушивания"));
    saveButton_ = new QPushButton(tr("&Сохранить..."), this);
    stopButton_ = new QPushButton(tr("&Остановить"), this);
    auto* close = new QPushButton(tr("&Закрыть"), this);
    connect(pauseButton_, &QPushButton::toggled, this, &LineMonitorWindow::SetPaused);
    connect(saveButton_, &QPushButton::clicked, this, &LineMonitorWindow::SaveWithDialog);
    connect(stopButton_, &QPushButton::clicked, this, &LineMonitorWindow::Stop);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(pauseButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(1000, 500);

    // Frames carry the steady clock of their reads; they are shown on the wall clock.
    wallOffset_ = std::chrono::system_clock::now().time_since_epoch() -
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(
                      std::chrono::steady_clock::now().time_since_epoch());
    batchTimer_.setInterval(kBatchMs);
    connect(&batchTimer_, &QTimer::timeout, this, &LineMonitorWindow::TakeBatch);
}

LineMonitorWindow::~LineMonitorWindow() { Stop(); }

LinkError LineMonitorWindow::Start() {
    // A second Start while listening opens nothing and reports success.
    if (Listening()) return LinkError::None;
    MonitorOptions options;
    options.portNumber = settings_.portNumber;
    options.baudRate = settings_.baudRate;
    options.parity = settings_.parity;
    options.stopBits = settings_.stopBits;
    options.answerWindow = std::chrono::milliseconds(settings_.answerMs);
    // A window that is not drawn meanwhile keeps no more than it could show.
    options.keep = kRowLimit;
    LinkError error = LinkError::None;
    // On failure the job is null and error holds the cause, which the caller turns into
    // OpenFailureText.
    job_ = MonitorJob::Start(options, &error);
    if (!job_) return error;
    listeningText_ = tr("Прослушивание COM%1 (%2): %3 бод, чётность %4, стоп-биты %5")
                         .arg(settings_.portNumber)
                         .arg(QString::fromStdString(job_->DevicePath()))
                         .arg(settings_.baudRate)
                         .arg(ppSerial::ParityLabel(settings_.parity), ppSerial::StopBitsLabel(settings_.stopBits));
    status_->setText(listeningText_);
    // The stop and pause buttons are enabled only here, after the port opened, and disabled again
    // when TakeBatch sees the end.
    stopButton_->setEnabled(true);
    pauseButton_->setEnabled(true);
    batchTimer_.start();
    return LinkError::None;
}

void LineMonitorWindow::Stop() {
    // Without a job, including after a previous stop, this returns at once, so calling it from
    // both closeEvent and the destructor is harmless.
    if (!job_) return;
    job_->Join();
    // Collects the frames read before the join; once the job reports it has finished, this batch
    // also shows the end and releases the job.
    TakeBatch();
}

LineFramesModel::Row LineMonitorWindow::MakeRow(const LineFrame& f) const {
    LineFramesModel::Row row;
    const auto when = std::chrono::system_clock::time_point(
        wallOffset_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(f.time.time_since_epoch()));
    // Formatted in local time to the millisecond; the date is dropped.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    row.time = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
    row.direction = LineFramesModel::DirectionText(f.direction);
    row.bytes = QString::fromStdString(HexBytes(f.bytes));
    row.meaning = FrameMeaningText(f.meaning);
    row.error = f.meaning.error;
    // Parameters are looked up only when the document named tags; otherwise the column stays
    // empty.
    if (!tags_.empty()) {
        QStringList named;
        for (const opcTagInfo& t : FrameParameters(f.meaning, tags_))
            named << QString::fromStdString(Cp1251ToUtf8(t.name)) + QStringLiteral(" = ") +
                         QString::fromStdString(EngineeringText(t, decimalMark_));
        row.parameters = named.join(QStringLiteral(", "));
    }
    return row;
}

void LineMonitorWindow::TakeBatch() {
    // The timer can fire once more after the job has been released; such a call returns at once.
    if (!job_) return;
    // Asked before the frames are taken: a job that has ended has given out its last.
    const bool ended = job_->Finished();
    const std::vector<LineFrame> frames = job_->Take();
    if (!frames.empty()) {
        // The count includes rows dropped from the held queue, so it can exceed the number of rows
        // ever shown.
        heard_ += frames.size();
        if (Paused()) {
            // Held for later, no more than the list could show.
            for (const LineFrame& f : frames) held_.push_back(MakeRow(f));
            while (held_.size() > model_->Limit()) held_.pop_front();
            status_->setText(tr("Пауза: кадров не показано: %1").arg(held_.size()));
        } else {
            // Follows the newest row unless the user has scrolled up to read.
            QScrollBar* bar = table_->verticalScrollBar();
            // Measured before appending, since an append raises the maximum and would make the
            // view look scrolled up.
            const bool atEnd = bar->value() == bar->maximum();
            std::vector<LineFramesModel::Row> rows;
            rows.reserve(frames.size());
            for (const LineFrame& f : frames) rows.push_back(MakeRow(f));
            model_->Append(std::move(rows));
            if (atEnd) table_->scrollToBottom();
        }
    }
    if (ended) {
        // The list catches up with everything heard.
        ShowHeld();
        // Disabling the button makes Paused() false from now on, whatever its checked state.
        pauseButton_->setEnabled(false);
        // Stopped, or the port went away and the job ended by itself.
        const bool lost = job_->Error() == LinkError::Lost;
        job_->Join();
        job_.reset();
        batchTimer_.stop();
        stopButton_->setEnabled(false);
        status_->setText(lost ? tr("Порт COM%1 пропал: прослушивание остановлено. Кадров: %2")
                                    .arg(settings_.portNumber)
                                    .arg(heard_)
                              : tr("Прослушивание остановлено. Кадров: %1").arg(heard_));
    }
}

// Both checks are needed: after the end the button may stay checked but is disabled, and no longer
// counts as paused.
bool LineMonitorWindow::Paused() const { return pauseButton_->isChecked() && pauseButton_->isEnabled(); }

void LineMonitorWindow::SetPaused(bool paused) {
    if (paused) {
        // The count shown is the rows held so far; before any frame arrives it is 0.
        status_->setText(tr("Пауза: кадров не показано: %1").arg(held_.size()));
        return;
    }
    ShowHeld();
    // After the end the final status is kept; the listening text is restored only while the job
    // runs.
    if (job_) status_->setText(listeningText_);
}

void LineMonitorWindow::ShowHeld() {
    if (held_.empty()) return;
    // The held rows are moved, not copied, into one batch so the model takes them in a single
    // append.
    std::vector<LineFramesModel::Row> rows(std::make_move_iterator(held_.begin()),
                                           std::make_move_iterator(held_.end()));
    held_.clear();
    model_->Append(std::move(rows));
    // Always scrolls to the end, because the released rows are the newest.
    table_->scrollToBottom();
}

bool LineMonitorWindow::SaveRows(const QString& path, QString* error) const {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file unchanged. The three steps short-circuit, so the first failure
    // decides the error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(model_->Text().toUtf8()) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void LineMonitorWindow::SaveWithDialog() {
    Prompts::FileDialog dialog;
    dialog.caption = tr("Сохранить кадры");
    dialog.initial = tr("кадры.txt");
    dialog.filter = tr("Текстовый файл (*.txt)");
    dialog.save = true;
    QString path = Prompts::Current().ChooseFile(this, dialog);
    if (path.isEmpty()) return;
    // Unlike the recording file, ".txt" is added to any name without a suffix, even if such a file
    // already exists.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");
    QString error;
    if (!SaveRows(path, &error))
        Prompts::Current().Message(this, ApplicationTitle(),
                                   tr("Не удалось сохранить кадры в файл %1: %2").arg(path, error));
}

void LineMonitorWindow::closeEvent(QCloseEvent* event) {
    // Stopping before accepting joins the job while the window still exists; accepting then lets
    // the window delete itself.
    Stop();
    event->accept();
}

}  // namespace nlt
