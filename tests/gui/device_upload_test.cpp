// The upload dialog against a simulated device: the counters and closing
// texts, one job for a double press, the job's questions, and closing while a
// job runs.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QProgressBar>
#include <QPushButton>

#include "app/device/journal_dialog.h"
#include "app/device/upload_dialog.h"
#include "common/files.h"
#include "device_support.h"
#include "jobs/poller.h"
#include "jobs/upload.h"
#include "log/log.h"
#include "session/write_journal.h"
#include "session/open_document.h"
#include "sim/fault.h"

namespace nlt {
namespace {

using namespace devtest;

constexpr int kWritable = 4;  // writable parameters of the sample document

class UploadTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        LoadSample(doc);
        std::lock_guard lock(doc.Mutex());
        doc.device.comPort = SimulatedDevice::kPort;
        doc.device.responseTimeout = 100;
    }
    void TearDown() override {
        doc.Session().StopAndWait();
        DeviceTest::TearDown();
    }

    ScriptedMessages messages;
    TempSettings settings;
    nltConfigDoc doc;
};

TEST_F(UploadTest, ShowsTheCountThenUploadsEveryWritableParameterOnce) {
    SimulatedDevice device;
    device.MapInto(*settings);
    dlgUploadParameters dialog(doc, *settings);
    EXPECT_EQ(dialog.TotalLabel()->text(), "-//-");
    EXPECT_EQ(dialog.StatusLabel()->text(), dlgUploadParameters::PromptText());
    dialog.show();
    EXPECT_EQ(dialog.TotalLabel()->text(), QString::number(kWritable));
    EXPECT_EQ(dialog.UploadedLabel()->text(), "0");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const uint64_t before = device.sim->Counters().requests;
        dialog.UploadButton()->click();
        const auto job = dialog.Job();
        ASSERT_NE(job, nullptr);
        dialog.UploadButton()->click();  // a second press during the run starts nothing
        EXPECT_EQ(dialog.Job(), job);
        ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));

        EXPECT_EQ(dialog.TotalLabel()->text(), QString::number(kWritable));
        EXPECT_EQ(dialog.UploadedLabel()->text(), QString::number(kWritable));
        EXPECT_EQ(dialog.ProgressBar()->maximum(), kWritable);
        EXPECT_EQ(dialog.ProgressBar()->value(), kWritable);
        EXPECT_EQ(dialog.StatusLabel()->text(), "Запись параметров завершена успешно");
        // The writes, then one read-back of their registers (16-19).
        EXPECT_EQ(device.sim->Counters().requests - before, static_cast<uint64_t>(kWritable) + 1);
        EXPECT_EQ(dialog.VerifiedLabel()->text(), "Проверено: 4 из 4");
        EXPECT_FALSE(dialog.DifferencesLabel()->isVisibleTo(&dialog));
        EXPECT_EQ(doc.Session().JobRunning(), 0);
    }
    for (const opcTagInfo& t : doc.GetTags()) {
        if (t.writable != 1) continue;
        EXPECT_EQ(t.writeState, kWriteDone) << t.id;
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

// A new run, or the dialog shown again, starts from the document's counts:
// nothing of the last run stays, and the counts shown at the end are the run's.
TEST_F(UploadTest, EachRunShowsItsOwnCounts) {
    SimulatedDevice device;
    device.MapInto(*settings);
    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    dialog.UploadButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    ASSERT_EQ(dialog.UploadedLabel()->text(), QString::number(kWritable));
    ASSERT_TRUE(dialog.VerifiedLabel()->isVisibleTo(&dialog));

    // The device holds every value now: "Только изменённые" writes none.
    dialog.ChangedOnlyBox()->setChecked(true);
    dialog.UploadButton()->click();
    ASSERT_TRUE(dialog.Running());
    EXPECT_EQ(dialog.TotalLabel()->text(), QString::number(kWritable));
    EXPECT_EQ(dialog.UploadedLabel()->text(), "0");
    EXPECT_EQ(dialog.ProgressBar()->value(), 0);
    EXPECT_FALSE(dialog.VerifiedLabel()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.UnchangedLabel()->isVisibleTo(&dialog));
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(dialog.TotalLabel()->text(), "0");
    EXPECT_EQ(dialog.UploadedLabel()->text(), "0");
    EXPECT_EQ(dialog.UnchangedLabel()->text(), QString("Без изменений: %1").arg(kWritable));

    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.TotalLabel()->text(), QString::number(kWritable));
    EXPECT_EQ(dialog.UploadedLabel()->text(), "0");
    EXPECT_EQ(dialog.StatusLabel()->text(), dlgUploadParameters::PromptText());
    EXPECT_FALSE(dialog.UnchangedLabel()->isVisibleTo(&dialog));
}

