// The chart window: series from the document's chartSeries, and the points a
// recorder collects for a charted parameter while polling runs.
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "device_support.h"
#include "jobs/poller.h"
#include "model/value_codec.h"
#include "views/chart/chart_recorder.h"
#include "views/chart/chart_view.h"
#include "text/encoding.h"

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <algorithm>

namespace nlt {
namespace {

using namespace devtest;

// The fixture adds nothing to DeviceTest, so each test builds its own document and, where needed,
// its own recorder.
class ChartTest : public DeviceTest {};

// Even with no series the view must build both value axes, each with at least two major ticks and
// some minor ticks between them.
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
    // Each point is given as value first, then position.
    pressure.points = {{1.5, 0.0}, {2.5, 1.0}, {2.0, 2.0}};
    opcTagData empty;
    empty.name = "Empty";
    doc.chartSeries = {pressure, empty};

    nltChartView view(doc, nullptr);
    ASSERT_EQ(view.SeriesCount(), 2);
    EXPECT_EQ(view.Series(0)->name(), "Давление");
    // The view swaps each pair into x = position, y = value, so {1.5, 0.0} becomes (0.0, 1.5), and
    // it keeps the order as stored rather than sorting by value.
    EXPECT_EQ(view.Series(0)->points(), (QList<QPointF>{{0.0, 1.5}, {1.0, 2.5}, {2.0, 2.0}}));
    EXPECT_EQ(view.Series(1)->name(), "Empty");
    // A record with no points still gets its own named series, so series indexes stay aligned with
    // chartSeries.
    EXPECT_EQ(view.Series(1)->count(), 0);
    // The Y range has to take in the lowest value, 1.5, and the highest, 2.5, of all series.
    EXPECT_LE(view.AxisY()->min(), 1.5);
    EXPECT_GE(view.AxisY()->max(), 2.5);
}

TEST_F(ChartTest, ChartingAParameterRecordsItsValuesWhilePollingAndWindowsFollow) {
    SimulatedDevice device;
    TempSettings settings;
    // The simulated device is mapped into the temporary settings, so the poller started below
    // talks to it rather than to a real port.
    device.MapInto(*settings);
    nltConfigDoc doc;
    LoadSample(doc);
    {
        // The tags are changed under the document mutex, the same lock the reads below take while
        // the poller is running.
        std::lock_guard lock(doc.Mutex());
        doc.device.comPort = SimulatedDevice::kPort;
        // Every tag is pointed at address 1 so the simulated device answers each request.
        for (opcTagInfo& t : doc.tags) t.deviceAddress = 1;
    }
    opcTagInfo pressure;
    ASSERT_TRUE(doc.FindTagById(102, pressure));  // 32-bit real with scaling

    QObject owner;
    ChartRecorder* recorder = ChartRecorder::For(doc, &owner);
    // For hands back the same recorder for the same document and owner instead of making a second
    // one.
    EXPECT_EQ(ChartRecorder::For(doc, &owner), recorder);
    // This view exists before anything is charted, so the check at the end shows it picks up
    // series added later.
    nltChartView before(doc, recorder);  // opened before the parameter was charted
    // Track returns the index of the parameter's series, and charting it again reuses that index
    // instead of adding a duplicate.
    EXPECT_EQ(recorder->Track(pressure), 0);
    EXPECT_EQ(recorder->Track(pressure), 0);  // charted twice: still one series
    nltChartView after(doc, recorder);

    // Without a poller nothing is recorded.
    recorder->Sample();
    // at(0) would throw if Track had not created the series; an empty point list shows Sample
    // records nothing while no poll is running.
    EXPECT_TRUE(doc.chartSeries.at(0).points.empty());

    PollerJob::Start(doc);
    // The wait reads the point count under the mutex because the poller thread appends to it
    // concurrently.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(doc.Mutex());
        return doc.chartSeries[0].points.size() >= 3;
    }));
    doc.Session().StopAndWait();
    // Events are processed after stopping so queued updates reach both views before their point
    // counts are compared.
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
        // Each point is compared with the scaled value of the tag as the simulated device serves
        // it.
        EXPECT_DOUBLE_EQ(points[i].value, EngineeringValue(served));
        if (i > 0) {
            // Positions must rise strictly from one sample to the next.
            EXPECT_GT(points[i].position, points[i - 1].position);
        }
    }
    for (nltChartView* view : {&before, &after}) {
        ASSERT_EQ(view->SeriesCount(), 1);
        // The stored name is in code page 1251, and the series shows it as UTF-8 text.
        EXPECT_EQ(view->Series(0)->name(), "Давление на выходе");
        EXPECT_EQ(view->Series(0)->count(), static_cast<int>(points.size()));
    }
}

