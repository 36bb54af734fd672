// "Поиск устройства...": a scan on a worker finds a simulated device that
// answers only at its own line settings; "Применить" writes the find into the
// document without starting the poll; refused while a poll runs. Behind a
// network address only the addresses are tried.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QTimer>
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/device/scan_dialog.h"
#include "app/device/serial_page.h"
#include "app/device/port_map_dialog.h"
#include "jobs/poller.h"
#include "link/traffic.h"
#include "model/nlt_file.h"
#include "device_support.h"

namespace nlt {
namespace {

using namespace devtest;

// Serial tests map a simulated device into these settings so the port list offers it. Texts
// reported to the user are collected in messages.
class ScanDialogTest : public DeviceTest {
protected:
    ScriptedMessages messages;
    TempSettings settings;

    // Builds options for a simulated device at one address, speed and parity. checkLine is set
    // because these tests rely on a device that stays silent at other line settings.
    static sim::SimulatorOptions At(uint8_t address, uint32_t baud, uint8_t parity) {
        sim::SimulatorOptions o;
        o.address = address;
        o.baud = baud;
        o.parity = parity;
        o.checkLine = true;
        return o;
    }

    // Only these speeds, all parities, addresses first..last, a short time-out.
    static void Choose(dlgScanDevice& dialog, std::initializer_list<uint32_t> bauds, int first, int last) {
        ASSERT_GE(dialog.m_cbPort->findData(SimulatedDevice::kPort), 0);
        dialog.m_cbPort->setCurrentIndex(dialog.m_cbPort->findData(SimulatedDevice::kPort));
        for (int i = 0; i < dialog.m_lstSpeeds->count(); ++i) {
            QListWidgetItem* item = dialog.m_lstSpeeds->item(i);
            // Each speed item carries its baud rate as user data. Only the rates passed in stay
            // checked.
            const bool wanted = std::find(bauds.begin(), bauds.end(), item->data(Qt::UserRole).toUInt()) != bauds.end();
            item->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
        }
        dialog.m_spFirst->setValue(first);
        dialog.m_spLast->setValue(last);
        // A 40 ms time-out keeps each silent probe short.
        dialog.m_spTimeout->setValue(40);
    }
};

TEST_F(ScanDialogTest, FindsTheDeviceAndApplyWritesItIntoTheDocument) {
    SimulatedDevice device(At(3, 19200, 2));
    // Registers the device's path in the settings, so the port list offers it under
    // SimulatedDevice::kPort.
    device.MapInto(*settings);
    nltConfigDoc doc;
    LoadSample(doc);
    auto traffic = std::make_shared<TrafficLog>();
    // The traffic log is tapped into the document's session, so the scan's probes can be counted
    // afterwards.
    doc.Session().SetTap(traffic);
    dlgScanDevice dialog(doc, *settings);
    Choose(dialog, {9600, 19200}, 1, 4);
    // Apply stays disabled until something is found.
    EXPECT_FALSE(dialog.m_btnApply->isEnabled());

    ASSERT_TRUE(dialog.Start());
    EXPECT_TRUE(dialog.Running());
    // Start stays disabled while the worker runs, which blocks a second concurrent scan.
    EXPECT_FALSE(dialog.m_btnStart->isEnabled());
    // The window keeps serving events while the worker probes: progress shows.
    ASSERT_TRUE(WaitUntil([&] { return dialog.m_progress->value() > 0; }));
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running() && dialog.m_btnStart->isEnabled(); }));

    // 9600 none, even, odd, then 19200 none, even: found there, and the scan stops.
    ASSERT_EQ(dialog.m_finds->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = dialog.m_finds->topLevelItem(0);
    // The columns are address, speed, parity, stop bits and the first polled item's reading.
    EXPECT_EQ(row->text(0), "3");
    EXPECT_EQ(row->text(1), "19200");
    EXPECT_EQ(row->text(2), "EVEN");
    EXPECT_EQ(row->text(3), "1");
    EXPECT_EQ(row->text(4), "катушка 0 = 1");  // the first item the sample polls, in the interface's words
    EXPECT_TRUE(dialog.m_btnApply->isEnabled());
    // The probes went through the document's tap: the silent ones and the answer.
    const TrafficStatistics stats = traffic->Statistics();
    // Statistics are keyed by device address. Address 3 must have at least one good answer, and
    // the probes at the wrong settings must show as line time-outs.
    ASSERT_EQ(stats.devices.count(3), 1u);
    EXPECT_GE(stats.devices.at(3).good, 1u);
    EXPECT_GT(stats.line.timeouts, 0u);

    // Apply writes the port, speed, parity, serial connection and the tags' address. The session
    // job staying None shows the poll was not started.
    ASSERT_TRUE(dialog.Apply());
    const opcDeviceInfo d = doc.GetDevice();
    EXPECT_EQ(d.comPort, SimulatedDevice::kPort);
    EXPECT_EQ(d.baudRate, 19200u);
    EXPECT_EQ(d.parity, 2);
    EXPECT_EQ(d.connectionType, kConnectionSerial);
    for (const opcTagInfo& t : doc.GetTags()) EXPECT_EQ(t.deviceAddress, 3);
    EXPECT_EQ(doc.Session().Job(), SessionJob::None);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("|").toStdString();
}

