/*
 * Builds the serial-line page and reads its choices back. The constructor fills each list with
 * defaults and loads the port list from the system and the settings' port map. ShowSettings then
 * overlays a device's valid values, and the getters return the current choices. The port list
 * always ends with a mapping entry whose item data is kMapItem. Choosing that entry opens
 * PortMapDialog: accepting adds the port, and cancelling restores m_lastPortIndex. The early-end
 * choice lives in QSettings under an inverted key, which EarlyEndSetting reads and StoreEarlyEnd
 * writes.
 */
#include "serial_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>

#include <iterator>

#include "int_field.h"
#include "model/records.h"
#include "port_enumeration.h"
#include "port_map_dialog.h"

namespace nlt {

namespace {
// Port items carry their COM number as item data, so the value 0 marks the trailing mapping entry.
// PortNumber and OnPortActivated tell the two apart by this value.
constexpr unsigned kMapItem = 0;  // item data of the "map a device" entry
// This key is stored, as true, only when early end is switched off, so an absent key means early
// end is on.
const char* const kWaitOutTimeoutKey = "Connection/wait out reply time-out";
// Nothing here reads this key; StoreEarlyEnd only removes it.
const char* const kOldEarlyEndKey = "Connection/early end of reply";
// The speeds in list order. The first, 9600, is the constructor's default, and ShowSettings
// matches a device's baud rate against these values stored as item data.
const uint32_t kSpeeds[] = {9600, 19200, 38400, 57600, 115200};
}  // namespace

// Searches by code rather than by index because the list order (none, even, odd) is not code
// order. For example, code 1 finds the ODD label at the third item.
QString ppSerial::ParityLabel(uint8_t code) {
    for (const ParityChoice& parity : kParities)
        if (parity.code == code) return tr(parity.label);
    return tr(kParities[0].label);
}

QString ppSerial::StopBitsLabel(uint8_t code) {
    // The code is used as an index directly: 2 gives "2", while 5 is out of range and gives index
    // 0, "1".
    return QString::fromLatin1(kStopBitsLabels[code < std::size(kStopBitsLabels) ? code : 0]);
}

QString ppSerial::MapItemText() { return tr("Назначить номер другому устройству..."); }

QString ppSerial::PortItemText(unsigned number, const QString& description) {
    return QStringLiteral("COM%1 <%2>").arg(number).arg(description);
}

QString ppSerial::PortOutOfRangeText(unsigned number) {
    return tr("Порт COM%1 нельзя использовать: номер порта должен быть от 1 до 255.").arg(number);
}

ppSerial::ppSerial(QSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings) {
    m_cbPort = new QComboBox(this);
    m_cbPort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Keeps the box at least 28 characters wide even when only short items are listed;
    // AdjustToContents can still grow it for longer ones.
    m_cbPort->setMinimumContentsLength(28);
    m_cbSpeed = new QComboBox(this);
    m_cbParity = new QComboBox(this);
    // Each parity item stores its line code as item data, which Parity() returns and ShowSettings
    // finds with findData. The int{} wrap stores the uint8_t code as an int.
    for (const ParityChoice& parity : kParities) m_cbParity->addItem(tr(parity.label), int{parity.code});
    m_cbStopBits = new QComboBox(this);
    // Stop-bit items carry no data, because their index is the line code; StopBits() and
    // ShowSettings both rely on this.
    for (const char* label : kStopBitsLabels) m_cbStopBits->addItem(QString::fromLatin1(label));
    m_edDeviceNumber = new QLineEdit(this);
    m_edTimeout = new QLineEdit(this);
    m_chkEarlyEnd = new QCheckBox(tr("&Завершать приём ответа сразу после полного кадра"), this);
    m_chkEarlyEnd->setToolTip(
        tr("Не ждать тайм-аут тишины после ответа с верной контрольной суммой. Снимите флажок "
           "только для прибора, который передаёт ответ с паузами."));

    auto* form = new QFormLayout(this);
    form->addRow(tr("&Порт:"), m_cbPort);
    form->addRow(tr("&Скорость:"), m_cbSpeed);
    form->addRow(tr("&Четность:"), m_cbParity);
    form->addRow(tr("Стоп-&биты:"), m_cbStopBits);
    form->addRow(tr("&Номер прибора:"), m_edDeviceNumber);
    // The time-out row needs its own label so the mnemonic can point at the edit inside the row
    // layout, which sits beside the unit label.
    auto* timeoutLabel = new QLabel(tr("&Тайм-аут ответа:"), this);
    timeoutLabel->setBuddy(m_edTimeout);
    m_edTimeout->setToolTip(tr("Миллисекунды, от 100 до 9999"));
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(m_edTimeout, 1);
    timeoutRow->addWidget(new QLabel(tr("мс"), this));
    form->addRow(timeoutLabel, timeoutRow);
    form->addRow(m_chkEarlyEnd);

    // Defaults; the page does not start from the document's settings.
    m_cbParity->setCurrentIndex(0);
    m_cbStopBits->setCurrentIndex(0);
    m_nDeviceNumber = 1;
    m_nTimeout = 1000;
    for (uint32_t speed : kSpeeds) m_cbSpeed->addItem(QString::number(speed), speed);
    m_cbSpeed->setCurrentIndex(0);
    // Unlike the other defaults, the check box starts from the stored setting.
    m_chkEarlyEnd->setChecked(EarlyEndSetting(m_settings));

    // The port map is loaded first so the port list built by FillPorts can include the settings'
    // mapped ports.
    LoadPortMap(m_settings);
    FillPorts();
    // activated is emitted only when the user picks an item, not by setCurrentIndex, so SelectPort
    // and FillPorts never open the mapping dialog.
    connect(m_cbPort, &QComboBox::activated, this, &ppSerial::OnPortActivated);

    // The edits show the member values, and ExchangeAndValidate later writes the edited text back
    // into them.
    m_edDeviceNumber->setText(QString::number(m_nDeviceNumber));
    m_edTimeout->setText(QString::number(m_nTimeout));
}

// Rebuilds the list with the enumerated ports first and the mapping entry last. If no port is
// found, nothing is selected (-1), so the mapping entry is never preselected. m_lastPortIndex
// records the selection so a cancelled mapping can return to it.
void ppSerial::FillPorts() {
    // Silences the combo's signals while it is cleared and refilled.
    const QSignalBlocker block(m_cbPort);
    m_cbPort->clear();
    std::vector<unsigned> numbers;
    QStringList descriptions;
    if (EnumerateSerialPorts(numbers, descriptions)) {
        for (size_t i = 0; i < numbers.size(); ++i)
            m_cbPort->addItem(PortItemText(numbers[i], descriptions.value(static_cast<qsizetype>(i))), numbers[i]);
    }
    // Counted before the mapping entry is added, so it reflects real ports only.
    const bool any = m_cbPort->count() > 0;
    m_cbPort->addItem(MapItemText(), kMapItem);
    m_cbPort->setCurrentIndex(any ? 0 : -1);
    m_lastPortIndex = m_cbPort->currentIndex();
}

bool ppSerial::SelectPort(unsigned number) {
    // The bound i + 1 < count skips the last item, the mapping entry, so a number equal to
    // kMapItem can never select it.
    for (int i = 0; i + 1 < m_cbPort->count(); ++i) {
        if (m_cbPort->itemData(i).toUInt() == number) {
            m_cbPort->setCurrentIndex(i);
            m_lastPortIndex = i;
            return true;
        }
    }
    return false;
}

// Each value is applied only if it fits its control; otherwise the control keeps its current
// value. For example, 4800 baud is not among kSpeeds, so findData returns -1 and 9600 stays. An
// unlisted port leaves the port selection unchanged.
void ppSerial::ShowSettings(const opcDeviceInfo& device, int deviceNumber) {
    SelectPort(device.comPort);
    const int speed = m_cbSpeed->findData(device.baudRate);
    if (speed >= 0) m_cbSpeed->setCurrentIndex(speed);
    const int parity = m_cbParity->findData(device.parity);
    if (parity >= 0) m_cbParity->setCurrentIndex(parity);
    // Stop-bit codes 0 to 2 are the item indexes.
    if (device.stopBits <= 2) m_cbStopBits->setCurrentIndex(device.stopBits);
    if (device.responseTimeout >= kMinTimeout && device.responseTimeout <= kMaxTimeout) {
        m_nTimeout = device.responseTimeout;
        m_edTimeout->setText(QString::number(m_nTimeout));
    }
    if (deviceNumber >= kMinDeviceNumber && deviceNumber <= kMaxDeviceNumber) {
        m_nDeviceNumber = deviceNumber;
        m_edDeviceNumber->setText(QString::number(m_nDeviceNumber));
    }
}

// Any choice other than the mapping entry becomes the new fallback index. The mapping entry opens
// PortMapDialog, seeded with a free number from the listed system ports. Accepting stores the
// mapping and rebuilds the list; cancelling puts back the previous port.
void ppSerial::OnPortActivated(int index) {
    if (index < 0 || m_cbPort->itemData(index).toUInt() != kMapItem) {
        m_lastPortIndex = index;
        return;
    }
    PortMapDialog dialog(FreePortNumber(ListSerialPorts()), this);
    if (dialog.exec() == QDialog::Accepted) {
        AddMappedPort(dialog.Number(), dialog.Path());
    } else {
        m_cbPort->setCurrentIndex(m_lastPortIndex);
    }
}

void ppSerial::AddMappedPort(unsigned number, const QString& path) {
    StorePortMapEntry(m_settings, number, path);
    FillPorts();
    SelectPort(number);
}

bool ppSerial::ExchangeAndValidate() {
    // The && short-circuits, so an invalid device number ends the check before the time-out is
    // read, and only one error box appears.
    return (!m_deviceNumberShown ||
            ExchangeIntField(window(), m_edDeviceNumber, kMinDeviceNumber, kMaxDeviceNumber, m_nDeviceNumber)) &&
           ExchangeIntField(window(), m_edTimeout, kMinTimeout, kMaxTimeout, m_nTimeout);
}

void ppSerial::SetDeviceNumberShown(bool shown) {
    m_deviceNumberShown = shown;
    // Without a form layout the flag still changes, but the row stays visible.
    if (auto* form = qobject_cast<QFormLayout*>(layout())) form->setRowVisible(m_edDeviceNumber, shown);
}

int ppSerial::PortNumber() const {
    const int i = m_cbPort->currentIndex();
    if (i < 0) return -1;
    const unsigned n = m_cbPort->itemData(i).toUInt();
    // The mapping entry also gives -1, so callers never receive kMapItem as a port.
    return n == kMapItem ? -1 : static_cast<int>(n);
}

uint32_t ppSerial::BaudRate() const { return m_cbSpeed->currentData().toUInt(); }

uint8_t ppSerial::Parity() const { return static_cast<uint8_t>(m_cbParity->currentData().toUInt()); }

// currentIndex is -1 only when nothing is selected, and max turns that into code 0.
uint8_t ppSerial::StopBits() const { return static_cast<uint8_t>(std::max(0, m_cbStopBits->currentIndex())); }

bool ppSerial::EarlyEnd() const { return m_chkEarlyEnd->isChecked(); }

bool ppSerial::EarlyEndSetting(const QSettings& settings) {
    // The result is inverted: a missing key reads as false, which gives true, early end on.
    return !settings.value(QString::fromLatin1(kWaitOutTimeoutKey), false).toBool();
}

void ppSerial::StoreEarlyEnd(QSettings& settings, bool on) {
    // Only the off state is stored, so the default leaves no key behind. The old key is removed in
    // either case.
    if (on)
        settings.remove(QString::fromLatin1(kWaitOutTimeoutKey));
    else
        settings.setValue(QString::fromLatin1(kWaitOutTimeoutKey), true);
    settings.remove(QString::fromLatin1(kOldEarlyEndKey));
}

}  // namespace nlt
