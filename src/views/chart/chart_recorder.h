// Collects the values of charted parameters into the document's chartSeries
// while polling runs. One recorder per document, living on the UI thread: on
// a tick that finds the session's generation moved and the poller's good
// replies counted up since the last tick, it reads each charted tag under the
// document lock and appends one point (engineering value, seconds since the
// series began).
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <vector>

#include "model/records.h"

namespace nlt {

class nltConfigDoc;

class ChartRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;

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

signals:
    void seriesAdded(int series);
    void pointAdded(int series, double value, double position);

private:
    struct Tracked {
        int32_t tagId;
        int series;
        std::chrono::steady_clock::time_point start;
    };

    nltConfigDoc& doc_;
    QTimer timer_;
    std::vector<Tracked> tracked_;
    uint32_t lastGoodReplies_ = 0;
    uint64_t seenGeneration_ = UINT64_MAX;  // of the session at the last tick that looked
};

}  // namespace nlt
