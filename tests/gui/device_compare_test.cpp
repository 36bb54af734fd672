// The document against its device in the desktop program: the comparison tab
// with its two actions, the refusal while another job runs, the reading of a
// device into a document, and the upload of changed values only.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>

#include <set>

#include "app/device/compare_view.h"
#include "app/device/connect_dialog.h"
#include "app/device/device_read_command.h"
#include "app/device/serial_page.h"
#include "app/device/upload_dialog.h"
#include "child_frame.h"
#include "commands.h"
#include "device_support.h"
#include "grid_view.h"
#include "jobs/poller.h"
#include "log/log.h"
#include "session/write_handover.h"
#include "main_window.h"
#include "output_pane.h"
#include "tab_groups.h"

namespace nlt {
namespace {

using namespace devtest;
using sim::Table;

class CompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
        SetPortMapEntries({});
        QSettings settings;
        device.MapInto(settings);
        window = std::make_unique<CMainFrame>();
        grid = frame().OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt");
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override {
        if (grid) Doc().Session().StopAndWait();
        window.reset();
        SetPortMapEntries({});
    }

    CMainFrame& frame() { return *window; }

    nltDocument& Document() { return *grid->Document(); }
    nltConfigDoc& Doc() { return Document().Doc(); }
    uint32_t Raw(int32_t id) {
        opcTagInfo t;
        EXPECT_TRUE(Doc().FindTagById(id, t)) << id;
        return static_cast<uint32_t>(t.rawValue);
    }
    void SetRaw(int32_t id, uint32_t raw) {
        {
            std::lock_guard lock(Doc().Mutex());
            for (opcTagInfo& t : Doc().tags)
                if (t.id == id) t.rawValue = static_cast<int32_t>(raw);
        }
        Doc().Session().Touch();
    }
    // The comparison of the device with the document, once it shows a reading.
    nltCompareView* WaitForComparison() {
        nltCompareView* view = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            CChildFrame* w = ComparisonWindow(frame(), Document());
            view = w ? qobject_cast<nltCompareView*>(w->Content()) : nullptr;
            return view != nullptr && DeviceReadRun::Of(Document()) == nullptr;
        }));
        return view;
    }
    std::set<int32_t> ShownIds(const nltCompareModel& model) {
        std::set<int32_t> ids;
        for (int r = 0; r < model.rowCount(); ++r) ids.insert(model.IdAt(r));
        return ids;
    }
    int RowOf(const nltCompareModel& model, int32_t id) {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.IdAt(r) == id) return r;
        return -1;
    }
    // Runs the upload dialog the comparison opens, pressing "Загрузить" once.
    void UploadFromDialog(QPushButton* button, int expectedTotal) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<dlgUploadParameters*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->TotalLabel()->text(), QString::number(expectedTotal));
            dialog->UploadButton()->click();
            EXPECT_TRUE(WaitUntil([&] { return !dialog->Running(); }));
            EXPECT_EQ(dialog->StatusLabel()->text(), "Запись параметров завершена успешно");
            EXPECT_EQ(dialog->VerifiedLabel()->text(),
                      QStringLiteral("Проверено: %1 из %1").arg(expectedTotal));
            dialog->CloseButton()->click();
        });
        button->click();
    }

    ScriptedMessages messages;
    QTemporaryDir dir;
    SimulatedDevice device;
    std::unique_ptr<CMainFrame> window;
    CChildFrame* grid = nullptr;
};

// A grid row by its name, as the tree shows it under its group.
QModelIndex GridRow(const nltGridModel& model, const QString& name) {
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        for (int r = 0; r < model.rowCount(group); ++r)
            if (model.index(r, nltGridModel::ColName, group).data().toString() == name)
                return model.index(r, 0, group);
    }
    return {};
}

