/*
 * Wraps a link so that every exchange that sends a request is timed and reported to a FrameTap.
 * TrafficLog is such a tap: KindOf classifies the reply once, FramesOfKind turns the exchange into
 * a request frame and an answer frame, and Count adds the result to the line's and the device's
 * statistics. The ring and the statistics share one mutex, so the job thread that records and the
 * threads that read stay consistent.
 */
#include "link/traffic.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "protocol/frames.h"
#include "protocol/mbap.h"

namespace nlt {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Response times kept for the 95th percentile, per device and for the line.
constexpr size_t kRecentTimes = 1000;

class TappedLink final : public Link {
public:
    TappedLink(std::unique_ptr<Link> link, std::shared_ptr<FrameTap> tap, uint32_t baud)
        : link_(std::move(link)), tap_(std::move(tap)), baud_(baud) {}

    LinkError Open() override { return link_->Open(); }
    void Close() override { link_->Close(); }
    size_t Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) override {
        // The wall clock stamps the frames for display; the steady clock, read on both sides of
        // the exchange, measures the response time so that clock adjustments do not distort it.
        const auto wall = std::chrono::system_clock::now();
        const auto start = SteadyClock::now();
        const size_t got = link_->Exchange(frame, length, send, reply);
        const auto end = SteadyClock::now();
        // An exchange that sent nothing is passed through unreported.
        if (!send) return got;
        TapExchange e;
        e.time = wall;
        e.request.assign(frame, frame + length);
        e.replyLength = got;
        e.reply.assign(reply.begin(), reply.begin() + static_cast<long>(std::min(got, reply.size())));
        double ms = std::chrono::duration<double, std::milli>(end - start).count();
        // Removes the request's own time on a serial line at 11 bits a character: an 8-byte
        // request at 9600 baud takes off 11*1000*8/9600, about 9.17 ms. A baud of 0 skips this,
        // and a negative result is clamped to zero below.
        if (baud_ > 0) ms -= 11.0 * 1000.0 * static_cast<double>(length) / baud_;
        e.responseMs = std::max(0.0, ms);
        e.mbapTransaction = link_->LastMbapTransaction();
        tap_->OnExchange(e);
        return got;
    }
    bool Up() const override { return link_->Up(); }
    LinkError Error() const override { return link_->Error(); }
    std::string Name() const override { return link_->Name(); }
    std::optional<uint16_t> LastMbapTransaction() const override { return link_->LastMbapTransaction(); }
    void LogOpenFailed(const opcDeviceInfo& device) const override { link_->LogOpenFailed(device); }
    void LogOpened(const opcDeviceInfo& device) const override { link_->LogOpened(device); }

private:
    std::unique_ptr<Link> link_;
    std::shared_ptr<FrameTap> tap_;
    uint32_t baud_;
};

// How a reply to a request came out: 0 good, 1 no answer, 2 damaged,
// 3 exception, 4 mismatch.
int KindOf(const TapExchange& e, uint8_t& exception) {
    exception = 0;
    // A request under two bytes, or no reply bytes at all, counts as no answer without asking
    // ClassifyReply.
    if (e.request.size() < 2 || e.replyLength == 0) return 1;
    const ParsedReply r = ClassifyReply(e.request.data(), e.reply.data(), e.replyLength);
    switch (r.outcome) {
        case ReplyOutcome::ReplyGood: return 0;
        case ReplyOutcome::ReplyNone: return 1;
        case ReplyOutcome::ReplyCrcError:
        case ReplyOutcome::ReplyTooLong: return 2;
        case ReplyOutcome::ReplyException: exception = r.exceptionCode; return 3;
        case ReplyOutcome::ReplyMismatch: return 4;
    }
    // Reached only for an outcome value outside the listed cases, which is treated as a mismatch.
    return 4;
}

// The answer is stamped responseMs after the request. Kind 1 makes it a NoAnswer frame, and any
// kind but 0 sets error.
std::array<TrafficFrame, 2> FramesOfKind(const TapExchange& e, int kind) {
    std::array<TrafficFrame, 2> frames;
    TrafficFrame& request = frames[0];
    request.time = e.time;
    request.direction = TrafficDirection::Request;
    request.bytes = e.request;
    TrafficFrame& answer = frames[1];
    answer.time = e.time + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double, std::milli>(e.responseMs));
    answer.direction = kind == 1 ? TrafficDirection::NoAnswer : TrafficDirection::Reply;
    answer.bytes = e.reply;
    answer.request = e.request;
    answer.responseMs = e.responseMs;
    answer.error = kind != 0;
    return frames;
}

