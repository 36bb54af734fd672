/*
 * Holds the sentences the command line prints, each in Russian and English, and picks one by a
 * language kept in a file-wide global. The global starts from LanguageFromEnvironment, and
 * SetLanguage may change it; a text built before the change stays in the old language. Most
 * functions pass a pair to Pick, while a few test the language directly because the two languages
 * place numbers and names differently. The functions map enums from the session, model and command
 * layers to sentences, and build longer messages by joining those with the numbers, names and
 * paths the caller gives.
 */
#include "texts.h"

#include <cstdio>

#include "model/tag_format.h"
#include "session/device_session.h"

namespace nlt::cli {

namespace {

// Every function here reads this on each call, so changing it affects only texts built afterwards.
UiLanguage g_language = LanguageFromEnvironment();

// One sentence in both languages; the two pointers name string literals, so the chosen one
// outlives the call and can be returned as const char*.
struct Text {
    const char* ru;
    const char* en;
};

// Every UiLanguage value other than Russian yields the English text.
const char* Pick(const Text& text) { return g_language == UiLanguage::Russian ? text.ru : text.en; }

}  // namespace

// Strings already returned keep their language; only later texts follow the new choice.
void SetLanguage(UiLanguage language) { g_language = language; }
UiLanguage Language() { return g_language; }

// PortFailed, and any value outside the listed cases, breaks out to the port sentence after the
// switch, so the switch needs no default.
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

// For verified=3 and checked=5 this builds "verified 3 of 5"; the two numbers are not checked
// against each other.
std::string VerifiedText(int verified, int checked) {
    return Pick({"проверено ", "verified "}) + std::to_string(verified) + Pick({" из ", " of "}) +
           std::to_string(checked);
}

std::string ReadBackProblemText(const ReadBack& problem) {
    // A non-empty text form of the value wins over the raw number, so a formatted value is quoted
    // as shown rather than as its integer.
    const std::string written = problem.writtenText.empty() ? std::to_string(problem.written) : problem.writtenText;
    const std::string held = problem.heldText.empty() ? std::to_string(problem.deviceValue) : problem.heldText;
    // Verified, and any outcome not listed, leaves the switch and gets the plain "verified" word.
    switch (problem.outcome) {
        case ReadBackOutcome::Differs:
            return Pick({"записано ", "written "}) + written + Pick({", в устройстве ", ", the device holds "}) + held;
        case ReadBackOutcome::WrittenInPart:
            // held tells whether a read-back answered after the partial write; without it there is
            // no device value to quote, so a different sentence is used.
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

// held is the caller's text of the device's value; it is quoted only for Differs, and for
// WrittenInPart when result.held is set.
std::string WriteOutcomeText(const WriteResult& result, const std::string& held) {
    switch (result.outcome) {
        case WriteOutcome::Verified:
        // Verified and Accepted share one word, so the printed text does not tell a checked write
        // from an accepted one.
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
            // An acknowledge or busy exception gets a sentence about the device staying busy. Any
            // other exception code is printed in decimal, e.g. 2 as "rejected by the device (code
            // 2)".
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
        // NotSent, and any value not listed, falls through to "not written".
        case WriteOutcome::NotSent: break;
    }
    return Pick({"не записано", "not written"});
}

// This has its own wording, separate from the one WriteOutcome::NotSent gets.
const char* WriteStoppedText() { return Pick({"не записано (остановлено)", "not written (stopped)"}); }

const char* JobQuestionText(JobQuestion::Kind kind) {
    switch (kind) {
        case JobQuestion::Kind::UploadWriteError:
            return Pick({"Ошибка записи параметра. Повторить запись?", "Parameter write error. Write it again?"});
        case JobQuestion::Kind::UploadNoReply:
            return Pick({"Устройство не отвечает. Повторить запись?", "The device does not answer. Write it again?"});
        // PollerTagMissing breaks out to the sentence after the switch.
        case JobQuestion::Kind::PollerTagMissing: break;
    }
    return Pick({"Some error occured", "A reply names a parameter the document no longer holds"});
}

// Every value returns its own sentence except OpenFailed, which sits mid-switch and breaks out to
// the generic sentence after it.
const char* LinkErrorMessage(LinkError error) {
    switch (error) {
        case LinkError::None: return Pick({"нет ошибки", "no error"});
        case LinkError::PortBusy:
            return Pick({"порт занят: им пользуется другая программа", "port busy: another program is using it"});
        case LinkError::NoSuchDevice:
            return Pick({"нет такого устройства: проверьте номер порта или путь и подключён ли адаптер",
                         "no such device: check the port number or path and that the adapter is plugged in"});
        case LinkError::PermissionDenied:
            // The quoted command is returned as is; $USER is left for the user's shell to expand.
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

// Returns an empty string when the scan's line opened. Otherwise the line name leads when one is
// known: a lineName L with PortBusy gives "L: port busy: another program is using it".
std::string ScanErrorMessage(const ScanResult& result) {
    if (result.openError == LinkError::None) return {};
    std::string text = result.lineName.empty() ? std::string() : result.lineName + ": ";
    return text + LinkErrorMessage(result.openError);
}

namespace {

// Names Modbus exception codes 1-8, 10 and 11; code 9 and every other value give "unknown
// exception". It returns the pair rather than a string, so the caller chooses the language through
// Pick.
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

// Explains why a parameter has no value. Any outcome other than NoAnswer returns an empty string,
// so the result is only worth printing when it is non-empty.
std::string TagUnreadMessage(const TagRead& read) {
    if (read.outcome != TagReadOutcome::NoAnswer) return {};
    switch (read.unread) {
        case TagUnread::NotAsked:
            return Pick({"не запрошен: чтение остановлено раньше", "not asked: the reading stopped first"});
        // Silent breaks out to the plain "no answer" after the switch.
        case TagUnread::Silent: break;
        case TagUnread::Damaged: return Pick({"ответы повреждены", "damaged replies"});
        case TagUnread::Mismatch:
            return Pick({"ответ не соответствует запросу", "a reply that does not fit the request"});
        case TagUnread::Refused: {
            // " (XX)" and its terminator take 6 bytes for a code up to 0xFF, e.g. 10 prints as "
            // (0A)"; snprintf truncates anything longer to the buffer.
            char code[8];
            std::snprintf(code, sizeof code, " (%02X)", static_cast<unsigned>(read.exceptionCode));
            // The exception's name is picked in the same language as the sentence around it, e.g.
            // "the device refused: illegal data address (02)".
            return std::string(Pick({"устройство отказало: ", "the device refused: "})) +
                   Pick(ExceptionName(read.exceptionCode)) + code;
        }
    }
    return Pick({"нет ответа", "no answer"});
}

std::string RegisterMapErrorText(const RegisterMapError& error) {
    // The language is tested once here and ternaries are used below, because several sentences
    // place the quoted column differently in each language.
    const bool ru = Language() == UiLanguage::Russian;
    std::string text = (ru ? "строка " : "line ") + std::to_string(error.line) + ": ";
    // The column name is wrapped in double quotes without escaping, so a name that holds a quote
    // is printed as is.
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
            // English check messages come from TagProblemText; only the Russian ones are built
            // here, from the check's kind and value.
            if (!ru) return text + TagProblemText(error.check);
            // check.value is the single number each Russian sentence quotes: a function code, an
            // address or a register.
            const std::string v = std::to_string(error.check.value);
            switch (error.check.kind) {
                case TagProblemKind::ReadFunctionInvalid: return text + "функция чтения " + v + " не читает (нужна 01-04)";
                case TagProblemKind::WriteFunctionDoesNotWrite:
                    return text + "функция записи " + v + " не пишет (нужна 05, 06, 15 или 16)";
                case TagProblemKind::WideValueOnBits:
                    return text + "значение шире бита не помещается в катушки и дискретные входы (функция " + v + ")";
                case TagProblemKind::AddressOutOfRange: return text + "адрес " + v + " вне диапазона 0-65535";
                case TagProblemKind::WriteAddressOutOfRange: return text + "адрес записи " + v + " вне диапазона 0-65535";
                // Overlap also quotes otherId, the parameter that already holds that register for
                // the same device and function.
                case TagProblemKind::Overlap:
                    return text + "регистр " + v + " занят параметром " + std::to_string(error.check.otherId) +
                           " того же прибора и функции";
            }
            // A check kind not listed leaves only the "line N: " prefix.
            return text;
        }
    }
    // A problem not listed likewise returns only the prefix.
    return text;
}

// Picked at call time, so the default name follows the language current when it is asked for.
const char* DefaultGroupNameText() { return Pick({"Параметры", "Parameters"}); }

// bits selects bits over registers and several selects the plural; e.g. bits=false with
// several=true gives "registers".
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

// ConversionFailed and AddressOutOfRange share one sentence. Ok and WriteFunctionRefused return an
// empty literal, so printing the result for them adds nothing.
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
    // All three numbers are passed the same range.decimals.
    const std::string low = RangeNumberText(range.lowest, range.decimals);
    const std::string high = RangeNumberText(range.highest, range.decimals);
    const std::string step = RangeNumberText(range.step, range.decimals);
    // The language is tested directly because the numbers sit between words; the English form
    // reads "Allowed from L to H in steps of S.".
    if (g_language == UiLanguage::Russian) return "Допустимо от " + low + " до " + high + " с шагом " + step + ".";
    return "Allowed from " + low + " to " + high + " in steps of " + step + ".";
}

std::string ValueTextErrorMessage(ValueTextError error, const opcTagInfo& tag) {
    // A null format name is replaced by empty text, so the concatenations below never meet a null
    // pointer.
    const std::string format = ValueFormatName(tag.format) != nullptr ? ValueFormatName(tag.format) : "";
    switch (error) {
        case ValueTextError::NotANumber:
            return Pick({"Не число формата ", "Not a number of format "}) + format + ".";
        case ValueTextError::OutOfRange:
            return Pick({"Число вне диапазона формата ", "A number outside the range of format "}) + format + ".";
        case ValueTextError::NotAscii:
            return Pick({"В тексте символ вне печатных ASCII.", "The text has a character outside printable ASCII."});
        case ValueTextError::TooLong:
            // Two characters fit in each register, so a text kept in 3 registers allows 6
            // characters.
            return Pick({"Текст длиннее, чем вмещают регистры (", "The text is longer than the registers hold ("}) +
                   std::to_string(2 * TagRegisterCount(tag)) + Pick({" символов).", " characters)."});
    }
    // Reached only for a value outside the four cases; returns empty.
    return {};
}

std::string OpcExportRefusedText(const std::vector<std::string>& namesUtf8) {
    std::string names;
    // Joins the names with ", " and puts nothing before the first, so {"A", "B"} gives "A, B".
    for (const std::string& n : namesUtf8) names += (names.empty() ? "" : ", ") + n;
    return Pick({"файл OPC-сервера не может хранить форматы значений параметров: ",
                 "the OPC server's file cannot carry the value formats of: "}) +
           names + Pick({"; файл не записан", "; nothing written"});
}

// None and any value outside the listed cases give the empty literal. Each bound is written into
// both sentences of its pair, so a changed bound must be edited twice.
const char* LineSettingsErrorText(LineSettingsError error) {
    switch (error) {
        case LineSettingsError::None: return "";
        case LineSettingsError::ComPort: return Pick({"номер порта должен быть от 1 до 255", "the port number must be 1-255"});
        case LineSettingsError::BaudRate: return Pick({"скорость линии должна быть больше 0", "the line speed must be above 0"});
        case LineSettingsError::Parity:
            return Pick({"чётность должна быть none, odd или even", "the parity must be none, odd or even"});
        case LineSettingsError::StopBits:
            return Pick({"стоп-битов должно быть 1, 1.5 или 2", "the stop bits must be 1, 1.5 or 2"});
        case LineSettingsError::Host: return Pick({"не задан узел", "the host is empty"});
        case LineSettingsError::Port:
            return Pick({"сетевой порт должен быть от 1 до 65535", "the network port must be 1-65535"});
        case LineSettingsError::ReadGap: return Pick({"пропуск при чтении должен быть от 0 до 125", "the read gap must be 0-125"});
        case LineSettingsError::PollPeriod:
            return Pick({"период опроса должен быть от 0 до 3600000 мс", "the poll period must be 0-3600000 ms"});
        case LineSettingsError::MergedDevices:
            return Pick({"два адреса устройств слились бы в один номер", "two device addresses would take one number"});
    }
    return "";
}

std::string HostPortErrorText(HostPortError error, const std::string& text) {
    // Each error starts with the rejected text in single quotes: text "[::1" with NoClosingBracket
    // gives "'[::1': no closing ]".
    const std::string quoted = "'" + text + "': ";
    switch (error) {
        // None breaks out to an empty string, with no quoted prefix.
        case HostPortError::None: break;
        case HostPortError::NoClosingBracket: return quoted + Pick({"нет закрывающей ]", "no closing ]"});
        case HostPortError::NoColonAfterBracket: return quoted + Pick({"после ] нужно :PORT", "expected :PORT after ]"});
        case HostPortError::NoPort: return quoted + Pick({"после : нет порта", "no port after :"});
        case HostPortError::NoHost: return quoted + Pick({"нет узла", "no host"});
        case HostPortError::BadPort:
            return quoted + Pick({"порт должен быть числом не больше 65535", "the port must be a number up to 65535"});
    }
    return std::string();
}

// ---- The commands' own sentences.

const char* UsageText(Usage usage) {
    // Each Usage names a command-line misuse, and every listed case returns, so the empty text
    // after the switch comes only for a value outside the enum.
    switch (usage) {
        case Usage::OneFile: return Pick({"нужен один FILE", "expects one FILE"});
        case Usage::ExactlyOneFile: return Pick({"нужен ровно один FILE", "expects exactly one FILE"});
        case Usage::AtMostOneFile: return Pick({"нужно не больше одного FILE", "expects at most one FILE"});
        case Usage::AFile: return Pick({"нужен FILE", "expects a FILE"});
        case Usage::FileOrSeveral: return Pick({"нужен FILE (или несколько)", "expects FILE (or several)"});
        case Usage::InAndOut: return Pick({"нужны IN и OUT", "expects IN and OUT"});
        case Usage::DocAndMap: return Pick({"нужны DOC и MAP.csv", "expects DOC and MAP.csv"});
        case Usage::OneMap: return Pick({"нужен один MAP.csv", "expects one MAP.csv"});
        case Usage::OutputDocument: return Pick({"нужен --output DOC.nlt", "expects --output DOC.nlt"});
        case Usage::ValueOrSeveral: return Pick({"нужно VALUE (или несколько)", "expects VALUE (or several)"});
        case Usage::NoFile: return Pick({"FILE здесь не нужен", "takes no FILE"});
        case Usage::PortOrHostRequired:
            // PortOrHostRequired and PortOrHost share the Russian sentence but word the English
            // one differently.
            return Pick({"укажите --port COMn|PATH или --host HOST[:PORT]",
                         "--port COMn|PATH or --host HOST[:PORT] is required"});
        case Usage::PortOrHostNotOnNetwork:
            return Pick({"укажите --port COMn|PATH или --host HOST[:PORT]: устройство документа не в сети",
                         "--port COMn|PATH or --host HOST[:PORT] is required: the document's device is not on the "
                         "network"});
        case Usage::PortOrHost:
            return Pick({"укажите --port COMn|PATH или --host HOST[:PORT]", "give --port COMn|PATH or --host HOST[:PORT]"});
        case Usage::PortPath: return Pick({"--port: нужен COMn или путь к устройству", "--port expects COMn or a device path"});
        case Usage::HostPortRange: return Pick({"--host: порт должен быть от 1 до 65535", "--host: the port must be 1-65535"});
        case Usage::RtuOverTcpNotPort:
            return Pick({"--rtu-over-tcp относится к устройству в сети, а не к --port",
                         "--rtu-over-tcp goes with a device on the network, not --port"});
        case Usage::PassesOrSeconds:
            return Pick({"укажите либо --passes, либо --seconds", "give either --passes or --seconds"});
        case Usage::OutputOneFile:
            return Pick({"--output задаёт один файл: для нескольких документов укажите --output-dir DIR",
                         "--output names one file: with several documents give --output-dir DIR"});
        case Usage::OutputDirFolder: return Pick({"--output-dir: нужна папка", "--output-dir expects a folder"});
        case Usage::OutputNlt: return Pick({"--output: нужен файл .nlt", "--output must name a .nlt file"});
        case Usage::OutputDocumentFile:
            return Pick({"--output: нужен файл документа (.nlt)", "--output must name a document file (.nlt)"});
        case Usage::CsvFileName: return Pick({"--csv: нужно имя файла", "--csv expects a file name"});
        case Usage::JournalFile: return Pick({"--journal: нужен файл", "--journal expects a file"});
        case Usage::MonitorSerialOnly:
            return Pick({"monitor слушает последовательную линию: укажите --port, а не --host",
                         "monitor listens to a serial line: give --port, not --host"});
        case Usage::ListenerFlags:
            return Pick({"--address, --read-gap, --fast и --no-early-end к прослушиванию не относятся",
                         "--address, --read-gap, --fast and --no-early-end do not apply to a listener"});
        case Usage::OnePlace:
            return Pick({"укажите одно из: --pty, --port PATH или --tcp [ADDR:]PORT",
                         "give one of --pty, --port PATH or --tcp [ADDR:]PORT"});
        case Usage::RegistersN: return Pick({"--registers: нужно N", "--registers expects N"});
        case Usage::RegistersTwice: return Pick({"--registers указан дважды", "--registers given twice"});
        case Usage::FormatOnBits:
            return Pick({"--format относится к функциям 3 и 4: биты показываются как 0 или 1",
                         "--format goes with functions 3 and 4: bits are shown as 0 or 1"});
        case Usage::FormatOnCoils:
            return Pick({"--format относится к регистрам: катушка — это 0 или 1",
                         "--format goes with registers: a coil is 0 or 1"});
        case Usage::TextOneValue: return Pick({"--format text принимает одно VALUE", "--format text takes one VALUE"});
        // 1968 coils and 123 registers are the Modbus limits for one write request. These
        // sentences only state the limits and do not enforce them.
        case Usage::CoilsPerWrite: return Pick({"не больше 1968 катушек за одну запись", "at most 1968 coils in one write"});
        case Usage::RegistersPerWrite:
            return Pick({"не больше 123 регистров за одну запись", "at most 123 registers in one write"});
        case Usage::ReadPast65535: return Pick({"читаемые регистры заходят за 65535", "the registers read pass 65535"});
        case Usage::WritePast65535:
            return Pick({"записываемые регистры заходят за 65535", "the registers written pass 65535"});
        case Usage::LangNeedsValue: return Pick({"--lang: нужно значение (ru или en)", "--lang needs a value (ru or en)"});
        case Usage::ValueNumber: return Pick({"--value: нужно число", "--value expects a number"});
        case Usage::ParityNames: return Pick({"--parity: нужно none, odd или even", "--parity expects none, odd or even"});
        case Usage::StopBitsNames: return Pick({"--stop-bits: нужно 1, 1.5 или 2", "--stop-bits expects 1, 1.5 or 2"});
        case Usage::TcpListen: return Pick({"--tcp: нужно [ADDR:]PORT", "--tcp expects [ADDR:]PORT"});
        case Usage::AddressesRange:
            return Pick({"--addresses: нужно A-B, где A <= B", "--addresses expects A-B with A <= B"});
        case Usage::FormatNames:
            // The list of format names is fixed text in both languages, so it has to follow any
            // change to the names --format accepts.
            return Pick({"--format: нужно int16, uint16, int32, uint32, int64, uint64, float32, float64, text, hex или "
                         "binary",
                         "--format expects int16, uint16, int32, uint32, int64, uint64, float32, float64, text, hex or "
                         "binary"});
        case Usage::OrderNames: return Pick({"--order: нужно ABCD, CDAB, BADC или DCBA", "--order expects ABCD, CDAB, BADC or DCBA"});
        case Usage::CoilValue: return Pick({"значение катушки VALUE — 0 или 1", "a coil's VALUE is 0 or 1"});
    }
    return "";
}

// Meant to be appended to another message, as ExpectsIntegerText does below.
std::string GotText(const std::string& given) { return Pick({", а не '", ", got '"}) + given + "'"; }

std::string NeedsValueText(const std::string& option) {
    return option + Pick({": нужно значение", " needs a value"});
}

std::string UnknownOptionText(const std::string& option) { return Pick({"неизвестный ключ ", "unknown option "}) + option; }

// e.g. ("--address", 1, 247, "x") gives "--address expects an integer from 1 to 247, got 'x'".
std::string ExpectsIntegerText(const std::string& option, long long lo, long long hi, const std::string& given) {
    return option + Pick({": нужно целое число от ", " expects an integer from "}) + std::to_string(lo) +
           Pick({" до ", " to "}) + std::to_string(hi) + GotText(given);
}

std::string RequiredText(const std::string& what) {
    // The two languages put the request on opposite sides of `what`, e.g. "--port is required" in
    // English.
    if (g_language == UiLanguage::Russian) return "укажите " + what;
    return what + " is required";
}

std::string NotBothText(const std::string& one, const std::string& other, bool either) {
    // either only adds the word "either" to the English sentence; the Russian one always uses its
    // either-or form.
    if (g_language == UiLanguage::Russian) return "укажите либо " + one + ", либо " + other + ", но не оба сразу";
    return std::string("give ") + (either ? "either " : "") + one + " or " + other + ", not both";
}

std::string GoesWithText(const std::string& option, const std::string& with) {
    return option + Pick({" задаётся только вместе с ", " goes with "}) + with;
}

std::string LanguageNameText(const std::string& given) {
    return Pick({"--lang: нужно ru или en, а не '", "--lang must be ru or en, not '"}) + given + "'";
}

std::string UnknownCommandText(const std::string& name) {
    return Pick({"неизвестная команда '", "unknown command '"}) + name + Pick({"' (см. --help)", "' (see --help)"});
}

std::string TextRegistersText(int most) {
    return Pick({"--count для текста — число его регистров, не больше ", "--count of a text is its registers, at most "}) +
           std::to_string(most);
}

std::string ValueWordsText(const std::string& value, ValueTextError error) {
    // words starts as an empty pair, so an error outside the four cases still yields the "VALUE
    // 'v': " prefix with nothing after it.
    Text words{"", ""};
    switch (error) {
        case ValueTextError::NotANumber: words = {"не число этого формата", "not a number of the format"}; break;
        case ValueTextError::OutOfRange: words = {"вне диапазона формата", "beyond what the format holds"}; break;
        case ValueTextError::NotAscii: words = {"знак вне печатных ASCII", "a character outside printable ASCII"}; break;
        case ValueTextError::TooLong: words = {"слишком длинное", "too long"}; break;
    }
    // e.g. value "70000" with OutOfRange gives "VALUE '70000': beyond what the format holds".
    return "VALUE '" + value + "': " + Pick(words);
}

std::string DeviceOptionPlaceText(const std::string& option) {
    // The option and FILE sit in a different order in each language, so the language is tested
    // directly.
    if (g_language == UiLanguage::Russian)
        return "при нескольких FILE ключ " + option + " ставится после FILE своего устройства";
    return "with several FILEs, " + option + " goes after the FILE of its device";
}

std::string OutputDirNameText(const std::string& file) {
    return file + Pick({": из этого имени не получается имя файла .nlt в --output-dir",
                        ": its name cannot name a .nlt file in --output-dir"});
}

std::string TwoDocumentsText(const std::string& path) {
    return Pick({"два документа были бы записаны в ", "two documents would be written to "}) + path;
}

std::string UnknownFileTypeText(const std::string& path) {
    return path + Pick({": неизвестный тип файла (в имени должно быть .nlt или .scf)",
                        ": file type is not known (the name must contain .nlt or .scf)"});
}

std::string NotADocumentText(const std::string& path) {
    return path + Pick({": это не документ (.nlt) и не конфигурация OPC-сервера (.scf)",
                        ": not a document (.nlt) or OPC-server configuration (.scf)"});
}

// Both label a connection target, e.g. "port P" or "host H:P", in the current language.
std::string PortTargetText(const std::string& port) { return Pick({"порт ", "port "}) + port; }
std::string HostTargetText(const std::string& hostAndPort) { return Pick({"узел ", "host "}) + hostAndPort; }

// cause is either strerror's text or StandardOutputErrorText, depending on which one
// CloseStandardOutput passes.
std::string OutputLostText(const std::string& cause) { return Pick({"вывод потерян: ", "output lost: "}) + cause; }
const char* StandardOutputErrorText() {
    return Pick({"ошибка записи в стандартный вывод", "write error on standard output"});
}

// e.g. file "doc.nlt" and id 12 give "doc.nlt: no parameter with id 12".
std::string NoParameterText(const std::string& file, int id) {
    return file + Pick({": нет параметра с id ", ": no parameter with id "}) + std::to_string(id);
}

// The shared prefix of ReadOnlyText and NothingWrittenText, e.g. "parameter 12 (Flow)".
std::string ParameterText(int id, const std::string& name) {
    return Pick({"параметр ", "parameter "}) + std::to_string(id) + " (" + name + ")";
}

std::string ReadOnlyText(int id, const std::string& name) {
    return ParameterText(id, name) + Pick({" только для чтения", " is read-only"});
}

// why sits between the parameter and the closing clause: "parameter 3 (P): W, nothing written".
std::string NothingWrittenText(int id, const std::string& name, const std::string& why) {
    return ParameterText(id, name) + ": " + why + Pick({", ничего не записано", ", nothing written"});
}

std::string WriteRefusalText(const opcTagInfo& tag, TagWriteRefusal refusal) {
    // English comes from TagWriteRefusalText and only Russian is built here, so a new refusal
    // needs a sentence in both places.
    if (g_language != UiLanguage::Russian) return TagWriteRefusalText(tag, refusal);
    const std::string function = std::to_string(tag.writeFunction);
    switch (refusal) {
        case TagWriteRefusal::None: return {};
        case TagWriteRefusal::AddressOutOfRange: {
            // The registers a write covers: a formatted value uses its own count; otherwise a
            // value wider than 16 bits takes 2 and anything else takes 1, e.g. sizeBits 32 gives
            // 2.
            const int registers = tag.HasFormat() ? TagRegisterCount(tag) : tag.sizeBits > 16 ? 2 : 1;
            // Registers are mentioned only when there are more than one: 4 give "with its 4
            // registers", 2 give "with the second register", and 1 adds nothing.
            const std::string rest = registers > 2   ? " с его " + std::to_string(registers) + " регистрами"
                                     : registers == 2 ? " со вторым регистром"
                                                      : "";
            return "адрес записи " + std::to_string(tag.writeAddress) + rest + " вне диапазона 0..65535";
        }
        case TagWriteRefusal::NotAWriteFunction:
            return "функция записи " + function + " не пишет (нужна 05, 06, 15 или 16)";
        case TagWriteRefusal::WideCoil:
            // A formatted value is named by its format name, and an unformatted one by its width
            // in bits, e.g. "16-bit".
            if (tag.HasFormat())
                return std::string("значение формата ") + ValueFormatName(tag.format) +
                       " нельзя записать функцией " + function;
            return std::to_string(tag.sizeBits) + "-битное значение нельзя записать функцией " + function;
        case TagWriteRefusal::OutOfRange: {
            if (tag.HasFormat()) return "значение не относится к его формату";
            // An unformatted value quotes EngineeringValue and the bounds and step from
            // TagValueRange, all with the range's decimals.
            const ValueRange range = TagValueRange(tag);
            return "значение " + RangeNumberText(EngineeringValue(tag), range.decimals) +
                   " вне того, что вмещает параметр: от " + RangeNumberText(range.lowest, range.decimals) + " до " +
                   RangeNumberText(range.highest, range.decimals) + " с шагом " +
                   RangeNumberText(range.step, range.decimals);
        }
        case TagWriteRefusal::Device255: return "по линии RTU прибору 255 ничего не отправляется";
        case TagWriteRefusal::SharedBroadcast:
            return "в его регистре есть и другие параметры, а широковещательная запись не может сначала прочитать "
                   "регистр, чтобы сохранить их биты";
        case TagWriteRefusal::SharedUnreadable:
            return "в его регистре есть и другие параметры, а без функции чтения 03 или 04 регистр нельзя сначала "
                   "прочитать, чтобы сохранить их биты";
    }
    // A refusal outside the listed cases returns empty, as None does.
    return {};
}

std::string PullStoppedText(const std::string& out) {
    return Pick({"остановлено, ", "stopped, "}) + out + Pick({" не записан", " not written"});
}

std::string PullUnreadText(int unread, const std::string& out) {
    // The two languages place the count differently; in English, 3 and "out.nlt" give "3
    // parameters could not be read, out.nlt not written (--partial writes it)".
    if (g_language == UiLanguage::Russian)
        return "не прочитано параметров: " + std::to_string(unread) + ", " + out +
               " не записан (с --partial он будет записан)";
    return std::to_string(unread) + " parameters could not be read, " + out + " not written (--partial writes it)";
}

std::string PullNothingReadText(const std::string& out) {
    return Pick({"не прочитан ни один параметр, ", "no parameter could be read, "}) + out +
           Pick({" не записан", " not written"});
}

std::string PullDoneText(int read, const std::string& out) {
    // In English, 12 and "out.nlt" give "12 parameters read into out.nlt".
    if (g_language == UiLanguage::Russian)
        return "прочитано параметров: " + std::to_string(read) + ", записаны в " + out;
    return std::to_string(read) + " parameters read into " + out;
}

std::string NotAFolderText(const std::string& path) { return path + Pick({": это не папка", ": not a folder"}); }

std::string FolderNotMadeText(const std::string& path, const std::string& why) {
    return path + Pick({": папку не удалось создать: ", ": the folder cannot be made: "}) + why;
}

std::string UnchangedText(int unchanged) {
    // In English, 4 gives "unchanged 4 (the device already held them)".
    if (g_language == UiLanguage::Russian)
        return "без изменений: " + std::to_string(unchanged) + " (эти значения уже были в устройстве)";
    return "unchanged " + std::to_string(unchanged) + " (the device already held them)";
}

// e.g. id 5, name "P", document "10" and device "12" give "5 (P): document 10, device 12".
std::string DifferenceText(int id, const std::string& name, const std::string& document, const std::string& device) {
    return std::to_string(id) + " (" + name + "): " + Pick({"в документе ", "document "}) + document +
           Pick({", в устройстве ", ", device "}) + device;
}

const char* FileNotReadText() { return Pick({"файл не удалось прочитать", "the file could not be read"}); }

namespace {

// The line settings' codes 0-2 in words: parity, then stop bits.
std::string ParityWords(uint8_t parity) {
    // A code above 2 is shown as code 0, so an out-of-range parity reads as none instead of
    // indexing past the three-entry array.
    const uint8_t p = parity <= 2 ? parity : 0;
    const Text words[] = {
        {"чётность: нет", "parity none"}, {"чётность: нечёт", "parity odd"}, {"чётность: чёт", "parity even"}};
    return Pick(words[p]);
}

std::string StopBitsWords(uint8_t stopBits) {
    // Codes 0, 1 and 2 mean 1, 1.5 and 2 stop bits; like parity, any other code reads as code 0.
    const uint8_t s = stopBits <= 2 ? stopBits : 0;
    const Text words[] = {{"1 стоп-бит", "1 stop bit"}, {"1.5 стоп-бита", "1.5 stop bits"}, {"2 стоп-бита", "2 stop bits"}};
    return Pick(words[s]);
}

}  // namespace

std::string ScanSettingText(const ScanSetting& setting) {
    // e.g. baud 9600, parity 2 and stopBits 0 give "9600 baud, parity even, 1 stop bit".
    return std::to_string(setting.baud) + Pick({" бод, ", " baud, "}) + ParityWords(setting.parity) + ", " +
           StopBitsWords(setting.stopBits);
}

std::string ScanFoundText(const std::string& port, unsigned address, const std::string& setting,
                          const std::string& reply) {
    // An empty setting drops its comma: port P, address 5 and reply R give "found: P, address 5:
    // R".
    return Pick({"найдено: ", "found: "}) + port + Pick({", адрес ", ", address "}) + std::to_string(address) +
           (setting.empty() ? std::string() : ", " + setting) + ": " + reply;
}

std::string ScanProgressText(const std::string& port, const std::string& setting, size_t index, size_t total,
                             unsigned address, size_t found, long long secondsLeft) {
    // index/total follow the setting and secondsLeft is printed as given, e.g. "P: S (2/8),
    // address 17, found 1, at most 40s left".
    return port + ": " + setting + " (" + std::to_string(index) + "/" + std::to_string(total) + ")" +
           Pick({", адрес ", ", address "}) + std::to_string(address) + Pick({", найдено ", ", found "}) +
           std::to_string(found) + Pick({", осталось не больше ", ", at most "}) + std::to_string(secondsLeft) +
           Pick({" с", "s left"});
}

std::string ScanNoiseText(const std::string& port, const std::string& setting, unsigned long long replies) {
    // replies is the count of garbled replies seen for this port and setting; the two languages
    // place it differently.
    if (g_language == UiLanguage::Russian)
        return "помехи: " + port + ", " + setting + ": искажённых ответов: " + std::to_string(replies);
    return "noise: " + port + ", " + setting + ": " + std::to_string(replies) + " garbled replies";
}

std::string ScanSummaryText(bool stopped, size_t found, unsigned long long probes, double seconds) {
    char time[32];
    // The seconds are rounded to one decimal, so 12.34 prints as 12.3, and snprintf bounds the
    // text to the buffer; English then reads "done: 2 device(s) found, 150 probes in 12.3 s".
    std::snprintf(time, sizeof time, "%.1f", seconds);
    if (g_language == UiLanguage::Russian)
        return std::string(stopped ? "остановлено" : "готово") + ": найдено устройств: " + std::to_string(found) +
               ", запросов: " + std::to_string(probes) + " за " + time + " с";
    return std::string(stopped ? "stopped" : "done") + ": " + std::to_string(found) + " device(s) found, " +
           std::to_string(probes) + " probes in " + time + " s";
}

std::string RecordingStoppedText(const std::string& path, const std::string& cause) {
    return path + Pick({": запись остановлена: ", ": recording stopped: "}) + cause;
}

std::string ListeningText(const std::string& path, unsigned baud, uint8_t parity, uint8_t stopBits) {
    // parity and stopBits go through the same 0-2 clamps that ScanSettingText uses.
    return Pick({"прослушивание ", "listening to "}) + path + Pick({": ", " at "}) + std::to_string(baud) +
           Pick({" бод, ", " baud, "}) + ParityWords(parity) + ", " + StopBitsWords(stopBits) +
           Pick({"; остановка — Ctrl+C", "; Ctrl+C ends"});
}

std::string SameAddressText(const std::string& one, const std::string& other, unsigned address) {
    // address is the one both devices share; the sentence asks the user to give each device its
    // own --address.
    if (g_language == UiLanguage::Russian)
        return "у " + one + " и " + other + " один и тот же адрес " + std::to_string(address) +
               ": задайте каждому свой --address";
    return one + " and " + other + " are both at address " + std::to_string(address) + ": give each its own --address";
}

std::string GoneText(const std::string& path) { return path + Pick({" исчез", " is gone"}); }

// Column headings and state words for the poll table. Every listed case returns, so the empty text
// after the switch is only for a value outside the enum.
const char* PollWordText(PollWord word) {
    switch (word) {
        case PollWord::Group: return Pick({"Группа", "Group"});
        case PollWord::Address: return Pick({"Адрес", "Address"});
        case PollWord::Name: return Pick({"Имя", "Name"});
        case PollWord::Value: return Pick({"Значение", "Value"});
        case PollWord::Status: return Pick({"Состояние", "Status"});
        case PollWord::Ok: return Pick({"норма", "ok"});
        case PollWord::Error: return Pick({"ошибка", "error"});
        case PollWord::LinkUp: return Pick({"есть", "up"});
        case PollWord::LinkDown: return Pick({"нет", "down"});
        case PollWord::PortDown: return Pick({"порт недоступен", "port down"});
    }
    return "";
}

// Counter and state constants arrive as one int, and default returns empty text for any number not
// listed.
const char* CounterLabelText(int counter) {
    switch (counter) {
        case CounterFramesSent: return Pick({"отправлено кадров", "frames sent"});
        case CounterGoodReplies: return Pick({"верных ответов", "good replies"});
        case CounterCrcErrors: return Pick({"ошибок CRC", "CRC errors"});
        case CounterFailures: return Pick({"сбоев", "failures"});
        case CounterConsecutiveFailures: return Pick({"сбоев подряд", "consecutive failures"});
        case StateLinkUp: return Pick({"связь", "link"});
        case CounterExceptions: return Pick({"исключений", "exceptions"});
        case StateLastWrite: return Pick({"состояние записи", "write status"});
        default: return "";
    }
}

std::string MoreRowsText(size_t more) {
    // e.g. more=7 gives "... 7 more" in English.
    if (g_language == UiLanguage::Russian) return "... ещё " + std::to_string(more);
    return "... " + std::to_string(more) + " more";
}

std::string PlanSummaryText(size_t requests, size_t polled, unsigned maxRequestSize, unsigned readGap) {
    // Russian labels each number in turn; English reads "3 request(s) for 10 polled tag(s), max
    // request size 125, read gap 4".
    if (g_language == UiLanguage::Russian)
        return "запросов: " + std::to_string(requests) + ", опрашиваемых параметров: " + std::to_string(polled) +
               ", наибольший размер запроса " + std::to_string(maxRequestSize) + ", пропуск при чтении " +
               std::to_string(readGap);
    return std::to_string(requests) + " request(s) for " + std::to_string(polled) +
           " polled tag(s), max request size " + std::to_string(maxRequestSize) + ", read gap " +
           std::to_string(readGap);
}

std::string PlanRequestText(const std::string& device, size_t index, unsigned address, unsigned function,
                            unsigned start, unsigned count, unsigned priority) {
    // Every number is printed as given, e.g. "D request 1: device 5, function 3, start 100, count
    // 10, priority 0".
    return device + Pick({" запрос ", " request "}) + std::to_string(index) + Pick({": прибор ", ": device "}) +
           std::to_string(address) + Pick({", функция ", ", function "}) + std::to_string(function) +
           Pick({", начало ", ", start "}) + std::to_string(start) + Pick({", количество ", ", count "}) +
           std::to_string(count) + Pick({", приоритет ", ", priority "}) + std::to_string(priority);
}

// Headings for the same plan listing, picked at call time like the rest.
const char* PlanTagsText() { return Pick({"параметры", "tags"}); }
const char* PlanJoinedText() { return Pick({"объединён из", "joined from"}); }

}  // namespace nlt::cli