// Edit → Copy (and Ctrl+C) puts the selected rows of the focused view on the
// clipboard as tab-separated lines: group, name and value from the grid, every
// column from the comparison tab; with nothing selected it is not offered.
TEST_F(CompareTest, CopyTakesTheSelectedRowsOfTheFocusedView) {
    window->show();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QAction* copy = frame().Action(cmd::EditCopy);
    auto* view = qobject_cast<nltGridView*>(grid->Content());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    frame().UpdateCommands();
    EXPECT_FALSE(copy->isEnabled());

    const QModelIndex gain = GridRow(*view->GridModel(), QStringLiteral("Коэффициент усиления"));
    const QModelIndex setPoint = GridRow(*view->GridModel(), QStringLiteral("Уставка температуры"));
    ASSERT_TRUE(gain.isValid() && setPoint.isValid());
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    view->selectionModel()->select(gain, rows);
    view->selectionModel()->select(setPoint, rows);
    // Raw 900 times 0.1 less 40, raw 150 times 0.01; the rows in the grid's order.
    const std::string gridText = "Уставки\tУставка температуры\t50\n"
                                 "Уставки\tКоэффициент усиления\t1.5\n";
    clipboard->clear();
    ASSERT_TRUE(frame().RunCommand(cmd::EditCopy));
    EXPECT_EQ(clipboard->text().toStdString(), gridText);
    clipboard->clear();
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &ctrlC);
    EXPECT_EQ(clipboard->text().toStdString(), gridText);
    view->clearSelection();
    frame().UpdateCommands();
    EXPECT_FALSE(copy->isEnabled());

    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 16, 950));
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<dlgConnect*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SerialPage()->SelectPort(SimulatedDevice::kPort));
        sheet->accept();
    });
    ASSERT_TRUE(frame().RunCommand(cmd::CompareDevice));
    nltCompareView* compare = WaitForComparison();
    ASSERT_NE(compare, nullptr);
    compare->Table()->setFocus();
    frame().UpdateCommands();
    EXPECT_FALSE(copy->isEnabled());
    compare->Table()->selectRow(RowOf(*compare->Model(), 201));
    clipboard->clear();
    ASSERT_TRUE(frame().RunCommand(cmd::EditCopy));
    EXPECT_EQ(clipboard->text().toStdString(), "Уставки\tУставка температуры\t50\t55\n");
}

// Two set points differ on the device: the tab marks them, "Только различия"
// keeps only them, "Взять из устройства" brings the device's values into the
// document and the grid, "Записать в устройство" writes the document's.
TEST_F(CompareTest, ComparisonMarksDifferencesTakesAndWrites) {
    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 16, 950));  // "Уставка температуры", 900 in the document
    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 19, 175));  // "Коэффициент усиления", 150
    const uint64_t writesBefore = device.sim->Counters().writes;

    // The line has not been confirmed: the sheet comes first, and starts no poll.
    bool sheetShown = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<dlgConnect*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        sheetShown = true;
        ASSERT_TRUE(sheet->SerialPage()->SelectPort(SimulatedDevice::kPort));
        sheet->accept();
    });
    ASSERT_TRUE(frame().RunCommand(cmd::CompareDevice));
    EXPECT_TRUE(sheetShown);
    nltCompareView* view = WaitForComparison();
    ASSERT_NE(view, nullptr);
    // The keyboard: Tab leaves the table, and the tab's controls have access keys of their own.
    EXPECT_FALSE(view->Table()->tabKeyNavigation());
    {
        QSet<QChar> keys;
        for (const QString& text : {view->WriteButton()->text(), view->TakeButton()->text(),
                                    view->findChild<QCheckBox*>()->text()}) {
            const qsizetype amp = text.indexOf('&');
            ASSERT_GE(amp, 0) << text.toStdString();
            EXPECT_FALSE(keys.contains(text.at(amp + 1).toLower())) << text.toStdString();
            keys.insert(text.at(amp + 1).toLower());
        }
    }
    EXPECT_EQ(frame().ActiveWindow()->Content(), view);
    EXPECT_EQ(frame().Tabs()->GroupOf(frame().ActiveWindow()), frame().Tabs()->GroupOf(grid));
    EXPECT_EQ(device.sim->Counters().writes, writesBefore);
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(Raw(201), 900u);

    nltCompareModel& model = *view->Model();
    EXPECT_EQ(ShownIds(model), (std::set<int32_t>{201, 202, 203, 204}));  // the writable parameters
    QString deviceText[2];
    for (int r = 0; r < model.rowCount(); ++r) {
        const bool differs = model.IdAt(r) == 201 || model.IdAt(r) == 204;
        EXPECT_EQ(model.Differs(r), differs) << model.IdAt(r);
        EXPECT_EQ(model.data(model.index(r, nltCompareModel::ColName), Qt::BackgroundRole).value<QColor>() ==
                      nltCompareModel::DifferenceColour(),
                  differs);
        if (model.IdAt(r) == 201) deviceText[0] = model.data(model.index(r, nltCompareModel::ColDevice)).toString();
        if (model.IdAt(r) == 204) deviceText[1] = model.data(model.index(r, nltCompareModel::ColDevice)).toString();
    }
    // The document's column shows what the grid shows.
    const nltGridModel* gridModel = grid->View()->GridModel();
    for (int32_t id : {201, 204})
        EXPECT_EQ(model.data(model.index(RowOf(model, id), nltCompareModel::ColDocument)),
                  gridModel->data(gridModel->IndexForTag(id, nltGridModel::ColValue)));
    EXPECT_EQ(model.data(model.index(RowOf(model, 201), nltCompareModel::ColGroup)).toString(), "Уставки");

    view->OnlyDifferencesBox()->setChecked(true);
    EXPECT_EQ(ShownIds(model), (std::set<int32_t>{201, 204}));

    // None selected: every differing row is taken.
    view->TakeButton()->click();
    EXPECT_TRUE(Document().IsModified());
    EXPECT_TRUE(grid->windowTitle().endsWith("*"));
    EXPECT_EQ(Raw(201), 950u);
    EXPECT_EQ(Raw(204), 175u);
    EXPECT_EQ(model.rowCount(), 0);
    grid->View()->GridModel()->RefreshValues();
    EXPECT_EQ(gridModel->data(gridModel->IndexForTag(201, nltGridModel::ColValue)).toString(), deviceText[0]);
    EXPECT_EQ(gridModel->data(gridModel->IndexForTag(204, nltGridModel::ColValue)).toString(), deviceText[1]);
    // The take is one step of the undo stack: undone, the document's values come back, and redone.
    ASSERT_TRUE(frame().RunCommand(cmd::EditUndo));
    EXPECT_EQ(Raw(201), 900u);
    EXPECT_EQ(Raw(204), 150u);
    EXPECT_FALSE(Document().IsModified());
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 2; }));
    ASSERT_TRUE(frame().RunCommand(cmd::EditRedo));
    EXPECT_EQ(Raw(201), 950u);
    EXPECT_EQ(Raw(204), 175u);
    EXPECT_TRUE(Document().IsModified());
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 0; }));

    // The document changes two others; the selected one of them is written.
    SetRaw(202, 12);
    SetRaw(203, 2);
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 2; }));
    view->Table()->selectionModel()->select(model.index(RowOf(model, 202), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    UploadFromDialog(view->WriteButton(), 1);
    EXPECT_EQ(device.sim->HoldingRegister(17), 12);
    EXPECT_EQ(device.sim->HoldingRegister(18), 1);  // not selected: left alone
    // The device is read again after the write.
    view = WaitForComparison();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ShownIds(*view->Model()), (std::set<int32_t>{203}));

    // None selected: every differing row is written.
    view->Table()->clearSelection();
    UploadFromDialog(view->WriteButton(), 1);
    EXPECT_EQ(device.sim->HoldingRegister(18), 2);
    view = WaitForComparison();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Model()->DifferenceCount(), 0);
    EXPECT_EQ(device.sim->Counters().writes - writesBefore, 2u);
    EXPECT_EQ(device.sim->HoldingRegister(16), 950);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("|").toStdString();
    EXPECT_EQ(Doc().Session().Job(), SessionJob::None);
}

