// A dense scan made into a searchable PDF by "ravilo-cli ocr", beside OCRmyPDF
// on the same PDF and the tesseract program on each page image alone, one
// thread, all in the same run. Each program runs under /usr/bin/time, so the
// figures are wall seconds, CPU seconds (user + system, children included) and
// the peak resident size of the largest process. The last row gives the
// ratios the scan is judged by:
//   wall_vs_ocrmypdf        our wall / OCRmyPDF's wall
//   cpu_vs_tesseract_sum    our CPU / the sum of tesseract's single-thread page times
//   peak_vs_ocrmypdf        our peak / OCRmyPDF's peak
//   wall_vs_slowest_page    our wall / the slowest page's single-thread tesseract time
// Medians of the iterations. RAVILO_BENCH_OCR_PAGES sets the page count (4).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ocr_scan.hpp"
#include "bench/timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using bench::median;
using bench::medians;
using bench::quoted;
using bench::timed;
using bench::Usage;

const char* const tessdata = "/usr/share/tesseract-ocr/5/tessdata";

using bench::Scan;

int page_count() {
    const char* set = std::getenv("RAVILO_BENCH_OCR_PAGES");
    return set ? std::max(1, std::atoi(set)) : 4;
}

const Scan& scan() {
    static const Scan made = bench::make_scan("ocr", page_count(), page_count());
    return made;
}

// Runs `command` once per iteration as row `name`.
void program(benchmark::State& state, const std::string& name, const std::string& command) {
    bench::program(state, name, command, scan().folder / "time.txt");
}

void ravilo_cli_ocr(benchmark::State& state) {
    const auto& s = scan();
    program(state, "ravilo", "env -u OMP_THREAD_LIMIT " + quoted(s.cli) + " ocr " + quoted(s.pdf) +
                                 " --lang uzb --tessdata " + tessdata + " --out " + quoted(s.folder / "ravilo.pdf"));
}

void ocrmypdf(benchmark::State& state) {
    const auto& s = scan();
    program(state, "ocrmypdf", "env -u OMP_THREAD_LIMIT TESSDATA_PREFIX=" + std::string(tessdata) + " ocrmypdf -l uzb " +
                                   quoted(s.pdf) + " " + quoted(s.folder / "ocrmypdf.pdf"));
}

// Every page alone in tesseract on one thread: the sum and the slowest.
void tesseract_single_thread(benchmark::State& state) {
    const auto& s = scan();
    std::vector<Usage> sums;
    std::vector<Usage> slowest;
    for (auto _ : state) {
        Usage sum, worst;
        for (const auto& page : s.pages) {
            auto usage = timed("OMP_THREAD_LIMIT=1 tesseract " + quoted(page) + " " + quoted(fs::path(page.string() + ".out")) +
                                      " -l uzb --tessdata-dir " + tessdata + " pdf",
                               s.folder / "time.txt");
            if (!usage) {
                state.SkipWithError("tesseract failed");
                return;
            }
            sum.wall += usage->wall;
            sum.cpu += usage->cpu;
            sum.peak_mib = std::max(sum.peak_mib, usage->peak_mib);
            if (usage->wall > worst.wall)
                worst = *usage;
        }
        state.SetIterationTime(sum.wall);
        sums.push_back(sum);
        slowest.push_back(worst);
    }
    bench::report(state, "tesseract", sums);
    medians()["slowest page"] = median(std::move(slowest));
    state.counters["slowest_page_s"] = medians()["slowest page"].wall;
}

void ratios(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(0);
    auto& m = medians();
    if (!m.contains("ravilo") || !m.contains("ocrmypdf") || !m.contains("tesseract")) {
        state.SkipWithError("a program row failed");
        return;
    }
    state.counters["wall_vs_ocrmypdf"] = m["ravilo"].wall / m["ocrmypdf"].wall;
    state.counters["cpu_vs_tesseract_sum"] = m["ravilo"].cpu / m["tesseract"].cpu;
    state.counters["peak_vs_ocrmypdf"] = m["ravilo"].peak_mib / m["ocrmypdf"].peak_mib;
    state.counters["wall_vs_slowest_page"] = m["ravilo"].wall / m["slowest page"].wall;
    std::error_code ignored;
    fs::remove_all(scan().folder, ignored);
}

BENCHMARK(ravilo_cli_ocr)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ocrmypdf)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(tesseract_single_thread)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ratios)->UseManualTime()->Iterations(1);

} // namespace
