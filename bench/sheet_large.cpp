// The sheet editor's structure changes and undo memory on a 100,000 × 10
// workbook read from its own XLSX bytes (a number, eight texts and a number
// a row, as the window tests' openpyxl book): inserting a row through
// SheetEditor::shift, timed as the interface thread is held by the call (the
// iteration time; budget 100 ms), with the job that then checks and shifts
// a copy (job_ms), the time of each step of that job done by hand (the
// snapshot copy, the blocker check, the shift, which checks again) and the
// undo; the memory the history holds after 40 formatting steps and 40
// pastes, which its 256 MiB cap bounds, beside the process's resident
// memory; and five pastes of a block, whole-column formats and deletions,
// then five undos, with the memory they grow by and the time of an undo;
// six deletions by the headers on the book as LibreOffice saves it, with
// their peaks, the recovery copy's and the undos'.
// Then the frames that must stay within 16 ms on the workbook as the open
// job hands it over: Enter after a typed number, the commit after an undo or
// redo of a paste, and the frame in which the recovery copy falls due.
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/recovery/autosave.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "bench/sheet_book.hpp"
#include "core/disk/replace_file.hpp"
#include "core/platform/platform.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace {

using namespace app::widgets::sheet_editor;
using Clock = std::chrono::steady_clock;

// As the desktop program starts: before any thread, for the heaps of the jobs' threads too.
[[maybe_unused]] const bool free_memory_limited = (core::platform::limit_kept_free_memory(), true);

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

// The process's resident memory (VmRSS), in MiB; 0 where it cannot be read.
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0;
}

// Forty steps on C5, then the memory the history counts (history_mb, which
// its cap bounds) beside what the process holds before (rss_start_mb) and
// after (rss_mb), once the dropped steps were freed on the blocking pool.
void forty_steps(benchmark::State& state, const std::function<void(SheetEditor&, int, AppCtx&)>& step) {
    app::testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(large_bytes()));
    const double start = resident_mb();
    for (auto _ : state)
        for (int i = 0; i < 40; ++i) {
            editor.selection = {{4, 2}, {4, 2}};
            step(editor, i, test.ctx);
            editor.reads.wait();
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.counters["history_mb"] = double(editor.history.bytes()) / (1 << 20);
    state.counters["steps"] = double(editor.history.undo_steps().size());
    state.counters["cap_mb"] = double(history::max_bytes) / (1 << 20);
    state.counters["rss_start_mb"] = start;
    state.counters["rss_mb"] = resident_mb();
}

// Bold toggled: each step holds the one cell's record.
void HistoryOfFortyFormats(benchmark::State& state) {
    forty_steps(state, [](SheetEditor& editor, int i, AppCtx& ctx) {
        editor.format({core::workbook::style::FormatChange::Bold{i % 2 == 0}}, ctx);
    });
}
BENCHMARK(HistoryOfFortyFormats)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two cells pasted: each step holds the two cells it replaced.
void HistoryOfFortyPastes(benchmark::State& state) {
    forty_steps(state, [](SheetEditor& editor, int i, AppCtx& ctx) { editor.paste(i % 2 ? "1\t2" : "3\t4", ctx); });
}
BENCHMARK(HistoryOfFortyPastes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's peak resident memory (VmHWM) since the last reset, in MiB.
double peak_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What the allocator hands out now (every arena and the mapped blocks), in
// MiB: beside the resident memory it tells live data from the freed blocks
// the process keeps.
double heap_mb() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
#else
    return 0;
#endif
}

