#include "texts.h"

#include <cstdio>

#include "model/tag_format.h"

namespace nlt::cli {

namespace {

UiLanguage g_language = LanguageFromEnvironment();

struct Text {
    const char* ru;
    const char* en;
};

const char* Pick(const Text& text) { return g_language == UiLanguage::Russian ? text.ru : text.en; }

}  // namespace

void SetLanguage(UiLanguage language) { g_language = language; }
UiLanguage Language() { return g_language; }

const char* UploadEndText(UploadEnd end) {
    switch (end) {
        case UploadEnd::Done:
            return Pick({"Запись параметров завершена успешно", "Parameter upload completed successfully"});
        case UploadEnd::Unconfirmed:
            return Pick({"Запись параметров завершена, не все значения подтверждены",
                         "Parameter upload completed, not every value confirmed"});
        case UploadEnd::Stopped: return Pick({"Запись параметров прекращена", "Parameter upload stopped"});
        case UploadEnd::PortFailed: break;
    }
    return Pick({"Порт не открывается", "The port could not be opened"});
}

std::string VerifiedText(int verified, int checked) {
    return Pick({"проверено ", "verified "}) + std::to_string(verified) + Pick({" из ", " of "}) +
           std::to_string(checked);
}

std::string ReadBackProblemText(const ReadBack& problem) {
    const std::string written = problem.writtenText.empty() ? std::to_string(problem.written) : problem.writtenText;
    const std::string held = problem.heldText.empty() ? std::to_string(problem.deviceValue) : problem.heldText;
    switch (problem.outcome) {
        case ReadBackOutcome::Differs:
            return Pick({"записано ", "written "}) + written + Pick({", в устройстве ", ", the device holds "}) + held;
        case ReadBackOutcome::WrittenInPart:
            if (!problem.held)
                return Pick({"записано частично (", "written in part ("}) + written +
                       Pick({"), устройство не ответило на чтение", "), the device did not answer the read-back"});
            return Pick({"записано частично (", "written in part ("}) + written +
                   Pick({"), в устройстве ", "), the device holds "}) + held;
        case ReadBackOutcome::NoReadFunction:
            return Pick({"не читается (нет функции чтения)", "not readable (no read function)"});
        case ReadBackOutcome::NoAnswer:
            return Pick({"не подтверждено (нет ответа на чтение)", "not readable (no answer)"});
        case ReadBackOutcome::Verified: break;
    }
    return Pick({"подтверждено", "verified"});
}

std::string WriteOutcomeText(const WriteResult& result, const std::string& held) {
    switch (result.outcome) {
        case WriteOutcome::Verified:
        case WriteOutcome::Accepted: return Pick({"записано", "written"});
        case WriteOutcome::Differs:
            return Pick({"записано, но в устройстве ", "written, but the device holds "}) + held;
        case WriteOutcome::WrittenInPart:
            if (!result.held)
                return Pick({"записано частично: устройство не ответило на чтение",
                             "written in part: the device did not answer the read-back"});
            return Pick({"записано частично: в устройстве ", "written in part: the device holds "}) + held;
        case WriteOutcome::NotVerified:
            return Pick({"не подтверждено (нет ответа на чтение)", "not verified (no answer to the read-back)"});
        case WriteOutcome::Broadcast:
            return Pick({"отправлено всем устройствам (широковещательная запись, ответа не ждём)",
                         "sent to all devices (broadcast, no reply expected)"});
        case WriteOutcome::Refused:
            if (result.exceptionCode == kExceptionAcknowledge || result.exceptionCode == kExceptionBusy)
                return Pick({"отклонено, устройство осталось занятым", "rejected, the device stayed busy"});
            return Pick({"отклонено устройством (код ", "rejected by the device (code "}) +
                   std::to_string(result.exceptionCode) + ")";
        case WriteOutcome::WrongEcho:
            return Pick({"прекращено: ответ устройства не повторяет запрос (неверное эхо)",
                         "abandoned, the device's reply does not echo the write (wrong echo)"});
        case WriteOutcome::NoAnswer:
            return Pick({"прекращено: нет правильного ответа от устройства",
                         "abandoned, no valid answer from the device"});
        case WriteOutcome::NotSent: break;
    }
    return Pick({"не записано", "not written"});
}

const char* WriteStoppedText() { return Pick({"не записано (остановлено)", "not written (stopped)"}); }

const char* JobQuestionText(JobQuestion::Kind kind) {
    switch (kind) {
        case JobQuestion::Kind::UploadWriteError:
            return Pick({"Ошибка записи параметра. Повторить запись?", "Parameter write error. Write it again?"});
        case JobQuestion::Kind::UploadNoReply:
            return Pick({"Устройство не отвечает. Повторить запись?", "The device does not answer. Write it again?"});
        case JobQuestion::Kind::PollerTagMissing: break;
    }
    return Pick({"Some error occured", "A reply names a parameter the document no longer holds"});
}

const char* LinkErrorMessage(LinkError error) {
    switch (error) {
        case LinkError::None: return Pick({"нет ошибки", "no error"});
        case LinkError::PortBusy:
            return Pick({"порт занят: им пользуется другая программа", "port busy: another program is using it"});
        case LinkError::NoSuchDevice:
            return Pick({"нет такого устройства: проверьте номер порта или путь и подключён ли адаптер",
                         "no such device: check the port number or path and that the adapter is plugged in"});
        case LinkError::PermissionDenied:
            return Pick({"нет доступа: пользователь не входит в группу dialout; выполните "
                         "\"sudo usermod -aG dialout $USER\" и войдите снова",
                         "permission denied: the user is not in the dialout group; run "
                         "\"sudo usermod -aG dialout $USER\" and log in again"});
        case LinkError::Lost:
            return Pick({"связь с устройством потеряна (адаптер отключён или линия закрыта)",
                         "the device was lost (adapter unplugged or line closed)"});
        case LinkError::SetupFailed:
            return Pick({"параметры линии не удалось применить к порту",
                         "the line settings could not be applied to the port"});
        case LinkError::OpenFailed: break;
        case LinkError::LineSettingsDiffer:
            return Pick({"порт занят другим документом с другими параметрами линии (скорость, чётность, стоп-биты)",
                         "another document uses the port with other line settings (speed, parity, stop bits)"});
        case LinkError::HostNotFound: return Pick({"узел не найден: проверьте адрес", "host not found: check the address"});
        case LinkError::ConnectionRefused:
            return Pick({"в соединении отказано: по этому адресу и порту никто не ждёт соединений",
                         "connection refused: nothing listens at that address and port"});
        case LinkError::ConnectTimedOut:
            return Pick({"нет ответа на соединение: проверьте адрес и включено ли устройство",
                         "no answer to the connection: check the address and that the device is on"});
        case LinkError::Unreachable:
            return Pick({"сеть недоступна: проверьте адрес и настройки сети",
                         "network unreachable: check the address and the network settings"});
    }
    return Pick({"порт не удалось открыть", "the port could not be opened"});
}

std::string ScanErrorMessage(const ScanResult& result) {
    if (result.openError == LinkError::None) return {};
    std::string text = result.lineName.empty() ? std::string() : result.lineName + ": ";
    return text + LinkErrorMessage(result.openError);
}

namespace {

Text ExceptionName(uint8_t code) {
    switch (code) {
        case 1: return {"недопустимая функция", "illegal function"};
        case 2: return {"недопустимый адрес данных", "illegal data address"};
        case 3: return {"недопустимое значение данных", "illegal data value"};
        case 4: return {"отказ устройства", "server device failure"};
        case 5: return {"запрос принят, обработка не закончена", "acknowledge"};
        case 6: return {"устройство занято", "server device busy"};
        case 7: return {"отрицательное подтверждение", "negative acknowledge"};
        case 8: return {"ошибка чётности памяти", "memory parity error"};
        case 10: return {"путь шлюза недоступен", "gateway path unavailable"};
        case 11: return {"устройство за шлюзом не ответило", "gateway target failed"};
        default: return {"неизвестное исключение", "unknown exception"};
    }
}

}  // namespace

std::string TagUnreadMessage(const TagRead& read) {
    if (read.outcome != TagReadOutcome::NoAnswer) return {};
    switch (read.unread) {
        case TagUnread::NotAsked:
            return Pick({"не запрошен: чтение остановлено раньше", "not asked: the reading stopped first"});
        case TagUnread::Silent: break;
        case TagUnread::Damaged: return Pick({"ответы повреждены", "damaged replies"});
        case TagUnread::Mismatch:
            return Pick({"ответ не соответствует запросу", "a reply that does not fit the request"});
        case TagUnread::Refused: {
            char code[8];
            std::snprintf(code, sizeof code, " (%02X)", static_cast<unsigned>(read.exceptionCode));
            return std::string(Pick({"устройство отказало: ", "the device refused: "})) +
                   Pick(ExceptionName(read.exceptionCode)) + code;
        }
    }
    return Pick({"нет ответа", "no answer"});
}

std::string RegisterMapErrorText(const RegisterMapError& error) {
    const bool ru = Language() == UiLanguage::Russian;
    std::string text = (ru ? "строка " : "line ") + std::to_string(error.line) + ": ";
    const std::string column = "\"" + error.column + "\"";
    switch (error.problem) {
        case RegisterMapProblem::Empty: return text + (ru ? "нет строки заголовка" : "no header row");
        case RegisterMapProblem::UnknownColumn:
            return text + (ru ? "неизвестный столбец " : "unknown column ") + column;
        case RegisterMapProblem::RepeatedColumn:
            return text + (ru ? "столбец " + column + " назван дважды" : "column " + column + " named twice");
        case RegisterMapProblem::MissingColumn:
            return text + (ru ? "нет столбца " : "no column ") + column;
        case RegisterMapProblem::FieldCount:
            return text + (ru ? "полей больше, чем столбцов в заголовке" : "more fields than the header has columns");
        case RegisterMapProblem::UnclosedQuote:
            return text + (ru ? "кавычка не закрыта до конца файла" : "a quote is not closed before the end of the file");
        case RegisterMapProblem::NotUtf8:
            return text + (ru ? "столбец " + column + ": текст не в UTF-8" : "column " + column + ": the text is not UTF-8");
        case RegisterMapProblem::NotCp1251:
            return text + (ru ? "столбец " + column + ": знак, которого не может хранить файл документа"
                              : "column " + column + ": a character a document file cannot hold");
        case RegisterMapProblem::BadValue:
            return text + (ru ? "столбец " + column + ": \"" + error.field + "\" — недопустимое значение"
                              : "column " + column + ": \"" + error.field + "\" is no value of this column");
        case RegisterMapProblem::FormatWithBits:
            return text + (ru ? "у значения с форматом указан type или другой bits"
                              : "a value with a format also has a type, or other bits");
        case RegisterMapProblem::ScaleWithSteps:
            return text + (ru ? "указаны и scale/offset, и steps" : "both scale/offset and steps are given");
        case RegisterMapProblem::RepeatedId:
            return text + (ru ? "id " + error.field + " уже был" : "id " + error.field + " given twice");
        case RegisterMapProblem::Check: {
            if (!ru) return text + TagProblemText(error.check);
            const std::string v = std::to_string(error.check.value);
            switch (error.check.kind) {
                case TagProblemKind::ReadFunctionInvalid: return text + "функция чтения " + v + " не читает (нужна 01-04)";
                case TagProblemKind::WriteFunctionDoesNotWrite:
                    return text + "функция записи " + v + " не пишет (нужна 05, 06, 15 или 16)";
                case TagProblemKind::WideValueOnBits:
                    return text + "значение шире бита не помещается в катушки и дискретные входы (функция " + v + ")";
                case TagProblemKind::AddressOutOfRange: return text + "адрес " + v + " вне диапазона 0-65535";
                case TagProblemKind::WriteAddressOutOfRange: return text + "адрес записи " + v + " вне диапазона 0-65535";
                case TagProblemKind::Overlap:
                    return text + "регистр " + v + " занят параметром " + std::to_string(error.check.otherId) +
                           " того же прибора и функции";
            }
            return text;
        }
    }
    return text;
}

const char* DefaultGroupNameText() { return Pick({"Параметры", "Parameters"}); }

const char* RangeItemsText(bool bits, bool several) {
    if (bits) return several ? Pick({"биты", "bits"}) : Pick({"бит", "bit"});
    return several ? Pick({"регистры", "registers"}) : Pick({"регистр", "register"});
}

const char* RangeNotSentText() {
    return Pick({"прибор 255 не отвечает по линии RTU, ничего не отправлено",
                 "device 255 gets no reply over RTU framing, nothing sent"});
}

const char* UnknownExportTypeText() {
    return Pick({"Неизвестный тип файла выбрал ты.", "The file name selects no known file type."});
}

const char* WriteHandOverText(WriteHandOverResult result) {
    switch (result) {
        case WriteHandOverResult::TagNotFound:
            return Pick({"Ошибка записи значения - не найден параметр (внутренняя ошибка)!",
                         "Value write error - parameter not found (internal error)!"});
        case WriteHandOverResult::ConversionFailed:
        case WriteHandOverResult::AddressOutOfRange:
            return Pick({"Ошибка записи значения!", "Value write error!"});
        case WriteHandOverResult::Ok:
        case WriteHandOverResult::WriteFunctionRefused: break;
    }
    return "";
}

std::string ValueRangeText(const ValueRange& range) {
    const std::string low = RangeNumberText(range.lowest, range.decimals);
    const std::string high = RangeNumberText(range.highest, range.decimals);
    const std::string step = RangeNumberText(range.step, range.decimals);
    if (g_language == UiLanguage::Russian) return "Допустимо от " + low + " до " + high + " с шагом " + step + ".";
    return "Allowed from " + low + " to " + high + " in steps of " + step + ".";
}

std::string ValueTextErrorMessage(ValueTextError error, const opcTagInfo& tag) {
    const std::string format = ValueFormatName(tag.format) != nullptr ? ValueFormatName(tag.format) : "";
    switch (error) {
        case ValueTextError::NotANumber:
            return Pick({"Не число формата ", "Not a number of format "}) + format + ".";
        case ValueTextError::OutOfRange:
            return Pick({"Число вне диапазона формата ", "A number outside the range of format "}) + format + ".";
        case ValueTextError::NotAscii:
            return Pick({"В тексте символ вне печатных ASCII.", "The text has a character outside printable ASCII."});
        case ValueTextError::TooLong:
            return Pick({"Текст длиннее, чем вмещают регистры (", "The text is longer than the registers hold ("}) +
                   std::to_string(2 * TagRegisterCount(tag)) + Pick({" символов).", " characters)."});
    }
    return {};
}

std::string OpcExportRefusedText(const std::vector<std::string>& namesUtf8) {
    std::string names;
    for (const std::string& n : namesUtf8) names += (names.empty() ? "" : ", ") + n;
    return Pick({"файл OPC-сервера не может хранить форматы значений параметров: ",
                 "the OPC server's file cannot carry the value formats of: "}) +
           names + Pick({"; файл не записан", "; nothing written"});
}

const char* LineSettingsErrorText(LineSettingsError error) {
    switch (error) {
        case LineSettingsError::None: return "";
        case LineSettingsError::ComPort: return "the port number must be 1-255";
        case LineSettingsError::BaudRate: return "the line speed must be above 0";
        case LineSettingsError::Parity: return "the parity must be none, odd or even";
        case LineSettingsError::StopBits: return "the stop bits must be 1, 1.5 or 2";
        case LineSettingsError::Host: return "the host is empty";
        case LineSettingsError::Port: return "the network port must be 1-65535";
        case LineSettingsError::ReadGap: return "the read gap must be 0-125";
        case LineSettingsError::PollPeriod: return "the poll period must be 0-3600000 ms";
        case LineSettingsError::MergedDevices: return "two device addresses would take one number";
    }
    return "";
}

std::string HostPortErrorText(HostPortError error, const std::string& text) {
    const std::string quoted = "'" + text + "': ";
    switch (error) {
        case HostPortError::None: break;
        case HostPortError::NoClosingBracket: return quoted + "no closing ]";
        case HostPortError::NoColonAfterBracket: return quoted + "expected :PORT after ]";
        case HostPortError::NoPort: return quoted + "no port after :";
        case HostPortError::NoHost: return quoted + "no host";
        case HostPortError::BadPort: return quoted + "the port must be a number up to 65535";
    }
    return std::string();
}

}  // namespace nlt::cli
