// libFuzzer harness: arbitrary bytes as what a passive listener hears on an
// RTU line, cut into frames, paired and decoded.
//
// The first byte picks the size of the reads the stream arrives in, the second
// the time between reads; the rest is the stream. Whatever the bytes, every
// byte heard is given out exactly once, in order, and every frame decodes.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/frame_decode.h"
#include "protocol/frame_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const auto step = std::chrono::microseconds(data[1] * 200);
    const std::span<const uint8_t> stream(data + 2, size - 2);

    nlt::FrameSplitter splitter(data[0] & 0x80 ? 115200 : 9600);
    std::chrono::steady_clock::time_point t{};
    std::vector<uint8_t> heard;
    auto take = [&] {
        for (const nlt::LineFrame& f : splitter.Take()) {
            heard.insert(heard.end(), f.bytes.begin(), f.bytes.end());
            if (f.meaning.text.empty()) std::abort();
            (void)nlt::DecodeMbapRequest(f.bytes);
            (void)nlt::DecodeMbapReply(f.bytes, f.bytes);
        }
    };
    for (size_t at = 0; at < stream.size(); at += chunk) {
        splitter.Feed(stream.subspan(at, std::min(chunk, stream.size() - at)), t);
        t += step;
        splitter.Idle(t);
        take();
    }
    splitter.Finish(t + std::chrono::seconds(5));
    take();
    if (heard.size() != stream.size() || !std::equal(heard.begin(), heard.end(), stream.begin())) std::abort();
    return 0;
}
