/*
 * Runs the device-search dialog. The constructor builds the form from a copy of the document's
 * device record. Start checks the chosen port or host, the speeds, the parities and the address
 * range, then launches a ScanJob whose progress, find and end callbacks are queued back onto the
 * dialog's thread. OnFound keeps each find in m_found and tags its tree row with the index, which
 * Apply uses to write that find into the document through ApplyLineSettings and FollowLineChange.
 * Stop only asks the job to end and Join waits for it, so the destructor and done call both in
 * that order.
 */
#include "scan_dialog.h"

#include "interface_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "access_keys.h"
#include "core_texts.h"
#include "prompts.h"
#include "session/open_document.h"
#include "session/write_handover.h"
#include "model/line_settings.h"
#include "protocol/planner.h"
#include "jobs/scan_job.h"
#include "network_page.h"
#include "port_enumeration.h"
#include "port_map_dialog.h"
#include "serial_page.h"
#include "text/encoding.h"

namespace nlt {

namespace {
// Start, OnPortActivated, AddMappedPort and the constructor compare item data with this value, so
// the mapping entry is never taken as a port to open.
constexpr unsigned kMapItem = 0;  // item data of the "map a device" entry (no COM0)
}  // namespace

QString dlgScanDevice::RefusedText() {
    return tr("Поиск устройства невозможен, пока идёт опрос устройства или загрузка параметров.");
}

bool dlgScanDevice::DocumentIdle(const nltConfigDoc& doc) {
    return doc.Session().Job() == SessionJob::None;
}

// The parity boxes and ppSerial::kParities are paired by index in the constructor and in Start, so
// a list of another length stops the build.
static_assert(std::extent_v<decltype(dlgScanDevice::m_chkParity)> == std::size(ppSerial::kParities));

namespace {
// The dialog's own words for a line parity code (0 none, 1 odd, 2 even), in
// the interface's language, for its check boxes and the settings it found.
const char* const kParityWords[] = {QT_TRANSLATE_NOOP("nlt::dlgScanDevice", "нет"),
                                    QT_TRANSLATE_NOOP("nlt::dlgScanDevice", "нечёт"),
                                    QT_TRANSLATE_NOOP("nlt::dlgScanDevice", "чёт")};
// A code above 2 falls back to word 0, so an unexpected parity in a record or a find shows as
// "нет" instead of reading past the array.
QString ParityWord(uint8_t code) { return dlgScanDevice::tr(kParityWords[code <= 2 ? code : 0]); }
}  // namespace

dlgScanDevice::dlgScanDevice(nltConfigDoc& doc, QSettings& settings, QWidget* parent)
    : QDialog(parent), m_pDoc(doc), m_settings(settings) {
    setWindowTitle(tr("Поиск устройства"));
    // Taken once, this record seeds the port, host, network port, framing and connection type
    // below.
    const opcDeviceInfo device = doc.GetDevice();

    m_cbPort = new QComboBox(this);
    LoadPortMap(m_settings);
    FillPorts();
    // The document's port is selected only when it is listed and is not the mapping entry;
    // otherwise FillPorts' choice (the first port, or none) stays.
    if (int i = m_cbPort->findData(static_cast<unsigned>(device.comPort)); i >= 0 && device.comPort != kMapItem)
        m_cbPort->setCurrentIndex(i);
    // OnPortActivated restores this index when the mapping dialog is cancelled.
    m_lastPortIndex = m_cbPort->currentIndex();
    connect(m_cbPort, &QComboBox::activated, this, &dlgScanDevice::OnPortActivated);

    // A network device: the sheet's last address, port and framing to start with.
    m_rbSerial = new QRadioButton(tr("Последо&вательный порт"), this);
    m_rbNetwork = new QRadioButton(tr("С&еть"), this);
    m_edHost = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    m_edHost->setToolTip(tr("Имя узла, адрес IPv4 или IPv6"));
    // The record holds the host in CP1251; Start converts it back when it builds the job's line.
    if (!device.ipAddress.empty()) m_edHost->setText(QString::fromStdString(Cp1251ToUtf8(device.ipAddress)));
    m_spNetPort = new QSpinBox(this);
    m_spNetPort->setRange(ppNetwork::kMinPort, ppNetwork::kMaxPort);
    // A record port below the minimum, such as 0 when the line was never a network one, starts the
    // box at 502.
    m_spNetPort->setValue(device.ipPort >= ppNetwork::kMinPort ? device.ipPort : 502);
    m_cbFraming = new QComboBox(this);
    ppNetwork::AddFramings(m_cbFraming);
    // findData gives -1 for a framing not in the list; the max turns that into the first item.
    m_cbFraming->setCurrentIndex(std::max(0, m_cbFraming->findData(static_cast<int>(device.networkFraming))));
    (device.connectionType == kConnectionNetwork ? m_rbNetwork : m_rbSerial)->setChecked(true);
    auto* where = new QHBoxLayout;
    where->addWidget(m_rbSerial);
    where->addWidget(m_rbNetwork);
    where->addStretch(1);
    auto* network = new QHBoxLayout;
    network->addWidget(m_edHost, 1);
    auto* netPortLabel = new QLabel(tr("П&орт:"), this);
    netPortLabel->setBuddy(m_spNetPort);
    network->addWidget(netPortLabel);
    network->addWidget(m_spNetPort);
    network->addWidget(m_cbFraming);

    m_lstSpeeds = new QListWidget(this);
    for (uint32_t baud : kScanBauds) {
        auto* item = new QListWidgetItem(QString::number(baud), m_lstSpeeds);
        item->setData(Qt::UserRole, baud);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Every speed in sight: the list is as tall as its rows.
    m_lstSpeeds->setFixedHeight(m_lstSpeeds->sizeHintForRow(0) * m_lstSpeeds->count() +
                                2 * m_lstSpeeds->frameWidth() + 2);
    m_lstSpeeds->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* parities = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // The boxes follow the connection sheet's parity list.
        m_chkParity[i] = new QCheckBox(ParityWord(ppSerial::kParities[i].code), this);
        m_chkParity[i]->setChecked(true);
        parities->addWidget(m_chkParity[i]);
    }
    parities->addStretch(1);

    m_spFirst = new QSpinBox(this);
    // The range 1–247 is the span of single-device addresses on a Modbus line.
    m_spFirst->setRange(1, 247);
    m_spFirst->setValue(1);
    m_spLast = new QSpinBox(this);
    m_spLast->setRange(1, 247);
    m_spLast->setValue(247);
    auto* addresses = new QHBoxLayout;
    addresses->addWidget(m_spFirst);
    addresses->addWidget(new QLabel(QStringLiteral("—"), this));
    addresses->addWidget(m_spLast);
    addresses->addStretch(1);
    m_spTimeout = new QSpinBox(this);
    m_spTimeout->setRange(10, 9999);
    m_spTimeout->setSuffix(tr(" мс"));
    m_spTimeout->setValue(100);

    m_chkAll = new QCheckBox(tr("Искать да&льше после первого найденного устройства"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("Подключение:"), where);
    form->addRow(tr("&Порт:"), m_cbPort);
    form->addRow(tr("IP-&адрес:"), network);
    form->addRow(tr("С&корости:"), m_lstSpeeds);
    form->addRow(tr("Четность:"), parities);
    form->addRow(tr("А&дреса:"), addresses);
    form->addRow(tr("&Тайм-аут ответа:"), m_spTimeout);
    form->addRow(m_chkAll);
    // Rows whose field is a row of its own name its first box.
    qobject_cast<QLabel*>(form->labelForField(network))->setBuddy(m_edHost);
    qobject_cast<QLabel*>(form->labelForField(addresses))->setBuddy(m_spFirst);

    m_progress = new QProgressBar(this);
    // The range 0–1 is a placeholder; Start sets the real probe total.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_lblStatus = new QLabel(this);
    m_finds = new QTreeWidget(this);
    m_finds->setRootIsDecorated(false);
    m_finds->setHeaderLabels({tr("Адрес"), tr("Скорость"), tr("Четность"),
                              tr("Стоп-биты"), tr("Ответ")});
    m_finds->header()->setStretchLastSection(true);

    m_btnStart = new QPushButton(tr("&Искать"), this);
    m_btnStop = new QPushButton(tr("&Стоп"), this);
    m_btnApply = new QPushButton(tr("При&менить"), this);
    auto* close = new QPushButton(tr("&Закрыть"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnStop);
    buttons->addStretch(1);
    buttons->addWidget(m_btnApply);
    buttons->addWidget(close);
    // Start and Apply return a result for callers; the button lambdas drop it.
    connect(m_btnStart, &QPushButton::clicked, this, [this] { Start(); });
    connect(m_btnStop, &QPushButton::clicked, this, &dlgScanDevice::Stop);
    connect(m_btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_finds, &QTreeWidget::itemSelectionChanged, this, &dlgScanDevice::UpdateButtons);
    // Switching between serial and network changes which fields UpdateButtons enables.
    connect(m_rbNetwork, &QRadioButton::toggled, this, &dlgScanDevice::UpdateButtons);
    // The parity words are the connection sheet's list items, without keys:
    // each box takes a letter the dialog leaves free.
    QString taken;
    // The access keys of the buttons and labels found as children here are gathered into `taken`.
    // WithAccessKey then gives each parity box a letter outside it, so this must come after those
    // widgets are made.
    for (const QAbstractButton* b : findChildren<QAbstractButton*>()) taken += AccessKeyOf(b->text());
    for (const QLabel* l : findChildren<QLabel*>()) taken += AccessKeyOf(l->text());
    for (QCheckBox* box : m_chkParity) box->setText(WithAccessKey(box->text(), taken));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_lblStatus);
    layout->addWidget(m_finds, 1);
    layout->addLayout(buttons);
    resize(560, 520);

    // Probe what the document polls first, so a find answers with a register it really has.
    const auto requests = PlanRequests(doc);
    // With an empty plan m_probe keeps its default value.
    if (!requests.empty()) m_probe = {requests.front().function, requests.front().start};
    UpdateButtons();
}

dlgScanDevice::~dlgScanDevice() {
    // Stop alone only requests the end; Join then waits, so the job is finished before the dialog
    // goes.
    Stop();
    Join();
}

void dlgScanDevice::Join() {
    if (m_job) m_job->Join();
}

bool dlgScanDevice::Start() {
    // A second start while a scan is shown as running is refused without a message.
    if (Running()) return false;
    if (!DocumentIdle(m_pDoc)) {
        Prompts::Current().Message(this, ApplicationTitle(), RefusedText());
        return false;
    }
    const bool network = m_rbNetwork->isChecked();
    const QString host = m_edHost->text().trimmed();
    if (network && !ppNetwork::CheckHost(this, host)) {
        m_edHost->setFocus();
        return false;
    }
    const int portIndex = m_cbPort->currentIndex();
    // A serial scan needs a real port: no selection (-1) or the mapping entry is refused.
    if (!network && (portIndex < 0 || m_cbPort->itemData(portIndex).toUInt() == kMapItem)) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Не выбран последовательный порт."));
        return false;
    }
    const unsigned port = network ? 0 : m_cbPort->itemData(portIndex).toUInt();
    // A network scan passes with port 0; only a mapped number above kMaxComPort is stopped here.
    if (port > kMaxComPort) {
        // The line would be opened by a one-byte port number: another port.
        Prompts::Current().Message(this, ApplicationTitle(), ppSerial::PortOutOfRangeText(port));
        m_cbPort->setFocus();
        return false;
    }
    std::vector<uint32_t> bauds;
    // Only checked speeds are taken, in list order.
    for (int i = 0; i < m_lstSpeeds->count(); ++i)
        if (m_lstSpeeds->item(i)->checkState() == Qt::Checked)
            bauds.push_back(m_lstSpeeds->item(i)->data(Qt::UserRole).toUInt());
    std::vector<uint8_t> parities;
    for (int i = 0; i < 3; ++i)
        if (m_chkParity[i]->isChecked()) parities.push_back(ppSerial::kParities[i].code);
    // Speeds and parities do not apply to a network scan, so empty lists refuse only a serial one.
    if (!network && (bauds.empty() || parities.empty())) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Выберите хотя бы одну скорость и одну четность."));
        return false;
    }
    // Equal first and last addresses are allowed and scan one address.
    if (m_spLast->value() < m_spFirst->value()) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Первый адрес больше последнего."));
        return false;
    }

    // The document's own settings first when they are among the chosen ones.
    const opcDeviceInfo device = m_pDoc.GetDevice();
    // A stop-bits code above 2 is taken as 0; the document's stop bits are the only ones the scan
    // tries.
    const uint8_t stopBits = device.stopBits <= 2 ? device.stopBits : 0;
    ScanOptions options;
    options.settings = ScanOrder({device.baudRate, device.parity, stopBits}, bauds, parities, {stopBits});
    options.firstAddress = static_cast<uint8_t>(m_spFirst->value());
    options.lastAddress = static_cast<uint8_t>(m_spLast->value());
    options.timeoutMs = static_cast<unsigned>(m_spTimeout->value());
    options.probe = m_probe;

    // Waits for the previous job's thread before its handle and the target fields are replaced.
    Join();
    // The target is copied into members so that the status texts and Apply use what was scanned,
    // whatever the controls show later.
    m_network = network;
    m_port = port;
    m_host = host;
    m_netPort = static_cast<uint16_t>(m_spNetPort->value());
    m_framing = ppNetwork::FramingOf(m_cbFraming);
    // Only the first setting is kept, so the progress total is just the address count.
    if (network) options.settings.resize(1);  // line settings do not reach a network device
    m_found.clear();
    m_finds->clear();
    // Total probes are settings times addresses: 3 settings over addresses 1–247 give 3 × 247 =
    // 741.
    m_progress->setRange(0, static_cast<int>(options.settings.size() * (options.lastAddress - options.firstAddress + 1)));
    m_progress->setValue(0);
    m_lblStatus->clear();
    // Set before the job starts so UpdateButtons disables "Искать" and enables "Стоп".
    m_running = true;
    options.all = m_chkAll->isChecked();

    ScanJobOptions job;
    job.scan = options;
    if (network) {
        job.line.connectionType = kConnectionNetwork;
        // Back to CP1251, the encoding the record's host uses.
        job.line.ipAddress = Utf8ToCp1251(m_host.toStdString());
        job.line.ipPort = m_netPort;
        job.line.networkFraming = m_framing;
    } else {
        job.line.connectionType = kConnectionSerial;
        job.line.comPort = static_cast<uint8_t>(m_port);
    }
    job.link.tap = m_pDoc.Session().Tap();  // the scan's frames show with the document's traffic
    // The job's thread hands everything to the window's.
    job.callbacks.progress = [this](const ScanProgress& p) {
        QMetaObject::invokeMethod(this, [this, p] { OnProgress(p); }, Qt::QueuedConnection);
    };
    job.callbacks.found = [this](const ScanFind& f) {
        QMetaObject::invokeMethod(this, [this, f] { OnFound(f); }, Qt::QueuedConnection);
    };
    job.ended = [this](const ScanResult& result) {
        QMetaObject::invokeMethod(this, [this, result] { OnEnded(result); }, Qt::QueuedConnection);
    };
    m_job = ScanJob::Start(std::move(job));
    UpdateButtons();
    return true;
}

