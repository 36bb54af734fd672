/*
 * Builds the connection dialog from the document: serial and network pages, a box with a number
 * per address when the parameters use several addresses, and the read gap and poll period boxes.
 * The constructor reads the tags and parameters only while it holds the document's mutex. accept
 * stores the settings of the page that is showing through StoreSerial or StoreNetwork. Both pass
 * their device numbers through TakeDeviceNumbers and write through ApplyLineSettings. accept then
 * calls FollowLineChange and, unless polling was switched off, starts the poller. The serial path
 * also keeps the port and the early-end choice in QSettings for the next opening.
 */
#include "connect_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <map>
#include <mutex>

#include "core_texts.h"
#include "device_numbers_box.h"
#include "prompts.h"
#include "jobs/poller.h"
#include "session/open_document.h"
#include "session/write_handover.h"
#include "model/line_settings.h"
#include "model/poll_period.h"
#include "model/read_gap.h"
#include "network_page.h"
#include "ok_cancel_buttons.h"
#include "serial_page.h"
#include "ui_job_prompt.h"

namespace nlt {

namespace {
// QSettings key holding the serial port saved by StoreSerial, which the constructor selects again
// on the next opening.
const char* const kLastPortKey = "Connection/last port";
}  // namespace

dlgConnect::dlgConnect(nltConfigDoc& doc, QSettings& settings, QWidget* parent)
    : QDialog(parent), m_pDoc(doc), m_settings(settings) {
    setWindowTitle(tr("Подключение"));

    m_tabs = new QTabWidget(this);
    m_pSerialPage = new ppSerial(settings, m_tabs);
    m_tabs->addTab(m_pSerialPage, tr("Последовательная линия"));
    m_pNetworkPage = new ppNetwork(m_tabs);
    m_tabs->addTab(m_pNetworkPage, tr("Сеть"));

    // The page of the document's own connection shows the document's settings.
    // For a serial line the port last used on this machine wins over the
    // document's: port numbers belong to the machine, and a document may come
    // from another one.
    const opcDeviceInfo device = doc.GetDevice();
    // The address of the first parameter that is not a group. It stays 0 when the document has no
    // such tag.
    int deviceNumber = 0;
    std::map<uint8_t, size_t> addresses;
    {
        std::lock_guard lock(doc.Mutex());
        for (const opcTagInfo& tag : doc.tags) {
            if (tag.kind == kKindGroup) continue;
            deviceNumber = tag.deviceAddress;
            break;
        }
        // Only the number of distinct addresses in this map is used here, to decide whether the
        // per-address box is needed.
        addresses = DeviceAddressUse(doc.tags);
    }
    // A device record of any other connection type fills neither page, and the serial tab stays
    // current.
    if (device.connectionType == kConnectionSerial) {
        m_pSerialPage->ShowSettings(device, deviceNumber);
    } else if (device.connectionType == kConnectionNetwork) {
        m_pNetworkPage->ShowSettings(device, deviceNumber);
        m_tabs->setCurrentWidget(m_pNetworkPage);
    }
    // A missing key or a stored 0 selects nothing and keeps what ShowSettings chose.
    if (const unsigned last = m_settings.value(kLastPortKey, 0).toUInt()) m_pSerialPage->SelectPort(last);
    // One number for every parameter would merge the devices of a document
    // that has several: each address gets its own.
    if (addresses.size() > 1) {
        m_deviceNumbers = new DeviceNumbersBox(addresses, this);
        m_pSerialPage->SetDeviceNumberShown(false);
        m_pNetworkPage->SetDeviceNumberShown(false);
    }

    // Reading across unused registers saves an exchange per gap; a device that
    // refuses them is read part by part again.
    m_spReadGap = new QSpinBox(this);
    m_spReadGap->setRange(0, static_cast<int>(kMaxReadGap));
    {
        std::lock_guard lock(doc.Mutex());
        m_spReadGap->setValue(static_cast<int>(ReadGapSetting(doc.parameters)));
    }
    m_spReadGap->setToolTip(tr("0: каждый неиспользуемый регистр разделяет запросы"));
    auto* gapLabel = new QLabel(tr("Читать через пропуски &до"), this);
    gapLabel->setBuddy(m_spReadGap);
    auto* gapRow = new QHBoxLayout;
    gapRow->addWidget(gapLabel);
    gapRow->addWidget(m_spReadGap);
    gapRow->addWidget(new QLabel(tr("регистров"), this));
    gapRow->addStretch(1);

    // The least time between the starts of two passes through the requests.
    m_spPollPeriod = new QSpinBox(this);
    m_spPollPeriod->setRange(0, static_cast<int>(kMaxPollPeriodMs));
    {
        std::lock_guard lock(doc.Mutex());
        // The stored period depends on the connection type, so the device's type is passed in.
        m_spPollPeriod->setValue(static_cast<int>(PollPeriod(doc.parameters, device.connectionType)));
    }
    m_spPollPeriod->setToolTip(tr("0: опрашивать так часто, как отвечает устройство"));
    auto* periodLabel = new QLabel(tr("Период &опроса, мс"), this);
    periodLabel->setBuddy(m_spPollPeriod);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(m_spPollPeriod);
    periodRow->addStretch(1);
    // Records which kind of line the period box was filled for, so the tab handler can tell a real
    // change of kind.
    m_periodOnNetwork = m_tabs->currentWidget() == m_pNetworkPage;
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        const bool network = m_tabs->currentWidget() == m_pNetworkPage;
        // currentChanged fires on every tab change. Nothing happens unless the kind of line
        // actually changed.
        if (network == m_periodOnNetwork) return;
        const auto byDefault = [](bool onNetwork) {
            return static_cast<int>(DefaultPollPeriod(onNetwork ? kConnectionNetwork : kConnectionSerial));
        };
        // Only a period still at the old kind's default moves to the new kind's default. If the
        // box shows the serial default and the network tab is chosen, it becomes the network
        // default; a value the user typed stays as it is.
        if (m_spPollPeriod->value() == byDefault(m_periodOnNetwork)) m_spPollPeriod->setValue(byDefault(network));
        m_periodOnNetwork = network;
    });

    QDialogButtonBox* buttons = OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    if (m_deviceNumbers) layout->addWidget(m_deviceNumbers);
    layout->addLayout(gapRow);
    layout->addLayout(periodRow);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized, so it fits whether or not the
    // number box is present.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void dlgConnect::accept() {
    // A poller started meanwhile: nothing more to do.
    if (m_startsPolling && m_pDoc.Session().Job() == SessionJob::Polling) {
        QDialog::accept();
        return;
    }
    const bool network = m_tabs->currentWidget() == m_pNetworkPage;
    // The line is captured before storing, so FollowLineChange can compare the old line with the
    // new one.
    const LineIdentity before = LineOf(m_pDoc);
    // A failed store keeps the dialog open. The store functions show their own message or move the
    // focus.
    if (!(network ? StoreNetwork() : StoreSerial())) return;
    // Another line or device: a write waiting for the old one goes, with the
    // marks of its values.
    FollowLineChange(m_pDoc, before);
    if (!m_startsPolling) {
        QDialog::accept();
        return;
    }

    PollerOptions options;
    // Early end applies only to a serial line and is always off on the network page.
    options.link.earlyEnd = !network && m_pSerialPage->EarlyEnd();
    options.prompt = &UiJobPrompt::Shared();
    options.journalDocument = m_journalDocument.toStdString();
    QString refusal;
    bool started = false;
    try {
        SessionJob running = SessionJob::None;
        // A null result means another job is running. running then names that job, and its text
        // becomes the refusal.
        started = PollerJob::Start(m_pDoc, options, &running) != nullptr;
        if (!started) refusal = JobRunningText(running);
    } catch (const std::exception& e) {
        // No thread: nothing runs and nothing is recorded.
        refusal = QString::fromStdString(e.what());
    }
    // The settings are already stored at this point; the dialog stays open after the message, so
    // OK can be tried again.
    if (!started) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Не удалось запустить опрос устройства: %1")
                                                                 .arg(refusal));
        return;
    }
    QDialog::accept();
}

