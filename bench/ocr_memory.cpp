// Peak memory of "ravilo-cli ocr" making a searchable PDF of a dense scan of
// 4, 20 and 100 pages, each run once under /usr/bin/time. Recognition holds
// only a few pages per worker, so the peak follows the workers (one per core,
// never more than there are pages), not the pages: the last row gives
//   peak_100_vs_20      the 100-page peak / the 20-page peak (both on every core)
//   MiB_per_extra_page  (the 100-page peak - the 20-page peak) / 80
// A page image alone is 8.3 MiB in grey and 33 MiB in colour.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bench/ocr_scan.hpp"
#include "bench/timed_run.hpp"

namespace {

using bench::medians;
using bench::quoted;

void ravilo_cli_ocr(benchmark::State& state) {
    const auto pages = static_cast<int>(state.range(0));
    // The pages differ by their line numbers; five are drawn, the rest repeat them.
    auto scan = bench::make_scan("ocr-memory", pages, 5);
    auto command = "env -u OMP_THREAD_LIMIT " + quoted(scan.cli) + " ocr " + quoted(scan.pdf) +
                   " --lang uzb --tessdata /usr/share/tesseract-ocr/5/tessdata --out " +
                   quoted(scan.folder / "searchable.pdf");
    bench::program(state, std::to_string(pages), command, scan.folder / "time.txt");
    state.counters["pages"] = pages;
    std::error_code ignored;
    std::filesystem::remove_all(scan.folder, ignored);
}

void growth(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(0);
    auto& m = medians();
    if (!m.contains("20") || !m.contains("100")) {
        state.SkipWithError("a run failed");
        return;
    }
    state.counters["peak_100_vs_20"] = m["100"].peak_mib / m["20"].peak_mib;
    state.counters["MiB_per_extra_page"] = (m["100"].peak_mib - m["20"].peak_mib) / 80;
}

BENCHMARK(ravilo_cli_ocr)->Arg(4)->Arg(20)->Arg(100)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(growth)->UseManualTime()->Iterations(1);

} // namespace
