/*
 * Records polled tag values into the document's chartSeries and reports them to views through
 * signals. Track finds or appends a tag's series under the document lock, sets the shared clock
 * origin and starts the timer. Sample then appends one point per tracked tag, but only on ticks
 * where both the session generation and the good-reply counter have moved. Stretch starts are kept
 * per series in breaks_, indexed like chartSeries. ThinOldPoints bounds each series while keeping
 * those starts. Signals are emitted after the lock is released, so a slot that locks the document
 * again, as the view's Rebuild does, runs with the lock free.
 */
#include "chart_recorder.h"

#include <algorithm>
#include <mutex>

#include "model/value_codec.h"
#include "session/open_document.h"

namespace nlt {

// Works in place. Each pass compacts the old prefix with the write index `out`, keeping even
// indices and breaks, until at most oldCap old points remain or a pass drops nothing. For example,
// 10 old points, a cap of 4 and no breaks: the first pass keeps indices 0, 2, 4, 6 and 8 (5
// points), and the second keeps 3 of those.
bool ThinOldPoints(std::vector<opcPointData>& points, const std::vector<double>& keep, double window,
                   size_t oldCap) {
    if (points.size() < 2) return false;
    // Points before `edge` count as old; lower_bound returns the index of the first point at or
    // after it, which equals the number of old points.
    const double edge = points.back().position - window;
    auto old = [&] {
        return static_cast<size_t>(std::lower_bound(points.begin(), points.end(), edge,
                                                    [](const opcPointData& p, double x) { return p.position < x; }) -
                                   points.begin());
    };
    size_t oldCount = old();
    if (oldCount <= oldCap) return false;
    while (oldCount > oldCap) {
        // Drop every second old point after the first, except where a stretch starts.
        size_t out = 1;
        for (size_t i = 1; i < oldCount; ++i) {
            // binary_search needs `keep` ascending; the recorder's breaks are appended in growing
            // position order.
            const bool kept = (i % 2 == 0) || std::binary_search(keep.begin(), keep.end(), points[i].position);
            if (kept) points[out++] = points[i];
        }
        // When every odd-index point is a break, nothing can go and the old prefix may stay above
        // the cap; stopping here keeps the loop from spinning.
        if (out == oldCount) break;  // nothing left to drop
        // Removes the leftover slots of the compacted prefix; the recent points move down behind
        // the kept ones in their original order.
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(out),
                     points.begin() + static_cast<std::ptrdiff_t>(oldCount));
        oldCount = out;
    }
    return true;
}

// The timer is only started by Track, so a recorder with no tracked tags never ticks.
ChartRecorder::ChartRecorder(nltConfigDoc& doc, QObject* parent) : QObject(parent), doc_(doc) {
    setObjectName(QStringLiteral("nltChartRecorder"));
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ChartRecorder::Sample);
}

// Matches by document address among direct children only, so each owner holds at most one recorder
// per document, and a new one is parented to `owner`.
ChartRecorder* ChartRecorder::For(nltConfigDoc& doc, QObject* owner) {
    const auto recorders = owner->findChildren<ChartRecorder*>(QString(), Qt::FindDirectChildrenOnly);
    for (ChartRecorder* r : recorders)
        if (&r->doc_ == &doc) return r;
    return new ChartRecorder(doc, owner);
}