TEST_F(ScanDialogTest, FindsTheDeviceAtANetworkAddressAndApplyStoresTheNetworkRecord) {
    for (NetworkFraming framing : {NetworkFraming::ModbusTcp, NetworkFraming::RtuOverTcp}) {
        SCOPED_TRACE(static_cast<int>(framing));
        nltConfigDoc served;
        LoadSample(served);
        sim::SimulatorOptions options;
        options.address = 5;
        sim::DeviceSimulator sim(served, options);
        const std::string where = sim.StartTcp("127.0.0.1", 0, framing);
        // The simulator was asked for port 0, so the port it actually listens on is parsed from
        // the returned text.
        const int port = std::stoi(where.substr(where.rfind(':') + 1));

        nltConfigDoc doc;
        LoadSample(doc);
        dlgScanDevice dialog(doc, *settings);
        // The network choice makes the scan try only addresses over TCP, with no sweep of speeds
        // or parities.
        dialog.m_rbNetwork->setChecked(true);
        dialog.m_edHost->setText("127.0.0.1");
        dialog.m_spNetPort->setValue(port);
        dialog.m_cbFraming->setCurrentIndex(framing == NetworkFraming::RtuOverTcp ? 1 : 0);
        dialog.m_spFirst->setValue(1);
        dialog.m_spLast->setValue(8);
        dialog.m_spTimeout->setValue(100);
        ASSERT_TRUE(dialog.Start());
        ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));

        // One pass over the addresses, none per speed or parity.
        ASSERT_EQ(dialog.m_finds->topLevelItemCount(), 1) << dialog.m_lblStatus->text().toStdString();
        EXPECT_EQ(dialog.m_finds->topLevelItem(0)->text(0), "5");
        // Eight steps for addresses 1..8, one per address.
        EXPECT_EQ(dialog.m_progress->maximum(), 8);

        ASSERT_TRUE(dialog.Apply());
        const opcDeviceInfo d = doc.GetDevice();
        EXPECT_EQ(d.connectionType, kConnectionNetwork);
        EXPECT_EQ(d.ipAddress, "127.0.0.1");
        EXPECT_EQ(d.ipPort, port);
        EXPECT_EQ(d.networkFraming, framing);
        // The framing is also recorded in the document's settings, which the file keeps.
        opcDeviceInfo fromSettings;
        for (const opcParameter& p : doc.parameters)
            if (p.name == kNetworkFramingSetting) ApplyDeviceSetting(p, fromSettings);
        EXPECT_EQ(fromSettings.networkFraming, framing);
        for (const opcTagInfo& t : doc.GetTags()) EXPECT_EQ(t.deviceAddress, 5);
        EXPECT_EQ(doc.Session().Job(), SessionJob::None);
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("|").toStdString();
    }
}

TEST_F(ScanDialogTest, StopEndsALongScanAtOnce) {
    // Address 200 with three speeds, all parities and addresses up to 247 makes a long scan. It
    // cannot end on its own within the checks below.
    SimulatedDevice device(At(200, 9600, 0));
    device.MapInto(*settings);
    nltConfigDoc doc;
    LoadSample(doc);
    dlgScanDevice dialog(doc, *settings);
    Choose(dialog, {9600, 19200, 38400}, 1, 247);
    ASSERT_TRUE(dialog.Start());
    ASSERT_TRUE(WaitUntil([&] { return dialog.m_progress->value() >= 3; }));
    const auto asked = std::chrono::steady_clock::now();
    dialog.m_btnStop->click();
    // The wait allows up to 2000 ms. The tighter 500 ms bound is measured separately from the
    // moment Stop was clicked.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_EQ(dialog.m_finds->topLevelItemCount(), 0);
    // Progress well below 50 shows the scan did not keep probing after Stop.
    EXPECT_LT(dialog.m_progress->value(), 50);
}

TEST_F(ScanDialogTest, RefusedWhileThePollRuns) {
    SimulatedDevice device;
    device.MapInto(*settings);
    nltConfigDoc doc;
    LoadSample(doc);
    dlgScanDevice dialog(doc, *settings);
    Choose(dialog, {9600}, 1, 2);
    PollerOptions poll;
    poll.link.portPath = device.path;
    // A running poll makes the document busy. Start is then refused with exactly one refusal
    // message and no worker.
    ASSERT_NE(PollerJob::Start(doc, poll), nullptr);
    EXPECT_FALSE(dlgScanDevice::DocumentIdle(doc));
    EXPECT_FALSE(dialog.Start());
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(messages.messages, QStringList{dlgScanDevice::RefusedText()});
    doc.Session().StopAndWait();
    // Once the poll has stopped, the same dialog starts and finds the default simulated device.
    EXPECT_TRUE(dialog.Start());
    EXPECT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(dialog.m_finds->topLevelItemCount(), 1);
}

