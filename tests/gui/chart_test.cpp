// The chart window: series from the document's chartSeries, and the points a
// recorder collects for a charted parameter while polling runs.
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "device_support.h"
#include "modbus/poller.h"
#include "modbus/value_codec.h"
#include "views/chart/chart_recorder.h"
#include "views/chart/chart_view.h"

namespace nlt {
namespace {

using namespace devtest;

class ChartTest : public DeviceTest {};

TEST_F(ChartTest, EmptyDocumentShowsOnlyTheAxesWithMajorAndMinorTicks) {
    nltConfigDoc doc;
    nltChartView view(doc, nullptr);
    EXPECT_EQ(view.SeriesCount(), 0);
    for (QValueAxis* axis : {view.AxisX(), view.AxisY()}) {
        ASSERT_NE(axis, nullptr);
        EXPECT_GE(axis->tickCount(), 2);
        EXPECT_GT(axis->minorTickCount(), 0);
    }
}

TEST_F(ChartTest, EachRecordBecomesATitledLineSeriesOfValueOverPosition) {
    nltConfigDoc doc;
    opcTagData pressure;
    pressure.name = "\xc4\xe0\xe2\xeb\xe5\xed\xe8\xe5";  // "Давление" in code page 1251
    pressure.points = {{1.5, 0.0}, {2.5, 1.0}, {2.0, 2.0}};
    opcTagData empty;
    empty.name = "Empty";
    doc.chartSeries = {pressure, empty};

    nltChartView view(doc, nullptr);
    ASSERT_EQ(view.SeriesCount(), 2);
    EXPECT_EQ(view.Series(0)->name(), "Давление");
    EXPECT_EQ(view.Series(0)->points(), (QList<QPointF>{{0.0, 1.5}, {1.0, 2.5}, {2.0, 2.0}}));
    EXPECT_EQ(view.Series(1)->name(), "Empty");
    EXPECT_EQ(view.Series(1)->count(), 0);
    EXPECT_LE(view.AxisY()->min(), 1.5);
    EXPECT_GE(view.AxisY()->max(), 2.5);
}

TEST_F(ChartTest, ChartingAParameterRecordsItsValuesWhilePollingAndWindowsFollow) {
    SimulatedDevice device;
    TempSettings settings;
    device.MapInto(*settings);
    nltConfigDoc doc;
    LoadSample(doc);
    {
        std::lock_guard lock(doc.Mutex());
        doc.device.comPort = SimulatedDevice::kPort;
        for (opcTagInfo& t : doc.tags) t.deviceAddress = 1;
    }
    opcTagInfo pressure;
    ASSERT_TRUE(doc.FindTagById(102, pressure));  // 32-bit real with scaling

    QObject owner;
    ChartRecorder* recorder = ChartRecorder::For(doc, &owner);
    EXPECT_EQ(ChartRecorder::For(doc, &owner), recorder);
    nltChartView before(doc, recorder);  // opened before the parameter was charted
    EXPECT_EQ(recorder->Track(pressure), 0);
    EXPECT_EQ(recorder->Track(pressure), 0);  // charted twice: still one series
    nltChartView after(doc, recorder);

    // Without a poller nothing is recorded.
    recorder->Sample();
    EXPECT_TRUE(doc.chartSeries.at(0).points.empty());

    PollerJob::Start(doc);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(doc.Mutex());
        return doc.chartSeries[0].points.size() >= 3;
    }));
    doc.Session().StopAndWait();
    QCoreApplication::processEvents();

    std::vector<opcPointData> points;
    {
        std::lock_guard lock(doc.Mutex());
        ASSERT_EQ(doc.chartSeries.size(), 1u);
        EXPECT_EQ(doc.chartSeries[0].name, pressure.name);
        points = doc.chartSeries[0].points;
    }
    opcTagInfo served;
    ASSERT_TRUE(device.served.FindTagById(102, served));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].value, EngineeringValue(served));
        if (i > 0) {
            EXPECT_GT(points[i].position, points[i - 1].position);
        }
    }
    for (nltChartView* view : {&before, &after}) {
        ASSERT_EQ(view->SeriesCount(), 1);
        EXPECT_EQ(view->Series(0)->name(), "Давление на выходе");
        EXPECT_EQ(view->Series(0)->count(), static_cast<int>(points.size()));
    }
}

}  // namespace
}  // namespace nlt