// Enter does what the default button "Загрузить" says: it uploads, and the
// dialog stays open to show how it went.
TEST_F(UploadTest, EnterUploads) {
    SimulatedDevice device;
    device.MapInto(*settings);
    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    ASSERT_TRUE(dialog.UploadButton()->isDefault());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    ASSERT_NE(dialog.Job(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.UploadedLabel()->text(), QString::number(kWritable));
    EXPECT_EQ(device.sim->Counters().writes, static_cast<uint64_t>(kWritable));
}

// A parameter the device does not hold as written after the upload is listed
// with what was written and what the device holds, as the grid shows them,
// and the upload does not end with the success text.
TEST_F(UploadTest, ReadBackListsWhatTheDeviceDoesNotHold) {
    SimulatedDevice device;
    device.MapInto(*settings);
    {
        // "Коэффициент усиления" written over "Режим работы", which is
        // written first and so reads back as the other's value.
        std::lock_guard lock(doc.Mutex());
        for (opcTagInfo& t : doc.tags)
            if (t.id == 204) t.writeAddress = 18;
    }
    WriteJournal::SetPath(test::TempDir() + "/journal.csv");
    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    EXPECT_FALSE(dialog.VerifiedLabel()->isVisibleTo(&dialog));
    dialog.UploadButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(dialog.VerifiedLabel()->text(), "Проверено: 3 из 4");
    // Not the success text, as in the command line's closing line.
    EXPECT_EQ(dialog.StatusLabel()->text(), "Запись параметров завершена, не все значения подтверждены");
    EXPECT_TRUE(dialog.DifferencesLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.DifferencesLabel()->text(), "Режим работы: записано 1, в устройстве 150");

    // The journal has a line for each parameter, shown newest first.
    dlgWriteJournal journal(nullptr, QString::fromStdString(WriteJournal::Path()));
    ASSERT_EQ(journal.Table()->rowCount(), kWritable);
    EXPECT_EQ(journal.Table()->item(0, 5)->text(), "Коэффициент усиления");
    EXPECT_EQ(journal.Table()->item(0, 8)->text(), "подтверждено");  // the journal file's "verified"
    EXPECT_EQ(journal.Table()->item(1, 5)->text(), "Режим работы");
    EXPECT_EQ(journal.Table()->item(1, 8)->text(), "отличается (в устройстве 150)");
}

TEST_F(UploadTest, NoAnswerAtTheQuestionStopsTheRun) {
    sim::SimulatorOptions options;
    options.faults = {sim::FaultSpec::Parse("silence:1")};
    SimulatedDevice device(options);
    device.MapInto(*settings);
    messages.answers = {Prompts::Answer::Yes, Prompts::Answer::No};  // go on once, then stop
    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    dialog.OnUpload();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }, 20000));
    EXPECT_EQ(messages.messages, QStringList({"Устройство не отвечает. Повторить запись?",
                                           "Устройство не отвечает. Повторить запись?"}));
    EXPECT_EQ(dialog.StatusLabel()->text(), "Запись параметров прекращена");
    EXPECT_EQ(dialog.UploadedLabel()->text(), "0");
}

TEST_F(UploadTest, ClosingDuringARunStopsTheJobWaitsAndCloses) {
    sim::SimulatorOptions options;
    options.faults = {sim::FaultSpec::Parse("silence:1")};
    SimulatedDevice device(options);
    device.MapInto(*settings);
    messages.answerAlways = Prompts::Answer::Yes;  // the job would go on for ever
    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    dialog.OnUpload();
    const auto job = dialog.Job();
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().JobRunning() == 1; }));
    dialog.CloseButton()->click();
    EXPECT_TRUE(job->Finished());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.StatusLabel()->text(), "Запись параметров прекращена");
    EXPECT_EQ(doc.Session().JobRunning(), 0);
}

TEST_F(UploadTest, APortThatCannotBeOpenedKeepsTheShownTextsAndAllowsAnotherRun) {
    settings->setValue("Ports/COM200", "/nonexistent/tty");
    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    dialog.OnUpload();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(dialog.TotalLabel()->text(), QString::number(kWritable));
    EXPECT_EQ(dialog.UploadedLabel()->text(), "0");
    EXPECT_EQ(dialog.StatusLabel()->text(), dlgUploadParameters::PromptText());
    dialog.OnUpload();
    EXPECT_TRUE(dialog.Running());
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
}

// Uploading while the document polls: the poll pauses for the upload (it is
// not refused) and takes up again afterwards, with the output pane told both.
TEST_F(UploadTest, UploadWhilePollingPausesThePollAndResumesIt) {
    SimulatedDevice device;
    device.MapInto(*settings);
    class Lines final : public LogSink {
    public:
        void Append(std::string line) override {
            std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
        }
        bool Has(const std::string& text) {
            std::lock_guard lock(mutex);
            for (const auto& l : lines)
                if (l.find(text) != std::string::npos) return true;
            return false;
        }
        std::mutex mutex;
        std::vector<std::string> lines;
    } log;
    ScopedLogSink sink(&log);
    const int level = DebugLevel();
    SetDebugLevel(LogMessageLevel);
    struct Restore {
        int level;
        ~Restore() { SetDebugLevel(level); }
    } restore{level};
    ASSERT_NE(PollerJob::Start(doc), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().Snapshot().Counter(CounterGoodReplies) >= 2; }));

    dlgUploadParameters dialog(doc, *settings);
    dialog.show();
    dialog.UploadButton()->click();
    ASSERT_NE(dialog.Job(), nullptr);
    EXPECT_TRUE(messages.messages.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(device.sim->Counters().writes, static_cast<uint64_t>(kWritable));
    EXPECT_EQ(dialog.UploadedLabel()->text(), QString::number(kWritable));
    EXPECT_EQ(doc.Session().Job(), SessionJob::Polling);
    const uint32_t good = doc.Session().Snapshot().Counter(CounterGoodReplies);
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().Snapshot().Counter(CounterGoodReplies) > good + 1; }));
    EXPECT_TRUE(log.Has("polling paused for the upload"));
    EXPECT_TRUE(log.Has("polling resumed after the upload"));
}

}  // namespace
}  // namespace nlt
