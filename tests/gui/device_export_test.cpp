// The export command: which file each chosen name produces, the message for an
// unknown type, and a file that cannot be written.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/device/export_command.h"
#include "device_support.h"
#include "text/encoding.h"

namespace nlt {
namespace {

using namespace devtest;

// Answers every Choose call with the path given at construction and records each initial folder it
// was offered. The tests can then check which folder the export proposed. An empty path makes the
// export report Cancelled, as CancelWritesNothing expects.
class FixedChooser : public ExportPathChooser {
public:
    explicit FixedChooser(QString path) : path_(std::move(path)) {}
    QString Choose(QWidget*, const QString& initialFolder) override {
        folders << initialFolder;
        return path_;
    }
    // One entry per Choose call, in call order, so comparing against a one-item list also proves
    // Choose ran exactly once.
    QStringList folders;

private:
    QString path_;
};

class ExportTest : public ::testing::Test {
protected:
    // Every test exports this loaded sample. App() is called before anything else runs.
    void SetUp() override {
        App();
        LoadSample(doc);
    }
    // The tests read messages.messages as the list of texts reported to the user during the run.
    ScriptedMessages messages;
    // Each test writes into its own fresh temporary directory, so the existence and emptiness
    // checks see only that test's files.
    QTemporaryDir dir;
    nltConfigDoc doc;
};

TEST_F(ExportTest, TheChosenNameSelectsTheFormat) {
    // A text report is recognised by starting with this line; an OPC-server configuration must not
    // start with it.
    const QByteArray border = "+" + QByteArray(115, '-') + "+";
    struct Case {
        const char* name;
        ExportOutcome outcome;
        bool text;  // a text report, else an OPC-server configuration
    } cases[] = {
        {"report.txt", ExportOutcome::Written, true},
        {"config.scf", ExportOutcome::Written, false},
        {"a.txt.scf", ExportOutcome::Written, true},  // ".txt" is tested first
        {"b.scf.txt", ExportOutcome::Written, true},
        {"r.txt.d/config.scf", ExportOutcome::Written, false},  // a folder's name never counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        // The nested case r.txt.d/config.scf needs its folder created before the export can write
        // into it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        FixedChooser chooser(path);
        EXPECT_EQ(RunExportCommand(doc, QStringLiteral("/home/u/docs/pump.nlt"), "pump.nlt", nullptr, &chooser),
                  c.outcome);
        // The folder offered is the document path's folder with its trailing slash, taken from the
        // path passed to RunExportCommand.
        EXPECT_EQ(chooser.folders, QStringList{"/home/u/docs/"});
        const QByteArray written = ReadAll(path);
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(written.startsWith(border), c.text);
        if (c.text) {
            // The expected name is converted to code page 1251 before searching, because the
            // report's bytes are compared in that encoding.
            EXPECT_TRUE(written.contains(QByteArray::fromStdString(Utf8ToCp1251("| Документ: pump.nlt "))));
        }
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}

TEST_F(ExportTest, OtherNamesAreRefusedWithTheMessageAndWriteNothing) {
    // Upper-case extensions are refused like an unknown one, so the extension match is
    // case-sensitive.
    for (const char* name : {"REPORT.TXT", "config.SCF", "notes.md"}) {
        SCOPED_TRACE(name);
        messages.messages.clear();
        FixedChooser chooser(dir.filePath(name));
        EXPECT_EQ(RunExportCommand(doc, QString(), "NLTConfig1", nullptr, &chooser), ExportOutcome::UnknownType);
        // With an empty document path the chooser is offered an empty folder.
        EXPECT_EQ(chooser.folders, QStringList{QString()});  // never saved: no folder
        EXPECT_EQ(messages.messages, QStringList{"Неизвестный тип файла выбрал ты."});
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name)));
    }
}

TEST_F(ExportTest, CancelWritesNothing) {
    FixedChooser chooser{QString()};
    EXPECT_EQ(RunExportCommand(doc, QString(), "NLTConfig1", nullptr, &chooser), ExportOutcome::Cancelled);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft) {
    // The parent folder does not exist, so the file cannot be opened for writing.
    const QString missing = dir.filePath("no-such-folder/report.txt");
    FixedChooser chooser(missing);
    EXPECT_EQ(RunExportCommand(doc, QString(), "NLTConfig1", nullptr, &chooser), ExportOutcome::Failed);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains(missing)) << messages.messages[0].toStdString();
    // The temporary directory must stay empty: neither a partial file nor the missing folder is
    // created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
}  // namespace nlt
