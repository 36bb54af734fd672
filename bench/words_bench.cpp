// The Russian interface's words for what the core writes in English: the
// traffic pane words every visible row each time it paints, the output pane
// every visible line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/crc.h"
#include "protocol/frame_decode.h"
#include "words/interface_words.h"

namespace {

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
    nlt::AppendCrc(frame);
    return frame;
}

void BM_ReadReplyInRussian(benchmark::State& state) {
    const auto request = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x06});
    const auto reply =
        WithCrc({0x01, 0x03, 0x0C, 0x02, 0x8A, 0x00, 0x00, 0x04, 0xD2, 0x00, 0x99, 0x00, 0x01, 0xE2, 0x40});
    const nlt::FrameMeaning meaning = nlt::DecodeReply(reply, request);
    for (auto _ : state) benchmark::DoNotOptimize(nlt::FrameMeaningIn(nlt::UiLanguage::Russian, meaning));
}
BENCHMARK(BM_ReadReplyInRussian);

// The last of the patterns, after every other has been tried.
void BM_MalformedHeaderInRussian(benchmark::State& state) {
    nlt::FrameMeaning meaning;
    meaning.kind = nlt::FrameKind::Broken;
    meaning.text = "malformed MBAP header: protocol 0, length 19 for 3 bytes";
    for (auto _ : state) benchmark::DoNotOptimize(nlt::FrameMeaningIn(nlt::UiLanguage::Russian, meaning));
}
BENCHMARK(BM_MalformedHeaderInRussian);

// A log line that no pattern takes, as most lines of a poll.
void BM_ForeignLogLineInRussian(benchmark::State& state) {
    const std::string line = "INFO: Котёл.nlt 01 03 00 00 00 06 C5 C8 read holding registers (03), device 1, from 0";
    for (auto _ : state) benchmark::DoNotOptimize(nlt::LogLineIn(nlt::UiLanguage::Russian, line));
}
BENCHMARK(BM_ForeignLogLineInRussian);

}  // namespace

BENCHMARK_MAIN();
