#include "core_texts.h"

#include <QCoreApplication>

#include "protocol/tag_write.h"

namespace nlt {

QString UploadStartedText() { return QCoreApplication::translate("CoreTexts", "Идет запись параметров..."); }

QString UploadEndText(UploadEnd end) {
    switch (end) {
        case UploadEnd::Done: return QCoreApplication::translate("CoreTexts", "Запись параметров завершена успешно");
        case UploadEnd::Stopped: return QCoreApplication::translate("CoreTexts", "Запись параметров прекращена");
        case UploadEnd::PortFailed: break;
    }
    return {};
}

QString JobQuestionText(JobQuestion::Kind kind) {
    switch (kind) {
        case JobQuestion::Kind::UploadWriteError: return QCoreApplication::translate("CoreTexts", "Ошибка записи параметра. Повторить запись?");
        case JobQuestion::Kind::UploadNoReply: return QCoreApplication::translate("CoreTexts", "Устройство не отвечает. Повторить запись?");
        case JobQuestion::Kind::PollerTagMissing: break;
    }
    return QCoreApplication::translate("CoreTexts", "Some error occured");
}

QString JobRunningText(SessionJob running) {
    switch (running) {
        case SessionJob::Upload: return QCoreApplication::translate("CoreTexts", "для этого документа идёт запись параметров");
        case SessionJob::Reading: return QCoreApplication::translate("CoreTexts", "для этого документа идёт чтение устройства");
        case SessionJob::Polling:
        case SessionJob::None: break;
    }
    return QCoreApplication::translate("CoreTexts", "для этого документа идёт опрос; сначала остановите его");
}

QString LinkErrorMessage(LinkError error) {
    switch (error) {
        case LinkError::None: return QCoreApplication::translate("CoreTexts", "нет ошибки");
        case LinkError::PortBusy: return QCoreApplication::translate("CoreTexts", "порт занят: им пользуется другая программа");
        case LinkError::NoSuchDevice:
            return QCoreApplication::translate("CoreTexts", "нет такого устройства: проверьте номер порта или путь и подключён ли адаптер");
        case LinkError::PermissionDenied:
            return QCoreApplication::translate("CoreTexts", "нет доступа: пользователь не входит в группу dialout; выполните "
                      "\"sudo usermod -aG dialout $USER\" и войдите снова");
        case LinkError::Lost: return QCoreApplication::translate("CoreTexts", "связь с устройством потеряна (адаптер отключён или линия закрыта)");
        case LinkError::SetupFailed: return QCoreApplication::translate("CoreTexts", "параметры линии не удалось применить к порту");
        case LinkError::OpenFailed: break;
        case LinkError::HostNotFound: return QCoreApplication::translate("CoreTexts", "узел не найден: проверьте адрес");
        case LinkError::ConnectionRefused:
            return QCoreApplication::translate("CoreTexts", "в соединении отказано: по этому адресу и порту никто не ждёт соединений");
        case LinkError::ConnectTimedOut: return QCoreApplication::translate("CoreTexts", "нет ответа на соединение: проверьте адрес и включено ли устройство");
        case LinkError::Unreachable: return QCoreApplication::translate("CoreTexts", "сеть недоступна: проверьте адрес и настройки сети");
    }
    return QCoreApplication::translate("CoreTexts", "порт не удалось открыть");
}

QString WriteHandOverText(WriteHandOverResult result, const opcTagInfo& tag) {
    switch (result) {
        case WriteHandOverResult::Ok: return {};
        case WriteHandOverResult::TagNotFound:
            return QCoreApplication::translate("CoreTexts", "Ошибка записи значения - не найден параметр (внутренняя ошибка)!");
        case WriteHandOverResult::ConversionFailed:
        case WriteHandOverResult::AddressOutOfRange: return QCoreApplication::translate("CoreTexts", "Ошибка записи значения!");
        case WriteHandOverResult::WriteFunctionRefused: break;
    }
    const unsigned function = tag.writeFunction;
    if (PlanTagWrite(tag, 0).refusal == TagWriteRefusal::WideCoil)
        return QCoreApplication::translate("CoreTexts", "Ошибка записи значения: %1-разрядное значение нельзя записать функцией %2!")
            .arg(static_cast<unsigned>(tag.sizeBits))
            .arg(function);
    return QCoreApplication::translate("CoreTexts", "Ошибка записи значения: функция записи %1 не поддерживается (только 5, 6, 15 и 16)!").arg(function);
}

QString UnknownExportTypeText() { return QCoreApplication::translate("CoreTexts", "Неизвестный тип файла выбрал ты."); }

}  // namespace nlt