// While another job runs on the document, neither reading starts: a message
// names the job, no sheet and no tab come up.
TEST_F(CompareTest, ReadingsAreRefusedWhileAnotherJobRuns) {
    struct IdleJob final : WorkerJob {
        void RequestStop() override {}
        void Join() override {}
    };
    const struct {
        SessionJob job;
        int command;
        const char* text;
    } cases[] = {
        {SessionJob::Polling, cmd::CompareDevice,
         "Сравнение с устройством невозможно: для этого документа идёт опрос устройства. Остановите опрос и повторите."},
        {SessionJob::Upload, cmd::CompareDevice,
         "Сравнение с устройством невозможно: для этого документа идёт загрузка параметров в устройство. "
         "Дождитесь окончания."},
        {SessionJob::Polling, cmd::ReadDevice,
         "Чтение из устройства невозможно: для этого документа идёт опрос устройства. Остановите опрос и повторите."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages.messages.clear();
        ASSERT_NE(Doc().Session().Start(c.job, [] { return std::make_shared<IdleJob>(); }), nullptr);
        const uint64_t requests = device.sim->Counters().requests;
        bool sheetShown = false;
        QTimer::singleShot(0, [&] {
            if (auto* sheet = qobject_cast<dlgConnect*>(QApplication::activeModalWidget())) {
                sheetShown = true;
                sheet->reject();
            }
        });
        ASSERT_TRUE(frame().RunCommand(c.command));
        QCoreApplication::processEvents();
        EXPECT_FALSE(sheetShown);
        EXPECT_EQ(messages.messages, QStringList{QString::fromUtf8(c.text)});
        EXPECT_EQ(DeviceReadRun::Of(Document()), nullptr);
        EXPECT_EQ(ComparisonWindow(frame(), Document()), nullptr);
        EXPECT_EQ(Doc().Session().Job(), c.job);
        EXPECT_EQ(device.sim->Counters().requests, requests);
        Doc().Session().StopAndWait();
    }
}

// A line that does not open: the user is told why, and the next reading asks
// for the line again.
TEST_F(CompareTest, ALineThatDoesNotOpenIsReportedAndAskedForAgain) {
    {
        std::lock_guard lock(Doc().Mutex());
        Doc().device.comPort = 250;  // mapped to no device
    }
    Document().SetLineConfirmed(true);
    ASSERT_TRUE(frame().RunCommand(cmd::CompareDevice));
    ASSERT_TRUE(WaitUntil([&] { return DeviceReadRun::Of(Document()) == nullptr; }));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith(
        "Сравнение с устройством не выполнено: не удалось открыть линию устройства"))
        << messages.messages[0].toStdString();
    EXPECT_FALSE(Document().LineConfirmed());
    EXPECT_EQ(ComparisonWindow(frame(), Document()), nullptr);
}

