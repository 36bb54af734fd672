// The desktop program's document windows and start-up aids: the chart as a tab
// of its document, the new-document dialog with the device library, and the
// bell on a device's exception reply.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "application.h"
#include "bell.h"
#include "child_frame.h"
#include "chart/chart_view.h"
#include "commands.h"
#include "common/with_crc.h"
#include "device_library.h"
#include "grid_view.h"
#include "main_window.h"
#include "jobs/reply_check.h"
#include "protocol/frames.h"
#include "new_file_dialog.h"
#include "output_pane.h"
#include "shell_fixture.h"
#include "tab_groups.h"
#include "text/encoding.h"

namespace nlt {
namespace {

using guitest::ShellTest;
using guitest::WaitUntil;

class DesktopTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QFile::copy(NLT_SAMPLES_DIR "/sample.nlt", Path("sample.nlt"));
        QFile::copy(NLT_SAMPLES_DIR "/sample.nlt", Path("second.nlt"));
    }
};

TEST_F(DesktopTest, ChartOpensAsATabOfItsDocumentsGroupAndClosesWithIt) {
    CMainFrame frame;
    CChildFrame* grid = frame.OpenDocumentFile(Path("sample.nlt"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(frame.OpenDocumentFile(Path("second.nlt")), nullptr);
    ASSERT_TRUE(frame.RunCommand(cmd::TabVerticalGroup));  // second.nlt in a group of its own
    TabGroupArea* tabs = frame.Tabs();
    ASSERT_EQ(tabs->GroupOf(grid), 0);

    tabs->Activate(grid);
    grid->View()->setCurrentIndex(grid->View()->GridModel()->IndexForTag(103, nltGridModel::ColName));
    opcTagInfo tag;
    ASSERT_TRUE(grid->Document()->Doc().FindTagById(103, tag));
    ASSERT_TRUE(frame.RunCommand(cmd::Chart));

    CChildFrame* chart = frame.ActiveWindow();
    ASSERT_NE(chart, grid);
    EXPECT_EQ(chart->View(), nullptr);
    auto* view = qobject_cast<nltChartView*>(chart->Content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SeriesCount(), 1);
    EXPECT_EQ(chart->Document(), grid->Document());
    EXPECT_EQ(tabs->GroupOf(chart), 0);
    const QString title = "sample.nlt - График: " + QString::fromStdString(Cp1251ToUtf8(tag.name));
    EXPECT_EQ(chart->windowTitle(), title);
    EXPECT_EQ(frame.windowTitle(), title + " - NLTConfig");
    // The grid keeps its own title; the chart is not counted as a second grid.
    EXPECT_EQ(grid->windowTitle(), "sample.nlt");
    // The command belongs to the grid's popup menu.
    frame.UpdateCommands();
    EXPECT_FALSE(frame.Action(cmd::Chart)->isEnabled());

    // It takes part in the tab-group moves.
    ASSERT_TRUE(frame.RunCommand(cmd::TabNextGroup));
    EXPECT_EQ(tabs->GroupOf(chart), 1);

    // Each use opens one more.
    tabs->Activate(grid);
    ASSERT_TRUE(frame.RunCommand(cmd::Chart));
    EXPECT_EQ(frame.WindowsOf(grid->Document().get()).size(), 3u);
    EXPECT_EQ(frame.findChildren<nltChartView*>().size(), 2);

    // Closing a chart leaves the document; closing the document takes its charts.
    ASSERT_TRUE(frame.CloseWindow(frame.ActiveWindow()));
    EXPECT_EQ(frame.Documents().size(), 2u);
    ASSERT_TRUE(frame.CloseDocument(grid->Document().get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.findChildren<nltChartView*>().isEmpty());
    ASSERT_EQ(frame.Documents().size(), 1u);
    EXPECT_EQ(frame.Tabs()->Windows().size(), 1u);
}

// The device library folders of a test: a scratch data home and data dirs.
class DeviceLibraryTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        home = qgetenv("XDG_DATA_HOME");
        dirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", Path("home").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (Path("sys1") + ":relative/share:" + Path("sys2")).toLocal8Bit());
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", home);
        qputenv("XDG_DATA_DIRS", dirs);
        DesktopTest::TearDown();
    }
    QString Library(const char* base) const { return Path(base) + "/nltconfig/devices"; }
    void Put(const QString& folder, const char* name) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(NLT_SAMPLES_DIR "/sample.scf", folder + "/" + name));
    }

    QByteArray home, dirs;
};

