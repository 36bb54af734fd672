/*
 * Builds the network page of the connection sheet: a form of address, port, framing, device number
 * and time-out edits over private fields that hold the last validated values. ShowSettings copies
 * a document's plausible values into the edits. ExchangeAndValidate checks every edit and commits
 * to the fields only when all pass, so the getters return either the defaults or one consistent
 * accepted set. The static helpers let other sheets fill, read and check the same framing list and
 * host text.
 */
#include "network_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "int_field.h"
#include "model/records.h"
#include "prompts.h"
#include "serial_page.h"
#include "text/encoding.h"

namespace nlt {

ppNetwork::ppNetwork(QWidget* parent) : QWidget(parent) {
    m_edAddress = new QLineEdit(m_host, this);
    m_edAddress->setToolTip(tr("Имя узла, адрес IPv4 или IPv6"));
    m_edPort = new QLineEdit(QString::number(m_nPort), this);
    m_cbFraming = new QComboBox(this);
    AddFramings(m_cbFraming);
    m_edDeviceNumber = new QLineEdit(QString::number(m_nDeviceNumber), this);
    m_edTimeout = new QLineEdit(QString::number(m_nTimeout), this);
    // The range quoted matches ppSerial::kMinTimeout to kMaxTimeout, which ExchangeAndValidate
    // enforces.
    m_edTimeout->setToolTip(tr("Миллисекунды, от 100 до 9999"));

    auto* form = new QFormLayout(this);
    form->addRow(tr("IP-&адрес:"), m_edAddress);
    form->addRow(tr("&Порт:"), m_edPort);
    form->addRow(tr("П&ротокол:"), m_cbFraming);
    form->addRow(tr("&Номер прибора:"), m_edDeviceNumber);
    auto* timeoutLabel = new QLabel(tr("&Тайм-аут ответа:"), this);
    timeoutLabel->setBuddy(m_edTimeout);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(m_edTimeout, 1);
    timeoutRow->addWidget(new QLabel(tr("мс"), this));
    form->addRow(timeoutLabel, timeoutRow);
}

void ppNetwork::ShowSettings(const opcDeviceInfo& device, int deviceNumber) {
    // An empty address, a port below 1, or a time-out outside the serial page's range leaves the
    // default in that edit.
    if (!device.ipAddress.empty()) m_edAddress->setText(QString::fromStdString(Cp1251ToUtf8(device.ipAddress)));
    if (device.ipPort >= kMinPort) m_edPort->setText(QString::number(device.ipPort));
    // findData returns -1 for a framing not in the list, which leaves the list with nothing
    // selected.
    m_cbFraming->setCurrentIndex(m_cbFraming->findData(static_cast<int>(device.networkFraming)));
    if (device.responseTimeout >= ppSerial::kMinTimeout && device.responseTimeout <= ppSerial::kMaxTimeout)
        m_edTimeout->setText(QString::number(device.responseTimeout));
    // The number is accepted here up to the Modbus TCP maximum of 255, whatever the framing; the
    // tighter RTU range is checked only on validation.
    if (deviceNumber >= 0 && deviceNumber <= kMaxTcpUnit) m_edDeviceNumber->setText(QString::number(deviceNumber));
}

QString ppNetwork::FramingName(NetworkFraming framing) {
    return framing == NetworkFraming::RtuOverTcp ? tr("Modbus RTU поверх TCP") : QStringLiteral("Modbus TCP");
}

void ppNetwork::AddFramings(QComboBox* list) {
    for (NetworkFraming framing : {NetworkFraming::ModbusTcp, NetworkFraming::RtuOverTcp})
        list->addItem(FramingName(framing), static_cast<int>(framing));
}

NetworkFraming ppNetwork::FramingOf(const QComboBox* list) {
    // Any item data other than RtuOverTcp, including that of an empty selection, reads as Modbus
    // TCP.
    return list->currentData().toInt() == static_cast<int>(NetworkFraming::RtuOverTcp) ? NetworkFraming::RtuOverTcp
                                                                                       : NetworkFraming::ModbusTcp;
}

bool ppNetwork::CheckHost(QWidget* owner, const QString& host) {
    // Only emptiness and spaces are checked; the name is not resolved here.
    if (!host.isEmpty() && !host.contains(QLatin1Char(' '))) return true;
    Prompts::Current().Message(owner, ApplicationTitle(), tr("Введите IP-адрес или имя узла."));
    return false;
}

void ppNetwork::SetDeviceNumberShown(bool shown) {
    m_deviceNumberShown = shown;
    // The row is hidden, not removed, so showing it again restores the same edit.
    if (auto* form = qobject_cast<QFormLayout*>(layout())) form->setRowVisible(m_edDeviceNumber, shown);
}

NetworkFraming ppNetwork::Framing() const { return FramingOf(m_cbFraming); }

bool ppNetwork::ExchangeAndValidate() {
    const QString host = m_edAddress->text().trimmed();
    // The host is trimmed before checking and storing, so surrounding blanks are neither rejected
    // nor kept.
    if (!CheckHost(window(), host)) {
        m_edAddress->setFocus();
        m_edAddress->selectAll();
        return false;
    }
    const bool rtu = Framing() == NetworkFraming::RtuOverTcp;
    // The checks write into locals, so a failure leaves every member as it was.
    int port = m_nPort, number = m_nDeviceNumber, timeout = m_nTimeout;
    // The checks run in order and stop at the first failure. The number's range follows the
    // framing: 0 passes for Modbus TCP but fails for RTU, whose range is 1 to 247.
    if (!ExchangeIntField(window(), m_edPort, kMinPort, kMaxPort, port) ||
        (m_deviceNumberShown && !ExchangeIntField(window(), m_edDeviceNumber, rtu ? kMinRtuDevice : 0,
                                                  rtu ? kMaxRtuDevice : kMaxTcpUnit, number)) ||
        !ExchangeIntField(window(), m_edTimeout, ppSerial::kMinTimeout, ppSerial::kMaxTimeout, timeout))
        return false;
    m_host = host;
    m_nPort = port;
    m_nDeviceNumber = number;
    m_nTimeout = timeout;
    return true;
}

}  // namespace nlt
