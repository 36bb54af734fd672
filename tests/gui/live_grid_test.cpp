// The grid of an open document while the poller runs against the simulator on a
// pseudo-terminal: live values appear within a second, and a written cell turns
// green once the device has taken the value; an edit made while nothing polls
// is written at once by a job of its own. Over a scripted link: each tick
// shows what the poller changed, and a tick with nothing new is skipped.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "child_frame.h"
#include "common/records.h"
#include "device_support.h"
#include "common/with_crc.h"
#include "grid_view.h"
#include "gui_support.h"
#include "link/scripted_link.h"
#include "main_window.h"
#include "jobs/poller.h"
#include "session/write_handover.h"
#include "prompts.h"
#include "session/open_document.h"
#include "sim/device_simulator.h"

namespace nlt {
namespace {

using guitest::WaitUntil;

TEST(LiveGridTest, PolledValuesAndAWrittenCellShowInTheGrid) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    ScriptedPrompts prompts;
    ScopedPrompts promptScope(&prompts);

    CMainFrame frame;
    CChildFrame* window = frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt");
    ASSERT_NE(window, nullptr);
    nltConfigDoc& doc = window->Document()->Doc();
    nltGridModel* model = window->View()->GridModel();

    // A writable plain 16-bit holding register: what the device holds shows as it is.
    opcTagInfo tag;
    bool found = false;
    for (const opcTagInfo& t : doc.GetTags())
        if (t.kind != kKindGroup && t.writable && !t.IsReal() && t.readFunction == 3 && t.sizeBits == 16 &&
            t.corrections.empty()) {
            tag = t;
            found = true;
            break;
        }
    ASSERT_TRUE(found) << "the sample needs a writable 16-bit holding register without scaling";
    const QModelIndex cell = model->IndexForTag(tag.id, nltGridModel::ColValue);

    nltConfigDoc served;
    {
        std::lock_guard lock(doc.Mutex());
        served.tags = doc.tags;
    }
    sim::SimulatorOptions simOptions;
    simOptions.address = tag.deviceAddress;
    sim::DeviceSimulator simulator(served, simOptions);
    const std::string pty = simulator.StartPty();
    ASSERT_TRUE(simulator.Set(sim::Table::HoldingRegisters, static_cast<uint16_t>(tag.address), 4321));

    PollerOptions options;
    options.link.portPath = pty;
    options.link.earlyEnd = true;
    PollerJob::Start(doc, options);

    // Normally within a second (one poll plus one refresh); the wait is generous for loaded machines.
    ASSERT_TRUE(WaitUntil([&] { return cell.data().toString() == "4321"; }, 5000));

    ASSERT_TRUE(model->setData(cell, 42.0));  // inside the range the row gives
    EXPECT_TRUE(window->Document()->IsModified());
    ASSERT_TRUE(WaitUntil([&] { return cell.data(Qt::BackgroundRole).value<QColor>() == nltGridModel::WrittenColour(); },
                          3000));
    EXPECT_EQ(simulator.HoldingRegister(static_cast<uint16_t>(tag.writeAddress)), 42);
    EXPECT_TRUE(WaitUntil([&] { return cell.data().toString() == "42"; }, 3000));

    // Closing the document stops the poller before its data goes.
    prompts.answers = {Prompts::Answer::No};
    ASSERT_TRUE(frame.CloseDocument(window->Document().get()));
    EXPECT_TRUE(frame.Documents().empty());
}

// Nothing polls: the edit goes out through a write job that reads the value
// back and ends; the cell turns green then, and nothing else is sent.
TEST(LiveGridTest, AnEditWhileNothingPollsIsWrittenAtOnce) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    ScriptedPrompts prompts;
    ScopedPrompts promptScope(&prompts);
    devtest::SimulatedDevice device;
    {
        QSettings settings;
        device.MapInto(settings);
    }

    CMainFrame frame;
    CChildFrame* window = frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt");
    ASSERT_NE(window, nullptr);
    nltConfigDoc& doc = window->Document()->Doc();
    {
        std::lock_guard lock(doc.Mutex());
        doc.device.comPort = devtest::SimulatedDevice::kPort;
    }
    window->Document()->SetLineConfirmed(true);  // no sheet
    opcTagInfo tag;
    ASSERT_TRUE(doc.FindTagById(202, tag));  // "Задержка пуска", a plain 16-bit holding register
    ASSERT_EQ(tag.writeAddress, 17);
    nltGridModel* model = window->View()->GridModel();
    const QModelIndex cell = model->IndexForTag(tag.id, nltGridModel::ColValue);

