// "Поиск устройства...": finds at which address and line settings a device
// answers on a port, or at which address it answers behind a network address
// (there only the addresses are tried). The scan runs as a job
// (jobs/scan_job.h), so the window stays responsive; finds appear as they
// come. "Применить" writes the chosen find's line settings and address into
// the document, as the connection sheet's OK does, without starting the poll.
// Refused while the document's poll or upload runs.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "jobs/scan_job.h"
#include "model/records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSettings;
class QSpinBox;
class QTreeWidget;

namespace nlt {

class nltConfigDoc;

class dlgScanDevice : public QDialog {
    Q_OBJECT
public:
    static QString RefusedText();
    // Whether a scan may touch the document's line now (no poll, no upload).
    static bool DocumentIdle(const nltConfigDoc& doc);

    dlgScanDevice(nltConfigDoc& doc, QSettings& settings, QWidget* parent = nullptr);
    ~dlgScanDevice() override;  // stops the scan and waits for it

    // "Искать": starts a scan with the chosen port, speeds, parities and
    // addresses. False (with a message) when nothing can be started.
    bool Start();
    // "Стоп": asks the scan to end after its current probe.
    void Stop();
    // "Применить": the selected find (or the only one) into the document.
    bool Apply();
    // From Start until the end of the scan has been shown.
    bool Running() const { return m_running; }
    // Close and Esc: the scan is stopped and waited for first (one probe at most).
    void done(int result) override;

    QRadioButton* m_rbSerial = nullptr;
    QRadioButton* m_rbNetwork = nullptr;
    QComboBox* m_cbPort = nullptr;
    QLineEdit* m_edHost = nullptr;
    QSpinBox* m_spNetPort = nullptr;
    QComboBox* m_cbFraming = nullptr;
    QListWidget* m_lstSpeeds = nullptr;
    QCheckBox* m_chkParity[3] = {};  // "Нет", "EVEN", "ODD"
    QSpinBox* m_spFirst = nullptr;
    QSpinBox* m_spLast = nullptr;
    QSpinBox* m_spTimeout = nullptr;
    QCheckBox* m_chkAll = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_lblStatus = nullptr;
    QTreeWidget* m_finds = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnApply = nullptr;

    const std::vector<ScanFind>& Finds() const { return m_found; }

    // Maps `path` to COM`number` (the port list's "Назначить номер другому
    // устройству..." entry does this after its dialog) and selects it.
    void AddMappedPort(unsigned number, const QString& path);
    // A line setting as the status lines show it.
    static QString SettingText(const ScanSetting& setting);

signals:
    void scanEnded();

private:
    void OnProgress(const ScanProgress& progress);
    void OnFound(const ScanFind& find);
    void OnEnded(const ScanResult& result);
    void UpdateButtons();
    void Join();
    QString TargetText() const;
    void FillPorts();
    void OnPortActivated(int index);
    int m_lastPortIndex = -1;

    nltConfigDoc& m_pDoc;
    QSettings& m_settings;
    ScanProbe m_probe;
    // Of the running or last scan: the serial port, or the network address.
    unsigned m_port = 0;
    bool m_network = false;
    QString m_host;
    uint16_t m_netPort = 0;
    NetworkFraming m_framing{};
    std::vector<ScanFind> m_found;
    std::shared_ptr<ScanJob> m_job;  // the running or last scan
    bool m_running = false;
};

}  // namespace nlt
