// Frames of the sheet editor drawn headless (SheetEditor::show through the
// interface test harness): idle, scrolling by the wheel, dragging a column
// edge and typing into a cell, over 1,000 × 26 and 100,000 × 10 cells and one
// cell at row 1,000,000, and a hostile sheet (the last cell used, every row
// 409 points high, a 32,767-character cell), with the grid's axes cached and
// laid out every frame.
// Iteration times are the thread's CPU time; the 95th percentile of a frame is "p95_ms".
#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace {

using namespace app;
using app::widgets::sheet_editor::SheetEditor;
using core::workbook::CellRef;
using core::workbook::CellValue;

// CPU time of this thread: other programs on the machine do not count.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

enum Shape { Small = 0, Long = 1, Far = 2, Hostile = 3 };
// Ends: the cursor jumps between A1 and the last cell, the grid scrolling to each.
enum Action { Idle = 0, Scroll = 1, Drag = 2, Type = 3, Ends = 4 };

core::workbook::Workbook book(Shape shape) {
    auto made = core::workbook::Workbook::blank();
    if (!made)
        return {};
    auto& sheet = made->sheets[0];
    const auto fill = [&](std::uint32_t rows, std::uint32_t columns) {
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < columns; ++c)
                sheet.set_cell({r, c}, c % 2 ? CellValue::text("item " + std::to_string(r)) : CellValue::number(r * 1.5),
                               std::nullopt);
    };
    if (shape == Small)
        fill(1000, 26);
    else if (shape == Long)
        fill(100000, 10);
    else if (shape == Far)
        sheet.set_cell({999999, 0}, CellValue::number(1), std::nullopt);
    else {
        // A value in the last cell, every row 409 points high, every column used
        // and a cell of 32,767 characters.
        sheet.set_cell({1048575, 16383}, CellValue::number(1), std::nullopt);
        for (std::uint32_t c = 0; c < 16384; c += 97)
            sheet.set_cell({0, c}, CellValue::number(c), std::nullopt);
        sheet.set_cell({1, 0}, CellValue::text(std::string(32767, 'w')), std::nullopt);
        for (std::uint32_t r = 0; r < 1048576; ++r)
            sheet.row_heights.emplace_hint(sheet.row_heights.end(), r, 409.0f);
    }
    return std::move(*made);
}

CellRef layout_end(const SheetEditor& editor) {
    const auto [rows, columns] = app::widgets::sheet_editor::layout::grid_extent(editor.workbook->sheets[0]);
    return {rows - 1, columns - 1};
}

void frames(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    const auto action = Action(state.range(1));
    const bool cached = state.range(2) != 0;
    testing::TestCtx test;
    testing::UiHarness harness(ImVec2(1600, 1000));
    SheetEditor editor = SheetEditor::over(book(shape));
    editor.axes_cache.enabled = cached;
    const testing::UiHarness::Scene scene = [&](ui::Ui& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1600, 1000});
        ImGui::Begin("sheet", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        editor.show(ui, test.ctx);
        ImGui::End();
    };
    harness.settle(scene);
    ImGuiIO& io = ImGui::GetIO();
    const ui::Probe* grid = harness.probes().find("sheet.grid");
    const ui::Probe* edge = harness.probes().find("sheet.column.C");
    if (!grid || !edge) {
        state.SkipWithError("no grid drawn");
        return;
    }
    const ImVec2 inside{(grid->rect.x0 + grid->rect.x1) / 2, (grid->rect.y0 + grid->rect.y1) / 2};
    const ImVec2 at_edge{edge->rect.x1 - 1, (edge->rect.y0 + edge->rect.y1) / 2};
    if (action == Drag) {
        harness.move_mouse(at_edge, scene);
        io.MouseDown[0] = true;
        harness.frame(scene);
    }
    if (action == Type) {
        editor.begin_edit(std::string());
        harness.frame(scene);
    }
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        ++n;
        if (action == Scroll) {
            io.MousePos = inside;
            io.MouseWheel = (n / 200) % 2 ? 1.0f : -1.0f;
        } else if (action == Drag) {
            io.MousePos = {at_edge.x + float(n % 40) - 20, at_edge.y};
        } else if (action == Type) {
            io.AddInputCharacter('a' + n % 26);
        } else if (action == Ends) {
            const auto last = layout_end(editor);
            editor.selection.cursor = editor.selection.anchor = n % 2 ? last : CellRef{0, 0};
            editor.reveal = true;
        }
        const double start = thread_seconds();
        harness.frame(scene);
        const double spent = thread_seconds() - start;
        state.SetIterationTime(spent);
        times.push_back(spent * 1000);
    }
    io.MouseDown[0] = false;
    std::ranges::sort(times);
    if (!times.empty())
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

} // namespace

BENCHMARK(frames)
    ->ArgNames({"shape", "action", "cached"})
    ->ArgsProduct({{Small, Long, Far, Hostile}, {Idle, Scroll, Drag, Type, Ends}, {1, 0}})
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