bool dlgConnect::StoreSerial() {
    if (!m_pSerialPage->ExchangeAndValidate()) return false;

    const int port = m_pSerialPage->PortNumber();
    // A negative port number means no port is selected in the list.
    if (port < 0) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Не выбран последовательный порт. Выберите порт в списке \"Порт:\" "
                                               "или назначьте номер устройству."));
        m_pSerialPage->m_cbPort->setFocus();
        return false;
    }
    const SerialLineSettings line{static_cast<unsigned>(port), m_pSerialPage->BaudRate(), m_pSerialPage->Parity(),
                                  m_pSerialPage->StopBits()};
    LineSettings settings{line, static_cast<uint16_t>(m_pSerialPage->Timeout()), {},
                          static_cast<unsigned>(m_spReadGap->value()), static_cast<unsigned>(m_spPollPeriod->value())};
    if (!TakeDeviceNumbers(settings, m_pSerialPage->DeviceNumber(), ppSerial::kMinDeviceNumber,
                           ppSerial::kMaxDeviceNumber))
        return false;
    const LineSettingsError error = ApplyLineSettings(m_pDoc, settings);
    // The port number was outside what ApplyLineSettings accepts. The message names that number
    // and the focus goes back to the port list.
    if (error == LineSettingsError::ComPort) {
        Prompts::Current().Message(this, ApplicationTitle(), ppSerial::PortOutOfRangeText(static_cast<unsigned>(port)));
        m_pSerialPage->m_cbPort->setFocus();
        return false;
    }
    if (error != LineSettingsError::None) return false;  // the page checked the rest
    // The early-end choice and the port are saved to QSettings only after the document accepted
    // the line, so a refused port is never remembered.
    ppSerial::StoreEarlyEnd(m_settings, m_pSerialPage->EarlyEnd());
    m_settings.setValue(kLastPortKey, port);
    // sync writes the choices out at once instead of waiting for QSettings to flush later.
    m_settings.sync();
    return true;
}

