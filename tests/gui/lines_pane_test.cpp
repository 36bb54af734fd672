// The "Линии" pane: two documents on one simulated line, started and stopped
// for the whole line from the pane, shown under that one line with each
// device's state; and a hidden pane that does no refresh work.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTreeView>

#include <mutex>

#include "child_frame.h"
#include "device_support.h"
#include "lines_pane.h"
#include "link/shared_line.h"
#include "main_window.h"
#include "output_pane.h"

namespace nlt {
namespace {

using namespace devtest;

class LinesPaneTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
    }

    // A copy of the sample on COM<port>, its parameters at `address`.
    std::shared_ptr<nltDocument> Open(CMainFrame& frame, const QString& name, uint8_t address) {
        const QString path = dir.filePath(name);
        QFile::copy(NLT_SAMPLES_DIR "/sample.nlt", path);
        CChildFrame* window = frame.OpenDocumentFile(path);
        if (window == nullptr) return nullptr;
        nltConfigDoc& doc = window->Document()->Doc();
        std::lock_guard lock(doc.Mutex());
        doc.device.connectionType = kConnectionSerial;
        doc.device.comPort = SimulatedDevice::kPort;
        for (opcTagInfo& tag : doc.tags) tag.deviceAddress = address;
        return window->Document();
    }

    QTemporaryDir dir;
};

const LineDeviceRow* DeviceOf(const LineRow& line, const nltDocument& document) {
    for (const LineDeviceRow& d : line.devices)
        if (d.document == reinterpret_cast<quintptr>(&document)) return &d;
    return nullptr;
}

TEST_F(LinesPaneTest, TwoDocumentsOnOneLineStartAndStopTogether) {
    SimulatedDevice device;  // answers address 1 only
    QSettings settings;
    device.MapInto(settings);
    settings.sync();

    CMainFrame frame;
    const auto answering = Open(frame, "a.nlt", 1);
    const auto silent = Open(frame, "b.nlt", 2);
    ASSERT_TRUE(answering && silent);
    frame.show();
    LinesDock* pane = frame.Lines();
    ASSERT_NE(pane, nullptr);
    pane->raise();
    ASSERT_TRUE(WaitUntil([&] { return pane->Seen(); }));

    // Before anything polls, both are stopped under the line their records name.
    pane->Refresh();
    const std::string key = LinesGatherer::DocumentLineKey(answering->Doc());
    ASSERT_EQ(pane->Model()->Lines().size(), 1u);
    const LineRow& closed = pane->Model()->Lines().front();
    EXPECT_EQ(closed.key, key);
    EXPECT_FALSE(closed.inUse);
    ASSERT_EQ(closed.devices.size(), 2u);
    for (const LineDeviceRow& d : closed.devices) EXPECT_EQ(d.state, LineDeviceState::Stopped);

    EXPECT_EQ(pane->StartLine(key), 2);
    EXPECT_TRUE(answering->Doc().Session().JobRunning());
    EXPECT_TRUE(silent->Doc().Session().JobRunning());
    const auto stateOf = [&](const nltDocument& d) {
        pane->Refresh();
        const auto& lines = pane->Model()->Lines();
        const LineDeviceRow* row = lines.size() == 1 ? DeviceOf(lines.front(), d) : nullptr;
        return row != nullptr ? row->state : LineDeviceState::OtherJob;
    };
    ASSERT_TRUE(WaitUntil([&] {
        return stateOf(*answering) == LineDeviceState::Answering && stateOf(*silent) == LineDeviceState::Silent;
    }, 30000));

    // One line in use, held by both, each device with its own state in words.
    const std::vector<LineInUse> used = LinesInUse();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used.front().key, key);
    EXPECT_EQ(used.front().owners.size(), 2u);
    const QModelIndex lineIndex = pane->Model()->LineIndex(key);
    ASSERT_TRUE(lineIndex.isValid());
    EXPECT_EQ(pane->Model()->rowCount(lineIndex), 2);
    EXPECT_EQ(pane->Model()->data(pane->Model()->index(0, LinesModel::ColName, lineIndex)).toString(),
              "a.nlt, адрес 1");
    EXPECT_EQ(pane->Model()->data(pane->Model()->index(0, LinesModel::ColState, lineIndex)).toString(), "отвечает");
    EXPECT_EQ(pane->Model()->data(pane->Model()->index(1, LinesModel::ColName, lineIndex)).toString(),
              "b.nlt, адрес 2");
    EXPECT_TRUE(pane->Model()->data(pane->Model()->index(1, LinesModel::ColState, lineIndex))
                    .toString()
                    .startsWith("нет ответа"));
    const LineDeviceRow* good = DeviceOf(pane->Model()->Lines().front(), *answering);
    const LineDeviceRow* bad = DeviceOf(pane->Model()->Lines().front(), *silent);
    ASSERT_TRUE(good && bad);
    EXPECT_TRUE(good->lastResponseMs.has_value());
    EXPECT_EQ(good->errors, 0u);
    EXPECT_FALSE(bad->lastResponseMs.has_value());
    EXPECT_GT(bad->errors, 0u);
    EXPECT_TRUE(pane->Model()->Lines().front().inUse);

    // A double click on a device shows its document.
    ASSERT_TRUE(pane->ActivateDocument(reinterpret_cast<quintptr>(answering.get())));
    EXPECT_EQ(frame.ActiveDocument(), answering.get());

    // Stop for the line stops both.
    EXPECT_EQ(pane->StopLine(key), 2);
    answering->Doc().Session().StopAndWait();
    silent->Doc().Session().StopAndWait();
    ASSERT_TRUE(WaitUntil([&] {
        return stateOf(*answering) == LineDeviceState::Stopped && stateOf(*silent) == LineDeviceState::Stopped;
    }));
    EXPECT_TRUE(LinesInUse().empty());
}

TEST_F(LinesPaneTest, HiddenPaneDoesNoRefreshWork) {
    CMainFrame frame;
    frame.show();
    LinesDock* pane = frame.Lines();
    // Listed among the panes of "Вид" / "Панели инструментов", with its access key.
    QMenu* bars = frame.createPopupMenu();
    EXPECT_TRUE(bars->actions().contains(pane->toggleViewAction()));
    EXPECT_EQ(pane->toggleViewAction()->text(), "&Линии");
    delete bars;

    // It starts behind the output pane's tab: no timer, nothing gathered.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->Seen());
    EXPECT_FALSE(pane->Ticking());
    EXPECT_EQ(pane->Model()->Updates(), 0u);

    pane->raise();
    ASSERT_TRUE(WaitUntil([&] { return pane->Seen(); }));
    EXPECT_TRUE(pane->Ticking());
    const uint64_t shown = pane->Model()->Updates();
    EXPECT_GT(shown, 0u);  // shown: the rows at once

    frame.Output()->raise();
    ASSERT_TRUE(WaitUntil([&] { return !pane->Seen(); }));
    EXPECT_FALSE(pane->Ticking());
    const uint64_t hidden = pane->Model()->Updates();
    pane->Refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->Model()->Updates(), hidden);

    pane->raise();
    ASSERT_TRUE(WaitUntil([&] { return pane->Seen(); }));
    EXPECT_TRUE(pane->Ticking());
    EXPECT_GT(pane->Model()->Updates(), hidden);
}

}  // namespace
}  // namespace nlt