// The nearest-rank 95th percentile of the times (0 for none). Worked out when
// the statistics are asked for, not on every exchange.
double P95(const std::deque<double>& recent) {
    if (recent.empty()) return 0;
    std::vector<double> sorted(recent.begin(), recent.end());
    // The nearest rank is ceil(n*95/100), made zero-based: 1000 times give index 949, 20 give 18,
    // one gives 0.
    const size_t at = (sorted.size() * 95 + 99) / 100 - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(at), sorted.end());
    return sorted[at];
}

}  // namespace

std::unique_ptr<Link> TapLink(std::unique_ptr<Link> link, std::shared_ptr<FrameTap> tap, uint32_t baud) {
    // Without a tap the link is returned unwrapped, so it pays nothing per exchange.
    if (!tap) return link;
    return std::make_unique<TappedLink>(std::move(link), std::move(tap), baud);
}

std::array<TrafficFrame, 2> FramesOf(const TapExchange& e) {
    uint8_t exception = 0;
    return FramesOfKind(e, KindOf(e, exception));
}

namespace {

// The ADU an RTU frame stands for (its CRC dropped); empty for no frame.
std::vector<uint8_t> AduOf(uint16_t transaction, const std::vector<uint8_t>& rtu) {
    // Frames under three bytes are returned unchanged, so an empty no-answer frame stays empty.
    if (rtu.size() < 3) return rtu;
    const MbapRequest adu = BuildMbapRequest(transaction, rtu.data(), rtu.size());
    return std::vector<uint8_t>(adu.begin(), adu.end());
}

}  // namespace

std::array<TrafficFrame, 2> WireFramesOf(const TapExchange& e) {
    std::array<TrafficFrame, 2> frames = FramesOf(e);
    if (!e.mbapTransaction) return frames;
    for (TrafficFrame& f : frames) {
        f.mbap = true;
        f.bytes = AduOf(*e.mbapTransaction, f.bytes);
        // The kept request is converted too, so that a reply is decoded against the ADU it
        // answers.
        f.request = AduOf(*e.mbapTransaction, f.request);
    }
    return frames;
}

FrameMeaning MeaningOf(const TrafficFrame& frame) {
    // ADU frames go to the MBAP decoders; a NoAnswer frame, marked or not, falls through to the
    // no-answer text.
    if (frame.mbap && frame.direction == TrafficDirection::Request) return DecodeMbapRequest(frame.bytes);
    if (frame.mbap && frame.direction == TrafficDirection::Reply) return DecodeMbapReply(frame.bytes, frame.request);
    switch (frame.direction) {
        case TrafficDirection::Request: return DecodeRequest(frame.bytes);
        case TrafficDirection::Reply: return DecodeReply(frame.bytes, frame.request);
        case TrafficDirection::NoAnswer: break;
    }
    // The wait is rounded to the nearest millisecond: 12.4 gives 12, 12.5 gives 13.
    return NoAnswerMeaning(static_cast<unsigned>(frame.responseMs + 0.5));
}

std::string TrafficText(const TrafficFrame& frame) { return TrafficText(frame, MeaningOf(frame).text); }

std::string TrafficText(const TrafficFrame& frame, std::string_view meaning) {
    const auto since = frame.time.time_since_epoch();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(frame.time);
    // The milliseconds past the whole second come from the epoch count, since to_time_t keeps
    // whole seconds only.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    const char* arrow = frame.direction == TrafficDirection::Request ? "->"
                        : frame.direction == TrafficDirection::Reply ? "<-"
                                                                      : "--";
    std::string line = std::string(stamp) + " " + arrow + " ";
    if (!frame.bytes.empty()) line += HexBytes(frame.bytes) + "  ";
    line += meaning;
    // Only a Reply gets the time suffix; for a NoAnswer frame MeaningOf already puts the wait in
    // the meaning.
    if (frame.direction == TrafficDirection::Reply) {
        char time[32];
        std::snprintf(time, sizeof time, " (%.1f ms)", frame.responseMs);
        line += time;
    }
    return line;
}

