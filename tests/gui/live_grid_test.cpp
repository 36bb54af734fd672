// The grid of an open document while the poller runs against the simulator on a
// pseudo-terminal: live values appear within a second, and a written cell turns
// green once the device has taken the value.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "child_frame.h"
#include "grid_view.h"
#include "gui_support.h"
#include "main_window.h"
#include "modbus/poller.h"
#include "prompts.h"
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
    options.line.portPath = pty;
    options.line.earlyEnd = true;
    PollerJob::Start(doc, options);

    // Normally within a second (one poll plus one refresh); the wait is generous for loaded machines.
    ASSERT_TRUE(WaitUntil([&] { return cell.data().toString() == "4321"; }, 5000));

    ASSERT_TRUE(model->setData(cell, 1234.0));
    EXPECT_TRUE(window->Document()->IsModified());
    ASSERT_TRUE(WaitUntil([&] { return cell.data(Qt::BackgroundRole).value<QColor>() == nltGridModel::WrittenColour(); },
                          3000));
    EXPECT_EQ(simulator.HoldingRegister(static_cast<uint16_t>(tag.writeAddress)), 1234);
    EXPECT_TRUE(WaitUntil([&] { return cell.data().toString() == "1234"; }, 3000));

    // Closing the document stops the poller before its data goes.
    prompts.answers = {Prompts::Answer::No};
    ASSERT_TRUE(frame.CloseDocument(window->Document().get()));
    EXPECT_TRUE(frame.Documents().empty());
}

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
