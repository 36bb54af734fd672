// The device commands as the main window runs them: the polling toggle through
// the connection sheet, and the chart command on the selected parameter.
#include <QAction>
#include <QTimer>

#include "app/device/connect_dialog.h"
#include "app/device/device_commands.h"
#include "app/device/register_window.h"
#include "app/device/serial_page.h"
#include "child_frame.h"
#include "commands.h"
#include "device_support.h"
#include "grid_view.h"
#include "main_window.h"
#include "tab_groups.h"
#include "views/chart/chart_view.h"
#include "model/nlt_file.h"
#include "session/write_journal.h"
#include "sim/device_simulator.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QSpinBox>
#include <QTableView>

namespace nlt {
namespace {

using namespace devtest;

class DeviceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
        SetPortMapEntries({});
    }
    void TearDown() override { SetPortMapEntries({}); }

    ScriptedMessages messages;
    QTemporaryDir dir;
};

TEST_F(DeviceCommandsTest, PollingCommandOpensTheSheetStartsAndStops) {
    SimulatedDevice device;
    {
        QSettings settings;
        device.MapInto(settings);
    }
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt"), nullptr);
    nltConfigDoc& doc = frame.ActiveDocument()->Doc();
    QAction* button = frame.Action(cmd::StartPolling);
    frame.UpdateCommands();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isChecked());

    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<dlgConnect*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SerialPage()->SelectPort(SimulatedDevice::kPort));
        sheet->accept();
    });
    // F5 (the Операции menu's key) is the command's action; triggered as a key does.
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(frame.Action(cmd::Upload)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    button->trigger();
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().JobRunning() == 1; }));
    frame.UpdateCommands();
    EXPECT_TRUE(button->isChecked());

    EXPECT_TRUE(frame.RunCommand(cmd::StartPolling));  // stop request: no sheet
    EXPECT_EQ(doc.Session().workerThread(), nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        frame.UpdateCommands();
        return !button->isChecked();
    }));
    doc.Session().StopAndWait();
}

