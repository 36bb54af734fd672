#include "polling_command.h"

#include <mutex>
#include <string>

#include "connect_dialog.h"
#include "log/log.h"
#include "modbus/poller.h"
#include "model/document.h"

namespace nlt {

PollingCommandResult RunPollingCommand(nltConfigDoc& doc, QSettings& settings, QWidget* parent) {
    if (const auto worker = doc.WorkerThread()) {
        // Also tell that very job, so a run started right after this one cannot
        // keep the old thread going by setting pollingActive again.
        if (auto* poller = dynamic_cast<PollerJob*>(worker.get())) poller->RequestStop();
        doc.pollingActive = 0;
        doc.ClearWorkerThread();
        return PollingCommandResult::StopRequested;
    }
    dlgConnect sheet(doc, settings, parent);
    return sheet.exec() == QDialog::Accepted ? PollingCommandResult::Started : PollingCommandResult::Cancelled;
}

bool PollingButtonChecked(const nltConfigDoc& doc) { return doc.pollingActive.load() == 1; }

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
