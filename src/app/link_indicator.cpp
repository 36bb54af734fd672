/*
 * Turns a document's session snapshot into the status-bar indicator's text, colour and tooltip.
 * Follow selects the document and resets what the indicator remembers about it. Refresh is called
 * repeatedly and compares each snapshot with that memory. A job starting, or a change in the
 * number of good replies, restarts the silence clock. Once any job has been seen, an idle session
 * shows as stopped rather than hidden. The states are tested in a fixed order and the first match
 * wins. The tooltip holds the session counters, plus the line statistics when the session's tap is
 * a traffic log.
 */
#include "link_indicator.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "link/traffic.h"
#include "session/open_document.h"

namespace nlt {

namespace {

// The texts of these helpers are translated in the indicator's own context.
QString CauseText(LinkError error) {
    // LinkError::None, and any value not listed in the switch, gives an empty text.
    switch (error) {
        case LinkError::None: return {};
        case LinkError::PortBusy:
            return QCoreApplication::translate("nlt::LinkIndicator", "порт занят другой программой");
        case LinkError::NoSuchDevice: return QCoreApplication::translate("nlt::LinkIndicator", "нет такого порта");
        case LinkError::PermissionDenied: return QCoreApplication::translate("nlt::LinkIndicator", "нет прав на порт");
        case LinkError::Lost: return QCoreApplication::translate("nlt::LinkIndicator", "порт пропал");
        case LinkError::SetupFailed:
            return QCoreApplication::translate("nlt::LinkIndicator", "не удалось настроить порт");
        case LinkError::OpenFailed: return QCoreApplication::translate("nlt::LinkIndicator", "порт не открылся");
        case LinkError::LineSettingsDiffer:
            return QCoreApplication::translate("nlt::LinkIndicator", "порт занят документом с другими параметрами линии");
        case LinkError::HostNotFound: return QCoreApplication::translate("nlt::LinkIndicator", "адрес не найден");
        case LinkError::ConnectionRefused:
            return QCoreApplication::translate("nlt::LinkIndicator", "соединение отклонено");
        case LinkError::ConnectTimedOut:
            return QCoreApplication::translate("nlt::LinkIndicator", "нет ответа на соединение");
        case LinkError::Unreachable: return QCoreApplication::translate("nlt::LinkIndicator", "сеть недоступна");
    }
    return {};
}

// One line per counter, in the order sent, good, CRC errors, failures, consecutive failures,
// exceptions; the arguments must stay in that order to match %1 to %6.
QString CountersText(const SessionSnapshot& s) {
    return QCoreApplication::translate("nlt::LinkIndicator",
                                       "Запросов: %1\nОтветов: %2\nОшибок CRC: %3\nБез ответа или не тот ответ: %4\n"
                                       "Неудач подряд: %5\nОтветов-исключений: %6")
        .arg(s.Counter(CounterFramesSent))
        .arg(s.Counter(CounterGoodReplies))
        .arg(s.Counter(CounterCrcErrors))
        .arg(s.Counter(CounterFailures))
        .arg(s.Counter(CounterConsecutiveFailures))
        .arg(s.Counter(CounterExceptions));
}

// The exchange on the whole line as the session's traffic log counted it.
QString LineStatisticsText(const nltConfigDoc& doc) {
    // The tap may be something other than a TrafficLog; then the cast yields null and the tooltip
    // holds only the counters.
    const auto log = std::dynamic_pointer_cast<TrafficLog>(doc.Session().Tap());
    if (!log) return {};
    const ExchangeStatistics s = log->Statistics().line;
    QString text = QCoreApplication::translate("nlt::LinkIndicator",
                                               "\n\nОбмен на линии:\nЗапросов: %1, ответов: %2\n"
                                               "Без ответа: %3, ошибок CRC: %4, исключений: %5")
                       .arg(s.requests)
                       .arg(s.good)
                       .arg(s.timeouts)
                       .arg(s.crcErrors)
                       .arg(s.ExceptionCount());
    // Response times are added only when at least one exchange was timed, so a line with no timed
    // replies shows no mean or 95% figure.
    if (s.timed > 0)
        text += QCoreApplication::translate("nlt::LinkIndicator", "\nВремя ответа: среднее %1 мс, 95% %2 мс")
                    .arg(QString::number(s.meanMs, 'f', 1), QString::number(s.p95Ms, 'f', 1));
    return text;
}

}  // namespace

// The public name for CauseText, so callers outside the indicator get the same words as the "Нет
// связи" text.
QString LinkErrorCause(LinkError error) { return CauseText(error); }

// Starts hidden; Refresh shows it once the followed session has a state worth showing.
LinkIndicator::LinkIndicator(QWidget* parent) : QFrame(parent), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("linkIndicator"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_);
    hide();
}

