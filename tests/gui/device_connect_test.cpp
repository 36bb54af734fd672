// The connection sheet and the polling toggle: the port list, validation of the
// two numbers, what OK stores and starts, and the button states.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include "app/device/connect_dialog.h"
#include "app/device/device_numbers_box.h"
#include "app/device/polling_command.h"
#include "app/device/port_map_dialog.h"
#include "app/device/port_enumeration.h"
#include "app/device/serial_page.h"
#include "device_support.h"
#include "model/read_gap.h"

namespace nlt {
namespace {

using namespace devtest;

class ConnectTest : public DeviceTest {
protected:
    ScriptedMessages messages;
    TempSettings settings;
};

TEST_F(ConnectTest, PortListFromSysfsNumbersByThePortMapAndAddsMappedPorts) {
    QTemporaryDir sys;
    QDir root(sys.path());
    auto makeTty = [&](const QString& name, const QString& type, const QString& product) {
        root.mkpath(name);
        if (!product.isNull()) {
            root.mkpath("devices/" + name + "/usb");
            QFile p(root.filePath("devices/" + name + "/product"));
            ASSERT_TRUE(p.open(QIODevice::WriteOnly));
            p.write(product.toUtf8() + "\n");
            p.close();
            QFile::link(root.filePath("devices/" + name + "/usb"), root.filePath(name + "/device"));
        }
        if (!type.isNull()) {
            QFile t(root.filePath(name + "/type"));
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write(type.toUtf8() + "\n");
        }
    };
    makeTty("tty5", {}, {});                  // virtual console: never listed
    makeTty("ttyS1", "0", "8250");            // legacy slot without a UART
    makeTty("ttyS2", "4", "16550A");          // COM3
    makeTty("ttyUSB3", {}, "FT232R USB UART");  // COM36
    makeTty("ttyAMA0", {}, "PL011");          // no COM number: left out
    settings->setValue("Ports/COM200", "/dev/pts/7");
    LoadPortMap(*settings);

    std::vector<unsigned> numbers;
    QStringList descriptions;
    ASSERT_TRUE(EnumerateSerialPorts(numbers, descriptions, sys.path()));
    EXPECT_EQ(numbers, (std::vector<unsigned>{3, 36, 200}));
    ASSERT_EQ(descriptions.size(), 3);
    EXPECT_EQ(descriptions[0], "16550A, /dev/ttyS2");
    EXPECT_EQ(descriptions[1], "FT232R USB UART, /dev/ttyUSB3");
    EXPECT_EQ(descriptions[2], "/dev/pts/7");

    // The page shows them as "COM%u <%s>", then the mapping entry.
    ppSerial page(*settings);
    const int mapped = page.m_cbPort->findData(200u);
    ASSERT_GE(mapped, 0);
    EXPECT_EQ(page.m_cbPort->itemText(mapped), "COM200 </dev/pts/7>");
    EXPECT_EQ(page.m_cbPort->itemText(page.m_cbPort->count() - 1), ppSerial::MapItemText());
}

TEST_F(ConnectTest, PageStartsFromTheDefaults) {
    // Also where an earlier version stored its unchecked box at an OK.
    settings->setValue("Connection/early end of reply", false);
    ppSerial page(*settings);
    EXPECT_TRUE(page.m_chkEarlyEnd->isChecked());
    EXPECT_EQ(page.m_cbParity->currentText(), "Нет");
    EXPECT_EQ(page.m_cbStopBits->currentText(), "1");
    EXPECT_EQ(page.m_cbSpeed->currentText(), "9600");
    EXPECT_EQ(page.m_cbSpeed->count(), 5);
    EXPECT_EQ(page.m_edDeviceNumber->text(), "1");
    EXPECT_EQ(page.m_edTimeout->text(), "1000");
}

TEST_F(ConnectTest, ValidationRefusesWithTheFrameworkTextsAndStoresNothing) {
    SimulatedDevice device;
    device.MapInto(*settings);
    struct Case {
        const char* number;
        const char* timeout;
        const char* message;
    } cases[] = {
        {"0", "1000", "Введите целое число от 1 до 247."},
        {"248", "1000", "Введите целое число от 1 до 247."},
        {"abc", "1000", "Введите целое число."},
        {"", "1000", "Введите целое число."},
        {"1", "99", "Введите целое число от 100 до 9999."},
        {"1", "10000", "Введите целое число от 100 до 9999."},
        {"1", "1.5", "Введите целое число."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + c.timeout);
        nltConfigDoc doc;
        LoadSample(doc);
        const opcDeviceInfo before = doc.GetDevice();
        dlgConnect sheet(doc, *settings);
        sheet.show();
        ASSERT_TRUE(sheet.SerialPage()->SelectPort(SimulatedDevice::kPort));
        sheet.SerialPage()->m_edDeviceNumber->setText(c.number);
        sheet.SerialPage()->m_edTimeout->setText(c.timeout);
        messages.messages.clear();
        sheet.accept();
        EXPECT_EQ(messages.messages, QStringList{c.message});
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        EXPECT_EQ(doc.Session().workerThread(), nullptr);
        EXPECT_EQ(doc.GetDevice().comPort, before.comPort);
        EXPECT_EQ(doc.GetDevice().responseTimeout, before.responseTimeout);
    }
}

TEST_F(ConnectTest, NoPortOrAPortBeyondOneByteIsRefusedAndNothingStored) {
    // COM300 would be cut to 44 in the device record's one byte.
    settings->setValue("Ports/COM300", "/dev/pts/9");
    struct Case {
        int port;  // -1: no selection
        const char* message;
    } cases[] = {{-1, "Не выбран последовательный порт"}, {300, "COM300 нельзя использовать"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        nltConfigDoc doc;
        LoadSample(doc);
        dlgConnect sheet(doc, *settings);
        if (c.port < 0) {
            sheet.SerialPage()->m_cbPort->setCurrentIndex(-1);
        } else {
            ASSERT_TRUE(sheet.SerialPage()->SelectPort(static_cast<unsigned>(c.port)));
            EXPECT_EQ(sheet.SerialPage()->m_cbPort->currentText(), "COM300 </dev/pts/9>");
        }
        messages.messages.clear();
        sheet.accept();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].contains(QString::fromUtf8(c.message))) << messages.messages[0].toStdString();
        EXPECT_EQ(doc.GetDevice().comPort, 1);
        EXPECT_EQ(doc.GetDevice().baudRate, 9600u);
        EXPECT_EQ(doc.Session().workerThread(), nullptr);
    }
}

TEST_F(ConnectTest, MappingDialogRefusesAnEmptyOrMissingPath) {
    SimulatedDevice device;
    struct Case {
        QString path;
        bool accepted;
    } cases[] = {{"", false}, {"/dev/no-such-tty", false}, {QString::fromStdString(device.path), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        PortMapDialog dialog(150);
        EXPECT_EQ(dialog.Number(), 150u);
        dialog.PathBox()->setEditText(c.path);
        messages.messages.clear();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messages.messages.isEmpty(), c.accepted);
    }
}

TEST_F(ConnectTest, OkStoresTheLineAndDeviceNumberAndStartsPolling) {
    SimulatedDevice device;
    device.MapInto(*settings);
    struct Case {
        int parityItem;
        uint8_t parity;
        int stopItem;
        uint8_t stopBits;
    } cases[] = {{0, 0, 0, 0}, {1, 2, 1, 1}, {2, 1, 2, 2}};  // "EVEN" stores 2, "ODD" 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parityItem);
        nltConfigDoc doc;
        LoadSample(doc);
        dlgConnect sheet(doc, *settings);
        ppSerial* page = sheet.SerialPage();
        ASSERT_TRUE(page->SelectPort(SimulatedDevice::kPort));
        page->m_cbSpeed->setCurrentIndex(1);
        page->m_cbParity->setCurrentIndex(c.parityItem);
        page->m_cbStopBits->setCurrentIndex(c.stopItem);
        page->m_edDeviceNumber->setText(" 1 ");
        page->m_edTimeout->setText("150");
        page->m_chkEarlyEnd->setChecked(c.parityItem != 1);
        sheet.accept();
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("|").toStdString();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);

