// The status bar's link indicator against a simulated device: a device that
// does not answer, one that answers, and a port that goes away; the output
// pane gets one line when the device stops answering, not one per request.
#include <QRegularExpression>
#include <QSettings>

#include <mutex>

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

// A document of two devices of which one does not answer: the indicator names
// that device although the other keeps answering, and the tooltip gives each
// device's counters.
TEST_F(LinkIndicatorTest, NamesTheDeviceThatDoesNotAnswerAmongSeveral) {
    CMainFrame frame;
    ASSERT_NE(frame.OpenDocumentFile(NLT_SAMPLES_DIR "/sample.nlt"), nullptr);
    nltConfigDoc& doc = frame.ActiveDocument()->Doc();
    {
        // The simulator is device 1: the parameters of one request move to device 2.
        std::lock_guard lock(doc.Mutex());
        for (opcTagInfo& t : doc.tags)
            if (t.kind != kKindGroup && t.id >= 401 && t.id <= 403) t.deviceAddress = 2;
    }
    LinkIndicator* indicator = frame.LinkStatus();
    SimulatedDevice device;
    PollerOptions options;
    options.link.portPath = device.path;
    ASSERT_NE(PollerJob::Start(doc, options), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return indicator->CurrentState() == LinkIndicator::State::SomeSilent; }, 20000));
    EXPECT_EQ(indicator->text(), "Нет ответа от прибора 2");
    const QString tip = indicator->toolTip();
    EXPECT_TRUE(tip.contains(QRegularExpression("\\nПрибор 1: запросов [1-9][0-9]*, ответов [1-9][0-9]*, ошибок 0\\n")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QRegularExpression("\\nПрибор 2: запросов ([1-9][0-9]*), ответов 0, ошибок \\1, нет ответа")))
        << tip.toStdString();
    doc.Session().StopAndWait();
}

}  // namespace
}  // namespace nlt
