// Presentations of 1,000 to 100,000 slides, written by bench/make_deck.py (a
// title a slide, one layout, one master): opened in process, and dumped by
// "ravilo-cli pptx dump" under GNU time. The argument is the slide count;
// ms_per_slide staying flat from row to row shows opening is linear.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/timed_run.hpp"
#include "core/presentation/presentation.hpp"

namespace {

namespace fs = std::filesystem;
namespace presentation = core::document::presentation;
using bench::cli;
using bench::quoted;

const fs::path& folder() {
    static const fs::path made = bench::scratch_folder("slides");
    return made;
}

fs::path deck(std::int64_t slides) {
    auto path = folder() / ("deck-" + std::to_string(slides) + ".pptx");
    if (!fs::exists(path)) {
        auto command = "/usr/bin/python3 " + quoted(fs::path(RAVILO_SOURCE_DIR) / "bench" / "make_deck.py") + " " + quoted(path) + " " +
                       std::to_string(slides);
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path;
}

void open_deck(benchmark::State& state) {
    const auto path = deck(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto opened = presentation::Presentation::open(path);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        if (!opened || opened->views.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the deck did not load");
            return;
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["ms_per_slide"] = 1000 * seconds / double(state.iterations()) / double(state.range(0));
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void ravilo_cli_dump(benchmark::State& state) {
    const auto path = deck(state.range(0));
    const auto name = "dump_" + std::to_string(state.range(0));
    bench::program(state, name, quoted(cli()) + " pptx dump " + quoted(path), folder() / "time.txt");
    state.counters["ms_per_slide"] = 1000 * bench::medians()[name].wall / double(state.range(0));
}

void clean_up(benchmark::State& state) { bench::remove_after_rows(state, folder()); }

} // namespace

// peak_MiB is the process's, so the rows run from the smallest deck up.
BENCHMARK(open_deck)->Arg(1000)->Arg(8000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ravilo_cli_dump)->Arg(1000)->Arg(8000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(clean_up)->UseManualTime()->Iterations(1);