        const opcDeviceInfo d = doc.GetDevice();
        EXPECT_EQ(d.comPort, SimulatedDevice::kPort);
        EXPECT_EQ(d.baudRate, 19200u);
        EXPECT_EQ(d.parity, c.parity);
        EXPECT_EQ(d.stopBits, c.stopBits);
        EXPECT_EQ(d.responseTimeout, 150);
        EXPECT_EQ(d.connectionType, kConnectionSerial);
        for (const opcTagInfo& t : doc.GetTags()) EXPECT_EQ(t.deviceAddress, 1);
        // The box as left is what the next sheet shows and every job uses.
        EXPECT_EQ(ppSerial::EarlyEndSetting(*settings), c.parityItem != 1);
        EXPECT_EQ(ppSerial(*settings).EarlyEnd(), c.parityItem != 1);

        // The poller runs against the simulator and the button shows pressed.
        ASSERT_NE(doc.Session().workerThread(), nullptr);
        opcTagInfo tag;
        ASSERT_TRUE(WaitUntil([&] { return doc.FindTagById(101, tag) && tag.status == kStatusGood; }));
        EXPECT_EQ(tag.rawValue, 650);
        EXPECT_TRUE(PollingButtonChecked(doc));

        // The same command now only asks the poller to stop.
        EXPECT_EQ(RunPollingCommand(doc, *settings, nullptr), PollingCommandResult::StopRequested);
        EXPECT_EQ(doc.Session().workerThread(), nullptr);
        EXPECT_FALSE(PollingButtonChecked(doc));
        doc.Session().StopAndWait();
    }
}