TEST_F(DeviceCommandsTest, ChartCommandChartsTheSelectedParameterInATabOfItsOwn) {
    CMainFrame frame;
    CChildFrame* grid = frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt");
    ASSERT_NE(grid, nullptr);
    nltGridView* view = grid->View();
    nltConfigDoc& doc = frame.ActiveDocument()->Doc();

    // Without a selected parameter the window shows what the document holds.
    EXPECT_TRUE(frame.RunCommand(cmd::Chart));
    EXPECT_TRUE(doc.chartSeries.empty());

    // The command is the grid's: each use starts from the grid's tab.
    frame.Tabs()->Activate(grid);
    view->setCurrentIndex(view->GridModel()->IndexForTag(103, nltGridModel::ColName));
    opcTagInfo selected;
    ASSERT_TRUE(SelectedTag(*view, selected));
    EXPECT_EQ(selected.id, 103);
    EXPECT_TRUE(frame.RunCommand(cmd::Chart));
    frame.Tabs()->Activate(grid);
    EXPECT_TRUE(frame.RunCommand(cmd::Chart));
    ASSERT_EQ(doc.chartSeries.size(), 1u);
    EXPECT_EQ(doc.chartSeries[0].name, selected.name);

    const auto windows = frame.findChildren<nltChartView*>();
    EXPECT_EQ(windows.size(), 3);  // one more window per use
    for (nltChartView* w : windows) EXPECT_FALSE(w->isWindow());
    EXPECT_EQ(frame.Tabs()->Windows().size(), 4u);
    EXPECT_EQ(qobject_cast<nltChartView*>(frame.ActiveWindow()->Content())->SeriesCount(), 1);

    // The windows go with their document.
    ASSERT_TRUE(frame.CloseDocument(frame.ActiveDocument()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.findChildren<nltChartView*>().isEmpty());
}


// "Установка значений регистров" opens the register window without a document:
// it polls a float range of the simulator (low word first), writes an edited
// value with its read-back, and makes a document of the selected rows.
TEST_F(DeviceCommandsTest, RegisterWindowPollsWritesAndMakesADocument) {
    nltConfigDoc served;
    served.tags = RegisterRangeTags(RegisterRange{1, 3, 0, 10});
    served.tags[4].rawValue = 0x0000;  // 1.5 as float32, low word first
    served.tags[5].rawValue = 0x3FC0;
    served.tags[6].rawValue = 0x0000;  // -2.25
    served.tags[7].rawValue = 0xC010;
    sim::DeviceSimulator device(served);
    const std::string where = device.StartTcp("127.0.0.1", 0, NetworkFraming::ModbusTcp);
    WriteJournal::SetPath(dir.filePath("journal.csv").toStdString());

    CMainFrame frame;
    frame.UpdateCommands();
    for (int id : {cmd::RegisterValues, cmd::DeviceCommand}) EXPECT_TRUE(frame.Action(id)->isEnabled()) << id;
    frame.Action(cmd::RegisterValues)->trigger();
    auto windows = frame.findChildren<RegisterWindow*>();
    ASSERT_EQ(windows.size(), 1);
    RegisterWindow& window = *windows.front();
    {
        nltConfigDoc& line = window.LineDoc();
        std::lock_guard lock(line.Mutex());
        line.device.connectionType = kConnectionNetwork;
        line.device.ipAddress = "127.0.0.1";
        line.device.ipPort = static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
        line.device.responseTimeout = 300;
        SetNetworkFraming(line, NetworkFraming::ModbusTcp);
    }
    window.FunctionBox()->setCurrentIndex(2);  // 03
    window.StartBox()->setValue(4);
    window.CountBox()->setValue(2);
    window.FormatBox()->setCurrentText(QStringLiteral("float32"));
    window.OrderBox()->setCurrentText(QStringLiteral("CDAB"));
    window.StartButton()->click();
    RegisterValuesModel& model = *window.Model();
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 2 && model.RowAt(1).text == "-2.25"; }));
    EXPECT_EQ(model.RowAt(0).address, 4);
    EXPECT_EQ(model.RowAt(0).text, "1.5");
    EXPECT_EQ(model.RowAt(1).address, 6);

    // An edit is written (16, two registers), read back and held.
    EXPECT_TRUE(model.setData(model.index(1, RegisterValuesModel::ColValue), QStringLiteral("100.25"), Qt::EditRole));
    ASSERT_TRUE(WaitUntil([&] { return model.RowAt(1).mark == RegisterValuesModel::Mark::Held; }));
    EXPECT_EQ(device.HoldingRegister(6), 0x8000);
    EXPECT_EQ(device.HoldingRegister(7), 0x42C8);
    ASSERT_TRUE(WaitUntil([&] { return model.RowAt(1).text == "100.25"; }));
    // What is being typed stays while the polling goes on.
    const QModelIndex first = model.index(0, RegisterValuesModel::ColValue);
    window.Table()->setCurrentIndex(first);
    window.Table()->edit(first);
    auto* typing = window.Table()->findChild<QLineEdit*>();
    ASSERT_NE(typing, nullptr);
    typing->setText(QStringLiteral("7.5"));
    const uint64_t before = window.LineDoc().Session().Snapshot().counters[CounterGoodReplies];
    ASSERT_TRUE(WaitUntil([&] { return window.LineDoc().Session().Snapshot().counters[CounterGoodReplies] > before + 3; }));
    WaitUntil([] { return false; }, 450);  // two refreshes of the table
    EXPECT_EQ(typing->text(), "7.5");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(typing, &escape);  // left without writing
    window.Table()->clearSelection();
    // A value the format cannot hold is refused before sending, shown red.
    EXPECT_FALSE(model.setData(model.index(0, RegisterValuesModel::ColValue), QStringLiteral("abc"), Qt::EditRole));
    EXPECT_EQ(model.RowAt(0).mark, RegisterValuesModel::Mark::Failed);
    EXPECT_EQ(model.data(model.index(0, RegisterValuesModel::ColValue), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));
    const auto journal = WriteJournal::Read(dir.filePath("journal.csv").toStdString());
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0][1], "register window");
    EXPECT_EQ(journal[0][8], "verified");

    // The selected row becomes a parameter of a new, unsaved document on the window's line.
    window.Table()->selectionModel()->select(model.index(1, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window.CreateButton()->click();
    ASSERT_EQ(frame.Documents().size(), 1u);
    nltDocument& made = *frame.Documents().front();
    EXPECT_TRUE(made.IsModified());
    EXPECT_TRUE(made.Path().isEmpty());
    const auto tags = made.Doc().GetTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].address, 6);
    EXPECT_EQ(tags[0].readFunction, 3);
    EXPECT_EQ(tags[0].format, ValueFormat::Float32);
    EXPECT_EQ(tags[0].wordOrder, WordOrder::CDAB);
    EXPECT_EQ(tags[0].writeFunction, 16);
    EXPECT_EQ(made.Doc().GetDevice().ipPort, window.LineDoc().GetDevice().ipPort);

    window.StopButton()->click();
    EXPECT_FALSE(window.Polling());
    window.close();
    WriteJournal::UseDefaultPath();
}

}  // namespace
}  // namespace nlt