// Stands for a poller: the session counts it as polling, and the test plays
// its part on the tags and the counters.
struct FakePoller : WorkerJob {
    // The fake runs no thread, so stopping and joining have nothing to wait for.
    void RequestStop() override {}
    void Join() override {}
};

void StartFakePolling(nltConfigDoc& doc) {
    // ASSERT inside a void helper returns only from the helper, so a refused start does not end
    // the calling test by itself.
    ASSERT_NE(doc.Session().Start(SessionJob::Polling, [] { return std::make_shared<FakePoller>(); }), nullptr);
}

// One exchange of the fake poller: the tag read (good or failed) and counted.
void Read(nltConfigDoc& doc, int32_t id, bool good, int32_t raw = 0) {
    {
        std::lock_guard lock(doc.Mutex());
        // Every tag with this id is updated, not only the first match.
        for (opcTagInfo& t : doc.tags) {
            if (t.id != id) continue;
            // A failed read only marks the status and leaves the previous rawValue in place.
            t.status = good ? kStatusGood : kStatusError;
            if (good) t.rawValue = raw;
        }
    }
    // The reply is counted through the session, as good or as a failure, like a real exchange
    // would be.
    doc.Session().Update([&](SessionLive& live) { ++live.counters[good ? CounterGoodReplies : CounterFailures]; });
}

TEST_F(ChartTest, AWindowOpenedForAParameterShowsItAndWhatIsAdded) {
    nltConfigDoc doc;
    LoadSample(doc);
    opcTagInfo pressure, other;
    ASSERT_TRUE(doc.FindTagById(102, pressure));
    ASSERT_TRUE(doc.FindTagById(103, other));
    QObject owner;
    ChartRecorder* recorder = ChartRecorder::For(doc, &owner);
    // This parameter is tracked already, yet the view opened for pressure must show only pressure.
    recorder->Track(other);  // charted in another window

    nltChartView view(doc, *recorder, pressure);
    ASSERT_EQ(view.SeriesCount(), 1);
    EXPECT_EQ(view.Series(0)->name().toStdString(), Cp1251ToUtf8(pressure.name));
    EXPECT_NE(view.findChild<QPushButton*>("addParameter"), nullptr);
    // Adding the same parameter twice must still leave just one series for it.
    view.AddParameter(other);
    view.AddParameter(other);
    ASSERT_EQ(view.SeriesCount(), 2);
    EXPECT_EQ(view.Series(1)->name().toStdString(), Cp1251ToUtf8(other.name));
}