// A document whose parameters use several device addresses: the sheet shows
// each address with its parameters and takes a number for each; OK changes the
// parameters of the addresses given a new number and no others, and refuses to
// put two addresses on one number. A document of one address keeps the one
// number for every parameter.
TEST_F(ConnectTest, SeveralDeviceAddressesAreNumberedEachOnItsOwn) {
    SimulatedDevice device;
    device.MapInto(*settings);
    struct Case {
        const char* name;
        std::vector<int> pattern;  // the addresses given to the parameters in turn
        std::map<int, QString> entered;  // by address; for one address the page's number
        QString message;                 // empty: accepted
        std::map<int, int> after;        // each address to what its parameters hold after OK
    };
    const Case cases[] = {
        {"one device", {1}, {{1, "5"}}, "", {{1, 5}}},
        {"one of three changed", {1, 2, 3}, {{2, " 9 "}}, "", {{1, 1}, {2, 9}, {3, 3}}},
        {"onto another address", {1, 2, 3}, {{2, "3"}},
         "Приборы 2 и 3 получили бы один номер 3, и их параметры было бы уже не разделить. Задайте им разные номера.",
         {{1, 1}, {2, 2}, {3, 3}}},
        {"beyond the line", {1, 2}, {{2, "248"}}, "Введите целое число от 1 до 247.", {{1, 1}, {2, 2}}},
        {"a broadcast address left as it is", {0, 1}, {{1, "5"}}, "", {{0, 0}, {1, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nltConfigDoc doc;
        LoadSample(doc);
        std::vector<uint8_t> groupsBefore;
        std::map<int, int> use;
        {
            size_t n = 0;
            for (opcTagInfo& t : doc.tags) {
                if (t.kind == kKindGroup) {
                    groupsBefore.push_back(t.deviceAddress);
                    continue;
                }
                t.deviceAddress = static_cast<uint8_t>(c.pattern[n++ % c.pattern.size()]);
                ++use[t.deviceAddress];
            }
        }
        dlgConnect sheet(doc, *settings);
        sheet.SetStartsPolling(false);
        sheet.show();
        ASSERT_TRUE(sheet.SerialPage()->SelectPort(SimulatedDevice::kPort));
        DeviceNumbersBox* box = sheet.DeviceNumbers();
        const bool several = c.pattern.size() > 1;
        ASSERT_EQ(box != nullptr, several);
        EXPECT_EQ(sheet.SerialPage()->m_edDeviceNumber->isVisibleTo(sheet.SerialPage()), !several);
        if (several) {
            // Each address with the number of its parameters, and its own number to start with.
            QStringList shown{"Адрес", "Параметров", "Новый номер"};
            for (const auto& [address, count] : use) shown << QString::number(address) << QString::number(count);
            QStringList labels;
            for (const QLabel* label : box->findChildren<QLabel*>()) labels << label->text();
            EXPECT_EQ(labels, shown);
            ASSERT_EQ(box->Rows(), static_cast<int>(use.size()));
            for (int row = 0; row < box->Rows(); ++row) {
                EXPECT_EQ(box->NumberEdit(row)->text(), QString::number(box->Address(row)));
                if (c.entered.contains(box->Address(row))) box->NumberEdit(row)->setText(c.entered.at(box->Address(row)));
            }
        } else {
            sheet.SerialPage()->m_edDeviceNumber->setText(c.entered.begin()->second);
        }
        messages.messages.clear();
        sheet.accept();
        EXPECT_EQ(messages.messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(sheet.result() == QDialog::Accepted, c.message.isEmpty());
        EXPECT_EQ(doc.GetDevice().comPort, c.message.isEmpty() ? SimulatedDevice::kPort : 1);
        EXPECT_EQ(doc.Session().workerThread(), nullptr);

        // Every parameter went where its address was sent; group rows as they were.
        std::map<int, int> held;
        std::vector<uint8_t> groups;
        size_t n = 0;
        for (const opcTagInfo& t : doc.GetTags()) {
            if (t.kind == kKindGroup) {
                groups.push_back(t.deviceAddress);
                continue;
            }
            const int address = c.pattern[n++ % c.pattern.size()];
            const auto [it, fresh] = held.emplace(address, t.deviceAddress);
            EXPECT_EQ(it->second, t.deviceAddress) << "address " << address;
        }
        EXPECT_EQ(held, c.after);
        if (several) {
            EXPECT_EQ(groups, groupsBefore);
        }
    }
}

TEST_F(ConnectTest, MappingADevicePathKeepsItInSettingsAndThePortMap) {
    SimulatedDevice device;  // its pty is a path that exists
    ppSerial page(*settings);
    page.AddMappedPort(150, QString::fromStdString(device.path));
    EXPECT_EQ(settings->value("Ports/COM150").toString().toStdString(), device.path);
    EXPECT_EQ(DevicePathForPort(150), device.path);
    EXPECT_EQ(page.PortNumber(), 150);
    EXPECT_EQ(page.m_cbPort->currentText().toStdString(), "COM150 <" + device.path + ">");

    // A new page reads the mapping back from the settings alone.
    SetPortMapEntries({});
    ppSerial again(*settings);
    EXPECT_GE(again.m_cbPort->findData(150u), 0);
}

TEST_F(ConnectTest, ToggleStates) {
    struct IdleJob final : WorkerJob {
        void RequestStop() override {}
        void Join() override {}
    };
    nltConfigDoc doc;
    // Idle, and an upload running: the command opens the sheet; the button
    // follows the polling state alone.
    for (int active : {0, 1}) {
        if (active == 1) {
            ASSERT_NE(doc.Session().Start(SessionJob::Upload, [] { return std::make_shared<IdleJob>(); }), nullptr);
        }
        EXPECT_EQ(PollingButtonChecked(doc), active == 1);
        bool sheetShown = false;
        QTimer::singleShot(0, [&] {
            if (auto* sheet = qobject_cast<dlgConnect*>(QApplication::activeModalWidget())) {
                sheetShown = sheet->windowTitle() == "Подключение";
                sheet->reject();
            }
        });
        EXPECT_EQ(RunPollingCommand(doc, *settings, nullptr), PollingCommandResult::Cancelled);
        EXPECT_TRUE(sheetShown);
    }
    doc.Session().RequestStop();
}

}  // namespace
}  // namespace nlt

namespace nlt {
namespace {

using namespace devtest;

// The sheet shows the document's read gap and OK stores the new one as the
// named setting (0 removes it, so a document that never had one stays as it was).
TEST(ConnectReadGap, SheetShowsAndStoresTheReadGap) {
    App();
    SetPortMapEntries({});
    ScriptedMessages messages;
    TempSettings settings;
    SimulatedDevice device;
    device.MapInto(*settings);
    struct Case {
        std::vector<opcParameter> before;
        int entered;
        std::vector<opcParameter> after;
    };
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{{"DEVICE_MAX_REQUESTS_SIZE", "1,120"}}, 16,
         {{"DEVICE_MAX_REQUESTS_SIZE", "1,120"}, {"DEVICE_MAX_READ_GAP", "16"}}},
        {{{"DEVICE_MAX_READ_GAP", "8"}}, 0, {}},
    };
    for (const auto& [before, entered, after] : cases) {
        nltConfigDoc doc;
        LoadSample(doc);
        doc.parameters = before;
        dlgConnect sheet(doc, *settings);
        EXPECT_EQ(sheet.ReadGapBox()->value(), static_cast<int>(ReadGapSetting(before)));
        ASSERT_TRUE(sheet.SerialPage()->SelectPort(SimulatedDevice::kPort));
        sheet.ReadGapBox()->setValue(entered);
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted) << messages.messages.join("|").toStdString();
        doc.Session().StopAndWait();
        std::lock_guard lock(doc.Mutex());
        EXPECT_EQ(doc.parameters, after);
    }
    SetPortMapEntries({});
}

}  // namespace
}  // namespace nlt