TEST_F(DeviceLibraryTest, TheWorkingDirectoryComesFirstThenTheLibraryWithoutDuplicates) {
    EXPECT_EQ(DeviceLibraryFolders(), (QStringList{Library("home"), Library("sys1"), Library("sys2")}));
    Put(dir.path(), "b.scf");
    Put(Library("home"), "a.scf");
    Put(Library("home"), "b.scf");  // hidden by the working directory's b.scf
    Put(Library("sys2"), "c.scf");
    Put(Library("sys2"), "a.scf");  // hidden by the data home's a.scf

    dlgNewFile dialog;
    QStringList texts, tips;
    for (int i = 0; i < dialog.List()->count(); ++i) {
        texts << dialog.List()->item(i)->text();
        tips << dialog.List()->item(i)->toolTip();
    }
    EXPECT_EQ(texts, (QStringList{"b", "a", "c"}));
    EXPECT_EQ(tips, (QStringList{dir.path(), Library("home"), Library("sys2")}));
    EXPECT_EQ(dialog.Files(), (QStringList{"b.scf", Library("home") + "/a.scf", Library("sys2") + "/c.scf"}));
    EXPECT_NE(dialog.OpenButton(), nullptr);  // offered with a list too
    EXPECT_EQ(dialog.EmptyNote(), nullptr);

    // A library file opens as a new document.
    CMainFrame frame;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgNewFile*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->List()->setCurrentRow(2);
        d->OkButton()->click();
    });
    frame.ShowNewDocumentDialog();
    ASSERT_NE(frame.ActiveDocument(), nullptr);
    EXPECT_EQ(frame.ActiveDocument()->Path(), Library("sys2") + "/c.scf");
}

TEST_F(DeviceLibraryTest, WithNothingToListTheDialogSaysWhereAndOffersOpen) {
    QString note;
    bool listShown = true, okEnabled = true;
    int shown = 0;
    // Each showing of the dialog: the first opens the file dialog, the second cancels.
    QTimer poke;
    poke.setInterval(20);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        auto* d = qobject_cast<dlgNewFile*>(QApplication::activeModalWidget());
        if (d == nullptr || d->property("seen").toBool()) return;
        d->setProperty("seen", true);
        if (++shown > 1) return d->reject();
        ASSERT_NE(d->EmptyNote(), nullptr);
        ASSERT_NE(d->OpenButton(), nullptr);
        note = d->EmptyNote()->text();
        listShown = d->List()->isVisible();
        okEnabled = d->OkButton()->isEnabled();
        d->OpenButton()->click();
    });
    poke.start();
    CMainFrame frame;
    frame.ShowNewDocumentDialog();
    // One folder a line: a path is never broken.
    const QStringList lines = note.split('\n');
    for (const QString& place : {dir.path(), Library("home"), Library("sys2")})
        EXPECT_TRUE(lines.contains(place)) << note.toStdString();
    EXPECT_FALSE(note.contains("relative"));
    EXPECT_FALSE(listShown);
    EXPECT_FALSE(okEnabled);
    // "Открыть..." ran the Open command, whose dialog shows documents and descriptions;
    // cancelling it came back to the New dialog.
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_EQ(prompts.fileDialogs[0].caption, "Открыть");
    EXPECT_TRUE(prompts.fileDialogs[0].filter.startsWith("Документы и описания устройств (*.nlt *.scf)"));
    EXPECT_EQ(shown, 2);
}

TEST_F(DesktopTest, TheBellRingsOncePerExceptionReply) {
    const auto exchange = [](uint8_t function, std::vector<uint8_t> reply) {
        const RequestFrame request = BuildReadRequest(1, function, 16, 2);
        const std::vector<uint8_t> framed = test::WithCrc(std::move(reply));
        CheckReply({"Dev", 4}, request.data(), framed.data(), framed.size());
    };
    // From a worker thread, as the poller calls it: two exceptions, one good reply.
    const auto poll = [&] {
        std::thread worker([&] {
            exchange(3, {1, 0x83, 2});
            exchange(3, {1, 3, 4, 0, 1, 0, 2});
            exchange(4, {1, 0x84, 6});
        });
        worker.join();
    };
    const uint64_t before = BellsRung();
    {
        nltConfigApp app;
        ASSERT_TRUE(app.InitInstance({Path("sample.nlt")}));
        poll();
        ASSERT_TRUE(WaitUntil([&] { return BellsRung() == before + 2; }));
        QApplication::processEvents();
        EXPECT_EQ(BellsRung(), before + 2);
        OutputModel* pane = app.MainFrame()->Output()->Model();
        app.MainFrame()->Output()->Flush();
        int exceptionLines = 0;
        for (qsizetype i = 0; i < pane->LineCount(); ++i)
            if (pane->Line(i).contains("error (0x80) returned")) ++exceptionLines;
        EXPECT_EQ(exceptionLines, 2);
    }
    // Without the desktop program the core stays silent.
    poll();
    QApplication::processEvents();
    EXPECT_EQ(BellsRung(), before + 2);
}

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
