#include "interface_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <atomic>
#include <vector>

#include "protocol/function_codes.h"

namespace nlt {

namespace {

std::atomic<UiLanguage> g_language{UiLanguage::Russian};

QString T(const char* text) { return QCoreApplication::translate("InterfaceTexts", text); }

bool English() { return g_language.load() == UiLanguage::English; }

// A line of this program's log, its pattern and its Russian wording with the
// pattern's captures as %1, %2, ...
struct LinePattern {
    const char* pattern;
    const char* russian;
};

// The English of each pattern is the core's own line.
const LinePattern kLines[] = {
    {R"(^ERROR: serial port (.+) was lost$)", QT_TRANSLATE_NOOP("InterfaceTexts", "ERROR: последовательный порт %1 потерян")},
    {R"(^ERROR: network connection (.+) was lost \((.*)\)$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "ERROR: сетевое соединение %1 потеряно (%2)")},
    {R"(^ERROR: serial port (.+): the line never fell silent, request not sent$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "ERROR: последовательный порт %1: линия не затихла, запрос не отправлен")},
    {R"(^INFO: (.*) serial port (.+) reopened$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 последовательный порт %2 снова открыт")},
    {R"(^INFO: (.*) network connection (.+) reopened$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 сетевое соединение %2 восстановлено")},
    {R"(^WARNING: (.*) no answer from device (\d+) after (\d+) requests$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "WARNING: %1 нет ответа от устройства %2 (запросов без ответа: %3)")},
    {R"(^INFO: (.*) device (\d+) answers again$)", QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 устройство %2 снова отвечает")},
    {R"(^INFO: (.*) device (\d+) answers, asked on every pass again$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 устройство %2 отвечает, опрашивается снова на каждом проходе")},
    {R"(^WARNING: (.*) device (\d+) silent for (\d+) passes, asked every (\d+) ms until it answers$)",
     QT_TRANSLATE_NOOP("InterfaceTexts",
                       "WARNING: %1 устройство %2 молчит (проходов: %3), опрашивается раз в %4 мс, пока не ответит")},
    {R"(^INFO: (.*) polling paused for the upload$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 опрос приостановлен на время загрузки")},
    {R"(^INFO: (.*) polling resumed after the upload$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 опрос продолжен после загрузки")},
    {R"(^INFO: (.*) upload read back: (\d+) of (\d+) parameters verified$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 проверка после загрузки: подтверждено %2 из %3 параметров")},
    {R"(^INFO: (.*) upload of changed values: (\d+) of (\d+) parameters differ$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: %1 загрузка изменённых значений: отличаются %2 из %3 параметров")},
    {R"(^INFO: (\d+) values taken from the device into the document$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "INFO: значений взято из устройства в документ: %1")},
    {R"(^WARNING: (\d+) log line\(s\) dropped: more came than the output pane could take$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "WARNING: строк журнала пропущено: %1, их пришло больше, чем панель вывода успевает показать")},
};

struct CompiledLine {
    QRegularExpression expression;
    const char* russian;
};

const std::vector<CompiledLine>& CompiledLines() {
    static const std::vector<CompiledLine> lines = [] {
        std::vector<CompiledLine> out;
        for (const LinePattern& p : kLines) out.push_back({QRegularExpression(QString::fromUtf8(p.pattern)), p.russian});
        return out;
    }();
    return lines;
}

QString Filled(const char* russian, const QRegularExpressionMatch& match) {
    QString text = T(russian);
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) text = text.arg(match.captured(i));
    return text;
}

// The Russian of what the decoder calls a function, by its code.
QString FunctionName(uint8_t function) {
    const char* name = nullptr;
    switch (function) {
        case 1: name = QT_TRANSLATE_NOOP("InterfaceTexts", "чтение катушек"); break;
        case 2: name = QT_TRANSLATE_NOOP("InterfaceTexts", "чтение дискретных входов"); break;
        case 3: name = QT_TRANSLATE_NOOP("InterfaceTexts", "чтение регистров хранения"); break;
        case 4: name = QT_TRANSLATE_NOOP("InterfaceTexts", "чтение входных регистров"); break;
        case 5: name = QT_TRANSLATE_NOOP("InterfaceTexts", "запись катушки"); break;
        case 6: name = QT_TRANSLATE_NOOP("InterfaceTexts", "запись регистра"); break;
        case 15: name = QT_TRANSLATE_NOOP("InterfaceTexts", "запись катушек"); break;
        case 16: name = QT_TRANSLATE_NOOP("InterfaceTexts", "запись регистров"); break;
        default: break;
    }
    const QString code = QStringLiteral("%1").arg(function, 2, 16, QLatin1Char('0')).toUpper();
    if (name == nullptr) return T("функция %1").arg(code);
    return T(name) + QStringLiteral(" (") + code + QLatin1Char(')');
}

