// The sheet editor's structure changes and undo memory on a 100,000 × 10
// workbook read from its own XLSX bytes (a number, eight texts and a number
// a row, as the window tests' openpyxl book): inserting a row through
// SheetEditor::shift, timed as the interface thread is held by the call (the
// iteration time; budget 100 ms), with the job that then checks and shifts
// a copy (job_ms), the time of each step of that job done by hand (the
// snapshot copy, the blocker check, the shift, which checks again) and the
// undo; and the memory the history holds after 40 formatting steps, which
// its 256 MiB cap bounds.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "bench/sheet_book.hpp"
#include "core/disk/replace_file.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace {

using namespace app::widgets::sheet_editor;
using Clock = std::chrono::steady_clock;

const std::vector<std::byte>& large_bytes() {
    static const std::vector<std::byte> bytes = *bench_sheet::large_book().to_bytes();
    return bytes;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void InsertRowOn100kBy10(benchmark::State& state) {
    app::testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(large_bytes()));
    const core::workbook::structure::Shift one{5, 1, false, false};
    double copy_ms = 0, blocker_ms = 0, shift_ms = 0, job_ms = 0, undo_ms = 0, n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto t = Clock::now();
            Workbook copy = *editor.workbook;
            copy_ms += ms_since(t);
            t = Clock::now();
            benchmark::DoNotOptimize(copy.shift_blocker(0, one));
            blocker_ms += ms_since(t);
            t = Clock::now();
            benchmark::DoNotOptimize(copy.shift(0, one));
            shift_ms += ms_since(t);
        }
        editor.selection = {{5, 0}, {5, 0}};
        const std::size_t steps = editor.history.undo_steps().size();
        state.ResumeTiming();
        // The frame's share: what the call holds the interface thread for.
        editor.shift(Axis::Rows, ShiftOp::Insert, test.ctx);
        state.PauseTiming();
        auto t = Clock::now();
        while (editor.shift_job) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            editor.poll(test.ctx);
        }
        job_ms += ms_since(t);
        if (editor.history.undo_steps().size() != steps + 1)
            return state.SkipWithError("the row was not inserted");
        t = Clock::now();
        editor.undo(test.ctx);
        undo_ms += ms_since(t);
        ++n;
        state.ResumeTiming();
    }
    state.counters["job_ms"] = job_ms / n;
    state.counters["copy_ms"] = copy_ms / n;
    state.counters["blocker_ms"] = blocker_ms / n;
    state.counters["shift_ms"] = shift_ms / n;
    state.counters["undo_ms"] = undo_ms / n;
    state.counters["budget_ms"] = 100;
}
BENCHMARK(InsertRowOn100kBy10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Forty bold toggles of one cell, each a snapshot of the whole workbook:
// the history's own estimate of what it holds (the process's resident size
// says little here, as the copies reuse what the load freed).
void HistoryOfFortyFormats(benchmark::State& state) {
    app::testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(large_bytes()));
    for (auto _ : state)
        for (int i = 0; i < 40; ++i) {
            editor.selection = {{1, 1}, {1, 1}};
            editor.format({core::workbook::style::FormatChange::Bold{i % 2 == 0}}, test.ctx);
        }
    state.counters["history_mb"] = double(editor.history.bytes()) / (1 << 20);
    state.counters["steps"] = double(editor.history.undo_steps().size());
    state.counters["cap_mb"] = double(history::max_bytes) / (1 << 20);
}
BENCHMARK(HistoryOfFortyFormats)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// What Enter after a typed number costs before the frame paints: the
// commit (the write, its recalculation and the undo step) and the grid's
// axes as its cache gives them after the commit, on the workbook as the open
// job hands it over; the first commit on its own (first_commit_ms), and for
// comparison what the used area and the axes cost read anew.
void CommitOn100kBy10(benchmark::State& state) {
    app::testing::TestCtx test;
    const fs::path file = test.dir / "large.xlsx";
    if (!core::disk::replace_file(file, large_bytes()))
        return state.SkipWithError("the workbook was not written");
    core::JobContext job([](core::Progress) {});
    auto loaded = load(file, std::nullopt, test.dir / "imported", job);
    if (!loaded)
        return state.SkipWithError("the workbook did not open");
    auto editor = SheetEditor::over(std::move(loaded->workbook));
    const auto laid = [&] {
        const auto& sheet = editor.workbook->sheets[0];
        return editor.axes_cache.get(sheet, {&sheet, 0, editor.revision, 0, sheet.cells.size(), 0, std::nullopt, 1}, {},
                                     editor.used_now());
    };
    (void)laid();
    double first_ms = 0, axes_ms = 0, extent_ms = 0, n = 0;
    std::uint32_t row = 2;
    for (auto _ : state) {
        editor.selection = {{row, 1}, {row, 1}};
        editor.begin_edit(std::to_string(row++));
        const auto t = Clock::now();
        editor.commit(test.ctx);
        benchmark::DoNotOptimize(laid().rows.count());
        if (n == 0)
            first_ms = ms_since(t);
        state.PauseTiming();
        auto u = Clock::now();
        benchmark::DoNotOptimize(app::widgets::sheet_editor::layout::grid_extent(editor.workbook->sheets[0]));
        extent_ms += ms_since(u);
        u = Clock::now();
        benchmark::DoNotOptimize(grid::axes(editor.workbook->sheets[0], std::nullopt));
        axes_ms += ms_since(u);
        ++n;
        state.ResumeTiming();
    }
    state.counters["first_commit_ms"] = first_ms;
    state.counters["extent_ms"] = extent_ms / n;
    state.counters["axes_ms"] = axes_ms / n;
}
BENCHMARK(CommitOn100kBy10)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
