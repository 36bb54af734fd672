// One thread polls while another edits values and reads tags the way the grid
// does. Meant for ThreadSanitizer builds, but it checks results in every build:
// the last value handed over always reaches the device.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/value_codec.h"
#include "support/job_rig.h"

using namespace nlt;
using namespace nlt::jobtest;

namespace {

void FillDocument(nltConfigDoc& doc) {
    for (int i = 0; i < 24; ++i) {
        opcTagInfo t = Param(100 + i, i < 12 ? i : 20 + i, 16, i * 10);
        if (i % 5 == 0) t.corrections = {CorrectionInfo{CorrectionMultiply, 0, 0.5}};
        t.priority = static_cast<uint8_t>(i % 3 == 0 ? 1 : 0);
        doc.tags.push_back(t);
    }
}

// What the grid does on its refresh timer: copy every row's tag and convert it.
double GridRefresh(const nltConfigDoc& doc) {
    double sum = 0;
    for (const auto& t : doc.GetTags()) {
        opcTagInfo row;
        if (doc.FindTagById(t.id, row)) sum += EngineeringValue(row);
    }
    return sum;
}

}  // namespace

TEST(PollerStress, EditsAndRefreshesWhilePolling) {
    Rig rig;
    SetDebugLevel(0);  // the step log is not needed here
    rig.doc.device.responseTimeout = 20;
    FillDocument(rig.doc);
    rig.Serve();
    PollerOptions o;
    o.link.portPath = rig.path;
    o.link.earlyEnd = true;
    PollerJob::Start(rig.doc, o);

    std::mt19937 random(7);
    int32_t lastId = 0;
    double lastValue = 0;
    double sink = 0;
    for (int i = 0; i < 300; ++i) {
        lastId = 100 + static_cast<int32_t>(random() % 24);
        lastValue = static_cast<double>(random() % 1000);
        opcTagInfo row;
        ASSERT_TRUE(rig.doc.FindTagById(lastId, row));
        ASSERT_EQ(HandOverWrite(rig.doc, row, lastValue), WriteHandOverResult::Ok);
        sink += GridRefresh(rig.doc);
        std::this_thread::sleep_for(std::chrono::microseconds(300 + random() % 2000));
    }
    EXPECT_TRUE(std::isfinite(sink));

    ASSERT_TRUE(WaitUntil([&] { return rig.PollerMode() == kPollerPolling; }));
    const opcTagInfo last = rig.Tag(lastId);
    EXPECT_EQ(last.writeState, kWriteDone);
    opcTagInfo expected = last;
    expected.value = lastValue;
    expected.rawValue16 = static_cast<int16_t>(lastValue);
    const uint16_t reg = last.corrections.empty() ? static_cast<uint16_t>(lastValue) : ValueToRegister(expected);
    EXPECT_EQ(rig.sim->HoldingRegister(static_cast<uint16_t>(last.writeAddress)), reg);
    EXPECT_GT(rig.Counter(CounterGoodReplies), 0u);
}

// The polling command toggled on and off quickly, as a user might, while the
// grid keeps editing: runs overlap, and none may hang or outlive the document.
TEST(PollerStress, QuickStartStopToggles) {
    Rig rig;
    SetDebugLevel(0);
    rig.doc.device.responseTimeout = 15;
    FillDocument(rig.doc);
    rig.Serve();
    PollerOptions o;
    o.link.portPath = rig.path;
    std::mt19937 random(11);
    for (int i = 0; i < 20; ++i) {
        PollerJob::Start(rig.doc, o);
        for (int k = 0; k < 5; ++k) {
            opcTagInfo row;
            ASSERT_TRUE(rig.doc.FindTagById(100 + static_cast<int32_t>(random() % 24), row));
            HandOverWrite(rig.doc, row, static_cast<double>(random() % 100));
            GridRefresh(rig.doc);
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
        }
        // The toggle: stop request without waiting.
        rig.doc.Session().RequestStop();
    }
    rig.doc.Session().StopAndWait();
    EXPECT_EQ(rig.doc.Session().JobRunning(), 0);
    EXPECT_EQ(rig.doc.Session().workerThread(), nullptr);
}