void dlgScanDevice::Stop() {
    // Also ends the probe under way, whatever its time-out.
    if (m_job) m_job->RequestStop();
}

void dlgScanDevice::OnProgress(const ScanProgress& p) {
    m_progress->setValue(static_cast<int>(p.probesDone));
    // The time left is rounded up to whole seconds: 1500 ms shows as 2 s.
    m_lblStatus->setText(tr("%1: адрес %2, найдено %3, осталось не более %4 с")
                             .arg(m_network ? TargetText() : SettingText(p.setting))
                             .arg(p.address)
                             .arg(p.found)
                             .arg((p.left.count() + 999) / 1000));
}

void dlgScanDevice::OnFound(const ScanFind& f) {
    m_found.push_back(f);
    const QString none = QStringLiteral("—");
    auto* item = new QTreeWidgetItem(
        m_finds, {QString::number(f.address), m_network ? none : QString::number(f.setting.baud),
                  m_network ? none : ppSerial::ParityLabel(f.setting.parity),
                  m_network ? none : ppSerial::StopBitsLabel(f.setting.stopBits),
                  ProbeReplyText(m_probe, f.reply)});
    // The index into m_found lets Apply map the selected row back to its find.
    item->setData(0, Qt::UserRole, static_cast<int>(m_found.size() - 1));
    // The first find is selected at once, so Apply works without a click.
    if (m_found.size() == 1) m_finds->setCurrentItem(item);
    UpdateButtons();
}