QString LinkIndicator::text() const { return label_->text(); }

// Following the same document again keeps its memory. A new document starts unpolled, so one whose
// polling stopped earlier stays hidden until a job is seen on it.
void LinkIndicator::Follow(const nltConfigDoc* doc) {
    if (doc == doc_) return;
    doc_ = doc;
    polled_ = false;
    running_ = false;
    goodReplies_ = 0;
    lastAnswer_ = std::chrono::steady_clock::now();
}

void LinkIndicator::Refresh() {
    if (doc_ == nullptr) {
        state_ = State::Hidden;
        setVisible(false);
        return;
    }
    const SessionSnapshot s = doc_->Session().Snapshot();
    const auto now = std::chrono::steady_clock::now();
    const bool running = s.job != SessionJob::None;
    // Without this, a job started after a long idle spell would report silence counted from the
    // last answer of an earlier run. For example, if a job starts at t=0 and nothing answers, the
    // text at t=7 s reads "Нет ответа 7 с".
    if (running && !running_) lastAnswer_ = now;  // a job has started: silence counts from here
    running_ = running;
    if (running) polled_ = true;
    const uint32_t good = s.Counter(CounterGoodReplies);
    // Any change counts as an answer, including a counter that was reset to a smaller value.
    if (good != goodReplies_) {
        goodReplies_ = good;
        lastAnswer_ = now;
    }

    QString text;
    QColor colour;
    // Upload comes first, and a lost port is checked before silence. Silence needs at least one
    // consecutive failure and the link down. A link that is up means answering, and polling
    // without either means still waiting for the first answer. Without a job, an open error
    // outranks the stopped state.
    if (s.job == SessionJob::Upload) {
        state_ = State::Uploading;
        text = tr("Загрузка параметров");
        colour = QColor(255, 240, 190);
    } else if (s.job == SessionJob::Polling && s.portLost) {
        state_ = State::PortLost;
        text = tr("Порт потерян");
        colour = QColor(255, 192, 192);
    } else if (s.job == SessionJob::Polling && s.Counter(CounterConsecutiveFailures) > 0 && !s.LinkUp()) {
        state_ = State::Silent;
        const auto silent = std::chrono::duration_cast<std::chrono::seconds>(now - lastAnswer_).count();
        text = tr("Нет ответа %1 с").arg(silent);
        colour = QColor(255, 192, 192);
    } else if (s.job == SessionJob::Polling && s.LinkUp()) {
        state_ = State::Answering;
        text = tr("Устройство отвечает");
        colour = QColor(192, 255, 192);
    } else if (s.job == SessionJob::Polling) {
        state_ = State::Waiting;
        text = tr("Опрос: ожидание ответа");
        colour = QColor(255, 240, 190);
    } else if (s.openError != LinkError::None) {
        state_ = State::NotOpened;
        text = tr("Нет связи: %1").arg(CauseText(s.openError));
        colour = QColor(255, 192, 192);
    } else if (polled_) {
        state_ = State::Stopped;
        text = tr("Опрос остановлен");
        colour = QColor(225, 225, 225);
    } else {
        state_ = State::Hidden;
        setVisible(false);
        return;
    }
    // The text and tooltip are set only when they differ, so an unchanged indicator is not updated
    // on every timer tick.
    if (label_->text() != text) label_->setText(text);
    // The background is drawn from the Window role because the frame fills its background; the
    // text is kept black on every state colour.
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    const QString tip = CountersText(s) + LineStatisticsText(*doc_);
    if (toolTip() != tip) setToolTip(tip);
    setVisible(true);
}

}  // namespace nlt
