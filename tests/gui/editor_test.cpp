// Editing a document: adding, duplicating, deleting and moving parameters and
// groups, the parameter dialog, and their undo and redo, with the grid
// following; edits refused while a device job runs; a document whose
// parameters clash is not saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "child_frame.h"
#include "commands.h"
#include "document/document_editor.h"
#include "document/parameter_dialog.h"
#include "grid_view.h"
#include "main_window.h"
#include "session/device_session.h"
#include "shell_fixture.h"
#include "text/encoding.h"

namespace nlt {
namespace {

// Each test opens its own copy of the sample in a new main frame; TearDown destroys the frame
// before the shell fixture so the window and document close while the application is still up.
class EditorTest : public guitest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A copy in the test's folder, so a save can never touch the sample itself; the clash test
        // checks this copy's bytes are unchanged.
        QFile::copy(NLT_SAMPLES_DIR "/sample.nlt", dir.filePath("sample.nlt"));
        frame = std::make_unique<CMainFrame>();
        window = frame->OpenDocumentFile(Path("sample.nlt"));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        frame.reset();
        ShellTest::TearDown();
    }
    nltDocument& Document() { return *window->Document(); }
    std::vector<opcTagInfo> Tags() { return Document().Doc().GetTags(); }
    const nltGridModel& Grid() { return *window->View()->GridModel(); }
    // Counts the document's non-group records, to set against the grid's own count after a redo.
    int GridParameters() {
        int n = 0;
        for (const opcTagInfo& t : Tags()) n += t.kind != kKindGroup ? 1 : 0;
        return n;
    }
    // The text in the name column of the tag's row.
    QString GridName(int32_t id) { return Grid().data(Grid().IndexForTag(id, nltGridModel::ColName)).toString(); }

    // Runs `drive` on the modal dialog that `open` shows.
    template <typename Dialog>
    static void WithDialog(const std::function<void(Dialog&)>& drive, bool* shown = nullptr) {
        // The zero timer fires only once the modal dialog's event loop is running, so WithDialog
        // must be called before the call that opens the dialog. An ASSERT failing here leaves only
        // the lambda, and the dialog stays open; `shown` lets the test check the dialog appeared
        // at all.
        QTimer::singleShot(0, [drive, shown] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (shown != nullptr) *shown = true;
            drive(*dialog);
        });
    }

    std::unique_ptr<CMainFrame> frame;
    CChildFrame* window = nullptr;
};

// Every structural edit changes the records, the grid follows, and undo and
// redo give back exactly the records before and after it.
TEST_F(EditorTest, StructuralEditsUndoAndRedoToTheSameRecords) {
    // Every case ends undone, so each starts from these records.
    const std::vector<opcTagInfo> start = Tags();
    const struct {
        const char* what;
        std::function<int32_t()> edit;
        int parameterChange;
    } cases[] = {
        {"duplicate a parameter", [&] { return DocumentEditor::Duplicate(Document(), {202}, frame.get()); }, 1},
        {"duplicate a group", [&] { return DocumentEditor::Duplicate(Document(), {3}, frame.get()); }, 3},
        {"delete two parameters", [&] { return DocumentEditor::Delete(Document(), {101, 203}, frame.get()); }, -2},
        {"delete a group", [&] { return DocumentEditor::Delete(Document(), {2}, frame.get()); }, -4},
        {"move a parameter up", [&] { return DocumentEditor::Move(Document(), {203}, -1, frame.get()); }, 0},
        {"move a parameter down", [&] { return DocumentEditor::Move(Document(), {101}, 1, frame.get()); }, 0},
        {"move a group down", [&] { return DocumentEditor::Move(Document(), {1}, 1, frame.get()); }, 0},
    };
    // parameterChange is added to the sample's 14 parameters: duplicating group 3 adds 3
    // parameters and deleting group 2 removes 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A successful edit returns a nonzero id; 0 means nothing was changed.
        EXPECT_NE(c.edit(), 0);
        const std::vector<opcTagInfo> after = Tags();
        EXPECT_NE(after, start);
        EXPECT_EQ(Grid().ParameterCount(), 14 + c.parameterChange);
        EXPECT_TRUE(Document().IsModified());
        // Undo through the menu command brings back the records and clears the modified flag,
        // because the sample was opened unchanged.
        ASSERT_TRUE(frame->RunCommand(cmd::EditUndo));
        EXPECT_EQ(Tags(), start);
        EXPECT_EQ(Grid().ParameterCount(), 14);
        EXPECT_FALSE(Document().IsModified());
        ASSERT_TRUE(frame->RunCommand(cmd::EditRedo));
        EXPECT_EQ(Tags(), after);
        // After a redo the grid's count must match the records themselves.
        EXPECT_EQ(Grid().ParameterCount(), GridParameters());
        // Undo a second time through DocumentEditor, so both paths are covered and the next case
        // starts from `start`.
        ASSERT_TRUE(DocumentEditor::Undo(Document(), frame.get()));
        EXPECT_EQ(Tags(), start);
    }
    // A move goes among the parameters of its group only: the first stays first.
    EXPECT_EQ(DocumentEditor::Move(Document(), {101}, -1, frame.get()), 0);
    EXPECT_EQ(Tags(), start);
    // Nothing here may show a message box; any text shown is printed on failure.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
}