void dlgScanDevice::OnEnded(const ScanResult& result) {
    // The end callback comes as the job finishes; Join waits for its thread before Running turns
    // false.
    Join();
    m_running = false;
    // A scan that ended without a stop request fills the bar; a stopped one shows the probes
    // actually made.
    m_progress->setValue(m_progress->maximum() > 0 && !result.stopped ? m_progress->maximum()
                                                                       : static_cast<int>(result.probes));
    QString text = result.stopped ? tr("Поиск остановлен") : tr("Поиск завершён");
    text += tr(": найдено устройств: %1, запросов: %2").arg(result.finds.size()).arg(result.probes);
    // A failure to open the line replaces the whole text with the target and the reason, prefixed
    // by the line name when one is given.
    if (result.openError != LinkError::None) {
        QString reason = LinkErrorMessage(result.openError);
        if (!result.lineName.empty()) reason = QString::fromStdString(result.lineName) + QStringLiteral(": ") + reason;
        text = (m_network ? tr("Нет связи с %1: %2") : tr("Порт %1 не открывается: %2")).arg(TargetText(), reason);
    }
    m_lblStatus->setText(text);
    UpdateButtons();
    emit scanEnded();
}

bool dlgScanDevice::Apply() {
    const QTreeWidgetItem* item = m_finds->currentItem();
    // With no current item and exactly one find, that find is applied.
    if (item == nullptr && m_finds->topLevelItemCount() == 1) item = m_finds->topLevelItem(0);
    if (item == nullptr) return false;
    // Checked again because a poll or upload may have started since the scan.
    if (!DocumentIdle(m_pDoc)) {
        Prompts::Current().Message(this, ApplicationTitle(), RefusedText());
        return false;
    }
    const ScanFind& f = m_found.at(static_cast<size_t>(item->data(0, Qt::UserRole).toInt()));
    LineSettings settings;
    // The line comes from the scanned target, not the current controls; for a serial line the
    // speed, parity and stop bits come from the find.
    if (m_network)
        settings.line = NetworkLineSettings{m_host.toStdString(), m_netPort, m_framing};
    else
        settings.line = SerialLineSettings{m_port, f.setting.baud, f.setting.parity, f.setting.stopBits};
    settings.deviceNumber = f.address;
    // A port beyond one byte is refused: the record would name another one.
    const LineIdentity before = LineOf(m_pDoc);
    // On an error the document is left to ApplyLineSettings and no status is shown.
    if (ApplyLineSettings(m_pDoc, settings) != LineSettingsError::None) return false;
    FollowLineChange(m_pDoc, before);
    if (m_network) {
        m_lblStatus->setText(tr("Применено: %1, адрес %2").arg(TargetText()).arg(f.address));
        return true;
    }
    m_lblStatus->setText(tr("Применено: %1, адрес %2, %3")
                             .arg(TargetText())
                             .arg(f.address)
                             .arg(SettingText(f.setting)));
    return true;
}

