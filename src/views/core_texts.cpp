#include "core_texts.h"

#include <QCoreApplication>

#include "protocol/tag_write.h"

namespace nlt {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CoreTexts", text); }

}  // namespace

QString UploadStartedText() { return Tr("Идет запись параметров..."); }

QString UploadEndText(UploadEnd end) {
    switch (end) {
        case UploadEnd::Done: return Tr("Запись параметров завершена успешно");
        case UploadEnd::Stopped: return Tr("Запись параметров прекращена");
        case UploadEnd::PortFailed: break;
    }
    return {};
}

QString JobQuestionText(JobQuestion::Kind kind) {
    switch (kind) {
        case JobQuestion::Kind::UploadWriteError: return Tr("Ошибка записи параметра. Повторить запись?");
        case JobQuestion::Kind::UploadNoReply: return Tr("Устройство не отвечает. Повторить запись?");
        case JobQuestion::Kind::PollerTagMissing: break;
    }
    return Tr("Some error occured");
}

QString JobRunningText(SessionJob running) {
    switch (running) {
        case SessionJob::Upload: return Tr("для этого документа идёт запись параметров");
        case SessionJob::Reading: return Tr("для этого документа идёт чтение устройства");
        case SessionJob::Polling:
        case SessionJob::None: break;
    }
    return Tr("для этого документа идёт опрос; сначала остановите его");
}

QString LinkErrorMessage(LinkError error) {
    switch (error) {
        case LinkError::None: return Tr("нет ошибки");
        case LinkError::PortBusy: return Tr("порт занят: им пользуется другая программа");
        case LinkError::NoSuchDevice:
            return Tr("нет такого устройства: проверьте номер порта или путь и подключён ли адаптер");
        case LinkError::PermissionDenied:
            return Tr("нет доступа: пользователь не входит в группу dialout; выполните "
                      "\"sudo usermod -aG dialout $USER\" и войдите снова");
        case LinkError::Lost: return Tr("связь с устройством потеряна (адаптер отключён или линия закрыта)");
        case LinkError::SetupFailed: return Tr("параметры линии не удалось применить к порту");
        case LinkError::OpenFailed: break;
        case LinkError::HostNotFound: return Tr("узел не найден: проверьте адрес");
        case LinkError::ConnectionRefused:
            return Tr("в соединении отказано: по этому адресу и порту никто не ждёт соединений");
        case LinkError::ConnectTimedOut: return Tr("нет ответа на соединение: проверьте адрес и включено ли устройство");
        case LinkError::Unreachable: return Tr("сеть недоступна: проверьте адрес и настройки сети");
    }
    return Tr("порт не удалось открыть");
}

QString WriteHandOverText(WriteHandOverResult result, const opcTagInfo& tag) {
    switch (result) {
        case WriteHandOverResult::Ok: return {};
        case WriteHandOverResult::TagNotFound:
            return Tr("Ошибка записи значения - не найден параметр (внутренняя ошибка)!");
        case WriteHandOverResult::ConversionFailed:
        case WriteHandOverResult::AddressOutOfRange: return Tr("Ошибка записи значения!");
        case WriteHandOverResult::WriteFunctionRefused: break;
    }
    const unsigned function = tag.writeFunction;
    if (PlanTagWrite(tag, 0).refusal == TagWriteRefusal::WideCoil)
        return Tr("Ошибка записи значения: %1-разрядное значение нельзя записать функцией %2!")
            .arg(static_cast<unsigned>(tag.sizeBits))
            .arg(function);
    return Tr("Ошибка записи значения: функция записи %1 не поддерживается (только 5, 6, 15 и 16)!").arg(function);
}

QString UnknownExportTypeText() { return Tr("Неизвестный тип файла выбрал ты."); }

}  // namespace nlt