// Five steps of one kind, then five undos, as the window test makes them:
// the resident growth after the steps (grown_mb) and after the undos
// (undone_mb), both from the start and once the pool freed what the
// history let go of, beside what the allocator hands out (heap_grown_mb,
// heap_undone_mb: the rest of the resident growth is freed memory the
// process keeps); the history's own count after the steps (history_mb) and
// after the undos (history_undone_mb), the steps still undoable after the
// five (undoable), the time of each undo (undo_ms) and of each redo after
// them (redo_ms, which makes a shift again); the peaks over the start
// during the steps (steps_peak_mb) and the undos (undo_peak_mb).
// Between them the rest: the recovery copy the editor screen serialises on
// another thread while the user rests, twice, its peak over the state after
// the steps (rest_peak_mb) and over the start (rest_top_mb), and what the
// process still holds once both are written (rest_mb), nothing trimmed by hand.
void five_and_back(benchmark::State& state, const std::function<void(SheetEditor&, int, AppCtx&)>& step,
                   const std::vector<std::byte>& bytes = large_bytes(), int steps = 5) {
    app::testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(bytes));
    // As the open job hands it over: with its formulas' graph.
    build_graph(*editor.workbook);
    const auto settle = [&] {
        while (editor.shift_job) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            editor.poll(test.ctx);
        }
        editor.reads.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    };
    settle();
    const double start = resident_mb();
    const double heap_start = heap_mb();
    double grown = 0, undone = 0, undo_ms = 0, undoable = 0, history_mb = 0, rest_peak = 0, rest = 0;
    double heap_grown = 0, heap_undone = 0, history_undone = 0, redo_ms = 0;
    double steps_peak = 0, rest_top = 0, undo_peak = 0;
    for (auto _ : state) {
        reset_peak();
        for (int i = 0; i < steps; ++i) {
            step(editor, i, test.ctx);
            settle();
        }
        steps_peak = peak_mb() - start;
        grown = resident_mb() - start;
        heap_grown = heap_mb() - heap_start;
        {
            const double before = resident_mb();
            reset_peak();
            // Twice, as a rest past two intervals writes it: what the first
            // left must not add to the second's.
            for (int i = 0; i < 2; ++i)
                std::thread([&] { benchmark::DoNotOptimize(editor.recovery_bytes()); }).join();
            rest_peak = peak_mb() - before;
            rest_top = peak_mb() - start;
            rest = resident_mb() - before;
        }
        history_mb = double(editor.history.bytes()) / (1 << 20);
        undoable = double(editor.history.undo_steps().size());
        reset_peak();
        for (int i = 0; i < steps; ++i) {
            const auto t = Clock::now();
            editor.undo(test.ctx);
            undo_ms += ms_since(t);
            settle();
        }
        undo_peak = peak_mb() - start;
        undone = resident_mb() - start;
        heap_undone = heap_mb() - heap_start;
        history_undone = double(editor.history.bytes()) / (1 << 20);
        for (int i = 0; i < steps; ++i) {
            const auto t = Clock::now();
            editor.redo(test.ctx);
            redo_ms += ms_since(t);
            settle();
        }
    }
    state.counters["grown_mb"] = grown;
    state.counters["undone_mb"] = undone;
    state.counters["heap_grown_mb"] = heap_grown;
    state.counters["heap_undone_mb"] = heap_undone;
    state.counters["history_mb"] = history_mb;
    state.counters["undoable"] = undoable;
    state.counters["undo_ms"] = undo_ms / steps;
    state.counters["history_undone_mb"] = history_undone;
    state.counters["redo_ms"] = redo_ms / steps;
    state.counters["rest_peak_mb"] = rest_peak;
    state.counters["rest_mb"] = rest;
    state.counters["steps_peak_mb"] = steps_peak;
    state.counters["rest_top_mb"] = rest_top;
    state.counters["undo_peak_mb"] = undo_peak;
}

