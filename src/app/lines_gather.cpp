/*
 * Builds the rows of a line overview, one LineRow per line key. Lines already in use are taken
 * from LinesInUse, with their holders by name. Each open document is then matched to the line its
 * session name holds, else the key of its device. It gets one row per device address, with
 * statistics and a state. Per document and address, tracks_ carries the last answer and
 * request-count samples from one call to the next. These give silence time and requests per
 * second. Holders matched to no document become OtherJob rows.
 */
#include "lines_gather.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "document.h"
#include "link/port_map.h"
#include "link/shared_line.h"
#include "link/traffic.h"
#include "link_indicator.h"
#include "session/open_document.h"

namespace nlt {

namespace {

// The requests per second are counted over this much of the recent past.
constexpr std::chrono::seconds kRateWindow{3};

// The device addresses of a document's parameters, in order.
std::set<uint8_t> AddressesOf(const nltConfigDoc& doc) {
    // Takes the document's mutex while reading tags. Groups are skipped, and the set drops
    // duplicate addresses and sorts them.
    std::set<uint8_t> addresses;
    std::lock_guard lock(doc.Mutex());
    for (const opcTagInfo& tag : doc.tags)
        if (tag.kind != kKindGroup) addresses.insert(tag.deviceAddress);
    return addresses;
}

// Every kind of failed exchange counts as one error.
uint64_t Errors(const ExchangeStatistics& s) { return s.timeouts + s.crcErrors + s.mismatches + s.ExceptionCount(); }

// True when the snapshot lists `address` among its resting devices.
bool Resting(const SessionSnapshot& s, uint8_t address) {
    return std::any_of(s.resting.begin(), s.resting.end(), [&](const RestingDevice& d) { return d.address == address; });
}

}  // namespace

// Uses default link options, so two documents naming the same device get the same key.
std::string LinesGatherer::DocumentLineKey(const nltConfigDoc& doc) { return LineKeyOf(doc.GetDevice(), LinkOptions{}); }

// Splits "kind:rest" at the first colon. For tcp, rest is split at its last colon, so "tcp:a:b"
// shows as "a, b". Otherwise a nonzero PortNumberForPath gives "COMn (rest)", else rest alone. A
// key with no colon yields an empty rest.
QString LinesGatherer::LineName(const std::string& key) {
    const size_t colon = key.find(':');
    const std::string kind = key.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : key.substr(colon + 1);
    if (kind == "tcp") {
        const size_t framing = rest.rfind(':');
        if (framing == std::string::npos) return QString::fromStdString(rest);
        return QStringLiteral("%1, %2").arg(QString::fromStdString(rest.substr(0, framing)),
                                             QString::fromStdString(rest.substr(framing + 1)));
    }
    if (const unsigned port = PortNumberForPath(rest); port != 0)
        return QStringLiteral("COM%1 (%2)").arg(port).arg(QString::fromStdString(rest));
    return QString::fromStdString(rest);
}

std::vector<LineRow> LinesGatherer::Gather(const std::vector<std::shared_ptr<nltDocument>>& documents,
                                           Clock::time_point now) {
    // A map keyed by line key, so the result comes out sorted by key with one row per line.
    std::map<std::string, LineRow> lines;
    // The holders of each line in use not yet matched to a document.
    std::map<std::string, std::vector<std::string>> holders;
    for (const LineInUse& used : LinesInUse()) {
        LineRow& line = lines[used.key];
        line.key = used.key;
        line.inUse = true;
        line.up = used.up;
        // Kept by copy: takeHolder removes names from it as documents are matched.
        holders[used.key] = used.owners;
    }
    // Removes one occurrence of `name`, so each holder entry is matched to at most one document.
    auto takeHolder = [&](const std::string& key, const std::string& name) {
        auto it = holders.find(key);
        if (it == holders.end()) return false;
        auto owner = std::find(it->second.begin(), it->second.end(), name);
        if (owner == it->second.end()) return false;
        it->second.erase(owner);
        return true;
    };

    // Rebuilt on each call and swapped into tracks_ at the end, so tracks of closed documents are
    // dropped.
    std::map<std::pair<quintptr, int>, Track> tracks;
    for (const std::shared_ptr<nltDocument>& document : documents) {
        const nltConfigDoc& doc = document->Doc();
        const DeviceSession& session = doc.Session();
        // The line its job holds; else the one its record names.
        std::string key = DocumentLineKey(doc);
        const std::string name = session.Name();
        // When the document's own key does not hold its session name, the first other line that
        // does becomes its line.
        if (!takeHolder(key, name))
            for (auto& [heldKey, owners] : holders)
                if (takeHolder(heldKey, name)) {
                    key = heldKey;
                    break;
                }
        // Creates the line if it is not in use.
        LineRow& line = lines[key];
        line.key = key;

        const SessionSnapshot s = session.Snapshot();
        // A document without traffic gets empty statistics, so its counts are zero.
        const TrafficStatistics statistics = document->Traffic() ? document->Traffic()->Statistics() : TrafficStatistics{};
        // The document's address serves as its id, stable while the document is open.
        const quintptr id = reinterpret_cast<quintptr>(document.get());
        const std::set<uint8_t> addresses = AddressesOf(doc);
        std::vector<std::optional<uint8_t>> devices(addresses.begin(), addresses.end());
        // A document with no parameters still gets one row, with no address.
        if (devices.empty()) devices.push_back(std::nullopt);
        for (const std::optional<uint8_t>& address : devices) {
            LineDeviceRow row;
            row.document = id;
            row.title = document->Title();
            row.address = address;
            ExchangeStatistics exchange;
            if (address)
                if (auto it = statistics.devices.find(*address); it != statistics.devices.end()) exchange = it->second;
            row.errors = Errors(exchange);
            // lastResponseMs is set only when at least one exchange was timed.
            if (exchange.timed > 0) row.lastResponseMs = exchange.lastMs;

            // -1 stands for the address-less row, apart from real addresses 0 to 255.
            const std::pair<quintptr, int> trackKey{id, address ? *address : -1};
            auto old = tracks_.find(trackKey);
            Track track = old != tracks_.end() ? std::move(old->second) : Track{};
            const bool running = s.job == SessionJob::Polling;
            // Silence counts from the start of a poll, or from the last answer.
            if (running && !track.running) track.lastAnswer = now;
            // A change in the good-answer count means an answer arrived since the last call.
            if (exchange.good != track.good) {
                track.good = exchange.good;
                track.lastAnswer = now;
            }
            track.running = running;
            // A request count lower than the last sample means the counters restarted, so older
            // samples are discarded.
            if (!track.requests.empty() && track.requests.back().second > exchange.requests) track.requests.clear();
            // The while loop keeps at least two samples and drops the oldest while the second is 3
            // s old or more. With samples at 0, 1, 2 and 3.5 s, the call at 4 s drops the 0 s
            // sample, so the window spans a little over 3 s.
            track.requests.emplace_back(now, exchange.requests);
            while (track.requests.size() > 2 && now - track.requests[1].first >= kRateWindow) track.requests.pop_front();

            switch (s.job) {
                case SessionJob::Polling: {
                    // Silent when the device is resting, or when the link is down after
                    // consecutive failures.
                    const bool silent = (address && Resting(s, *address)) ||
                                        (!s.LinkUp() && s.Counter(CounterConsecutiveFailures) > 0);
                    // PortLost comes before Silent, Silent before Answering, and Waiting is what
                    // remains.
                    if (s.portLost) row.state = LineDeviceState::PortLost;
                    else if (silent) row.state = LineDeviceState::Silent;
                    else if (s.LinkUp()) row.state = LineDeviceState::Answering;
                    else row.state = LineDeviceState::Waiting;
                    if (row.state == LineDeviceState::Silent)
                        row.silentSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - track.lastAnswer).count();
                    const auto span = track.requests.back().first - track.requests.front().first;
                    const double seconds = std::chrono::duration<double>(span).count();
                    // Requests per second across the sample window, for example 30 requests over 3
                    // s gives 10. A span under 0.05 s, such as a single sample, gives 0.
                    row.requestsPerSecond =
                        seconds > 0.05 ? static_cast<double>(track.requests.back().second - track.requests.front().second) / seconds
                                       : 0.0;
                    break;
                }
                case SessionJob::Upload: row.state = LineDeviceState::Uploading; break;
                case SessionJob::Reading: row.state = LineDeviceState::Reading; break;
                case SessionJob::Writing: row.state = LineDeviceState::Writing; break;
                case SessionJob::None:
                    // With no job, a recorded open error makes the row NotOpened, with its cause.
                    row.state = s.openError != LinkError::None ? LineDeviceState::NotOpened : LineDeviceState::Stopped;
                    row.cause = LinkErrorCause(s.openError);
                    break;
            }
            // Stored under the same key, so the next call resumes from this track.
            tracks[trackKey] = std::move(track);
            line.devices.push_back(std::move(row));
        }
    }
    tracks_ = std::move(tracks);  // closed documents are forgotten

    // Holders that are no open document (a scan, say) are named as they are.
    for (const auto& [key, owners] : holders)
        for (const std::string& owner : owners) {
            // Rows for holders left unmatched carry only their holder's name and the OtherJob
            // state.
            LineDeviceRow row;
            row.title = QString::fromStdString(owner);
            row.state = LineDeviceState::OtherJob;
            lines[key].devices.push_back(std::move(row));
        }

    std::vector<LineRow> rows;
    rows.reserve(lines.size());
    // Display names are made last, once every line key is known.
    for (auto& [key, line] : lines) {
        line.name = LineName(key);
        rows.push_back(std::move(line));
    }
    return rows;
}

}  // namespace nlt
