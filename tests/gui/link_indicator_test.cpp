// The status bar's link indicator against a simulated device: a device that
// does not answer, one that answers, and a port that goes away; the output
// pane gets one line when the device stops answering, not one per request.
#include <QSettings>

#include "device_support.h"
#include "link_indicator.h"
#include "log/log.h"
#include "main_window.h"
#include "jobs/poller.h"
#include "output_pane.h"

namespace nlt {
namespace {

using namespace devtest;

class LinkIndicatorTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
    }
    QTemporaryDir dir;
};

int LinesContaining(const COutputBar& pane, const QString& text) {
    int n = 0;
    for (qsizetype i = 0; i < pane.Model()->LineCount(); ++i)
        if (pane.Model()->Line(i).contains(text)) ++n;
    return n;
}

TEST_F(LinkIndicatorTest, SilentThenAnsweringThenPortGone) {
    SetDebugLevel(3);  // the default level
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt"), nullptr);
    nltConfigDoc& doc = frame.ActiveDocument()->Doc();
    LinkIndicator* indicator = frame.LinkStatus();
    ASSERT_NE(indicator, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(indicator->CurrentState(), LinkIndicator::State::Hidden);

    auto poll = [&](const std::string& path) {
        PollerOptions options;
        options.link.portPath = path;
        ASSERT_NE(PollerJob::Start(doc, options), nullptr);
    };
    auto stateIs = [&](LinkIndicator::State s, int ms = 10000) {
        return WaitUntil([&] { return indicator->CurrentState() == s; }, ms);
    };

    {
        sim::SimulatorOptions silent;
        silent.faults = {sim::FaultSpec::Parse("silence:1")};
        SimulatedDevice device(silent);
        poll(device.path);
        ASSERT_TRUE(stateIs(LinkIndicator::State::Silent));
        EXPECT_TRUE(indicator->text().startsWith("Нет ответа")) << indicator->text().toStdString();
        EXPECT_FALSE(indicator->isHidden());
        EXPECT_TRUE(indicator->toolTip().contains("Запросов:"));
        // More requests go unanswered; the pane still has the one line.
        const uint32_t failed = doc.Session().Snapshot().Counter(CounterFailures);
        ASSERT_TRUE(WaitUntil([&] { return doc.Session().Snapshot().Counter(CounterFailures) >= failed + 3; }, 20000));
        frame.Output()->Flush();
        EXPECT_EQ(LinesContaining(*frame.Output(), "no answer from device 1 after 3 requests"), 1);
        doc.Session().StopAndWait();
        ASSERT_TRUE(stateIs(LinkIndicator::State::Stopped));
    }

    SimulatedDevice device;
    poll(device.path);
    ASSERT_TRUE(stateIs(LinkIndicator::State::Answering));
    EXPECT_EQ(indicator->text(), "Устройство отвечает");

    device.sim->Stop();  // the port goes away
    ASSERT_TRUE(stateIs(LinkIndicator::State::PortLost));
    EXPECT_EQ(indicator->text(), "Порт потерян");
    doc.Session().StopAndWait();
    SetDebugLevel(0);
}

}  // namespace
}  // namespace nlt