// A pseudo-terminal reached through the port list's own mapping entry, every
// speed in sight, and status lines in Russian only.
TEST_F(ScanDialogTest, TheMapEntryGivesADeviceAPortToScan) {
    // This device is not mapped into the settings; it is reached only through the map entry.
    SimulatedDevice device(At(2, 9600, 0));
    nltConfigDoc doc;
    LoadSample(doc);
    dlgScanDevice dialog(doc, *settings);
    // The map entry is the last item of the port list.
    const int entry = dialog.m_cbPort->count() - 1;
    ASSERT_GE(entry, 0);
    EXPECT_EQ(dialog.m_cbPort->itemText(entry), ppSerial::MapItemText());

    // The zero-delay timer fires inside the modal map dialog's event loop, which activating the
    // entry opens. It picks number 150 and the device's path, then accepts.
    QTimer::singleShot(0, [&] {
        auto* map = qobject_cast<PortMapDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(map, nullptr);
        map->NumberBox()->setValue(150);
        map->PathBox()->setEditText(QString::fromStdString(device.path));
        map->accept();
    });
    dialog.m_cbPort->setCurrentIndex(entry);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to open the map
    // dialog.
    emit dialog.m_cbPort->activated(entry);
    EXPECT_EQ(dialog.m_cbPort->currentData().toUInt(), 150u);
    // The mapping is saved under the Ports/COM150 key, and the list now selects number 150.
    EXPECT_EQ(settings->value("Ports/COM150").toString().toStdString(), device.path);

    // The dialog is shown so the item rectangles are laid out. Every speed row must fit in the
    // viewport without scrolling.
    dialog.show();
    for (int i = 0; i < dialog.m_lstSpeeds->count(); ++i) {
        const QRect row = dialog.m_lstSpeeds->visualItemRect(dialog.m_lstSpeeds->item(i));
        EXPECT_TRUE(dialog.m_lstSpeeds->viewport()->rect().contains(row)) << i;
        dialog.m_lstSpeeds->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    }
    dialog.m_spFirst->setValue(1);
    dialog.m_spLast->setValue(3);
    dialog.m_spTimeout->setValue(40);
    QStringList lines;
    // The status line at the end of the scan is captured even if the polling loop below misses it.
    QObject::connect(&dialog, &dlgScanDevice::scanEnded, [&] { lines << dialog.m_lblStatus->text(); });
    ASSERT_TRUE(dialog.Start());
    ASSERT_TRUE(WaitUntil([&] {
        // Each distinct status text is collected as it changes while the scan runs.
        if (lines.isEmpty() || lines.last() != dialog.m_lblStatus->text()) lines << dialog.m_lblStatus->text();
        return !dialog.Running();
    }));
    ASSERT_EQ(dialog.m_finds->topLevelItemCount(), 1);
    ASSERT_TRUE(dialog.Apply());
    // The status after Apply is checked too, and it is the last line examined below.
    lines << dialog.m_lblStatus->text();
    for (const QString& line : lines) {
        // No English word (a port's name aside).
        EXPECT_FALSE(line.contains(QRegularExpression("\\b(?!COM)[A-Za-z]{3,}"))) << line.toStdString();
    }
    EXPECT_TRUE(lines.last().contains("9600 бод, четность нет, 1 стоп-бит")) << lines.last().toStdString();
    // The parity boxes speak the interface's language too.
    for (const QCheckBox* parity : dialog.m_chkParity)
        EXPECT_FALSE(parity->text().contains(QRegularExpression("[A-Za-z]"))) << parity->text().toStdString();
}

TEST_F(ScanDialogTest, RefusesAPortAboveCom255) {
    // The line is opened by the record's one-byte number: COM300 would scan COM44.
    settings->setValue(QStringLiteral("Ports/COM300"), QStringLiteral("/dev/ttyNLT300"));
    nltConfigDoc doc;
    LoadSample(doc);
    dlgScanDevice dialog(doc, *settings);
    // COM300 is listed because of the mapping stored above.
    const int com300 = dialog.m_cbPort->findData(300u);
    ASSERT_GE(com300, 0);
    dialog.m_cbPort->setCurrentIndex(com300);
    // Start is refused without launching a worker, and exactly the out-of-range message for 300 is
    // reported.
    EXPECT_FALSE(dialog.Start());
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(messages.messages, QStringList{ppSerial::PortOutOfRangeText(300)});
}

}  // namespace
}  // namespace nlt