// The dialog takes every field; the grid shows the new name and the value the
// new scaling gives the register contents; undo restores the record.
TEST_F(EditorTest, ParameterDialogEditsAndUndoRestores) {
    const std::vector<opcTagInfo> start = Tags();
    opcTagInfo before;
    ASSERT_TRUE(Document().Doc().FindTagById(202, before));
    bool shown = false;
    // Set up before Edit opens the dialog, which the timer then drives.
    WithDialog<dlgParameter>(
        [](dlgParameter& d) {
            // A clash first: the register of "Уставка температуры" is refused, and the dialog stays.
            d.AddressBox()->setValue(16);
            // Register 16 clashes, so this accept() is refused: the dialog stays open and records
            // the one message checked below.
            d.accept();
            EXPECT_TRUE(d.isVisible());
            d.NameEdit()->setText("Задержка останова");
            d.AddressBox()->setValue(40);
            d.WriteAddressBox()->setValue(40);
            // Two steps, so two corrections are expected.
            d.StepsEdit()->setText("*0.5; +1");
            d.PriorityBox()->setValue(3);
            d.DeviceBox()->setValue(2);
            d.accept();
        },
        &shown);
    // Edit returns the id of the edited parameter.
    EXPECT_EQ(DocumentEditor::Edit(Document(), 202, frame.get()), 202);
    EXPECT_TRUE(shown);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0],
              "Параметр не принят:\n«Задержка пуска»: регистр 16 занят параметром «Уставка температуры» того же "
              "прибора и функции");
    opcTagInfo edited;
    ASSERT_TRUE(Document().Doc().FindTagById(202, edited));
    EXPECT_EQ(Cp1251ToUtf8(edited.name), "Задержка останова");
    EXPECT_EQ(edited.address, 40);
    EXPECT_EQ(edited.writeAddress, 40);
    EXPECT_EQ(edited.priority, 3);
    EXPECT_EQ(edited.deviceAddress, 2);
    EXPECT_EQ(edited.corrections.size(), 2u);
    EXPECT_EQ(GridName(202), "Задержка останова");
    EXPECT_EQ(Grid().data(Grid().IndexForTag(202, nltGridModel::ColValue)).toString(),
              nltGridModel::TagValueText(edited));
    // The scaling really changed what the same register contents show.
    EXPECT_NE(nltGridModel::TagValueText(edited), nltGridModel::TagValueText(before));

    ASSERT_TRUE(frame->RunCommand(cmd::EditUndo));
    EXPECT_EQ(Tags(), start);
    EXPECT_EQ(GridName(202), "Задержка пуска");
    ASSERT_TRUE(frame->RunCommand(cmd::EditRedo));
    ASSERT_TRUE(Document().Doc().FindTagById(202, edited));
    EXPECT_EQ(edited.address, 40);

    // A new parameter comes after the selected one, at the register after it.
    WithDialog<dlgParameter>([](dlgParameter& d) {
        // The proposed register is the one after the selected parameter's 16.
        EXPECT_EQ(d.AddressBox()->value(), 17);  // after "Уставка температуры" at 16
        EXPECT_EQ(d.GroupBox()->currentText(), "Уставки");
        d.NameEdit()->setText("Новая уставка");
        d.accept();
    });
    // Added after parameter 201, which puts it at position 7 of the records, in its group 2.
    const int32_t added = DocumentEditor::AddParameter(Document(), 201, frame.get());
    ASSERT_NE(added, 0);
    const std::vector<opcTagInfo> tags = Tags();
    ASSERT_EQ(tags[7].id, added);
    EXPECT_EQ(tags[7].groupId, 2);
    EXPECT_EQ(GridName(added), "Новая уставка");
    // Two undos: the addition, then the edit that was redone above.
    ASSERT_TRUE(DocumentEditor::Undo(Document(), frame.get()));
    ASSERT_TRUE(DocumentEditor::Undo(Document(), frame.get()));
    EXPECT_EQ(Tags(), start);
}

