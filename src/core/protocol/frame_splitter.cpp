#include "protocol/frame_splitter.h"

#include <algorithm>

#include "protocol/crc.h"
#include "protocol/frames.h"

namespace nlt {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A buffer this long without a frame in it loses its oldest bytes as noise.
constexpr size_t kMostHeld = 2 * kMaxRtuFrameSize;

}  // namespace

const char* LineDirectionName(LineDirection direction) {
    switch (direction) {
        case LineDirection::Request: return "request";
        case LineDirection::Reply: return "reply";
        case LineDirection::Unknown: return "noise";
        case LineDirection::NoAnswer: return "no answer";
    }
    return "noise";
}

FrameSplitter::FrameSplitter(uint32_t baudRate, milliseconds answerWindow, milliseconds frameEnd)
    : charTime_(duration_cast<nanoseconds>(RtuCharacterTime(baudRate))),
      gap_(duration_cast<nanoseconds>(RtuInterFrameGap(baudRate))),
      answerWindow_(answerWindow),
      frameEnd_(std::max<nanoseconds>(frameEnd, gap_)) {}

void FrameSplitter::Feed(std::span<const uint8_t> bytes, Clock::time_point at) {
    if (bytes.empty()) return;
    if (buf_.empty()) {
        Unanswered(at);
    } else {
        // The bytes of this read took their own time on the line before it returned.
        const nanoseconds silence = (at - last_) - charTime_ * static_cast<int64_t>(bytes.size());
        if (silence >= gap_) marks_.push_back(buf_.size());
    }
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
    arrival_.insert(arrival_.end(), bytes.size(), at);
    last_ = at;
    Cut(false);
}

void FrameSplitter::Idle(Clock::time_point now) {
    if (!buf_.empty() && now - last_ >= frameEnd_) Cut(true);
    if (buf_.empty()) Unanswered(now);
}

void FrameSplitter::Finish(Clock::time_point now) {
    Cut(true);
    GiveUp(now);
}

void FrameSplitter::GiveUp(Clock::time_point now) {
    if (!pending_) return;
    const auto waited = duration_cast<milliseconds>(now - pending_->end);
    LineFrame f;
    f.number = next_++;
    f.direction = LineDirection::NoAnswer;
    f.time = now;
    f.answers = pending_->number;
    f.meaning = NoAnswerMeaning(static_cast<unsigned>(std::max<int64_t>(waited.count(), 0)));
    out_.push_back(std::move(f));
    pending_.reset();
}

std::vector<LineFrame> FrameSplitter::Take() {
    std::vector<LineFrame> taken;
    taken.swap(out_);
    return taken;
}

void FrameSplitter::Unanswered(Clock::time_point now) {
    if (pending_ && now - pending_->end >= answerWindow_) GiveUp(now);
}

bool FrameSplitter::FitsPending(const uint8_t* frame) const {
    return pending_ && frame[0] == pending_->bytes[0] && (frame[1] & 0x7F) == pending_->bytes[1];
}

FrameSplitter::Match FrameSplitter::TryAt(size_t at) const {
    const size_t have = buf_.size() - at;
    const uint8_t* b = buf_.data() + at;
    Match none;
    if (have < 2) return {Match::NeedMore};

    struct Candidate {
        size_t length;  // 0: not known yet
        LineDirection direction;
    };
    Candidate c[2];
    size_t n = 0;
    const uint8_t function = b[1];
    const FunctionInfo* info = FindFunction(function);
    // Request and echo of one shape (05, 06): the device and function decide below.
    const bool echoLikeRequest =
        info != nullptr && info->request == RequestShape::AddressValue && info->reply == ReplyShape::Echo;
    if ((function & 0x80) != 0) {
        c[n++] = {5, LineDirection::Reply};
    } else if (info != nullptr) {
        c[n++] = {RequestLengthByShape(b, have), LineDirection::Request};
        if (!echoLikeRequest) {
            const size_t reply = info->reply == ReplyShape::Echo ? kRequestFrameSize : have >= 3 ? 5u + b[2] : 0u;
            c[n++] = {reply, LineDirection::Reply};
        }
    } else {
        return none;
    }

    bool needMore = false;
    std::optional<Match> found;
    for (size_t i = 0; i < n; ++i) {
        const size_t length = c[i].length;
        if (length > kMaxRtuFrameSize) continue;
        if (length == 0 || length > have) {
            needMore = true;
            continue;
        }
        if (!FrameCrcValid(b, length)) continue;
        LineDirection direction = c[i].direction;
        // The same bytes fit both shapes (05 and 06, or a read reply of 8
        // bytes): the reply of the request waiting when it is that request's.
        if (direction == LineDirection::Request && FitsPending(b) &&
            (echoLikeRequest || ExpectedReplyLength(pending_->bytes.data(), b, length) == length))
            direction = LineDirection::Reply;
        const Match m{Match::Complete, length, direction};
        // Of two shapes that both hold, the one the waiting request calls for.
        if (!found || (direction == LineDirection::Reply && FitsPending(b))) found = m;
    }
    if (found) return *found;
    return needMore ? Match{Match::NeedMore} : none;
}