// A tag already tracked returns its series unchanged. Otherwise the series is matched by name, so
// a series loaded from a file is continued rather than duplicated.
int ChartRecorder::Track(const opcTagInfo& tag) {
    for (const Tracked& t : tracked_)
        if (t.tagId == tag.id) return t.series;

    int series = -1;
    double lastPosition = 0.0;
    double latest = 0.0;  // the last point of any series
    bool added = false;
    {
        std::lock_guard lock(doc_.Mutex());
        for (const opcTagData& s : doc_.chartSeries)
            if (!s.points.empty()) latest = std::max(latest, s.points.back().position);
        for (size_t i = 0; i < doc_.chartSeries.size(); ++i) {
            if (doc_.chartSeries[i].name == tag.name) {
                series = static_cast<int>(i);
                if (!doc_.chartSeries[i].points.empty()) lastPosition = doc_.chartSeries[i].points.back().position;
                break;
            }
        }
        if (series < 0) {
            opcTagData data;
            data.name = tag.name;
            doc_.chartSeries.push_back(std::move(data));
            series = static_cast<int>(doc_.chartSeries.size()) - 1;
            added = true;
        }
    }
    // Sets the baseline so that replies counted before tracking do not make the next tick record a
    // point.
    lastGoodReplies_ = doc_.Session().Snapshot().Counter(CounterGoodReplies);
    // The chart's clock goes on after every point the series hold already
    // (read from a file, or recorded before).
    const auto now = std::chrono::steady_clock::now();
    // Negative ages clamp to zero, so an origin is never placed after now.
    const auto ago = [&](double seconds) {
        return now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(std::max(0.0, seconds)));
    };
    // Only the first tracking sets the origin: if the latest point in any series is at 120 s, the
    // clock reads 120 s now and new points follow it.
    if (!origin_) origin_ = ago(latest);
    // A series whose own last point is later than the current clock pulls the origin further back,
    // so its new points come after its old ones.
    if (std::chrono::duration<double>(now - *origin_).count() < lastPosition) origin_ = ago(lastPosition);
    // Points recorded before (an earlier tracking) are not joined to the new ones.
    tracked_.push_back({tag.id, series, lastPosition > 0.0});
    // Keeps breaks_ at least as long as the highest series index in use.
    if (breaks_.size() <= static_cast<size_t>(series)) breaks_.resize(static_cast<size_t>(series) + 1);
    if (added) emit seriesAdded(series);
    if (!timer_.isActive()) timer_.start();
    return series;
}

void ChartRecorder::Sample() {
    if (tracked_.empty()) return;
    const SessionSnapshot session = doc_.Session().Snapshot();
    // Nothing has changed since the last tick.
    if (session.generation == seenGeneration_) return;
    // Stored before the checks below, so a tick that finds polling stopped is not looked at again
    // until the generation moves.
    seenGeneration_ = session.generation;
    // Any change of the good-reply counter means the poller stored new values.
    const uint32_t good = session.Counter(CounterGoodReplies);
    const bool fresh = good != lastGoodReplies_;
    lastGoodReplies_ = good;
    // Only a running poller stores values; an upload job writes, it does not read.
    if (session.job != SessionJob::Polling) {
        // Every line gets a gap, so the first point after polling resumes starts a new stretch.
        for (Tracked& t : tracked_) t.gap = true;
        return;
    }

    struct NewPoint {
        int series;
        double value;
        double position;
        bool startsStretch;
    };
    std::vector<NewPoint> added;
    std::vector<int> thinned;
    {
        std::lock_guard lock(doc_.Mutex());
        const auto now = std::chrono::steady_clock::now();
        for (Tracked& t : tracked_) {
            if (t.series < 0 || static_cast<size_t>(t.series) >= doc_.chartSeries.size()) continue;
            const auto it = std::find_if(doc_.tags.begin(), doc_.tags.end(),
                                         [&](const opcTagInfo& tag) { return tag.id == t.tagId; });
            // A tag no longer in the document is skipped without marking a gap.
            if (it == doc_.tags.end()) continue;
            if (it->status != kStatusGood) {
                t.gap = true;
                continue;
            }
            // Without a new good reply there is nothing new to store; the gap flag stays as it
            // was.
            if (!fresh) continue;
            opcPointData point;
            point.value = EngineeringValue(*it);
            point.position = std::chrono::duration<double>(now - *origin_).count();
            auto& points = doc_.chartSeries[static_cast<size_t>(t.series)].points;
            auto& breaks = breaks_[static_cast<size_t>(t.series)];
            // The first point of an empty series needs no break.
            const bool startsStretch = t.gap && !points.empty();
            if (startsStretch) breaks.push_back(point.position);
            t.gap = false;
            points.push_back(point);
            added.push_back({t.series, point.value, point.position, startsStretch});
            if (ThinOldPoints(points, breaks, kFullRateWindow, kThinnedCap)) {
                // Breaks before the oldest point kept no longer start anything.
                const double first = points.front().position;
                // Breaks stay ascending, so every break older than the first surviving point sits
                // at the front.
                breaks.erase(breaks.begin(), std::lower_bound(breaks.begin(), breaks.end(), first));
                thinned.push_back(t.series);
            }
        }
    }
    // Emitted outside the lock, in the order the points were taken.
    for (const NewPoint& p : added) emit pointAdded(p.series, p.value, p.position, p.startsStretch);
    for (int series : thinned) emit seriesThinned(series);
}

// Returns a copy, empty for an unknown series.
std::vector<double> ChartRecorder::Breaks(int series) const {
    if (series < 0 || static_cast<size_t>(series) >= breaks_.size()) return {};
    return breaks_[static_cast<size_t>(series)];
}

}  // namespace nlt
