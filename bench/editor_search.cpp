// What the find bar costs while it is open on a 300-page LibreOffice-made
// DOCX: the rich editor's search for a word after each of 100 edits (each
// edit makes the cached hits stale, so every frame after it searches the
// whole document again), against a frame budget of 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/editor/rich/rich_editor.hpp"
#include "bench/editor_sample.hpp"

namespace {

namespace doc = core::document;
namespace rich = app::editor::rich;

constexpr double budget_ms = 4.0;

void search_after_edits(benchmark::State& state, const char* query, doc::edit::SearchOptions options) {
    const auto* document = bench_support::editor_sample("search");
    if (!document)
        return state.SkipWithError("no sample document");
    std::vector<double> times;
    std::size_t hits = 0;
    for (auto _ : state) {
        rich::RichEditor editor(*document, 1);
        const auto flows = editor.stories();
        times.clear();
        for (int edit = 0; edit < 100; ++edit) {
            // A character typed somewhere in the document, as the widget would.
            const auto& story = flows[std::size_t(edit) * flows.size() / 100];
            editor.set_caret(story, {0, 0});
            editor.apply(rich::command::InsertText{"x"});
            const auto start = std::chrono::steady_clock::now();
            hits = editor.search(query, options).second;
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            // The frames after it answer from the cache.
            benchmark::DoNotOptimize(editor.search(query, options));
        }
        double total = 0;
        for (double t : times)
            total += t;
        state.SetIterationTime(total / 1000.0 / double(times.size()));
    }
    std::sort(times.begin(), times.end());
    state.counters["hits"] = double(hits);
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    state.counters["max_ms"] = times.back();
    state.counters["budget_ms"] = budget_ms;
    state.counters["within_budget"] = times[times.size() * 95 / 100] <= budget_ms ? 1 : 0;
}

void BM_WordAfterEachEdit(benchmark::State& state) { search_after_edits(state, "hisobot", {}); }
void BM_RegexAfterEachEdit(benchmark::State& state) {
    search_after_edits(state, R"(\b[Hh]\w+t\b)", {.regex = true});
}

} // namespace

BENCHMARK(BM_WordAfterEachEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegexAfterEachEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