void FrameSplitter::Cut(bool final) {
    while (!buf_.empty()) {
        const Match first = TryAt(0);
        if (first.status == Match::Complete) {
            Emit(first.length, first.direction);
            continue;
        }
        // Where the bytes at the front form no frame (yet), they end at the
        // next silence or at the next frame whose CRC agrees, whichever is first.
        size_t boundary = buf_.size();
        for (size_t m : marks_)
            if (m > 0) {
                boundary = m;
                break;
            }
        size_t cut = 0;
        if (first.status == Match::NeedMore && boundary < buf_.size()) {
            // An incomplete frame followed by a silence: cut there when a frame starts after it.
            if (TryAt(boundary).status == Match::Complete) cut = boundary;
        } else if (first.status == Match::Invalid) {
            for (size_t k = 1; k < boundary && cut == 0; ++k)
                if (TryAt(k).status == Match::Complete) cut = k;
            if (cut == 0 && boundary < buf_.size()) cut = boundary;
        }
        if (cut == 0 && final) {
            for (size_t k = 1; k < buf_.size() && cut == 0; ++k)
                if (TryAt(k).status == Match::Complete) cut = k;
            if (cut == 0) cut = buf_.size();
        }
        if (cut == 0 && buf_.size() > kMostHeld) cut = buf_.size() - kMaxRtuFrameSize;
        if (cut == 0) return;
        EmitBroken(cut);
    }
}

void FrameSplitter::Drop(size_t length) {
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length));
    arrival_.erase(arrival_.begin(), arrival_.begin() + static_cast<std::ptrdiff_t>(length));
    std::vector<size_t> kept;
    for (size_t m : marks_)
        if (m > length) kept.push_back(m - length);
    marks_.swap(kept);
}

void FrameSplitter::Emit(size_t length, LineDirection direction) {
    LineFrame f;
    f.time = arrival_.front();
    f.bytes.assign(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length));
    const Clock::time_point end = arrival_[length - 1];
    Drop(length);
    f.direction = direction;
    if (direction == LineDirection::Reply) {
        if (pending_) {
            f.answers = pending_->number;
            f.meaning = DecodeReply(f.bytes, pending_->bytes);
            pending_.reset();
        } else {
            f.meaning = DecodeReply(f.bytes);
        }
    } else {
        GiveUp(f.time);  // the master has gone on: the request waiting got no reply
        f.meaning = DecodeRequest(f.bytes);
    }
    f.number = next_++;
    if (direction == LineDirection::Request && f.bytes[0] != 0) pending_ = Pending{f.bytes, f.number, end};
    out_.push_back(std::move(f));
}

void FrameSplitter::EmitBroken(size_t length) {
    // Broken bytes that begin like the reply awaited are that reply, damaged.
    if (length >= 2 && FitsPending(buf_.data())) {
        LineFrame f;
        f.number = next_++;
        f.direction = LineDirection::Reply;
        f.time = arrival_.front();
        f.bytes.assign(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length));
        f.answers = pending_->number;
        f.meaning = DecodeReply(f.bytes, pending_->bytes);
        pending_.reset();
        Drop(length);
        out_.push_back(std::move(f));
        return;
    }
    LineFrame f;
    f.number = next_++;
    f.direction = LineDirection::Unknown;
    f.time = arrival_.front();
    f.bytes.assign(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length));
    Drop(length);
    // A frame of a function without a fixed shape, ended by the silence after it.
    if (f.bytes.size() >= 4 && FrameCrcValid(f.bytes.data(), f.bytes.size())) {
        f.direction = LineDirection::Request;
        f.meaning = DecodeRequest(f.bytes);
    } else if (f.bytes.size() >= 4 && f.bytes[0] <= 247) {
        f.meaning = DecodeRequest(f.bytes);  // "CRC error: ..."
    } else {
        f.meaning = NoiseMeaning(f.bytes.size());
    }
    out_.push_back(std::move(f));
}

}  // namespace nlt
