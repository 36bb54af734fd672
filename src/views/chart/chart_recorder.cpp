#include "chart_recorder.h"

#include <algorithm>
#include <mutex>

#include "modbus/value_codec.h"
#include "model/document.h"

namespace nlt {

ChartRecorder::ChartRecorder(nltConfigDoc& doc, QObject* parent) : QObject(parent), doc_(doc) {
    setObjectName(QStringLiteral("nltChartRecorder"));
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ChartRecorder::Sample);
}

ChartRecorder* ChartRecorder::For(nltConfigDoc& doc, QObject* owner) {
    const auto recorders = owner->findChildren<ChartRecorder*>(QString(), Qt::FindDirectChildrenOnly);
    for (ChartRecorder* r : recorders)
        if (&r->doc_ == &doc) return r;
    return new ChartRecorder(doc, owner);
}

int ChartRecorder::Track(const opcTagInfo& tag) {
    for (const Tracked& t : tracked_)
        if (t.tagId == tag.id) return t.series;

    int series = -1;
    double lastPosition = 0.0;
    bool added = false;
    {
        std::lock_guard lock(doc_.Mutex());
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
    lastGoodReplies_ = doc_.Session().Snapshot().Counter(CounterGoodReplies);
    // A series that already holds points goes on after its last one.
    const auto start = std::chrono::steady_clock::now() -
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::max(0.0, lastPosition)));
    tracked_.push_back({tag.id, series, start});
    if (added) emit seriesAdded(series);
    if (!timer_.isActive()) timer_.start();
    return series;
}

void ChartRecorder::Sample() {
    if (tracked_.empty()) return;
    const SessionSnapshot session = doc_.Session().Snapshot();
    // Nothing has changed since the last tick.
    if (session.generation == seenGeneration_) return;
    seenGeneration_ = session.generation;
    // Any change of the good-reply counter means the poller stored new values.
    const uint32_t good = session.Counter(CounterGoodReplies);
    const bool fresh = good != lastGoodReplies_;
    lastGoodReplies_ = good;
    // Only a running poller stores values; an upload job writes, it does not read.
    if (session.job != SessionJob::Polling || !fresh) return;

    struct NewPoint {
        int series;
        double value;
        double position;
    };
    std::vector<NewPoint> added;
    {
        std::lock_guard lock(doc_.Mutex());
        const auto now = std::chrono::steady_clock::now();
        for (const Tracked& t : tracked_) {
            if (t.series < 0 || static_cast<size_t>(t.series) >= doc_.chartSeries.size()) continue;
            const auto it = std::find_if(doc_.tags.begin(), doc_.tags.end(),
                                         [&](const opcTagInfo& tag) { return tag.id == t.tagId; });
            if (it == doc_.tags.end() || it->status != kStatusGood) continue;
            opcPointData point;
            point.value = EngineeringValue(*it);
            point.position = std::chrono::duration<double>(now - t.start).count();
            doc_.chartSeries[static_cast<size_t>(t.series)].points.push_back(point);
            added.push_back({t.series, point.value, point.position});
        }
    }
    for (const NewPoint& p : added) emit pointAdded(p.series, p.value, p.position);
}

}  // namespace nlt
