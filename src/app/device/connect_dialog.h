// The connection sheet ("Подключение") with its serial and network pages, the
// read gap and the poll period. It opens on the page of the document's
// connection type with the document's values. OK stores the settings of the
// page showing into the device record (with the connection type that page
// stands for), the device number into every parameter and the read gap and the
// poll period into the document's named settings, then starts the poller
// (unless it only sets the line for another job). For a document whose
// parameters use several device addresses the pages' device number gives way
// to a number per address (DeviceNumbersBox): OK changes the parameters of the
// addresses given a new number and no others.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QSettings;
class QSpinBox;
class QTabWidget;

namespace nlt {

class DeviceNumbersBox;
struct LineSettings;
class nltConfigDoc;
class ppNetwork;
class ppSerial;
struct PollerOptions;
class WorkerJob;

class dlgConnect : public QDialog {
    Q_OBJECT
public:
    dlgConnect(nltConfigDoc& doc, QSettings& settings, QWidget* parent = nullptr);
    // The document as the write journal's lines name it (its path or title).
    void SetJournalDocument(const QString& name) { m_journalDocument = name; }
    // false: OK stores the settings and starts nothing (the line of a reading).
    void SetStartsPolling(bool starts) { m_startsPolling = starts; }

    ppSerial* SerialPage() const { return m_pSerialPage; }
    ppNetwork* NetworkPage() const { return m_pNetworkPage; }
    QTabWidget* Pages() const { return m_tabs; }
    // "Читать через пропуски до N регистров": N, 0 to stop at every unused register.
    QSpinBox* ReadGapBox() const { return m_spReadGap; }
    // "Период опроса, мс": the document's period; one left at the default of
    // one kind of line follows to the other's when the page changes.
    QSpinBox* PollPeriodBox() const { return m_spPollPeriod; }
    // The number of each device address; none when the parameters use one address.
    DeviceNumbersBox* DeviceNumbers() const { return m_deviceNumbers; }

    // The OK button: see the file comment. Stays open on a validation failure or
    // when no usable port is selected.
    void accept() override;

private:
    bool StoreSerial();
    bool StoreNetwork();
    // The device numbers into `settings`: the page's for every parameter, or
    // for several devices those changed in the box, a new one within
    // low..high. False when the box refused them.
    bool TakeDeviceNumbers(LineSettings& settings, int pageNumber, int low, int high);

    nltConfigDoc& m_pDoc;
    QString m_journalDocument;
    QSettings& m_settings;
    QTabWidget* m_tabs = nullptr;
    ppSerial* m_pSerialPage = nullptr;
    ppNetwork* m_pNetworkPage = nullptr;
    QSpinBox* m_spReadGap = nullptr;
    QSpinBox* m_spPollPeriod = nullptr;
    DeviceNumbersBox* m_deviceNumbers = nullptr;
    bool m_periodOnNetwork = false;  // the page the period box was last shown with
    bool m_startsPolling = true;
};

}  // namespace nlt