QString dlgScanDevice::SettingText(const ScanSetting& setting) {
    static const char* const kStop[] = {QT_TR_NOOP("1 стоп-бит"), QT_TR_NOOP("1,5 стоп-бита"),
                                        QT_TR_NOOP("2 стоп-бита")};
    return tr("%1 бод, четность %2, %3")
        .arg(setting.baud)
        .arg(ParityWord(setting.parity))
        .arg(tr(kStop[setting.stopBits <= 2 ? setting.stopBits : 0]));
}

void dlgScanDevice::FillPorts() {
    // Signals from clearing and refilling the box are blocked.
    const QSignalBlocker block(m_cbPort);
    m_cbPort->clear();
    for (const SerialPortEntry& p : ListSerialPorts())
        m_cbPort->addItem(ppSerial::PortItemText(p.number, p.description), p.number);
    const bool any = m_cbPort->count() > 0;
    // The mapping entry is added after the real ports, so the box is never empty.
    m_cbPort->addItem(ppSerial::MapItemText(), kMapItem);
    // `any` is taken before the mapping entry is added; with no real port nothing is selected and
    // Start refuses.
    m_cbPort->setCurrentIndex(any ? 0 : -1);
}

void dlgScanDevice::OnPortActivated(int index) {
    // A real port is remembered as the one to restore; only the mapping entry opens the dialog.
    if (index < 0 || m_cbPort->itemData(index).toUInt() != kMapItem) {
        m_lastPortIndex = index;
        return;
    }
    PortMapDialog dialog(FreePortNumber(ListSerialPorts()), this);
    if (dialog.exec() == QDialog::Accepted) AddMappedPort(dialog.Number(), dialog.Path());
    else m_cbPort->setCurrentIndex(m_lastPortIndex);
}