uint64_t ExchangeStatistics::ExceptionCount() const {
    uint64_t n = 0;
    for (const auto& [code, count] : exceptions) n += count;
    return n;
}

// At least two, so that the request and the answer pushed for one exchange fit together; 0 or 1
// becomes 2.
TrafficLog::TrafficLog(size_t capacity) : capacity_(std::max<size_t>(capacity, 2)) {}

// A timeout (kind 1) counts toward requests and timeouts but adds nothing to the response times.
void TrafficLog::Count(ExchangeStatistics& s, Times& times, const TapExchange& e, int kind, uint8_t exception) {
    ++s.requests;
    switch (kind) {
        case 0: ++s.good; break;
        case 1: ++s.timeouts; break;
        case 2: ++s.crcErrors; break;
        case 3: ++s.exceptions[exception]; break;
        default: ++s.mismatches; break;
    }
    if (kind == 1) return;
    const double ms = e.responseMs;
    s.lastMs = ms;
    // The first timed reply seeds both min and max; after that they only widen.
    s.minMs = s.timed == 0 ? ms : std::min(s.minMs, ms);
    s.maxMs = s.timed == 0 ? ms : std::max(s.maxMs, ms);
    ++s.timed;
    times.sum += ms;
    s.meanMs = times.sum / static_cast<double>(s.timed);
    times.recent.push_back(ms);
    if (times.recent.size() > kRecentTimes) times.recent.pop_front();
}

void TrafficLog::Push(TrafficFrame frame) {
    // Numbers are consecutive from 1 and never reused, even after ClearFrames, which FramesAfter
    // relies on to index the ring.
    frame.number = next_++;
    frames_.push_back(std::move(frame));
    // The oldest frames leave first: at capacity 100000, the 100001st push drops frame 1 and
    // dropped_ becomes 1.
    while (frames_.size() > capacity_) {
        frames_.pop_front();
        ++dropped_;
    }
}

void TrafficLog::OnExchange(const TapExchange& e) {
    uint8_t exception = 0;
    const int kind = KindOf(e, exception);
    // The request's first byte is the device address; an empty request is counted under address 0.
    const uint8_t device = e.request.empty() ? 0 : e.request[0];
    std::array<TrafficFrame, 2> frames = FramesOfKind(e, kind);
    // Classification and frame building happen before the lock, which then covers both counts and
    // both pushes together.
    std::lock_guard lock(mutex_);
    Count(statistics_.line, lineTimes_, e, kind, exception);
    Count(statistics_.devices[device], deviceTimes_[device], e, kind, exception);
    Push(std::move(frames[0]));
    Push(std::move(frames[1]));
}

std::vector<TrafficFrame> TrafficLog::FramesAfter(uint64_t after, size_t max) const {
    std::lock_guard lock(mutex_);
    std::vector<TrafficFrame> out;
    if (frames_.empty() || frames_.back().number <= after) return out;
    const uint64_t first = frames_.front().number;
    // Numbers in the ring are consecutive, so the index is the number minus the front's: with
    // frame 101 at the front and after = 150, copying starts at index 50, frame 151. An after
    // older than the front starts at the oldest frame.
    size_t from = after < first ? 0 : static_cast<size_t>(after - first + 1);
    for (size_t i = from; i < frames_.size() && out.size() < max; ++i) out.push_back(frames_[i]);
    return out;
}

uint64_t TrafficLog::LastNumber() const {
    std::lock_guard lock(mutex_);
    // next_ is one past the last number given out, so this is 0 before any frame and unchanged by
    // ClearFrames.
    return next_ - 1;
}

uint64_t TrafficLog::Dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void TrafficLog::ClearFrames() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

TrafficStatistics TrafficLog::Statistics() const {
    std::lock_guard lock(mutex_);
    TrafficStatistics out = statistics_;
    out.line.p95Ms = P95(lineTimes_.recent);
    for (auto& [device, s] : out.devices)
        if (auto it = deviceTimes_.find(device); it != deviceTimes_.end()) s.p95Ms = P95(it->second.recent);
    return out;
}

void TrafficLog::ResetStatistics() {
    std::lock_guard lock(mutex_);
    // Only counts and times are reset; the ring, the numbering and the dropped count stay.
    statistics_ = TrafficStatistics{};
    lineTimes_ = Times{};
    deviceTimes_.clear();
}

}  // namespace nlt