// Every series is drawn on the chart's one clock: a parameter added later
// starts at its own time, and series polled together end together.
TEST_F(ChartTest, AParameterAddedLaterStartsAtItsOwnTimeOnTheSharedAxis) {
    nltConfigDoc doc;
    LoadSample(doc);
    opcTagInfo first, later;
    ASSERT_TRUE(doc.FindTagById(102, first));
    ASSERT_TRUE(doc.FindTagById(103, later));
    QObject owner;
    ChartRecorder* recorder = ChartRecorder::For(doc, &owner);
    nltChartView view(doc, *recorder, first);
    StartFakePolling(doc);
    // One tick is one poll cycle: both tags are read, then a single sample is taken for every
    // tracked series.
    auto tick = [&] {
        Read(doc, 102, true, 1);
        Read(doc, 103, true, 2);
        recorder->Sample();
    };
    tick();
    tick();
    // Added after two ticks, so only the last two ticks reach the new series.
    view.AddParameter(later);
    tick();
    tick();
    doc.Session().StopAndWait();

    std::vector<opcPointData> a, b;
    {
        std::lock_guard lock(doc.Mutex());
        a = doc.chartSeries.at(0).points;
        b = doc.chartSeries.at(1).points;
    }
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 2u);
    // Samples taken in the same tick share one position, so the later series lines up with the
    // first one's third and fourth points.
    EXPECT_EQ(b[0].position, a[2].position);
    EXPECT_EQ(b[1].position, a[3].position);
    EXPECT_GT(b[0].position, a[1].position);
    ASSERT_EQ(view.SeriesCount(), 2);
    // The added series is drawn from its own first position, not from zero.
    EXPECT_EQ(view.Series(1)->points().front().x(), b[0].position);
}

// The saved picture is the chart without the window's "Добавить параметр..." button.
TEST_F(ChartTest, TheSavedPictureLeavesOutTheAddButton) {
    nltConfigDoc doc;
    LoadSample(doc);
    opcTagInfo tag;
    ASSERT_TRUE(doc.FindTagById(103, tag));
    QObject owner;
    nltChartView view(doc, *ChartRecorder::For(doc, &owner), tag);
    view.resize(400, 300);
    auto* button = view.findChild<QPushButton*>("addParameter");
    ASSERT_NE(button, nullptr);
    // The picture taken with the button hidden is what the saved file must match.
    button->hide();
    const QImage alone = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->show();
    // The picture must differ with the button shown, otherwise the comparison below could not tell
    // the button was left out.
    ASSERT_NE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), alone);

    QTemporaryDir dir;
    ASSERT_TRUE(view.SaveImage(dir.filePath("chart.png")));
    QImage saved;
    ASSERT_TRUE(saved.load(dir.filePath("chart.png"), "PNG"));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), alone);
    // Saving has to leave the button visible again afterwards.
    EXPECT_FALSE(button->isHidden());
}

