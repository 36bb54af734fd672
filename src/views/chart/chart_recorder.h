// Collects the values of charted parameters into the document's chartSeries
// while polling runs. One recorder per document, living on the UI thread: on
// a tick that finds the session's generation moved and the poller's good
// replies counted up since the last tick, it reads each charted tag under the
// document lock and appends one point (engineering value, seconds on the
// chart's clock: one time axis for every series of the document, so a
// parameter charted later starts at its own time and series polled together
// end together). A tick that finds polling stopped or the tag's last read
// failed breaks the line: the next point starts a new stretch. Each series
// keeps its last day at full rate; older points are thinned.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/records.h"

namespace nlt {

class nltConfigDoc;

// Bounds a series: the points within `window` of the newest one stay as they
// are; while more than `oldCap` points lie before that, every second one of
// them is dropped. The oldest point and the points listed in `keep` (positions
// where a stretch of the line starts) are never dropped. Returns true when
// points were dropped. Points are in ascending position.
bool ThinOldPoints(std::vector<opcPointData>& points, const std::vector<double>& keep, double window,
                   size_t oldCap);

class ChartRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;
    // Seconds kept at full rate, and the most points kept before that.
    static constexpr double kFullRateWindow = 24.0 * 3600.0;
    static constexpr size_t kThinnedCap = 4096;

    ChartRecorder(nltConfigDoc& doc, QObject* parent);

    // The recorder of `doc` among the children of `owner`, created on first use.
    static ChartRecorder* For(nltConfigDoc& doc, QObject* owner);

    nltConfigDoc& Document() const { return doc_; }

    // Charts `tag`: adds a series named after it to the document's chartSeries
    // unless one of that name is there already, and records its values from now
    // on. Returns the series' position in chartSeries.
    int Track(const opcTagInfo& tag);

    // One tick (the timer calls it; tests may too).
    void Sample();

    // Positions of the series' points that start a new stretch of the line
    // (after polling stopped or reads failed), ascending.
    std::vector<double> Breaks(int series) const;

signals:
    void seriesAdded(int series);
    // `startsStretch`: the line is not drawn from the previous point to this one.
    void pointAdded(int series, double value, double position, bool startsStretch);
    // Old points of the series were thinned: views read it anew.
    void seriesThinned(int series);

private:
    struct Tracked {
        int32_t tagId;
        int series;
        bool gap = false;  // the next point starts a new stretch
    };

    nltConfigDoc& doc_;
    QTimer timer_;
    std::vector<Tracked> tracked_;
    // Time 0 of the chart's axis: set by the first tracking so that it goes on
    // after every point the document's series hold.
    std::optional<std::chrono::steady_clock::time_point> origin_;
    std::vector<std::vector<double>> breaks_;  // by series position
    uint32_t lastGoodReplies_ = 0;
    uint64_t seenGeneration_ = UINT64_MAX;  // of the session at the last tick that looked
};

}  // namespace nlt