// A block of 1,000 rows of ten cells pasted below the last.
void FivePastesOn100kBy10(benchmark::State& state) {
    std::string block;
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c)
            block += fmt::format("{}{}", r * 10 + c, c == 9 ? '\n' : '\t');
    five_and_back(state, [&](SheetEditor& editor, int i, AppCtx& ctx) {
        editor.selection = {{std::uint32_t(i) * 1000, 11}, {std::uint32_t(i) * 1000, 11}};
        editor.paste(block, ctx);
    });
}
BENCHMARK(FivePastesOn100kBy10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::byte> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::byte> out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// The book of bench/make_book.py, 100,000 rows written by openpyxl: eight
// numbers, two texts and the SUM of the row, saved without the SUMs'
// values, which the load computes, so every save writes them; empty on failure.
const std::vector<std::byte>& openpyxl_bytes() {
    static const std::vector<std::byte> bytes = [] {
        const fs::path path = fs::temp_directory_path() / fmt::format("ravilo-sheet-large-{}.xlsx", ::getpid());
        const std::string command =
            fmt::format("/usr/bin/python3 '{}' '{}' 100000", (fs::path(RAVILO_SOURCE_DIR) / "bench" / "make_book.py").string(),
                        path.string());
        std::vector<std::byte> out;
        if (std::system(command.c_str()) == 0)
            out = file_bytes(path);
        std::error_code ignored;
        fs::remove(path, ignored);
        return out;
    }();
    return bytes;
}

// The same pastes into the empty columns after the SUMs, L1, L1001, ….
void FivePastesOnOpenpyxlBookOn100k(benchmark::State& state) {
    if (openpyxl_bytes().empty())
        return state.SkipWithError("openpyxl did not write the book");
    std::string block;
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c)
            block += fmt::format("{}{}", r * 10 + c, c == 9 ? '\n' : '\t');
    five_and_back(
        state,
        [&](SheetEditor& editor, int i, AppCtx& ctx) {
            editor.selection = {{std::uint32_t(i) * 1000, 11}, {std::uint32_t(i) * 1000, 11}};
            editor.paste(block, ctx);
        },
        openpyxl_bytes());
}
BENCHMARK(FivePastesOnOpenpyxlBookOn100k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bold for a whole column, the header clicked: its 100,000 cells and the column's own style.
void FiveColumnBoldsOn100kBy10(benchmark::State& state) {
    five_and_back(state, [](SheetEditor& editor, int i, AppCtx& ctx) {
        editor.selection = {{0, std::uint32_t(i)}, {core::workbook::last_row, std::uint32_t(i)}};
        editor.format({core::workbook::style::FormatChange::Bold{true}}, ctx);
    });
}
BENCHMARK(FiveColumnBoldsOn100kBy10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rows and columns deleted, each a whole-workbook step.
void FiveDeletionsOn100kBy10(benchmark::State& state) {
    five_and_back(state, [](SheetEditor& editor, int i, AppCtx& ctx) {
        editor.selection = {{5, 2}, {5, 2}};
        editor.shift(i % 2 ? Axis::Columns : Axis::Rows, ShiftOp::Delete, ctx);
    });
}
BENCHMARK(FiveDeletionsOn100kBy10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Six deletions of columns and rows on the book with a formula column, each
// rewriting the formulas after it, and six undos. Goal: at most +300 MB after
// the deletions (grown_mb), +150 MB after the undos (undone_mb).
void SixDeletionsOfFormulaBookOn100kBy10(benchmark::State& state) {
    static const std::vector<std::byte> bytes = *bench_sheet::large_book_with_formulas().to_bytes();
    five_and_back(
        state,
        [](SheetEditor& editor, int i, AppCtx& ctx) {
            const std::uint32_t at = std::uint32_t(2 + i);
            editor.selection = {{at * 3, at}, {at * 3, at}};
            editor.shift(i % 2 ? Axis::Rows : Axis::Columns, ShiftOp::Delete, ctx);
        },
        bytes, 6);
    state.counters["goal_grown_mb"] = 300;
    state.counters["goal_undone_mb"] = 150;
}
BENCHMARK(SixDeletionsOfFormulaBookOn100kBy10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window tests' 100,000 × 10 book written by openpyxl (a number, eight
// texts and a number a row), then opened and saved again by LibreOffice, as
// a user's book comes: every row and cell with its attributes, the texts
// shared; empty when either program failed.
const std::vector<std::byte>& resaved_bytes() {
    static const std::vector<std::byte> bytes = [] {
        const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-sheet-resaved-{}", ::getpid());
        std::error_code ignored;
        fs::create_directories(dir / "out", ignored);
        const std::string script = "import sys, openpyxl\n"
                                   "wb = openpyxl.Workbook(write_only=True)\n"
                                   "ws = wb.create_sheet('Big')\n"
                                   "for r in range(100000):\n"
                                   "    ws.append([r + 1] + ['t%d' % c for c in range(1, 9)] + [(r % 97) * 1.5])\n"
                                   "wb.save(sys.argv[1])\n";
        std::ofstream(dir / "make.py") << script;
        const std::string command = fmt::format(
            "/usr/bin/python3 '{0}/make.py' '{0}/book.xlsx' && soffice -env:UserInstallation=file://{0}/profile "
            "--headless --convert-to xlsx --outdir '{0}/out' '{0}/book.xlsx' >/dev/null 2>&1",
            dir.string());
        std::vector<std::byte> out;
        if (std::system(command.c_str()) == 0)
            out = file_bytes(dir / "out" / "book.xlsx");
        fs::remove_all(dir, ignored);
        return out;
    }();
    return bytes;
}

// Six deletions as the headers select them, columns C, E and B and rows 5,
// 10 and 20 by turns, on the book LibreOffice saved, then the recovery copy
// at rest and six undos. Goal: at most +300 MB at every moment of the steps
// (steps_peak_mb) and of the rest (rest_top_mb), +150 MB after the undos
// (undone_mb).
void SixDeletionsOfResavedBookOn100kBy10(benchmark::State& state) {
    if (resaved_bytes().empty())
        return state.SkipWithError("openpyxl or LibreOffice did not write the book");
    five_and_back(
        state,
        [](SheetEditor& editor, int i, AppCtx& ctx) {
            static constexpr std::array<std::uint32_t, 6> at = {2, 4, 4, 9, 1, 19};
            const std::uint32_t index = at[std::size_t(i)];
            if (i % 2 == 0)
                editor.selection = {{0, index}, {core::workbook::last_row, index}};
            else
                editor.selection = {{index, 0}, {index, core::workbook::last_column}};
            editor.shift(i % 2 ? Axis::Rows : Axis::Columns, ShiftOp::Delete, ctx);
        },
        resaved_bytes(), 6);
    state.counters["goal_peak_mb"] = 300;
    state.counters["goal_undone_mb"] = 150;
}
BENCHMARK(SixDeletionsOfResavedBookOn100kBy10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

namespace {

// The workbook as the open job hands it over, in an editor.
std::optional<SheetEditor> opened(app::testing::TestCtx& test) {
    const fs::path file = test.dir / "large.xlsx";
    if (!core::disk::replace_file(file, large_bytes()))
        return std::nullopt;
    core::JobContext job([](core::Progress) {});
    auto loaded = load(file, std::nullopt, test.dir / "imported", job);
    if (!loaded)
        return std::nullopt;
    return SheetEditor::over(std::move(loaded->workbook));
}

void type_into(SheetEditor& editor, CellRef cell, std::string text, AppCtx& ctx) {
    editor.selection = {cell, cell};
    editor.begin_edit(std::move(text));
    editor.commit(ctx);
}

// Enter after a typed number, right after an undo (undo_commit_ms) or a
// redo (the iteration time) of a paste over a range, a step of the cells it
// replaced (paste_ms is the change's own frame); undo_ms and redo_ms are
// the undo and the redo themselves.
void CommitAfterUndoOn100kBy10(benchmark::State& state) {
    app::testing::TestCtx test;
    auto editor = opened(test);
    if (!editor)
        return state.SkipWithError("the workbook did not open");
    double paste_ms = 0, undo_ms = 0, undo_commit_ms = 0, redo_ms = 0, n = 0;
    std::uint32_t row = 2;
    for (auto _ : state) {
        state.PauseTiming();
        editor->selection = {{row, 3}, {row, 3}};
        auto t = Clock::now();
        editor->paste("1\t2\n3\t4", test.ctx);
        paste_ms += ms_since(t);
        // What the change started beside the history ends long before a
        // person presses Ctrl+Z.
        editor->reads.wait();
        t = Clock::now();
        editor->undo(test.ctx);
        undo_ms += ms_since(t);
        t = Clock::now();
        type_into(*editor, {row, 1}, std::to_string(row), test.ctx);
        undo_commit_ms += ms_since(t);
        editor->undo(test.ctx);
        t = Clock::now();
        editor->redo(test.ctx);
        redo_ms += ms_since(t);
        state.ResumeTiming();
        type_into(*editor, {row, 1}, std::to_string(row + 1), test.ctx);
        ++row;
        ++n;
    }
    state.counters["paste_ms"] = paste_ms / n;
    state.counters["undo_ms"] = undo_ms / n;
    state.counters["undo_commit_ms"] = undo_commit_ms / n;
    state.counters["redo_ms"] = redo_ms / n;
    state.counters["goal_ms"] = 16;
}
BENCHMARK(CommitAfterUndoOn100kBy10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame in which the recovery copy of the edited workbook falls due:
// the iteration time is what the tick holds the interface thread for, as
// the editor screen makes it (the attempt goes to the blocking pool);
// attempt_ms is the attempt there, serialising and writing, and inline_ms
// the same attempt made in the frame, as it was. commit_during_ms is an
// Enter that comes while the attempt still reads the workbook, which waits
// for it: the rare frame that still meets the attempt.
void AutosaveDueOn100kBy10(benchmark::State& state) {
    app::testing::TestCtx test;
    auto editor = opened(test);
    if (!editor)
        return state.SkipWithError("the workbook did not open");
    type_into(*editor, {3, 1}, "7", test.ctx);
    const app::recovery::Autosave::Serialiser serialise = [&] { return editor->recovery_bytes(); };
    auto& pool = test.ctx.jobs.runtime().blocking_pool();
    const auto t0 = app::recovery::Autosave::Clock::now();
    double attempt_ms = 0, inline_ms = 0, during_ms = 0, n = 0;
    std::uint32_t row = 10;
    for (auto _ : state) {
        state.PauseTiming();
        app::recovery::Autosave saver(test.dir / "data", app::recovery::RecoveryDoc::for_path(test.dir / "large.xlsx", "xlsx"));
        (void)saver.tick_aside(t0, true, serialise, pool);
        state.ResumeTiming();
        auto t = Clock::now();
        if (auto ticked = saver.tick_aside(t0 + std::chrono::seconds(30), true, serialise, pool); !ticked)
            return state.SkipWithError(ticked.error().text().c_str());
        if (auto reading = saver.reading())
            editor->reads.add(std::move(*reading));
        state.PauseTiming();
        if (n == 0) {
            const auto u = Clock::now();
            type_into(*editor, {row++, 1}, "8", test.ctx);
            during_ms = ms_since(u);
        }
        while (saver.attempt_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (auto ticked = saver.tick_aside(t0 + std::chrono::seconds(30), true, serialise, pool); !ticked)
                return state.SkipWithError(ticked.error().text().c_str());
        }
        attempt_ms += ms_since(t);
        saver.discard();
        app::recovery::Autosave in_frame(test.dir / "data", app::recovery::RecoveryDoc::for_path(test.dir / "large.xlsx", "xlsx"));
        (void)in_frame.tick(t0, true, serialise);
        t = Clock::now();
        if (auto ticked = in_frame.tick(t0 + std::chrono::seconds(30), true, serialise); !ticked || !*ticked)
            return state.SkipWithError("the inline attempt wrote nothing");
        inline_ms += ms_since(t);
        in_frame.discard();
        ++n;
        state.ResumeTiming();
    }
    state.counters["attempt_ms"] = attempt_ms / n;
    state.counters["inline_ms"] = inline_ms / n;
    state.counters["commit_during_ms"] = during_ms;
    state.counters["goal_ms"] = 16;
}
BENCHMARK(AutosaveDueOn100kBy10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
