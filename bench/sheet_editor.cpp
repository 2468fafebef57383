// What the sheet editor pays per change and per save: the whole-workbook copy
// every multi-cell change keeps as its undo snapshot (time, and the memory of
// 32 of them), and Workbook::save, which runs on the UI thread. Sizes are
// stored cells: numbers, texts and one formula a row.
#include <sys/resource.h>

#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include "core/workbook/workbook.hpp"

namespace {

using namespace core::workbook;

Workbook filled(std::uint32_t cells) {
    Workbook book = *Workbook::blank();
    std::vector<std::pair<CellRef, std::string>> inputs;
    const std::uint32_t rows = cells / 4;
    for (std::uint32_t r = 0; r < rows; ++r) {
        inputs.emplace_back(CellRef{r, 0}, fmt::format("item {}", r));
        inputs.emplace_back(CellRef{r, 1}, fmt::format("{}", r * 3));
        inputs.emplace_back(CellRef{r, 2}, fmt::format("{}.5", r));
        inputs.emplace_back(CellRef{r, 3}, fmt::format("=B{}+C{}", r + 1, r + 1));
    }
    (void)book.set_inputs(0, inputs);
    return book;
}

double rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void SnapshotCopy(benchmark::State& state) {
    const Workbook book = filled(std::uint32_t(state.range(0)));
    for (auto _ : state) {
        Workbook copy = book;
        benchmark::DoNotOptimize(copy.sheets.data());
    }
}
BENCHMARK(SnapshotCopy)->ArgName("cells")->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Peak memory with the history's cap of 32 snapshots alive; run one size at a time to read it.
void ThirtyTwoSnapshots(benchmark::State& state) {
    const Workbook book = filled(std::uint32_t(state.range(0)));
    const double before = rss_mb();
    for (auto _ : state) {
        std::vector<Workbook> snapshots(32, book);
        benchmark::DoNotOptimize(snapshots.data());
    }
    state.counters["added_rss_mb"] = rss_mb() - before;
}
BENCHMARK(ThirtyTwoSnapshots)->ArgName("cells")->Arg(100'000)->Arg(1'000'000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Save(benchmark::State& state) {
    Workbook book = filled(std::uint32_t(state.range(0)));
    const auto target = std::filesystem::temp_directory_path() / fmt::format("ravilo-bench-save-{}.xlsx", ::getpid());
    for (auto _ : state) {
        state.PauseTiming();
        (void)book.set_input(0, {0, 5}, fmt::format("{}", state.iterations()));
        state.ResumeTiming();
        if (!book.save(target))
            state.SkipWithError("save failed");
    }
    std::filesystem::remove(target);
}
BENCHMARK(Save)->ArgName("cells")->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