// Every parameter is read into the document; the one the device does not
// answer keeps its value and is named in the output pane.
TEST_F(CompareTest, ReadFromDeviceStoresEveryAnsweredParameter) {
    const int level = DebugLevel();
    SetDebugLevel(3);
    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 0, 700));   // "Температура масла", 650
    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 16, 950));  // "Уставка температуры", 900
    {
        // "Слово состояния" at a register the device does not have.
        std::lock_guard lock(Doc().Mutex());
        Doc().device.comPort = SimulatedDevice::kPort;
        for (opcTagInfo& t : Doc().tags)
            if (t.id == 403) t.address = 300;
    }
    Document().SetLineConfirmed(true);  // no sheet
    int parameters = 0;
    for (const opcTagInfo& t : Doc().GetTags()) parameters += t.kind != kKindGroup ? 1 : 0;

    ASSERT_TRUE(frame().RunCommand(cmd::ReadDevice));
    EXPECT_TRUE(frame().Action(cmd::ReadDevice)->isChecked());  // pressed again, it stops the reading
    ASSERT_TRUE(WaitUntil([&] { return DeviceReadRun::Of(Document()) == nullptr; }));
    SetDebugLevel(level);
    EXPECT_FALSE(frame().Action(cmd::ReadDevice)->isChecked());

    EXPECT_EQ(messages.messages,
              QStringList{QStringLiteral("Прочитано из устройства параметров: %1.\nНе прочитаны: 1 (перечислены с причинами "
                                         "в окне вывода); в документе у них прежние значения.")
                              .arg(parameters - 1)});
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(Raw(101), 700u);
    EXPECT_EQ(Raw(201), 950u);
    EXPECT_EQ(Raw(403), 3u);  // as before
    frame().Output()->Flush();
    QStringList lines;
    for (qsizetype i = 0; i < frame().Output()->Model()->LineCount(); ++i) lines << frame().Output()->Model()->Line(i);
    EXPECT_EQ(lines.filter("not read into the document").size(), 1) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.filter("Слово состояния (id 403): the device refused: illegal data address (02), not read").size(),
              1);
    EXPECT_EQ(ComparisonWindow(frame(), Document()), nullptr);
    EXPECT_EQ(device.sim->Counters().writes, 0u);
    EXPECT_TRUE(messages.informed.isEmpty());  // not a success: the warning icon
}

