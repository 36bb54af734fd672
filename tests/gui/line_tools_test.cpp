// Watching and keeping the line from the main window: recording the polled
// values to a CSV file while polling the simulator (and a full disk ending
// the recording, not the polling), and listening to a bus of pseudo-terminals
// without ever writing to it.
#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTableView>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/pty_bus.h"
#include "common/with_crc.h"
#include "device/line_commands.h"
#include "device/line_monitor.h"
#include "device/value_recording.h"
#include "device/serial_page.h"
#include "device_support.h"
#include "document.h"
#include "jobs/poller.h"
#include "link/link_error.h"
#include "log/log.h"
#include "main_window.h"
#include "text/encoding.h"

namespace nlt {
namespace {

using namespace devtest;
using Bytes = std::vector<uint8_t>;

// Fixture for every test in this file: a main window with the sample document open, every tag
// moved to device address 1, and user settings kept in a temporary folder, so remembered ports and
// choices never carry from one test to the next.
class LineToolsTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ::setenv("LC_ALL", "C", 1);  // '.' in numbers, ',' between fields
        // Points the native user-scope settings into the temporary folder; the clear on the next
        // line then gives each test empty settings, with no remembered port.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
        frame = std::make_unique<CMainFrame>();
        // A failed ASSERT here stops SetUp, and gtest then skips the test body.
        ASSERT_NE(frame->OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt"), nullptr);
        document = frame->ActiveDocument();
        // The tags are rewritten under the document's own mutex; address 1 is the one the
        // simulator answers.
        std::lock_guard lock(document->Doc().Mutex());
        for (opcTagInfo& t : document->Doc().tags) t.deviceAddress = 1;
    }
    void TearDown() override {
        // Stops any running job and waits for it before the window goes, so no worker outlives its
        // document; skipped when a test has closed the document and cleared the pointer.
        if (document) document->Doc().Session().StopAndWait();
        frame.reset();
        // Lets the events left by the destroyed window be handled before the base teardown.
        QCoreApplication::processEvents();
        ::unsetenv("LC_ALL");
        DeviceTest::TearDown();
    }

    // Completed polling passes of the session's worker; 0 when no job runs or the job is not a
    // PollerJob, since the cast then yields null.
    uint64_t Passes() const {
        const auto job = std::dynamic_pointer_cast<PollerJob>(document->Doc().Session().workerThread());
        return job ? job->Passes() : 0;
    }
    // Starts a poller on the given port path and waits for two passes so values exist;
    // UpdateCommands then refreshes the actions' enabled and checked state for the running job.
    void StartPolling(const std::string& path) {
        PollerOptions options;
        options.link.portPath = path;
        ASSERT_NE(PollerJob::Start(document->Doc(), options), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Passes() >= 2; }));
        frame->UpdateCommands();
    }
    // Text of the recording indicator, or an empty string when there is no indicator label, so
    // tests can wait for it to disappear.
    QString Indicator() const {
        const QLabel* label = RecordingIndicator(*frame);
        return label != nullptr ? label->text() : QString();
    }

    // Holds the settings and every file the tests write; removed with the fixture.
    QTemporaryDir dir;
    // The paths put in `files` answer the file dialogs, and `messages` collects the texts of
    // messages shown, which tests print when something fails.
    ScriptedMessages messages;
    std::unique_ptr<CMainFrame> frame;
    nltDocument* document = nullptr;
};

