// The network page of the connection sheet: which page the sheet opens on and
// what it proposes, validation, and what OK stores and starts.
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <mutex>
#include <optional>

#include "app/device/connect_dialog.h"
#include "app/device/network_page.h"
#include "app/device/serial_page.h"
#include "device_support.h"
#include "model/nlt_file.h"
#include "model/poll_period.h"
#include "model/read_gap.h"

namespace nlt {
namespace {

using namespace devtest;

// Each test builds the sheet or page against these settings. The texts the code reports to the
// user are collected in messages.
class NetworkPageTest : public DeviceTest {
protected:
    ScriptedMessages messages;
    TempSettings settings;
};

TEST_F(NetworkPageTest, SheetOpensOnThePageOfTheDocumentsConnection) {
    {
        nltConfigDoc doc;  // a new document: a network device at 127.0.0.1:502
        dlgConnect sheet(doc, *settings);
        EXPECT_EQ(sheet.Pages()->currentWidget(), sheet.NetworkPage());
        // The network page is the sheet's second tab.
        EXPECT_EQ(sheet.Pages()->tabText(1), "Сеть");
        ppNetwork* page = sheet.NetworkPage();
        EXPECT_EQ(page->m_edAddress->text(), "127.0.0.1");
        EXPECT_EQ(page->m_edPort->text(), "502");
        EXPECT_EQ(page->m_cbFraming->currentText(), "Modbus TCP");
        EXPECT_EQ(page->m_cbFraming->count(), 2);
        EXPECT_EQ(page->m_cbFraming->itemText(1), "Modbus RTU поверх TCP");
        EXPECT_EQ(page->m_edDeviceNumber->text(), "0");  // a new document has no parameters
    }
    {
        nltConfigDoc doc;
        LoadSample(doc);  // a serial document
        dlgConnect sheet(doc, *settings);
        EXPECT_EQ(sheet.Pages()->currentWidget(), sheet.SerialPage());
        // Opened on the serial page, the network page still shows the default address.
        EXPECT_EQ(sheet.NetworkPage()->m_edAddress->text(), "127.0.0.1");
    }
    {
        nltConfigDoc doc;
        LoadSample(doc);
        doc.device.connectionType = kConnectionNetwork;
        doc.device.ipAddress = "plc-7.local";
        doc.device.ipPort = 1502;
        doc.device.responseTimeout = 450;
        SetNetworkFraming(doc, NetworkFraming::RtuOverTcp);
        // The page shows 12 as the device number, so that number comes from the tags' device
        // address.
        for (auto& t : doc.tags) t.deviceAddress = 12;
        dlgConnect sheet(doc, *settings);
        EXPECT_EQ(sheet.Pages()->currentWidget(), sheet.NetworkPage());
        ppNetwork* page = sheet.NetworkPage();
        EXPECT_EQ(page->m_edAddress->text(), "plc-7.local");
        EXPECT_EQ(page->m_edPort->text(), "1502");
        EXPECT_EQ(page->m_cbFraming->currentText(), "Modbus RTU поверх TCP");
        EXPECT_EQ(page->m_edDeviceNumber->text(), "12");
        EXPECT_EQ(page->m_edTimeout->text(), "450");
    }
}

TEST_F(NetworkPageTest, ValidationRefusesAndStoresNothing) {
    // Framing 0 is Modbus TCP and 1 is RTU over TCP. The device number allows 0..255 under TCP
    // framing and 1..247 under RTU framing. The port allows 1..65535, and a non-number gets its
    // own message. The timeout allows 100..9999. A padded address such as " ::1 " is accepted,
    // while one with an inner space is refused.
    struct Case {
        const char* address;
        const char* port;
        int framing;  // item of the list
        const char* number;
        const char* timeout;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"", "502", 0, "1", "1000", "Введите IP-адрес или имя узла."},
        {"a b", "502", 0, "1", "1000", "Введите IP-адрес или имя узла."},
        {"10.0.0.7", "0", 0, "1", "1000", "Введите целое число от 1 до 65535."},
        {"10.0.0.7", "65536", 0, "1", "1000", "Введите целое число от 1 до 65535."},
        {"10.0.0.7", "x", 0, "1", "1000", "Введите целое число."},
        {"10.0.0.7", "502", 0, "256", "1000", "Введите целое число от 0 до 255."},
        {"10.0.0.7", "502", 1, "0", "1000", "Введите целое число от 1 до 247."},
        {"10.0.0.7", "502", 1, "248", "1000", "Введите целое число от 1 до 247."},
        {"10.0.0.7", "502", 0, "1", "99", "Введите целое число от 100 до 9999."},
        {"10.0.0.7", "502", 0, "1", "10000", "Введите целое число от 100 до 9999."},
        {" ::1 ", "65535", 0, "0", "9999", nullptr},
        {"gw", "1", 1, "247", "100", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.port + " " + c.number + " " + c.timeout);
        // A fresh page per case, so no value carries over from the previous row.
        ppNetwork page;
        page.m_edAddress->setText(c.address);
        page.m_edPort->setText(c.port);
        page.m_cbFraming->setCurrentIndex(c.framing);
        page.m_edDeviceNumber->setText(c.number);
        page.m_edTimeout->setText(c.timeout);
        // Cleared just before validating, so only this case's message is compared.
        messages.messages.clear();
        const bool ok = page.ExchangeAndValidate();
        EXPECT_EQ(ok, c.message == nullptr);
        EXPECT_EQ(messages.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        if (ok) {
            // The stored host is the trimmed text, e.g. " ::1 " becomes "::1".
            EXPECT_EQ(page.Host(), QString(c.address).trimmed());
            EXPECT_EQ(page.Port(), QString(c.port).toInt());
            EXPECT_EQ(page.DeviceNumber(), QString(c.number).toInt());
            EXPECT_EQ(page.Timeout(), QString(c.timeout).toInt());
        }
    }

    // Refused on the sheet: the document keeps its record and nothing starts.
    nltConfigDoc doc;
    LoadSample(doc);
    dlgConnect sheet(doc, *settings);
    sheet.Pages()->setCurrentWidget(sheet.NetworkPage());
    // Port 0 fails validation, so accept must not close the sheet.
    sheet.NetworkPage()->m_edPort->setText("0");
    messages.messages.clear();
    sheet.accept();
    EXPECT_EQ(messages.messages.size(), 1);
    // The refused accept leaves the result at Rejected.
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    // The document keeps its serial record, and no poll worker was started.
    EXPECT_EQ(doc.GetDevice().connectionType, kConnectionSerial);
    EXPECT_EQ(doc.Session().workerThread(), nullptr);
}

// OK on the network page stores the record, the device number and the read
// gap, and polls the device at that address, with either framing.
TEST_F(NetworkPageTest, OkStoresTheAddressAndPollsTheDeviceOverTcp) {
    for (NetworkFraming framing : {NetworkFraming::ModbusTcp, NetworkFraming::RtuOverTcp}) {
        SCOPED_TRACE(static_cast<int>(framing));
        nltConfigDoc served;
        LoadSample(served);
        sim::DeviceSimulator sim(served);
        // The simulator listens on port 0, and the port it reports back is read from the text
        // after the last colon.
        const std::string where = sim.StartTcp("127.0.0.1", 0, framing);
        const QString port = QString::fromStdString(where.substr(where.rfind(':') + 1));

        nltConfigDoc doc;
        LoadSample(doc);
        dlgConnect sheet(doc, *settings);
        sheet.Pages()->setCurrentWidget(sheet.NetworkPage());
        ppNetwork* page = sheet.NetworkPage();
        page->m_edAddress->setText("127.0.0.1");
        page->m_edPort->setText(port);
        // Index 1 is RTU over TCP, matching the item texts checked above.
        page->m_cbFraming->setCurrentIndex(framing == NetworkFraming::RtuOverTcp ? 1 : 0);
        page->m_edDeviceNumber->setText("1");
        page->m_edTimeout->setText("300");
        // The read gap is set through the sheet's box and must come back from the document's
        // parameters.
        const unsigned gap = framing == NetworkFraming::RtuOverTcp ? 3 : 0;
        sheet.ReadGapBox()->setValue(static_cast<int>(gap));
        sheet.accept();
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("|").toStdString();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);

        const opcDeviceInfo d = doc.GetDevice();
        EXPECT_EQ(d.connectionType, kConnectionNetwork);
        EXPECT_EQ(d.ipAddress, "127.0.0.1");
        EXPECT_EQ(d.ipPort, port.toUInt());
        EXPECT_EQ(d.responseTimeout, 300);
        EXPECT_EQ(d.networkFraming, framing);
        for (const opcTagInfo& t : doc.GetTags()) EXPECT_EQ(t.deviceAddress, 1);
        {
            // The parameters are read under the document's mutex because OK has already started
            // the poll on a worker thread.
            std::lock_guard lock(doc.Mutex());
            EXPECT_EQ(ReadGapSetting(doc.parameters), gap);
        }

        ASSERT_NE(doc.Session().workerThread(), nullptr);
        opcTagInfo tag;
        // The wait lasts until tag 101 has been read with good status. The value read must match
        // what the simulator serves from its own copy of the sample.
        ASSERT_TRUE(WaitUntil([&] { return doc.FindTagById(101, tag) && tag.status == kStatusGood; }));
        EXPECT_EQ(tag.rawValue, 650);
        // The poll is stopped before this iteration destroys doc and the simulator.
        doc.Session().StopAndWait();
    }
}

// "Период опроса, мс" shows the document's period; one at the default of a
// kind of line follows the page, and OK stores what differs from the default.
TEST_F(NetworkPageTest, PollPeriodFollowsThePageAndIsStored) {
    nltConfigDoc served;
    LoadSample(served);
    sim::DeviceSimulator sim(served);
    // One simulator serves all three cases. Each case's document connects to it on the network
    // page.
    const std::string where = sim.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
    struct Case {
        int entered;  // -1: left as shown
        std::optional<unsigned> stored;
    };
    // Leaving the shown 100 stores nothing, since it equals the network default. Entering 250
    // stores 250. Entering 0 stores 0: it differs from the network default of 100, although it
    // matches what the serial page shows.
    for (const Case& c : {Case{-1, std::nullopt}, Case{250, 250u}, Case{0, 0u}}) {
        SCOPED_TRACE(c.entered);
        nltConfigDoc doc;
        LoadSample(doc);  // a serial document without a period
        dlgConnect sheet(doc, *settings);
        // The sample has no period, so the box shows the default of the current page's kind of
        // line: 0 for serial and 100 for network. Switching pages back and forth updates it each
        // time.
        EXPECT_EQ(sheet.PollPeriodBox()->value(), 0);
        sheet.Pages()->setCurrentWidget(sheet.NetworkPage());
        EXPECT_EQ(sheet.PollPeriodBox()->value(), 100);
        sheet.Pages()->setCurrentWidget(sheet.SerialPage());
        EXPECT_EQ(sheet.PollPeriodBox()->value(), 0);
        sheet.Pages()->setCurrentWidget(sheet.NetworkPage());
        ppNetwork* page = sheet.NetworkPage();
        page->m_edAddress->setText("127.0.0.1");
        page->m_edPort->setText(QString::fromStdString(where.substr(where.rfind(':') + 1)));
        page->m_edDeviceNumber->setText("1");
        if (c.entered >= 0) sheet.PollPeriodBox()->setValue(c.entered);
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted) << messages.messages.join("|").toStdString();
        // The poll is stopped before the parameters are read, so no worker is running during the
        // check.
        doc.Session().StopAndWait();
        std::lock_guard lock(doc.Mutex());
        EXPECT_EQ(PollPeriodSetting(doc.parameters), c.stored);
    }
}

}  // namespace
}  // namespace nlt
