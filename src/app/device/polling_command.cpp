#include "polling_command.h"

#include <mutex>
#include <string>

#include "connect_dialog.h"
#include "log/log.h"
#include "session/open_document.h"

namespace nlt {

PollingCommandResult RunPollingCommand(nltConfigDoc& doc, QSettings& settings, QWidget* parent,
                                       const QString& journalDocument) {
    if (doc.Session().Job() == SessionJob::Polling) {
        doc.Session().RequestStop();
        return PollingCommandResult::StopRequested;
    }
    dlgConnect sheet(doc, settings, parent);
    sheet.SetJournalDocument(journalDocument);
    return sheet.exec() == QDialog::Accepted ? PollingCommandResult::Started : PollingCommandResult::Cancelled;
}

bool PollingButtonChecked(const nltConfigDoc& doc) { return doc.Session().JobRunning(); }

void RunRequestSizeCommand(nltConfigDoc& doc) {
    uint16_t size = 1;
    {
        std::lock_guard lock(doc.Mutex());
        doc.device.maxRequestSize = size;
        size = doc.device.maxRequestSize;
    }
    LogMessage(LogInfo, "Установка параметра: максимальный размер всех запросов: " + std::to_string(size));
}

}  // namespace nlt