TEST_F(LineToolsTest, RecordingWritesAHeaderAndARowPerPassUntilStopped) {
    SimulatedDevice device;
    QAction* record = frame->Action(cmd::RecordValues);
    frame->UpdateCommands();
    EXPECT_FALSE(record->isEnabled());  // nothing polls yet
    StartPolling(device.path);
    ASSERT_TRUE(record->isEnabled());

    // The dialog gets "values" with no suffix; the recording's path then ends in ".csv".
    messages.files = {dir.filePath("values")};
    ASSERT_TRUE(frame->RunCommand(cmd::RecordValues));
    ValueRecording* recording = ValueRecording::Of(*document);
    ASSERT_NE(recording, nullptr) << messages.messages.join("\n").toStdString();
    EXPECT_EQ(recording->Path(), dir.filePath("values.csv"));
    // The indicator names only the file, not its folder.
    EXPECT_EQ(Indicator(), "Запись в файл: values.csv");
    frame->UpdateCommands();
    EXPECT_TRUE(record->isChecked());
    // Taken as the recording starts, for the bound on the row count below.
    const uint64_t passesAtStart = Passes();
    ASSERT_TRUE(WaitUntil([&] { return recording->Rows() >= 3; }));

    // Choosing the command again ends the recording.
    ASSERT_TRUE(frame->RunCommand(cmd::RecordValues));
    const uint64_t passesAtEnd = Passes();
    // The recording is gone as soon as the command returns; the indicator is only waited for, as
    // it may go later.
    EXPECT_EQ(ValueRecording::Of(*document), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return RecordingIndicator(*frame) == nullptr; }));
    frame->UpdateCommands();
    EXPECT_FALSE(record->isChecked());
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("\n").toStdString();

    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(ReadAll(dir.filePath("values.csv"))).split('\n', Qt::SkipEmptyParts);
    QStringList header{"Время"};  // the Russian interface
    // The header is "Время" followed by the names of the polled tags only, converted from CP1251
    // to UTF-8, in the document's tag order.
    for (const opcTagInfo& t : document->Doc().GetTags())
        if (t.kind == kKindPolled) header << QString::fromStdString(Cp1251ToUtf8(t.name));
    // The header plus at least the three rows waited for.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], header.join(','));
    // No more rows than passes ended while it ran.
    EXPECT_LE(static_cast<uint64_t>(lines.size() - 1), passesAtEnd - passesAtStart + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        // Each row has as many fields as the header, so no value may contain a comma.
        ASSERT_EQ(fields.size(), header.size()) << lines[i].toStdString();
        // The first field is the local time with milliseconds.
        EXPECT_TRUE(QDateTime::fromString(fields[0], "yyyy-MM-dd HH:mm:ss.zzz").isValid()) << fields[0].toStdString();
        EXPECT_FALSE(fields[1].isEmpty()) << lines[i].toStdString();  // the simulator answers
    }

    // A recording ends by itself when polling stops.
    messages.files = {dir.filePath("second.csv")};
    ASSERT_TRUE(frame->RunCommand(cmd::RecordValues));
    ASSERT_NE(ValueRecording::Of(*document), nullptr);
    // Only asks the poller to stop; the recording must notice that by itself.
    document->Doc().Session().RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return ValueRecording::Of(*document) == nullptr && Indicator().isEmpty(); }));
    EXPECT_TRUE(messages.messages.isEmpty());
    // The file of a recording ended this way stays on disk.
    EXPECT_TRUE(QFile::exists(dir.filePath("second.csv")));

    // And when its document closes.
    StartPolling(device.path);
    messages.files = {dir.filePath("third.csv")};
    ASSERT_TRUE(frame->RunCommand(cmd::RecordValues));
    ASSERT_FALSE(Indicator().isEmpty());
    ASSERT_TRUE(frame->CloseDocument(document));
    // Cleared so TearDown does not reach the closed document.
    document = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return Indicator().isEmpty(); }));
    EXPECT_TRUE(messages.messages.isEmpty());
    // The third file holds at least its header.
    EXPECT_TRUE(ReadAll(dir.filePath("third.csv")).startsWith("Время,"));
}