QString ExceptionName(uint8_t code) {
    switch (code) {
        case 1: return T("недопустимая функция");
        case 2: return T("недопустимый адрес данных");
        case 3: return T("недопустимое значение данных");
        case 4: return T("отказ устройства");
        case 5: return T("запрос принят, обработка не закончена");
        case 6: return T("устройство занято");
        case 7: return T("отрицательное подтверждение");
        case 8: return T("ошибка чётности памяти");
        case 10: return T("путь шлюза недоступен");
        case 11: return T("устройство за шлюзом не ответило");
        default: return T("неизвестное исключение");
    }
}

QString Device(uint8_t device) {
    return device == 0 ? T("устройство 0 (всем)") : T("устройство %1").arg(device);
}

// "регистров: 6", "катушек: 1", "входов: 2".
QString Items(const FrameMeaning& m, unsigned count) {
    const FunctionInfo* info = FindFunction(m.function);
    const std::string noun = info != nullptr ? info->itemNoun : "register";
    if (noun == "coil") return T("катушек: %1").arg(count);
    if (noun == "input") return T("входов: %1").arg(count);
    return T("регистров: %1").arg(count);
}

QString Item(const FrameMeaning& m) {
    const FunctionInfo* info = FindFunction(m.function);
    return info != nullptr && info->IsBits() ? T("катушка %1").arg(m.start) : T("регистр %1").arg(m.start);
}

QString Values(const FrameMeaning& m) {
    const size_t shown = m.bits ? 32 : 16;
    QStringList out;
    for (size_t i = 0; i < m.values.size() && i < shown; ++i) out << QString::number(m.values[i]);
    QString text = out.join(QLatin1Char(' '));
    if (m.values.size() > shown) text += T(" ... и ещё %1").arg(m.values.size() - shown);
    return text;
}

// The texts of broken frames, which carry only their text.
const LinePattern kBroken[] = {
    {R"(^CRC error: (\d+) bytes?, device (\d+), function ([0-9A-F]{2})$)",
     QT_TRANSLATE_NOOP("InterfaceTexts", "ошибка CRC: байт: %1, устройство %2, функция %3")},
    {R"(^frame too short: (\d+) bytes?$)", QT_TRANSLATE_NOOP("InterfaceTexts", "кадр слишком короткий: байт: %1")},
    {R"(^noise: (\d+) bytes?$)", QT_TRANSLATE_NOOP("InterfaceTexts", "помехи: байт: %1")},
};

}  // namespace

void SetInterfaceLanguage(UiLanguage language) { g_language.store(language); }
UiLanguage InterfaceLanguage() { return g_language.load(); }

QLocale InterfaceLocale() {
    const QLocale::Language wanted = English() ? QLocale::English : QLocale::Russian;
    const QLocale system = QLocale::system();
    return system.language() == wanted ? system : QLocale(wanted);
}

