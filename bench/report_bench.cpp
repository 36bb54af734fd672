// Text report and value conversions over a large tag list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/value_codec.h"
#include "report/text_report.h"

namespace {

// Builds n tags whose name, number, group and raw value follow the index (tag 12: raw 84, group
// 0); each carries the same two corrections.
std::vector<nlt::opcTagInfo> MakeTags(size_t n) {
    std::vector<nlt::opcTagInfo> tags(n);
    for (size_t i = 0; i < n; ++i) {
        auto& t = tags[i];
        t.id = static_cast<int32_t>(i);
        t.name = "Parameter " + std::to_string(i);
        t.number = std::to_string(i);
        // Fifty consecutive tags share a group, so 5000 tags make groups 0 to 99, inside the
        // uint8_t range.
        t.groupIndex = static_cast<uint8_t>(i / 50);
        t.groupName = "Group " + std::to_string(i / 50);
        // Tags 0, 3, 6 and so on get value type 4, the rest type 0.
        t.valueType = (i % 3 == 0) ? 4 : 0;
        t.rawValue = static_cast<int32_t>(i * 7);
        t.corrections = {{nlt::CorrectionMultiply, 0, 0.1}, {nlt::CorrectionAdd, 0, -40}};
    }
    return tags;
}

void BM_BuildTextReport(benchmark::State& state) {
    const auto tags = MakeTags(static_cast<size_t>(state.range(0)));
    // A fixed file name and timestamp make every iteration build the same report.
    for (auto _ : state) benchmark::DoNotOptimize(nlt::BuildTextReport(tags, "bench.nlt", "01-01-2024 00:00:00"));
    // Items are tags, so the rate reads as tags reported per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildTextReport)->Arg(100)->Arg(5000);

void BM_EngineeringValue(benchmark::State& state) {
    const auto tags = MakeTags(1000);
    for (auto _ : state)
        for (const auto& t : tags) benchmark::DoNotOptimize(nlt::EngineeringValue(t));
    // 1000 matches the tag count built above.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EngineeringValue);

}  // namespace

BENCHMARK_MAIN();
