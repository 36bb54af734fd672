// Cuts the bytes a passive listener hears on an RTU line into frames, tells
// requests from replies, pairs each request with its reply and decodes both
// (frame_decode.h). Pure: the caller reads the line and passes each read's
// bytes with the time it returned them.
//
// A frame ends at a silence of 3.5 characters (RtuInterFrameGap). Where the
// silence is too short to see (frames back to back, a USB adapter handing
// over several frames in one read) a frame ends where its own shape says,
// once its CRC agrees: a request by RequestLengthByShape, a reply by the shape
// its function gives it. Bytes that form no frame are given out as noise or
// a broken frame, up to the next silence or the next frame whose CRC agrees,
// where the splitter takes up again. A frame still incomplete when the line
// has been quiet for `frameEnd` is given out as it is.
//
// A frame that comes while a request waits for its answer is its reply when
// it has a reply's shape and (where a request's shape would fit too) the
// request's device and function; otherwise it is the next request, and the
// one waiting is given out as unanswered. A request to address 0 (broadcast)
// waits for nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/frame_decode.h"

namespace nlt {

enum class LineDirection : uint8_t {
    Request,
    Reply,
    Unknown,   // noise, or a broken frame that could be either
    NoAnswer,  // no bytes: the request `answers` names got no reply
};

// "request", "reply", "noise", "no answer".
const char* LineDirectionName(LineDirection direction);

struct LineFrame {
    using Clock = std::chrono::steady_clock;
    uint64_t number = 0;  // 1, 2, ... in the order given out
    LineDirection direction = LineDirection::Unknown;
    Clock::time_point time{};  // read time of its first byte (NoAnswer: when the wait ended)
    std::vector<uint8_t> bytes;
    FrameMeaning meaning;
    uint64_t answers = 0;  // Reply, NoAnswer: the number of the request; 0 for none
};

class FrameSplitter {
public:
    using Clock = std::chrono::steady_clock;

    // answerWindow: how long a request waits for its reply before it is given
    // out as unanswered when nothing else comes. frameEnd: how long an
    // incomplete frame waits for the rest; never shorter than the line's
    // 3.5-character silence.
    explicit FrameSplitter(uint32_t baudRate, std::chrono::milliseconds answerWindow = std::chrono::milliseconds(1000),
                           std::chrono::milliseconds frameEnd = std::chrono::milliseconds(50));

    // The bytes of one read, with the time the read returned them.
    void Feed(std::span<const uint8_t> bytes, Clock::time_point at);
    // Nothing more came until `now`: ends an incomplete frame after frameEnd,
    // and a request's wait after answerWindow.
    void Idle(Clock::time_point now);
    // The end of listening: everything held is given out.
    void Finish(Clock::time_point now);

    // The frames given out since the last call, in line order.
    std::vector<LineFrame> Take();

private:
    struct Match {
        enum Status { Complete, NeedMore, Invalid } status = Invalid;
        size_t length = 0;
        LineDirection direction = LineDirection::Unknown;
    };
    struct Pending {
        std::vector<uint8_t> bytes;
        uint64_t number = 0;
        Clock::time_point end{};
    };

    Match TryAt(size_t at) const;
    void Cut(bool final);
    void Emit(size_t length, LineDirection direction);
    void EmitBroken(size_t length);
    void Drop(size_t length);
    // Gives out the request waiting as unanswered (after answerWindow only).
    void Unanswered(Clock::time_point now);
    void GiveUp(Clock::time_point now);
    bool FitsPending(const uint8_t* frame) const;

    std::chrono::nanoseconds charTime_;
    std::chrono::nanoseconds gap_;
    std::chrono::milliseconds answerWindow_;
    std::chrono::nanoseconds frameEnd_;
    std::vector<uint8_t> buf_;
    std::vector<Clock::time_point> arrival_;  // per byte of buf_
    std::vector<size_t> marks_;               // offsets into buf_ that came after a silence
    Clock::time_point last_{};
    std::optional<Pending> pending_;
    std::vector<LineFrame> out_;
    uint64_t next_ = 1;
};

}  // namespace nlt