void dlgScanDevice::AddMappedPort(unsigned number, const QString& path) {
    // The mapping is stored in the settings first so that FillPorts lists the new port.
    StorePortMapEntry(m_settings, number, path);
    FillPorts();
    // Number 0 would find the mapping entry itself, hence the second check.
    if (int i = m_cbPort->findData(number); i >= 0 && number != kMapItem) m_cbPort->setCurrentIndex(i);
    m_lastPortIndex = m_cbPort->currentIndex();
}

QString dlgScanDevice::TargetText() const {
    if (!m_network) return QStringLiteral("COM%1").arg(m_port);
    const bool v6 = m_host.contains(QLatin1Char(':'));
    return QStringLiteral("%1%2%3:%4 (%5)")
        .arg(v6 ? QStringLiteral("[") : QString(), m_host, v6 ? QStringLiteral("]") : QString())
        .arg(m_netPort)
        .arg(ppNetwork::FramingName(m_framing));
}

void dlgScanDevice::UpdateButtons() {
    const bool running = Running();
    const bool network = m_rbNetwork->isChecked();
    m_cbPort->setEnabled(!network);
    m_lstSpeeds->setEnabled(!network);
    for (QCheckBox* parity : m_chkParity) parity->setEnabled(!network);
    m_edHost->setEnabled(network);
    m_spNetPort->setEnabled(network);
    m_cbFraming->setEnabled(network);
    m_btnStart->setEnabled(!running);
    m_btnStop->setEnabled(running);
    // Apply stays enabled whenever there are finds, even during a scan.
    m_btnApply->setEnabled(m_finds->topLevelItemCount() > 0);
}

void dlgScanDevice::done(int result) {
    // Close and Esc wait for the scan to end before the dialog closes.
    Stop();
    Join();
    QDialog::done(result);
}

}  // namespace nlt
