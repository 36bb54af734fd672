// Load and save speed of the document file for generated documents of 10,000
// and 100,000 tags (names of 20 to 60 characters, a few scaling steps each).
// Bytes per second are the file's size per iteration; the goal is 100 MB/s or
// more, growing linearly with the document.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "docio/docio.h"
#include "docio/register_map.h"
#include "model/archive.h"
#include "model/nlt_file.h"
#include "scf/opc_file.h"
#include "session/open_document.h"

using namespace nlt;

namespace {

// Builds a document of exactly tagCount records from a fixed seed, so every run produces the same
// document. Groups come first: tagCount / 50 + 1 of them, e.g. 10,000 gives 201 groups with ids 1
// to 201. Polled tags then fill indices 201 to 9,999, with ids starting at 100000 so that they
// stay clear of the group ids.
void Generate(nltConfigDoc& doc, int tagCount) {
    std::mt19937 rng(12345);
    // Returns a string whose length is drawn from minLen to maxLen, with each byte drawn from 0xC0
    // to 0xFF.
    auto text = [&](int minLen, int maxLen) {
        std::uniform_int_distribution<int> len(minLen, maxLen), ch(0xC0, 0xFF);
        std::string s(static_cast<std::size_t>(len(rng)), ' ');
        for (char& c : s) c = static_cast<char>(ch(rng));
        return s;
    };
    doc.tags.clear();
    doc.tags.reserve(static_cast<std::size_t>(tagCount));
    const int groups = tagCount / 50 + 1;
    for (int g = 0; g < groups; ++g) {
        opcTagInfo group;
        group.id = 1 + g;
        group.kind = kKindGroup;
        group.name = text(20, 60);
        doc.tags.push_back(group);
    }
    // Starts at the group count, so the groups plus the polled tags add up to tagCount. Each tag
    // goes to group 1 + i % groups in turn.
    for (int i = static_cast<int>(doc.tags.size()); i < tagCount; ++i) {
        opcTagInfo t;
        t.id = 100000 + i;
        t.groupId = 1 + i % groups;
        t.kind = kKindPolled;
        t.name = text(20, 60);
        t.comment = text(0, 30);
        t.range = "0...100";
        t.number = std::to_string(i);
        t.valueType = 2;
        t.sizeBits = 16;
        t.readFunction = 3;
        t.address = i;
        t.deviceAddress = 1;
        t.rawValue = i * 7;
        // Gives each tag one to three multiply corrections by i % 3. For example, i = 202 gives
        // 202 % 3 = 1, so two corrections, 0.1 and 0.2.
        for (int s = 0; s < 1 + i % 3; ++s) t.corrections.push_back({CorrectionMultiply, 0, 0.1 * (s + 1)});
        doc.tags.push_back(std::move(t));
    }
    doc.parameters = {{kMaxRequestsSizeSetting, "1,120"}};
}

// The process id in the name keeps runs that happen at the same time from writing the same file.
std::string BenchPath() {
    return (std::filesystem::temp_directory_path() / ("nlt_files_bench_" + std::to_string(getpid()) + ".nlt"))
        .string();
}

void BM_SaveDocument(benchmark::State& state) {
    nltConfigDoc doc;
    Generate(doc, static_cast<int>(state.range(0)));
    const std::string path = BenchPath();
    for (auto _ : state) SaveDocument(path, doc);
    // Bytes processed are the iterations times the size of the file that was saved last. The size
    // is read before the file is removed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void BM_LoadDocument(benchmark::State& state) {
    nltConfigDoc source;
    Generate(source, static_cast<int>(state.range(0)));
    const std::string path = BenchPath();
    // Saves once outside the timed loop, so only loading is measured.
    SaveDocument(path, source);
    nltConfigDoc doc;
    for (auto _ : state) {
        // The same doc is loaded into on every iteration, and the result of the load is not
        // checked.
        LoadDocument(path, doc);
        benchmark::DoNotOptimize(doc.tags.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void BM_ExportOpc(benchmark::State& state) {
    nltConfigDoc doc;
    Generate(doc, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        Archive ar = Archive::StoreToMemory();
        WriteOpcConfiguration(ar, doc);
        // Only the archive size from the last iteration is kept, and it is multiplied by the
        // iteration count.
        bytes = ar.Bytes().size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The register map in CSV of the same documents, written and read back (the
// goal: 10,000 rows read in under a second).
void BM_ExportRegisterMap(benchmark::State& state) {
    nltConfigDoc doc;
    Generate(doc, static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) bytes = WriteRegisterMap(doc.tags).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ImportRegisterMap(benchmark::State& state) {
    nltConfigDoc doc;
    Generate(doc, static_cast<int>(state.range(0)));
    // The CSV is written once outside the loop, so only reading is timed.
    const std::string csv = WriteRegisterMap(doc.tags);
    for (auto _ : state) {
        auto tags = ReadRegisterMap(csv, "G");
        // A result that does not hold the tag vector marks the run as failed, but the loop keeps
        // going.
        if (!std::holds_alternative<std::vector<opcTagInfo>>(tags)) state.SkipWithError("the map was not read");
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * csv.size()));
}

}  // namespace

// Real time rather than CPU time sets the iteration count and the reported time for each size.
BENCHMARK(BM_ExportRegisterMap)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportRegisterMap)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportOpc)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