// A file that refuses the header (a full disk), and one that refuses a row
// after some were written (a pipe whose reader went away).
TEST_F(LineToolsTest, AFailedWriteEndsTheRecordingWithAMessageWhilePollingGoesOn) {
    ::signal(SIGPIPE, SIG_IGN);
    SimulatedDevice device;
    StartPolling(device.path);
    // Routes log lines into `log` for the FATAL check at the end of each case.
    MemoryLogSink log;
    ScopedLogSink sink(&log);
    const QString pipe = dir.filePath("pipe.csv");
    // A named pipe in the temporary folder, readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    // Each case: the file the dialog returns, whether the failure only comes after rows were
    // written, and the system's text for the error expected.
    const struct {
        QString path;
        bool afterRows;
        const char* cause;
    } cases[] = {
        {"/dev/full", false, "No space left on device"},
        {pipe, true, "Broken pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.messages.clear();
        log.Clear();
        int reader = -1;
        // The read end is opened first: per POSIX a writer opening a FIFO blocks, or fails when
        // non-blocking, until a reader exists. For /dev/full the descriptor stays -1.
        if (c.afterRows) reader = ::open(c.path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        messages.files = {c.path};
        ASSERT_TRUE(frame->RunCommand(cmd::RecordValues));
        if (c.afterRows) {
            ValueRecording* recording = ValueRecording::Of(*document);
            ASSERT_NE(recording, nullptr);
            // Once two rows went through, closing the only reader makes the next write fail with
            // EPIPE; SIGPIPE is ignored above, so that write returns an error instead of ending
            // the process.
            ASSERT_TRUE(WaitUntil([&] { return recording->Rows() >= 2; }));
            ::close(reader);
            // The failure shows only at the next row, so the message is waited for.
            ASSERT_TRUE(WaitUntil([&] { return !messages.messages.isEmpty(); }));
        }
        // For /dev/full this is checked right after the command, so a refused header ends the
        // recording before RunCommand returns.
        EXPECT_EQ(ValueRecording::Of(*document), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return Indicator().isEmpty(); }));
        // Exactly one message, naming only the file, while the log line below carries the full
        // path.
        EXPECT_EQ(messages.messages, QStringList{QStringLiteral("Запись значений в файл %1 прекращена: %2")
                                                     .arg(QFileInfo(c.path).fileName(), c.cause)});
        EXPECT_TRUE(log.Contains("FATAL: recording of values to " + c.path.toStdString() + " stopped: " + c.cause))
            << ::testing::PrintToString(log.Lines());
        // Polling goes on.
        const uint64_t passes = Passes();
        EXPECT_TRUE(document->Doc().Session().JobRunning());
        // At least two more passes, so polling goes on after the recording has ended.
        EXPECT_TRUE(WaitUntil([&] { return Passes() > passes + 1; }));
    }
}

// The sample's measurements and a write, as a master and its device put them on the line.
const Bytes kReadMeasurements = test::WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x06});
// Reply bytes that the decoding test expects as a reply to the request above; WithCrc adds two
// trailing bytes, as the shown text of the request, "01 03 00 00 00 06 C5 C8", bears out.
const Bytes kMeasurements = test::WithCrc(
    {0x01, 0x03, 0x0C, 0x02, 0x8A, 0x00, 0x00, 0x04, 0xD2, 0x00, 0x99, 0x00, 0x01, 0xE2, 0x40});
// Bytes the monitor shows as a "шум" row flagged as an error.
const Bytes kNoise = {0xFF, 0x00, 0xFF};

// Answers the listening sheet with COM<port> once it shows.
void AnswerListenSheet(unsigned port, bool* selected) {
    // A zero timer fires once events are processed, which happens inside the sheet's modal loop,
    // so by then the sheet is the active modal widget.
    QTimer::singleShot(0, [port, selected] {
        auto* sheet = qobject_cast<dlgListenLine*>(QApplication::activeModalWidget());
        // With no listening sheet up nothing is answered and `selected` stays false, which each
        // test asserts.
        if (sheet == nullptr) return;
        *selected = sheet->SerialPage()->SelectPort(port);
        sheet->accept();
        // If accepting left the sheet open, rejecting ends its modal loop so the test cannot hang.
        if (sheet->isVisible()) sheet->reject();
    });
}