TEST_F(ChartTest, StretchesWithoutReadingsAreGapsAndAnIdleChartSaysSo) {
    nltConfigDoc doc;
    LoadSample(doc);
    opcTagInfo tag;
    ASSERT_TRUE(doc.FindTagById(103, tag));
    QObject owner;
    ChartRecorder* recorder = ChartRecorder::For(doc, &owner);
    nltChartView view(doc, *recorder, tag);
    // Before any poll the view shows a message in place of data.
    EXPECT_FALSE(view.Message().isEmpty());  // nothing polled

    StartFakePolling(doc);
    auto tick = [&](bool good, int32_t raw) {
        Read(doc, 103, good, raw);
        recorder->Sample();
    };
    tick(true, 1);
    EXPECT_TRUE(view.Message().isEmpty());
    tick(true, 2);
    // The failed read ends the first stretch, so readings 1 and 2 stay apart from 3.
    tick(false, 0);  // a failed read
    tick(true, 3);
    doc.Session().StopAndWait();
    // Sampling while polling is stopped ends the stretch too, which keeps 3 and 4 apart.
    recorder->Sample();  // polling stopped
    StartFakePolling(doc);
    tick(true, 4);
    doc.Session().StopAndWait();

    auto values = [](QLineSeries* s) {
        std::vector<double> v;
        for (const QPointF& p : s->points()) v.push_back(p.y());
        return v;
    };
    auto shown = [&](int32_t raw) {
        opcTagInfo t = tag;
        t.rawValue = raw;
        return EngineeringValue(t);
    };
    const std::vector<std::vector<double>> expected = {{shown(1), shown(2)}, {shown(3)}, {shown(4)}};
    // A view built afterwards must rebuild the same breaks, so they have to be kept in the
    // recorded data as well as in the open view.
    nltChartView reopened(doc, *recorder, tag);  // built from what was recorded
    for (nltChartView* v : {&view, &reopened}) {
        ASSERT_EQ(v->Stretches(0).size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(values(v->Stretches(0)[i]), expected[i]) << i;
    }
}

// A series keeps its last day whole and thins what lies before it.
TEST(ChartThinning, KeepsTheLastDayAndBoundsTheRest) {
    const double day = ChartRecorder::kFullRateWindow;
    std::vector<opcPointData> points;
    // A point every half unit from 0 to three windows, with value equal to position.
    for (double t = 0; t <= 3 * day; t += 0.5) points.push_back({t, t});
    const double gapStart = 1000.5;  // a stretch starts here: never dropped
    const std::vector<double> keep = {gapStart};
    const size_t cap = 1000;
    // True means points were dropped.
    EXPECT_TRUE(ThinOldPoints(points, keep, day, cap));
    // Points at or after this edge belong to the last full-rate window and must all survive.
    const double edge = points.back().position - day;
    size_t old = 0, recent = 0;
    for (const opcPointData& p : points) (p.position < edge ? old : recent)++;
    EXPECT_LE(old, cap);
    // From edge to the last point at steps of 0.5 that is day / 0.5 intervals plus one point.
    EXPECT_EQ(recent, static_cast<size_t>(day / 0.5) + 1);
    // The oldest point is kept, so the chart still starts where the data starts.
    EXPECT_EQ(points.front().position, 0.0);
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const opcPointData& p) { return p.position == gapStart; }));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const opcPointData& a, const opcPointData& b) { return a.position < b.position; }));
    // Within the bound nothing changes.
    const auto before = points;
    // A second pass finds everything within bounds, returns false and leaves every point
    // untouched.
    EXPECT_FALSE(ThinOldPoints(points, keep, day, cap));
    EXPECT_EQ(points, before);
}

// "Сохранить график...": the picture as PNG and the lines as CSV, whose
// separator and decimal mark follow the locale.
TEST_F(ChartTest, TheChartSavesAsAPictureAndAsATable) {
    nltConfigDoc doc;
    opcTagData pressure;
    pressure.name = "\xc4\xe0\xe2\xeb\xe5\xed\xe8\xe5";  // "Давление" in code page 1251
    pressure.points = {{1.5, 0.0}, {2.25, 0.5}};
    opcTagData current;
    current.name = "I; A";
    current.points = {{-3.0, 0.5}, {4.0, 1.25}};
    doc.chartSeries = {pressure, current};
    nltChartView view(doc, nullptr);
    view.resize(400, 300);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ScopedPrompts scope(&prompts);

    // The dialog returns a name without extension, and the PNG choice adds .png, as the load below
    // shows.
    prompts.files = {dir.filePath("chart")};
    view.SaveAction()->trigger();
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_EQ(prompts.fileDialogs[0].filter, "Изображение PNG (*.png);;Таблица CSV (*.csv)");
    QImage picture;
    ASSERT_TRUE(picture.load(dir.filePath("chart.png"), "PNG"));
    // The picture is taken at the widget's own size.
    EXPECT_EQ(picture.size(), view.size());

    const struct {
        const char* locale;
        const char* csv;
    } cases[] = {
        {"C", "\"Время, с\",Давление,I; A\n0.000,1.5,\n0.500,2.25,-3\n1.250,,4\n"},
        {"ru_RU.UTF-8", "Время, с;Давление;\"I; A\"\n0,000;1,5;\n0,500;2,25;-3\n1,250;;4\n"},
    };
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        // LC_ALL is set before each save, so the separator and decimal mark are taken from the
        // locale at save time.
        prompts.files = {dir.filePath("chart.csv")};
        view.SaveAction()->trigger();
        EXPECT_EQ(QString::fromUtf8(ReadAll(dir.filePath("chart.csv"))), QString::fromUtf8(c.csv)) << c.locale;
    }
    ::unsetenv("LC_ALL");
    // Neither save may have shown an error message.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace nlt