// A modified document is read into only when the user says so. The reading
// then drops a write still waiting (no job sends it later), takes away the
// marks of written values, and closes with the information icon.
TEST_F(CompareTest, ReadingIntoAModifiedDocumentAsksAndDropsAWaitingWrite) {
    {
        std::lock_guard lock(Doc().Mutex());
        Doc().device.comPort = SimulatedDevice::kPort;
        for (opcTagInfo& t : Doc().tags)
            if (t.id == 201) t.writeState = kWriteDone;
    }
    Document().SetLineConfirmed(true);
    nltGridModel* model = grid->View()->GridModel();
    const QModelIndex written = model->IndexForTag(201, nltGridModel::ColValue);
    model->RefreshValues();
    ASSERT_EQ(written.data(Qt::BackgroundRole).value<QColor>(), nltGridModel::WrittenColour());
    opcTagInfo edited;
    ASSERT_TRUE(Doc().FindTagById(202, edited));
    ASSERT_EQ(HandOverWrite(Doc(), edited, 33), WriteHandOverResult::Ok);  // left waiting, nothing runs
    Document().SetModified(true);
    const QString question = QStringLiteral(
        "Документ изменён. Заменить значения параметров в документе значениями из устройства? Несохранённые "
        "изменения будут потеряны.");

    messages.answers = {Prompts::Answer::No};
    ASSERT_TRUE(frame().RunCommand(cmd::ReadDevice));
    EXPECT_EQ(messages.messages, QStringList{question});
    EXPECT_EQ(DeviceReadRun::Of(Document()), nullptr);
    EXPECT_EQ(device.sim->Counters().requests, 0u);

    messages.messages.clear();
    messages.answers = {Prompts::Answer::Yes};
    ASSERT_TRUE(frame().RunCommand(cmd::ReadDevice));
    ASSERT_TRUE(WaitUntil([&] { return DeviceReadRun::Of(Document()) == nullptr; }));
    int parameters = 0;
    for (const opcTagInfo& t : Doc().GetTags()) parameters += t.kind != kKindGroup ? 1 : 0;
    const QString done = QStringLiteral("Прочитано из устройства параметров: %1.").arg(parameters);
    EXPECT_EQ(messages.messages, (QStringList{question, done}));
    EXPECT_EQ(messages.informed, QStringList{done});
    EXPECT_FALSE(Doc().Session().Snapshot().WriteQueued());
    model->RefreshValues();
    EXPECT_NE(written.data(Qt::BackgroundRole).value<QColor>(), nltGridModel::WrittenColour());

    // Polling afterwards reads and writes nothing.
    PollerOptions options;
    options.maxPasses = 1;
    ASSERT_NE(PollerJob::Start(Doc(), options), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Doc().Session().Job() == SessionJob::None; }));
    EXPECT_EQ(device.sim->Counters().writes, 0u);
    EXPECT_EQ(device.sim->HoldingRegister(17), Raw(202));
}

// "Только изменённые": the device is read first and only what differs is written.
// A value not read says why in the device's column.
TEST_F(CompareTest, AValueNotReadSaysWhy) {
    DeviceReading reading;
    for (int32_t id : {201, 202}) {
        opcTagInfo t;
        ASSERT_TRUE(Doc().FindTagById(id, t));
        reading.tags.push_back(t);
    }
    reading.reads.resize(2);
    reading.reads[0] = {201, TagReadOutcome::NoAnswer, 0, {}, TagUnread::Refused, 2};
    reading.reads[1] = {202, TagReadOutcome::NoAnswer, 0, {}, TagUnread::Silent, 0};
    nltCompareModel model(Doc());
    model.SetReading(reading);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, nltCompareModel::ColDevice)).toString(),
              QStringLiteral("устройство отказало: недопустимый адрес данных (02)"));
    EXPECT_EQ(model.data(model.index(1, nltCompareModel::ColDevice)).toString(), QStringLiteral("нет ответа"));
}

TEST_F(CompareTest, UploadDialogWritesOnlyChangedValues) {
    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 16, 950));
    ASSERT_TRUE(device.sim->Set(Table::HoldingRegisters, 19, 175));
    {
        std::lock_guard lock(Doc().Mutex());
        Doc().device.comPort = SimulatedDevice::kPort;
    }
    QSettings settings;
    dlgUploadParameters dialog(Doc(), settings);
    dialog.show();
    EXPECT_FALSE(dialog.UnchangedLabel()->isVisibleTo(&dialog));
    dialog.ChangedOnlyBox()->setChecked(true);
    dialog.UploadButton()->click();
    EXPECT_FALSE(dialog.ChangedOnlyBox()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(device.sim->Counters().writes, 2u);
    EXPECT_EQ(device.sim->HoldingRegister(16), 900);
    EXPECT_EQ(device.sim->HoldingRegister(19), 150);
    EXPECT_EQ(dialog.TotalLabel()->text(), "2");
    EXPECT_EQ(dialog.UploadedLabel()->text(), "2");
    EXPECT_EQ(dialog.UnchangedLabel()->text(), "Без изменений: 2");
    EXPECT_TRUE(dialog.UnchangedLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.VerifiedLabel()->text(), "Проверено: 2 из 2");

    // Now the device holds the document: nothing more is written.
    dialog.UploadButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(device.sim->Counters().writes, 2u);
    EXPECT_EQ(dialog.UnchangedLabel()->text(), "Без изменений: 4");
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("|").toStdString();
}

}  // namespace
}  // namespace nlt