bool dlgConnect::StoreNetwork() {
    if (!m_pNetworkPage->ExchangeAndValidate()) return false;
    const NetworkLineSettings line{m_pNetworkPage->Host().toStdString(), m_pNetworkPage->Port(),
                                   m_pNetworkPage->Framing()};
    LineSettings settings{line, static_cast<uint16_t>(m_pNetworkPage->Timeout()), {},
                          static_cast<unsigned>(m_spReadGap->value()), static_cast<unsigned>(m_spPollPeriod->value())};
    const bool rtu = m_pNetworkPage->Framing() == NetworkFraming::RtuOverTcp;
    // The allowed range of device numbers depends on the framing: ppNetwork's RTU bounds for RTU
    // over TCP, and 0..kMaxTcpUnit for plain TCP.
    if (!TakeDeviceNumbers(settings, m_pNetworkPage->DeviceNumber(), rtu ? ppNetwork::kMinRtuDevice : 0,
                           rtu ? ppNetwork::kMaxRtuDevice : ppNetwork::kMaxTcpUnit))
        return false;
    // The page and the box checked every value.
    return ApplyLineSettings(m_pDoc, settings) == LineSettingsError::None;
}

bool dlgConnect::TakeDeviceNumbers(LineSettings& settings, int pageNumber, int low, int high) {
    // Without the box (the parameters use one address), the page's number is narrowed to uint8_t
    // and used for every parameter. With the box, it fills deviceNumbers and can refuse
    // out-of-range entries.
    if (!m_deviceNumbers) {
        settings.deviceNumber = static_cast<uint8_t>(pageNumber);
        return true;
    }
    return m_deviceNumbers->ExchangeAndValidate(low, high, settings.deviceNumbers);
}

}  // namespace nlt
