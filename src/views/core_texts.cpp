/*
 * Turns the core's status values, error records and device refusals into the messages the user
 * reads, each looked up through QCoreApplication::translate under the "CoreTexts" context. Most
 * functions are a single switch from a value to a fixed text. A few build a message from parts:
 * the tag's value format, its register count or declared range, the write function number, a
 * device exception code, or the system's error detail. Where a case ends with break rather than
 * return, that value shares the text after the switch with every unlisted value. The
 * QT_TRANSLATE_NOOP tables only mark source strings for extraction; translation happens when a
 * text is returned.
 */
#include "core_texts.h"

#include "model/tag_format.h"

#include <QCoreApplication>

#include <cerrno>

#include "model/value_codec.h"
#include "protocol/tag_write.h"

namespace nlt {

QString UploadStartedText() { return QCoreApplication::translate("CoreTexts", "Идет запись параметров..."); }

// Any value the switch does not list also ends on the empty string.
QString UploadEndText(UploadEnd end) {
    switch (end) {
        case UploadEnd::Done: return QCoreApplication::translate("CoreTexts", "Запись параметров завершена успешно");
        case UploadEnd::Unconfirmed:
            return QCoreApplication::translate("CoreTexts", "Запись параметров завершена, не все значения подтверждены");
        case UploadEnd::Stopped: return QCoreApplication::translate("CoreTexts", "Запись параметров прекращена");
        case UploadEnd::PortFailed: break;
    }
    return {};
}

// PollerTagMissing and any unlisted kind share the generic text after the switch.
QString JobQuestionText(JobQuestion::Kind kind) {
    switch (kind) {
        case JobQuestion::Kind::UploadWriteError: return QCoreApplication::translate("CoreTexts", "Ошибка записи параметра. Повторить запись?");
        case JobQuestion::Kind::UploadNoReply: return QCoreApplication::translate("CoreTexts", "Устройство не отвечает. Повторить запись?");
        case JobQuestion::Kind::PollerTagMissing: break;
    }
    return QCoreApplication::translate("CoreTexts", "Some error occured");
}

// Polling, None and any unlisted value all get the polling text, which asks the user to stop the
// poll first.
QString JobRunningText(SessionJob running) {
    switch (running) {
        case SessionJob::Upload: return QCoreApplication::translate("CoreTexts", "для этого документа идёт запись параметров");
        case SessionJob::Reading: return QCoreApplication::translate("CoreTexts", "для этого документа идёт чтение устройства");
        case SessionJob::Writing: return QCoreApplication::translate("CoreTexts", "для этого документа идёт запись значения");
        case SessionJob::Polling:
        case SessionJob::None: break;
    }
    return QCoreApplication::translate("CoreTexts", "для этого документа идёт опрос; сначала остановите его");
}

// OpenFailed and any unlisted error share the generic open-failure text after the switch.
QString LinkErrorMessage(LinkError error) {
    switch (error) {
        case LinkError::None: return QCoreApplication::translate("CoreTexts", "нет ошибки");
        case LinkError::PortBusy: return QCoreApplication::translate("CoreTexts", "порт занят: им пользуется другая программа");
        case LinkError::NoSuchDevice:
            return QCoreApplication::translate("CoreTexts", "нет такого устройства: проверьте номер порта или путь и подключён ли адаптер");
        case LinkError::PermissionDenied:
            // The permission case carries the command that adds the user to the dialout group, and
            // tells them to log in again afterwards.
            return QCoreApplication::translate("CoreTexts", "нет доступа: пользователь не входит в группу dialout; выполните "
                      "\"sudo usermod -aG dialout $USER\" и войдите снова");
        case LinkError::Lost: return QCoreApplication::translate("CoreTexts", "связь с устройством потеряна (адаптер отключён или линия закрыта)");
        case LinkError::SetupFailed: return QCoreApplication::translate("CoreTexts", "параметры линии не удалось применить к порту");
        case LinkError::OpenFailed: break;
        case LinkError::LineSettingsDiffer:
            return QCoreApplication::translate("CoreTexts", "порт занят другим документом с другими параметрами линии (скорость, чётность, стоп-биты)");
        case LinkError::HostNotFound: return QCoreApplication::translate("CoreTexts", "узел не найден: проверьте адрес");
        case LinkError::ConnectionRefused:
            return QCoreApplication::translate("CoreTexts", "в соединении отказано: по этому адресу и порту никто не ждёт соединений");
        case LinkError::ConnectTimedOut: return QCoreApplication::translate("CoreTexts", "нет ответа на соединение: проверьте адрес и включено ли устройство");
        case LinkError::Unreachable: return QCoreApplication::translate("CoreTexts", "сеть недоступна: проверьте адрес и настройки сети");
    }
    return QCoreApplication::translate("CoreTexts", "порт не удалось открыть");
}

QString ValueTextErrorText(ValueTextError error, const opcTagInfo& tag) {
    // For a tag without a value format the name is empty, which leaves %1 blank in the number
    // texts below.
    const QString format = QString::fromLatin1(tag.HasFormat() ? ValueFormatName(tag.format) : "");
    QString why;
    switch (error) {
        case ValueTextError::NotANumber:
            why = QCoreApplication::translate("CoreTexts", "Не число формата %1.").arg(format);
            break;
        case ValueTextError::OutOfRange:
            why = QCoreApplication::translate("CoreTexts", "Число вне диапазона формата %1.").arg(format);
            break;
        case ValueTextError::NotAscii:
            why = QCoreApplication::translate("CoreTexts", "В тексте символ вне печатных ASCII.");
            break;
        case ValueTextError::TooLong:
            // A text value is limited to two characters per register; for example, a tag of 4
            // registers takes at most 8 characters.
            why = QCoreApplication::translate("CoreTexts", "Текст длиннее %1 символов.").arg(2 * TagRegisterCount(tag));
            break;
    }
    // Every reason follows the same write-error prefix.
    return QCoreApplication::translate("CoreTexts", "Ошибка записи значения! %1").arg(why);
}

// Only Ok gives an empty string. Each other result names its cause, and ConversionFailed also
// names the bounds the value must meet.
QString WriteHandOverText(WriteHandOverResult result, const opcTagInfo& tag) {
    switch (result) {
        case WriteHandOverResult::Ok: return {};
        case WriteHandOverResult::TagNotFound:
            return QCoreApplication::translate("CoreTexts", "Ошибка записи значения - не найден параметр (внутренняя ошибка)!");
        case WriteHandOverResult::ConversionFailed: {
            // The bounds and the step are all printed with the range's single decimals count, so
            // the three numbers line up.
            const ValueRange range = DeclaredValueRange(tag);
            return QCoreApplication::translate("CoreTexts", "Ошибка записи значения! Допустимо от %1 до %2 с шагом %3.")
                .arg(QString::fromStdString(RangeNumberText(range.lowest, range.decimals)),
                     QString::fromStdString(RangeNumberText(range.highest, range.decimals)),
                     QString::fromStdString(RangeNumberText(range.step, range.decimals)));
        }
        case WriteHandOverResult::AddressOutOfRange: return QCoreApplication::translate("CoreTexts", "Ошибка записи значения!");
        case WriteHandOverResult::WriteFunctionRefused: break;
    }
    // WriteFunctionRefused and any unlisted result reach this point. PlanTagWrite is called with
    // value 0 only to learn why the function is refused. A WideCoil refusal gets the
    // width-specific text; anything else gets the list of supported functions.
    const unsigned function = tag.writeFunction;
    if (PlanTagWrite(tag, 0).refusal == TagWriteRefusal::WideCoil)
        return QCoreApplication::translate("CoreTexts", "Ошибка записи значения: %1-разрядное значение нельзя записать функцией %2!")
            .arg(static_cast<unsigned>(tag.HasFormat() ? 16 * TagRegisterCount(tag) : tag.sizeBits))
            .arg(function);
    return QCoreApplication::translate("CoreTexts", "Ошибка записи значения: функция записи %1 не поддерживается (только 5, 6, 15 и 16)!").arg(function);
}

QString UnknownExportTypeText() { return QCoreApplication::translate("CoreTexts", "Неизвестный тип файла выбрал ты."); }

namespace {

// The system's common errors in the interface's language; any other keeps the
// system's own text.
QString SystemErrorText(int error, const std::string& systemText) {
    // Stays null for any errno the switch does not list, which selects the fallback below.
    const char* text = nullptr;
    switch (error) {
        case ENOENT: text = QT_TRANSLATE_NOOP("CoreTexts", "нет такого файла или папки"); break;
        case EACCES: text = QT_TRANSLATE_NOOP("CoreTexts", "доступ запрещён"); break;
        case EPERM: text = QT_TRANSLATE_NOOP("CoreTexts", "операция не разрешена"); break;
        case ENOSPC: text = QT_TRANSLATE_NOOP("CoreTexts", "на устройстве не осталось места"); break;
        case EDQUOT: text = QT_TRANSLATE_NOOP("CoreTexts", "превышена дисковая квота"); break;
        case EROFS: text = QT_TRANSLATE_NOOP("CoreTexts", "файловая система доступна только для чтения"); break;
        case EISDIR: text = QT_TRANSLATE_NOOP("CoreTexts", "это папка"); break;
        case ENOTDIR: text = QT_TRANSLATE_NOOP("CoreTexts", "часть пути не является папкой"); break;
        case ENAMETOOLONG: text = QT_TRANSLATE_NOOP("CoreTexts", "слишком длинное имя файла"); break;
        case EIO: text = QT_TRANSLATE_NOOP("CoreTexts", "ошибка ввода-вывода"); break;
        case EPIPE: text = QT_TRANSLATE_NOOP("CoreTexts", "канал закрыт"); break;
        case EBUSY: text = QT_TRANSLATE_NOOP("CoreTexts", "устройство или ресурс занято"); break;
        default: break;
    }
    // An unlisted errno shows the text that came with it, decoded with the local 8-bit encoding.
    if (text == nullptr) return QString::fromLocal8Bit(systemText);
    return QCoreApplication::translate("CoreTexts", text);
}

}  // namespace

// Other has no heading, so its message is the detail alone. Every other kind gets its heading, and
// the detail is joined after ": " when there is one. For example, CannotOpen with ENOENT reads "не
// удаётся открыть файл: нет такого файла или папки".
QString FileProblemMessage(const FileError& error) {
    const char* text = nullptr;
    switch (error.kind()) {
        case FileProblem::CannotOpen: text = QT_TRANSLATE_NOOP("CoreTexts", "не удаётся открыть файл"); break;
        case FileProblem::IsFolder: text = QT_TRANSLATE_NOOP("CoreTexts", "это папка, а не файл"); break;
        case FileProblem::Truncated: text = QT_TRANSLATE_NOOP("CoreTexts", "попытка чтения за концом файла"); break;
        case FileProblem::ImpossibleString: text = QT_TRANSLATE_NOOP("CoreTexts", "строка в файле имеет невозможную длину"); break;
        case FileProblem::ReadFailed: text = QT_TRANSLATE_NOOP("CoreTexts", "ошибка чтения"); break;
        case FileProblem::WriteFailed: text = QT_TRANSLATE_NOOP("CoreTexts", "ошибка записи"); break;
        case FileProblem::UnsupportedVersion:
            text = QT_TRANSLATE_NOOP("CoreTexts", "Документ данной версии не поддерживается, обновите программу.");
            break;
        case FileProblem::CannotOpenForWriting: text = QT_TRANSLATE_NOOP("CoreTexts", "не удаётся открыть для записи"); break;
        case FileProblem::PipeHasNoReader: text = QT_TRANSLATE_NOOP("CoreTexts", "канал никто не читает"); break;
        case FileProblem::ReplacedWhileOpening: text = QT_TRANSLATE_NOOP("CoreTexts", "файл был заменён во время открытия"); break;
        case FileProblem::CannotWriteInPlace: text = QT_TRANSLATE_NOOP("CoreTexts", "не удаётся записать"); break;
        case FileProblem::CannotWrite: text = QT_TRANSLATE_NOOP("CoreTexts", "не удаётся записать файл"); break;
        case FileProblem::CannotReplace: text = QT_TRANSLATE_NOOP("CoreTexts", "не удаётся заменить файл"); break;
        case FileProblem::CannotCreate: text = QT_TRANSLATE_NOOP("CoreTexts", "не удаётся создать файл в его папке"); break;
        case FileProblem::IsSocket:
            text = QT_TRANSLATE_NOOP("CoreTexts", "это сокет: записать можно только в файл, канал или символьное устройство");
            break;
        case FileProblem::IsBlockDevice:
            text = QT_TRANSLATE_NOOP("CoreTexts",
                                     "это блочное устройство: записать можно только в файл, канал или символьное устройство");
            break;
        case FileProblem::NotRegularFile:
            text = QT_TRANSLATE_NOOP("CoreTexts",
                                     "это не обычный файл: записать можно только в файл, канал или символьное устройство");
            break;
        case FileProblem::UnknownWriteError: text = QT_TRANSLATE_NOOP("CoreTexts", "неизвестная ошибка при записи файла"); break;
        case FileProblem::Other: break;
    }
    // A nonzero system error number picks a translated errno text where one exists; with zero, the
    // detail string is shown as given.
    const QString detail = error.systemError() != 0 ? SystemErrorText(error.systemError(), error.detail())
                                                    : QString::fromLocal8Bit(error.detail());
    if (text == nullptr) return detail;
    const QString message = QCoreApplication::translate("CoreTexts", text);
    return detail.isEmpty() ? message : message + QStringLiteral(": ") + detail;
}

namespace {

// Names for exception codes 1 to 8, 10 and 11; code 9 and any other code get the unknown-exception
// name. The name is returned untranslated, and TagUnreadText translates it.
const char* ExceptionName(uint8_t code) {
    switch (code) {
        case 1: return QT_TRANSLATE_NOOP("CoreTexts", "недопустимая функция");
        case 2: return QT_TRANSLATE_NOOP("CoreTexts", "недопустимый адрес данных");
        case 3: return QT_TRANSLATE_NOOP("CoreTexts", "недопустимое значение данных");
        case 4: return QT_TRANSLATE_NOOP("CoreTexts", "отказ устройства");
        case 5: return QT_TRANSLATE_NOOP("CoreTexts", "запрос принят, обработка не закончена");
        case 6: return QT_TRANSLATE_NOOP("CoreTexts", "устройство занято");
        case 7: return QT_TRANSLATE_NOOP("CoreTexts", "отрицательное подтверждение");
        case 8: return QT_TRANSLATE_NOOP("CoreTexts", "ошибка чётности памяти");
        case 10: return QT_TRANSLATE_NOOP("CoreTexts", "путь шлюза недоступен");
        case 11: return QT_TRANSLATE_NOOP("CoreTexts", "устройство за шлюзом не ответило");
        default: return QT_TRANSLATE_NOOP("CoreTexts", "неизвестное исключение");
    }
}

}  // namespace

// Only a NoAnswer read has a reason; Silent and any unlisted cause share the plain no-answer text.
QString TagUnreadText(const TagRead& read) {
    if (read.outcome != TagReadOutcome::NoAnswer) return {};
    switch (read.unread) {
        case TagUnread::NotAsked: return QCoreApplication::translate("CoreTexts", "не запрошен");
        case TagUnread::Silent: break;
        case TagUnread::Damaged: return QCoreApplication::translate("CoreTexts", "ответы повреждены");
        case TagUnread::Mismatch: return QCoreApplication::translate("CoreTexts", "ответ не соответствует запросу");
        case TagUnread::Refused:
            // The exception's name is followed by its code as at least two lowercase hex digits:
            // code 2 becomes "(02)" and code 11 becomes "(0b)".
            return QCoreApplication::translate("CoreTexts", "устройство отказало: %1 (%2)")
                .arg(QCoreApplication::translate("CoreTexts", ExceptionName(read.exceptionCode)))
                .arg(read.exceptionCode, 2, 16, QLatin1Char('0'));
    }
    return QCoreApplication::translate("CoreTexts", "нет ответа");
}

}  // namespace nlt