    ASSERT_TRUE(model->setData(cell, 42.0));
    EXPECT_NE(cell.data(Qt::BackgroundRole).value<QColor>(), nltGridModel::WrittenColour());
    ASSERT_TRUE(WaitUntil([&] {
        return doc.Session().Job() == SessionJob::None &&
               cell.data(Qt::BackgroundRole).value<QColor>() == nltGridModel::WrittenColour();
    }));
    EXPECT_EQ(device.sim->HoldingRegister(17), 42);
    EXPECT_EQ(device.sim->Counters().writes, 1u);
    EXPECT_EQ(device.sim->Counters().requests, 2u);  // the write and its read-back
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    prompts.answers = {Prompts::Answer::No};
    ASSERT_TRUE(frame.CloseDocument(window->Document().get()));
}

template <class F>
std::vector<uint8_t> Frame(const F& f) {
    return {f.begin(), f.end()};
}

TEST(LiveGridTest, EachTickShowsWhatThePollerChangedAndIdleTicksAreSkipped) {
    using std::chrono::seconds;
    nltConfigDoc doc;
    doc.tags = {test::Param(1, 10)};
    nltGridModel model;
    model.SetDocument(&doc);
    const QModelIndex cell = model.IndexForTag(1, nltGridModel::ColValue);
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });

    LinkScript script;
    const auto read = Frame(BuildReadRequest(1, 3, 10, 1));
    script.Expect(read, test::WithCrc({1, 3, 2, 0, 42}));
    script.Expect(read, test::WithCrc({1, 3, 2, 0, 42}));
    script.Expect(Frame(BuildWriteRequest(1, 6, 10, 70)), test::WithCrc({1, 6, 0, 10, 0, 70}));
    script.Expect(read, test::WithCrc({1, 3, 2, 0, 70}));  // the write read back
    script.Expect(read, test::WithCrc({1, 3, 2, 0, 70}));
    // Each exchange is held until the test lets it through: while the poller
    // waits at exchange k+1, all it made of exchange k is in place.
    script.AllowExchanges(0);
    auto pass = [&](size_t k) {
        script.AllowExchanges(k);
        return script.WaitForArrivals(k + 1, seconds(5));
    };
    auto tickIsSkipped = [&] {
        const uint64_t refreshes = model.RefreshCount();
        const int before = changes;
        EXPECT_EQ(model.RefreshIfChanged(), 0);
        EXPECT_EQ(model.RefreshCount(), refreshes);
        EXPECT_EQ(changes, before);
    };
    PollerOptions options;
    options.link.factory = script.Factory();
    options.maxPasses = 3;  // two reads, then the write and the read after it
    ASSERT_NE(PollerJob::Start(doc, options), nullptr);
    ASSERT_TRUE(script.WaitForArrivals(1, seconds(5)));
    const uint64_t before = model.RefreshCount();
    EXPECT_EQ(model.RefreshIfChanged(), 0);  // the start: nothing to show yet
    EXPECT_EQ(model.RefreshCount(), before + 1);
    tickIsSkipped();

    ASSERT_TRUE(pass(1));
    EXPECT_EQ(model.RefreshIfChanged(), 1);
    EXPECT_EQ(cell.data().toString(), "42");
    tickIsSkipped();

    // A write handed over while the poller waits shows its value at once.
    opcTagInfo row;
    ASSERT_TRUE(doc.FindTagById(1, row));
    ASSERT_EQ(HandOverWrite(doc, row, 70), WriteHandOverResult::Ok);
    EXPECT_EQ(model.RefreshIfChanged(), 1);
    EXPECT_EQ(cell.data().toString(), "70");
    tickIsSkipped();

    ASSERT_TRUE(pass(2));  // the held read stores the device's value over it
    EXPECT_EQ(model.RefreshIfChanged(), 1);
    EXPECT_EQ(cell.data().toString(), "42");
    tickIsSkipped();

    ASSERT_TRUE(pass(3));  // the write, echoed: settled once it is read back
    ASSERT_TRUE(pass(4));
    EXPECT_EQ(model.RefreshIfChanged(), 1);
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), nltGridModel::WrittenColour());
    tickIsSkipped();

    script.AllowExchanges(5);
    ASSERT_TRUE(WaitUntil([&] { return doc.Session().Job() == SessionJob::None; }));
    // The last read finds the value the read-back stored, and renews the time
    // of the last good read.
    EXPECT_EQ(model.RefreshIfChanged(), 1);
    EXPECT_EQ(cell.data().toString(), "70");
    tickIsSkipped();
    doc.Session().StopAndWait();
    EXPECT_TRUE(script.Finished()) << ::testing::PrintToString(script.Mismatches());
}

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
