// The traffic dock "Обмен" against a simulated device that now and then does
// not answer or answers with an exception: the rows fill while polling, the
// error filter, pause, copy, saving (and a save that fails), clearing; the
// statistics page and the link indicator's tooltip against the poll counters.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include "device_support.h"
#include "jobs/poller.h"
#include "link_indicator.h"
#include "main_window.h"
#include "traffic_pane.h"

namespace nlt {
namespace {

using namespace devtest;

class TrafficTest : public DeviceTest {
protected:
    void SetUp() override {
        // The settings go to a file in the test's own temporary folder and are emptied, so the
        // window starts from no stored layout or options.
        DeviceTest::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
    }
    QTemporaryDir dir;
};

// Only the direction, the error flag and the first byte, which is the device address, differ
// between frames; the other bytes are the same for all of them.
TrafficFrame Frame(TrafficDirection direction, bool error, uint8_t device) {
    TrafficFrame f;
    f.direction = direction;
    f.error = error;
    f.bytes = {device, 3, 0, 0, 0, 1};
    return f;
}

TEST_F(TrafficTest, ModelKeepsTheNewestFramesAndItsErrorRows) {
    // The model holds at most three frames. With only errors shown, a row stands for an error
    // frame.
    TrafficModel model(3);
    model.SetErrorsOnly(true);
    // Devices 1..5; 2 and 4 in error. Only 3, 4 and 5 stay; of them 4 is an error row.
    std::vector<TrafficFrame> frames;
    for (uint8_t d = 1; d <= 5; ++d) frames.push_back(Frame(TrafficDirection::Reply, d % 2 == 0, d));
    std::vector<TrafficFrame> first(frames.begin(), frames.begin() + 2);
    std::vector<TrafficFrame> rest(frames.begin() + 2, frames.end());
    model.Append(first);
    // After devices 1 and 2, only device 2 is an error, so there is one row.
    ASSERT_EQ(model.rowCount(), 1);
    model.Append(rest);
    // After devices 3 to 5 there are five frames, and the oldest two go. That leaves 3, 4 and 5,
    // of which only 4 is an error.
    EXPECT_EQ(model.FrameCount(), 3u);
    ASSERT_EQ(model.rowCount(), 1);
    // FrameAt takes a row of the filtered view, not a place in the ring: row 0 is device 4 here
    // and device 3 once the filter is off.
    EXPECT_EQ(model.FrameAt(0).bytes[0], 4);
    model.SetErrorsOnly(false);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.FrameAt(0).bytes[0], 3);
    EXPECT_EQ(model.FrameAt(2).bytes[0], 5);
}

TEST_F(TrafficTest, DockShowsThePolledTrafficAndItsStatistics) {
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt"), nullptr);
    nltDocument* document = frame.ActiveDocument();
    nltConfigDoc& doc = document->Doc();
    TrafficDock* traffic = frame.Traffic();
    ASSERT_NE(traffic, nullptr);
    // The dock has to be shown and raised before the test relies on its view; the wait lets the
    // window system map it.
    frame.show();
    traffic->raise();
    ASSERT_TRUE(WaitUntil([&] { return traffic->isVisible(); }));
    // The dock shows the active document's traffic log, not a log of its own.
    EXPECT_EQ(traffic->Log(), document->Traffic());
    TrafficModel* model = traffic->Model();

    sim::SimulatorOptions faults;
    // These fault specs make the simulator sometimes give no answer and sometimes answer with an
    // exception. That way no-answer rows and exception rows both show up.
    faults.faults = {sim::FaultSpec::Parse("silence:3"), sim::FaultSpec::Parse("exception:5:4")};
    SimulatedDevice device(faults);
    PollerOptions options;
    options.link.portPath = device.path;
    ASSERT_NE(PollerJob::Start(doc, options), nullptr);

    // Requests, good replies, missing answers and exceptions come as rows.
    auto rowsOf = [&](TrafficDirection direction, bool error) {
        int n = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->FrameAt(row).direction == direction && model->FrameAt(row).error == error) ++n;
        return n;
    };
    // The wait goes on until each kind of row is present at least once, with at least six
    // requests. The limit is generous for slow machines.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return rowsOf(TrafficDirection::Request, false) >= 6 && rowsOf(TrafficDirection::Reply, false) >= 2 &&
                   rowsOf(TrafficDirection::NoAnswer, true) >= 1 && rowsOf(TrafficDirection::Reply, true) >= 1;
        },
        30000));
    for (int row = 0; row < model->rowCount(); ++row) {
        const TrafficFrame& f = model->FrameAt(row);
        const QString direction = model->index(row, TrafficModel::ColDirection).data().toString();
        const QString meaning = model->index(row, TrafficModel::ColMeaning).data().toString();
        // The meaning cell has a foreground colour only on error rows, and the bytes cell matches
        // HexBytes of the frame.
        EXPECT_EQ(model->index(row, TrafficModel::ColMeaning).data(Qt::ForegroundRole).isValid(), f.error);
        EXPECT_EQ(model->index(row, TrafficModel::ColBytes).data().toString().toStdString(), HexBytes(f.bytes));
        if (f.direction == TrafficDirection::Request) {
            EXPECT_EQ(direction, "→");
            EXPECT_TRUE(meaning.startsWith("чтение")) << meaning.toStdString();  // the Russian interface
        } else if (f.direction == TrafficDirection::NoAnswer) {
            EXPECT_EQ(direction, "—");
            EXPECT_TRUE(meaning.contains("нет ответа")) << meaning.toStdString();
        } else {
            EXPECT_EQ(direction, "←");
            EXPECT_TRUE(meaning.contains(f.error ? "исключение" : "ответ")) << meaning.toStdString();
        }
    }

    // "Только ошибки": the error rows alone.
    traffic->ErrorsOnlyBox()->setChecked(true);
    ASSERT_GT(model->rowCount(), 0);
    // The filter hides the good rows, so fewer rows are shown than frames are held.
    EXPECT_LT(static_cast<size_t>(model->rowCount()), model->FrameCount());
    for (int row = 0; row < model->rowCount(); ++row) EXPECT_TRUE(model->FrameAt(row).error);
    traffic->ErrorsOnlyBox()->setChecked(false);

    // Pause: the log goes on, the view does not.
    traffic->PauseAction()->trigger();
    ASSERT_TRUE(traffic->Paused());
    const int paused = model->rowCount();
    const uint64_t logged = traffic->Log()->LastNumber();
    ASSERT_TRUE(WaitUntil([&] { return traffic->Log()->LastNumber() >= logged + 4; }, 20000));
    // While paused, Pull brings in no rows even though the log has grown by at least four frames.
    traffic->Pull();
    EXPECT_EQ(model->rowCount(), paused);
    traffic->PauseAction()->trigger();
    // Once resumed, the view catches up with what the log gathered during the pause.
    ASSERT_TRUE(WaitUntil([&] { return model->rowCount() >= paused + 4; }));

    // After the stop, Pull is repeated until the model holds every frame the log has. The copy,
    // statistics and CSV checks then see the complete traffic.
    doc.Session().StopAndWait();
    while (model->FrameCount() < traffic->Log()->FramesAfter(0).size()) traffic->Pull();

    // Copy: the selected rows as text lines.
    traffic->View()->selectRow(0);
    traffic->View()->selectionModel()->select(model->index(1, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString copied = traffic->SelectedText();
    // Each selected row becomes its TrafficText followed by a newline, the last row too.
    EXPECT_EQ(copied, QString::fromStdString(TrafficText(model->FrameAt(0)) + "\n" + TrafficText(model->FrameAt(1)) +
                                             "\n"));
    // The clipboard is emptied first, so the check shows that Ctrl+C itself put the text there.
    QApplication::clipboard()->clear();
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(traffic->View(), &ctrlC);
    EXPECT_EQ(QApplication::clipboard()->text(), copied);

    // The statistics page shows the log's counts, which are the poll's (but
    // for an exchange the stop cut short, which the poll does not count).
    traffic->Pages()->setCurrentIndex(1);
    traffic->RefreshStatistics();
    const TrafficStatistics stats = traffic->Log()->Statistics();
    const ExchangeStatistics& line = stats.line;
    QTableWidget* table = traffic->StatisticsTable();
    // Row 0 is the whole line, and one row follows for each device in the statistics.
    ASSERT_EQ(table->rowCount(), 1 + static_cast<int>(stats.devices.size()));
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), "Линия");
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), "Устройство 1");
    // Columns 0 to 5 hold requests, good replies, timeouts, CRC errors, exceptions and mismatches.
    // Column 4's tooltip gives the count per exception code, and column 8 gives the mean time with
    // one decimal.
    const uint64_t shown[] = {line.requests, line.good, line.timeouts, line.crcErrors, line.ExceptionCount(),
                              line.mismatches};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(table->item(0, column)->text(), QString::number(shown[column])) << column;
    EXPECT_EQ(table->item(0, 4)->toolTip(), QStringLiteral("Код 04: %1").arg(line.ExceptionCount()));
    EXPECT_EQ(table->item(0, 8)->text(), QString::number(line.meanMs, 'f', 1));
    EXPECT_EQ(table->item(1, 0)->text(), QString::number(stats.devices.at(1).requests));

    const SessionSnapshot s = doc.Session().Snapshot();
    const uint64_t sent = s.Counter(CounterFramesSent);
    // A request the log recorded but the poll did not count as sent, because the stop cut it
    // short. There can be at most one.
    const uint64_t cut = line.requests - sent;
    EXPECT_LE(cut, 1u);
    EXPECT_GE(line.good, s.Counter(CounterGoodReplies));
    EXPECT_GE(line.ExceptionCount(), s.Counter(CounterExceptions));
    EXPECT_GE(line.timeouts + line.mismatches, s.Counter(CounterFailures));
    // Each log count is at least the poll's, and the differences add up to exactly the cut
    // exchange. For example, with 10 logged requests and 9 sent, one category in the log is ahead
    // of its poll counter by one.
    EXPECT_EQ(line.good - s.Counter(CounterGoodReplies) + line.ExceptionCount() - s.Counter(CounterExceptions) +
                  line.timeouts + line.mismatches - s.Counter(CounterFailures) + line.crcErrors -
                  s.Counter(CounterCrcErrors),
              cut);

    // The link indicator's tooltip names the line's counts.
    frame.LinkStatus()->Refresh();
    const QString tip = frame.LinkStatus()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Запросов: %1, ответов: %2").arg(line.requests).arg(line.good)))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Без ответа: %1, ошибок CRC: %2, исключений: %3")
                                 .arg(line.timeouts)
                                 .arg(line.crcErrors)
                                 .arg(line.ExceptionCount())))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("95% %1 мс").arg(QString::number(line.p95Ms, 'f', 1))))
        << tip.toStdString();

    // "Сохранить как..." to CSV, read back; then a full disk: a message, and the rows stay.
    ScriptedMessages prompts;
    const QString csv = dir.filePath("обмен.csv");
    // The scripted dialog answers the two saves in turn: first a CSV file in the temporary folder,
    // then /dev/full, where every write fails for lack of space.
    prompts.files = {csv, QStringLiteral("/dev/full")};
    ASSERT_TRUE(traffic->SaveAs());
    const QStringList lines = QString::fromUtf8(ReadAll(csv)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), model->rowCount() + 1);
    EXPECT_EQ(lines[0], "time;direction;bytes;meaning");
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStringList fields = lines[row + 1].split(';');
        ASSERT_EQ(fields.size(), 4) << lines[row + 1].toStdString();
        // The time field in the file only has to end with the shown time, so it may carry more in
        // front of it.
        EXPECT_TRUE(fields[0].endsWith(model->index(row, TrafficModel::ColTime).data().toString()));
        EXPECT_EQ(fields[1], model->index(row, TrafficModel::ColDirection).data().toString());
        EXPECT_EQ(fields[2], model->index(row, TrafficModel::ColBytes).data().toString());
        EXPECT_EQ(fields[3], model->index(row, TrafficModel::ColMeaning).data().toString());
    }
    const int rows = model->rowCount();
    // A failed save returns false and shows one message naming the path, and the rows in the view
    // stay as they were.
    EXPECT_FALSE(traffic->SaveAs());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Не удалось сохранить файл \"/dev/full\"")) << prompts.messages[0].toStdString();
    EXPECT_EQ(model->rowCount(), rows);

    // Clear empties the view and the log's ring; reset zeroes the statistics.
    traffic->Clear();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(traffic->Log()->FramesAfter(0).empty());
    traffic->ResetStatistics();
    EXPECT_EQ(table->item(0, 0)->text(), "0");
    EXPECT_EQ(traffic->Log()->Statistics().line.requests, 0u);

    // The dock follows the active document.
    ASSERT_NE(frame.NewUntitledDocument(), nullptr);
    ASSERT_NE(frame.ActiveDocument(), document);
    EXPECT_EQ(traffic->Log(), frame.ActiveDocument()->Traffic());
    EXPECT_NE(traffic->Log(), document->Traffic());
}

}  // namespace
}  // namespace nlt