// The sheet proposes the port listened to last; "Пауза" holds the list still
// while the frames heard go on being counted and kept, and shows them when
// released; "Сохранить..." writes the rows shown as text.
TEST_F(LineToolsTest, ListeningPausesSavesAndRemembersThePort) {
    test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    constexpr unsigned kPort = 203;
    // Maps COM203 to the listener end of the bus under the settings key "Ports/COM<n>".
    QSettings().setValue(QStringLiteral("Ports/COM%1").arg(kPort), QString::fromStdString(bus.ListenerPath()));
    bool selected = false;
    AnswerListenSheet(kPort, &selected);
    ASSERT_TRUE(frame->RunCommand(cmd::ListenLine));
    ASSERT_TRUE(selected);
    // Null when the port could not be opened; the messages shown then explain why.
    auto* window = frame->findChild<LineMonitorWindow*>();
    ASSERT_NE(window, nullptr) << messages.messages.join("\n").toStdString();
    {
        QSettings settings;
        // A new sheet built from the same settings must propose the port just used.
        dlgListenLine again(settings, nullptr);
        EXPECT_EQ(again.SerialPage()->PortNumber(), static_cast<int>(kPort));
    }

    LineFramesModel* rows = window->Frames();
    // A request with its reply: a lone request would wait out the reply time-out.
    Bytes first = kReadMeasurements;
    first.insert(first.end(), kMeasurements.begin(), kMeasurements.end());
    bus.Send(first);
    // Two rows: the request and its reply.
    ASSERT_TRUE(WaitUntil([&] { return rows->rowCount() == 2; })) << rows->rowCount();
    window->PauseButton()->click();
    ASSERT_TRUE(window->Paused());
    Bytes line = first;
    line.insert(line.end(), kNoise.begin(), kNoise.end());
    bus.Send(line);
    // A loaded machine may hear the noise in more than one piece.
    ASSERT_TRUE(WaitUntil([&] { return window->Heard() >= 5; })) << window->Heard();
    // While paused the list stays at two rows even though more frames were heard.
    EXPECT_EQ(rows->rowCount(), 2);
    // The status gives the frames held back: with 5 heard and 2 shown it contains "3".
    EXPECT_TRUE(window->Status()->text().contains(QString::number(window->Heard() - 2)))
        << window->Status()->text().toStdString();
    window->PauseButton()->click();
    EXPECT_FALSE(window->Paused());
    // On release every frame heard is shown; none was dropped during the pause.
    ASSERT_EQ(static_cast<uint64_t>(rows->rowCount()), window->Heard());
    // Rows run request, reply, request, reply, so row 3 is the second reply.
    EXPECT_EQ(rows->At(3).direction, "ответ");
    EXPECT_EQ(rows->At(rows->rowCount() - 1).direction, "шум");

    // The dialog gets "frames", and the text is saved to frames.txt.
    messages.files = {dir.filePath("frames")};
    window->SaveButton()->click();
    ASSERT_EQ(messages.fileDialogs.size(), 1);
    // A tab-separated header with the column names, then one line per row shown.
    QString expected = "Время\tНаправление\tБайты\tРасшифровка\tПараметры\n";
    for (int r = 0; r < rows->rowCount(); ++r) {
        const LineFramesModel::Row& row = rows->At(r);
        expected += QStringList({row.time, row.direction, row.bytes, row.meaning, row.parameters}).join('\t') + "\n";
    }
    QFile saved(dir.filePath("frames.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared as std::string so a mismatch prints readable text.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).toStdString(), expected.toStdString());
    EXPECT_TRUE(messages.messages.isEmpty());

    window->StopButton()->click();
    // The listener never wrote a byte onto the bus.
    EXPECT_EQ(bus.ListenerWrote(), 0u);
    window->close();
    // Runs the window's deferred deletion before the fixture destroys the frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(LineToolsTest, ListeningShowsDecodedFramesAndNeverWrites) {
    test::PtyBus bus;
    ASSERT_TRUE(bus.ok());
    constexpr unsigned kPort = 201;
    QSettings().setValue(QStringLiteral("Ports/COM%1").arg(kPort), QString::fromStdString(bus.ListenerPath()));
    bool selected = false;
    AnswerListenSheet(kPort, &selected);
    ASSERT_TRUE(frame->RunCommand(cmd::ListenLine));
    ASSERT_TRUE(selected);
    auto* window = frame->findChild<LineMonitorWindow*>();
    ASSERT_NE(window, nullptr) << messages.messages.join("\n").toStdString();
    EXPECT_TRUE(window->Listening());

    Bytes line = kReadMeasurements;
    line.insert(line.end(), kMeasurements.begin(), kMeasurements.end());
    line.insert(line.end(), kNoise.begin(), kNoise.end());
    bus.Send(line);
    LineFramesModel* rows = window->Frames();
    // At least three, since the noise may arrive in more than one piece.
    ASSERT_TRUE(WaitUntil([&] { return rows->rowCount() >= 3; }));
    EXPECT_EQ(rows->At(0).direction, "запрос");
    // Bytes are shown as uppercase hex pairs separated by spaces, the trailing two bytes included.
    EXPECT_EQ(rows->At(0).bytes, "01 03 00 00 00 06 C5 C8");
    EXPECT_EQ(rows->At(0).meaning.toStdString(), "чтение регистров хранения (03), устройство 1, с 0, регистров: 6");
    EXPECT_FALSE(rows->At(0).error);
    EXPECT_EQ(rows->At(1).direction, "ответ");
    // The reply's parameters start with the sample's tag names and their values.
    EXPECT_TRUE(rows->At(1).parameters.startsWith("Температура масла = 25, Давление на выходе = 12.34"))
        << rows->At(1).parameters.toStdString();
    EXPECT_EQ(rows->At(2).direction, "шум");
    EXPECT_TRUE(rows->At(2).error);
    // Error rows get a foreground colour in the meaning column; normal rows get none.
    EXPECT_TRUE(rows->index(2, LineFramesModel::ColMeaning).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(rows->index(0, LineFramesModel::ColMeaning).data(Qt::ForegroundRole).isValid());
    // Time of day with milliseconds, without a date.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$").match(rows->At(0).time).hasMatch());
    // Ctrl+C copies the selected frames, a tab-separated line each.
    window->Table()->selectRow(0);
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // sendEvent delivers the key press to the table at once, so the clipboard is set when it
    // returns.
    QCoreApplication::sendEvent(window->Table(), &ctrlC);
    const LineFramesModel::Row& first = rows->At(0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              QStringList({first.time, first.direction, first.bytes, first.meaning, first.parameters})
                      .join('\t')
                      .toStdString() +
                  "\n");

    window->StopButton()->click();
    EXPECT_FALSE(window->Listening());
    EXPECT_EQ(bus.ListenerWrote(), 0u);
    window->close();  // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the deferred deletions no monitor window is left under the frame.
    EXPECT_EQ(frame->findChild<LineMonitorWindow*>(), nullptr);
}

TEST_F(LineToolsTest, APortThatCannotBeOpenedSaysWhy) {
    constexpr unsigned kPort = 202;
    // The port maps to a path that does not exist in the temporary folder.
    QSettings().setValue(QStringLiteral("Ports/COM%1").arg(kPort), dir.filePath("no-such-tty"));
    bool selected = false;
    AnswerListenSheet(kPort, &selected);
    ASSERT_TRUE(frame->RunCommand(cmd::ListenLine));
    // Choosing the port succeeds; only opening it fails.
    ASSERT_TRUE(selected);
    EXPECT_EQ(frame->findChild<LineMonitorWindow*>(), nullptr);
    ASSERT_EQ(messages.messages.size(), 1);
    // The single message is the window's own text for the port and error, containing the link
    // error's text.
    EXPECT_EQ(messages.messages[0], LineMonitorWindow::OpenFailureText(kPort, LinkError::NoSuchDevice));
    EXPECT_TRUE(messages.messages[0].contains(LinkErrorText(LinkError::NoSuchDevice)));
}

TEST(LineFramesModelTest, KeepsTheNewestRowsUpToItsLimit) {
    // A model that keeps at most three rows.
    LineFramesModel model(3);
    // Builds rows with only the time set, used here as a row label.
    const auto rows = [](std::initializer_list<const char*> times) {
        std::vector<LineFramesModel::Row> out;
        for (const char* t : times) out.push_back({t, {}, {}, {}, {}, false});
        return out;
    };
    model.Append(rows({"1", "2"}));
    // Four rows in a model of three: the oldest, "1", is dropped, leaving 2, 3, 4.
    model.Append(rows({"3", "4"}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.At(0).time, "2");
    EXPECT_EQ(model.At(2).time, "4");
    // Of 2 through 8 only the newest three, 6, 7, 8, remain.
    model.Append(rows({"5", "6", "7", "8"}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.At(0).time, "6");
}

}  // namespace
}  // namespace nlt