// A new group comes with its first parameter, as one step.
TEST_F(EditorTest, NewGroupComesWithItsFirstParameter) {
    const std::vector<opcTagInfo> start = Tags();
    // The parameter dialog opens only after this one is accepted, so its timer is queued before
    // d.accept().
    WithDialog<QInputDialog>([](QInputDialog& d) {
        d.setTextValue("Счётчики");
        // The parameter dialog opens next.
        QTimer::singleShot(0, [] {
            auto* p = qobject_cast<dlgParameter*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GroupBox()->currentText(), "Счётчики");
            p->AddressBox()->setValue(100);
            p->WriteAddressBox()->setValue(100);
            p->accept();
        });
        d.accept();
    });
    const int32_t id = DocumentEditor::AddGroup(Document(), frame.get());
    ASSERT_NE(id, 0);
    // Two records: the group and its first parameter.
    EXPECT_EQ(Tags().size(), start.size() + 2);
    EXPECT_EQ(Grid().GroupCount(), 5);
    EXPECT_EQ(Grid().data(Grid().IndexForTag(id, nltGridModel::ColGroup)).toString(), "Счётчики");
    // A single undo removes both, since they were added as one step.
    ASSERT_TRUE(DocumentEditor::Undo(Document(), frame.get()));
    EXPECT_EQ(Tags(), start);
    EXPECT_EQ(Grid().GroupCount(), 4);
}

// The Edit menu's keys reach the grid holding the focus.
TEST_F(EditorTest, EditCommandsActOnTheFocusedGrid) {
    // Shown, and the test waits for the focus, because the Edit commands act on the grid that
    // holds it.
    frame->show();
    nltGridView* view = window->View();
    view->setFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return QApplication::focusWidget() == view; }));
    view->setCurrentIndex(Grid().IndexForTag(301, nltGridModel::ColName));
    // Refreshes the actions' enabled state from the current selection and undo stack.
    frame->UpdateCommands();
    EXPECT_EQ(frame->Action(cmd::EditDelete)->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(frame->Action(cmd::EditAddParameter)->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(frame->Action(cmd::EditDuplicate)->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(frame->Action(cmd::EditRedo)->shortcut(), QKeySequence("Ctrl+Y"));
    // Nothing is on the undo stack yet.
    EXPECT_FALSE(frame->Action(cmd::EditUndo)->isEnabled());
    ASSERT_TRUE(frame->RunCommand(cmd::EditDelete));
    opcTagInfo gone;
    EXPECT_FALSE(Document().Doc().FindTagById(301, gone));
    EXPECT_FALSE(Grid().IndexForTag(301, nltGridModel::ColName).isValid());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(cmd::EditUndo)->isEnabled());
    ASSERT_TRUE(frame->RunCommand(cmd::EditUndo));
    EXPECT_TRUE(Document().Doc().FindTagById(301, gone));
    // Undo returns to the state as opened, so the document is not modified.
    EXPECT_FALSE(Document().IsModified());
}

// While a device job runs on the document, no structural edit nor its undo is
// made; the user is told why.
TEST_F(EditorTest, StructuralEditsAreRefusedWhileAJobRuns) {
    // A job that does nothing, so the session counts as polling without any device.
    struct IdleJob final : WorkerJob {
        void RequestStop() override {}
        void Join() override {}
    };
    ASSERT_NE(DocumentEditor::Duplicate(Document(), {202}, frame.get()), 0);
    const std::vector<opcTagInfo> duplicated = Tags();
    ASSERT_NE(Document().Doc().Session().Start(SessionJob::Polling, [] { return std::make_shared<IdleJob>(); }),
              nullptr);
    // Each refused call returns 0 or false and shows the same message, hence three identical
    // texts.
    EXPECT_EQ(DocumentEditor::Delete(Document(), {101}, frame.get()), 0);
    EXPECT_EQ(DocumentEditor::Move(Document(), {202}, 1, frame.get()), 0);
    EXPECT_FALSE(DocumentEditor::Undo(Document(), frame.get()));
    EXPECT_EQ(Tags(), duplicated);
    const QString refused = "Документ не изменён: для этого документа идёт опрос; сначала остановите его.";
    EXPECT_EQ(prompts.messages, (QStringList{refused, refused, refused}));
    // Once the job has stopped, the refused undo goes through.
    Document().Doc().Session().StopAndWait();
    EXPECT_TRUE(DocumentEditor::Undo(Document(), frame.get()));
}

// A document whose parameters clash is not written, and the user is told which.
TEST_F(EditorTest, ADocumentWithClashingParametersIsNotSaved) {
    // The copy has the same register as its source, which is the clash the save reports.
    ASSERT_NE(DocumentEditor::Duplicate(Document(), {202}, frame.get()), 0);
    const QByteArray file = guitest::ReadAll(Path("sample.nlt"));
    // Refused: the file's bytes stay as read before, and the document stays modified.
    EXPECT_FALSE(frame->SaveDocument(&Document()));
    EXPECT_EQ(guitest::ReadAll(Path("sample.nlt")), file);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0],
              "Документ не сохранён: в параметрах есть ошибки.\n«Задержка пуска»: регистр 17 занят параметром "
              "«Задержка пуска» того же прибора и функции");
    EXPECT_TRUE(Document().IsModified());
    ASSERT_TRUE(DocumentEditor::Undo(Document(), frame.get()));
    EXPECT_FALSE(Document().IsModified());
}

}  // namespace
}  // namespace nlt

// All tests run through the shared offscreen runner.
int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
