// The device commands as the main window runs them: the polling toggle through
// the connection sheet, and the chart command on the selected parameter.
#include <QAction>
#include <QTimer>

#include "app/device/connect_dialog.h"
#include "app/device/device_commands.h"
#include "app/device/serial_page.h"
#include "child_frame.h"
#include "commands.h"
#include "device_support.h"
#include "grid_view.h"
#include "main_window.h"
#include "tab_groups.h"
#include "views/chart/chart_view.h"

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

}  // namespace
}  // namespace nlt