QString InterfaceDateTime(const QDateTime& when) {
    const QLocale locale = InterfaceLocale();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString OutputLineText(std::string_view line) {
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    if (English()) return text;
    for (const CompiledLine& p : CompiledLines()) {
        const QRegularExpressionMatch match = p.expression.match(text);
        if (match.hasMatch()) return Filled(p.russian, match);
    }
    return text;
}

QString FrameMeaningText(const FrameMeaning& m) {
    const QString core = QString::fromStdString(m.text);
    if (English()) return core;
    switch (m.kind) {
        case FrameKind::ReadRequest:
            return FunctionName(m.function) + QStringLiteral(", ") + Device(m.device) + QStringLiteral(", ") +
                   T("с %1").arg(m.start) + QStringLiteral(", ") + Items(m, m.count);
        case FrameKind::ReadReply:
            if (m.error) break;
            return T("ответ: %1").arg(FunctionName(m.function)) + QStringLiteral(", ") + Device(m.device) +
                   QStringLiteral(", ") + (m.startKnown ? T("с %1").arg(m.start) + QStringLiteral(", ") : QString()) +
                   Items(m, m.count) + QStringLiteral(" — ") + Values(m);
        case FrameKind::WriteRequest:
        case FrameKind::WriteReply: {
            if (m.error) break;
            const QString head = (m.kind == FrameKind::WriteReply ? T("ответ: %1").arg(FunctionName(m.function))
                                                                  : FunctionName(m.function)) +
                                 QStringLiteral(", ") + Device(m.device) + QStringLiteral(", ");
            const FunctionInfo* info = FindFunction(m.function);
            if (info != nullptr && info->request == RequestShape::AddressValue && !m.values.empty())
                return head + Item(m) + QStringLiteral(" = ") + QString::number(m.values[0]);
            if (m.kind == FrameKind::WriteReply)
                return head + T("с %1").arg(m.start) + QStringLiteral(", ") + T("записано ") + Items(m, m.count);
            return head + T("с %1").arg(m.start) + QStringLiteral(", ") + Items(m, m.count) + QStringLiteral(" — ") +
                   Values(m);
        }
        case FrameKind::Exception:
            return T("исключение %1 (%2) на %3, %4")
                .arg(QStringLiteral("%1").arg(m.exceptionCode, 2, 16, QLatin1Char('0')).toUpper(),
                     ExceptionName(m.exceptionCode), FunctionName(m.function), Device(m.device));
        case FrameKind::NoAnswer: {
            static const QRegularExpression waited(QStringLiteral(R"(^no answer after (\d+) ms$)"));
            const QRegularExpressionMatch match = waited.match(core);
            if (match.hasMatch()) return T("нет ответа за %1 мс").arg(match.captured(1));
            break;
        }
        case FrameKind::Broken:
            for (const LinePattern& p : kBroken) {
                const QRegularExpressionMatch match = QRegularExpression(QString::fromUtf8(p.pattern)).match(core);
                if (match.hasMatch()) return Filled(p.russian, match);
            }
            break;
        case FrameKind::Unknown: break;
    }
    return core;
}

QString JournalOutcomeShown(const std::string& outcome) {
    const QString core = QString::fromStdString(outcome);
    if (English()) return core;
    static const LinePattern kOutcomes[] = {
        {R"(^not sent$)", QT_TRANSLATE_NOOP("InterfaceTexts", "не отправлено")},
        {R"(^verified$)", QT_TRANSLATE_NOOP("InterfaceTexts", "подтверждено")},
        {R"(^accepted$)", QT_TRANSLATE_NOOP("InterfaceTexts", "принято")},
        {R"(^differs \(device holds (.*)\)$)", QT_TRANSLATE_NOOP("InterfaceTexts", "отличается (в устройстве %1)")},
        {R"(^written in part \(device holds (.*)\)$)",
         QT_TRANSLATE_NOOP("InterfaceTexts", "записано частично (в устройстве %1)")},
        {R"(^written in part \(no answer to the read-back\)$)",
         QT_TRANSLATE_NOOP("InterfaceTexts", "записано частично (нет ответа на чтение)")},
        {R"(^not verified \(no answer to the read-back\)$)",
         QT_TRANSLATE_NOOP("InterfaceTexts", "не подтверждено (нет ответа на чтение)")},
        {R"(^refused \(code (\d+)\)$)", QT_TRANSLATE_NOOP("InterfaceTexts", "отклонено (код %1)")},
        {R"(^no answer$)", QT_TRANSLATE_NOOP("InterfaceTexts", "нет ответа")},
        {R"(^wrong echo$)", QT_TRANSLATE_NOOP("InterfaceTexts", "неверное эхо")},
        {R"(^broadcast$)", QT_TRANSLATE_NOOP("InterfaceTexts", "всем устройствам")},
    };
    for (const LinePattern& p : kOutcomes) {
        const QRegularExpressionMatch match = QRegularExpression(QString::fromUtf8(p.pattern)).match(core);
        if (match.hasMatch()) return Filled(p.russian, match);
    }
    return core;
}

QString ProbeReplyText(const ScanProbe& probe, const ProbeReply& reply) {
    if (English()) return QString::fromStdString(DescribeProbeReply(probe, reply));
    switch (reply.outcome) {
        case ReplyOutcome::ReplyGood:
            if (reply.data.size() == 1) {
                const QString item = probe.function == FunctionByte(ModbusFunction::ReadCoils) ? T("катушка %1 = %2")
                                                                                               : T("вход %1 = %2");
                return item.arg(probe.start).arg(reply.data[0] & 1);
            }
            if (reply.data.size() >= 2) {
                const unsigned v = reply.data[0] * 256u + reply.data[1];
                const QString item = probe.function == FunctionByte(ModbusFunction::ReadInputRegisters)
                                         ? T("входной регистр %1 = %2 (%3)")
                                         : T("регистр %1 = %2 (%3)");
                return item.arg(probe.start)
                    .arg(QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")))
                    .arg(v);
            }
            break;
        case ReplyOutcome::ReplyException:
            return T("исключение %1 (%2)").arg(reply.exceptionCode).arg(ExceptionName(reply.exceptionCode));
        case ReplyOutcome::ReplyNone: return T("нет ответа");
        case ReplyOutcome::ReplyTooLong:
        case ReplyOutcome::ReplyCrcError:
        case ReplyOutcome::ReplyMismatch: return T("помехи");
    }
    return QString::fromStdString(DescribeProbeReply(probe, reply));
}

QString RecordingTimeHeader() { return T(QT_TRANSLATE_NOOP("InterfaceTexts", "Время")); }

}  // namespace nlt
