// Cell edits, structure operations and undo of the sheet editor.
#include <algorithm>
#include <array>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <asio/post.hpp>

#include "app/context/app_ctx.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::structure::ShiftBlocker;

std::string_view blocker_key(ShiftBlocker blocker) {
    static constexpr std::array<std::string_view, 10> keys = {
        "sheet_editor.blocked_table",   "sheet_editor.blocked_drawing",    "sheet_editor.blocked_comments",
        "sheet_editor.blocked_pivot",   "sheet_editor.blocked_chart",      "sheet_editor.blocked_array",
        "sheet_editor.blocked_data_table", "sheet_editor.blocked_extension", "sheet_editor.blocked_overflow",
        "sheet_editor.blocked_formula",
    };
    return keys[std::size_t(blocker)];
}

std::string input_at(const std::optional<Workbook>& workbook, std::size_t sheet, CellRef ref) {
    return workbook ? workbook->input(sheet, ref) : std::string();
}

// Past this many stored cells a shift runs as a job.
bool is_large(const Workbook& workbook) {
    std::size_t cells = 0;
    for (const auto& sheet : workbook.sheets)
        cells += sheet.cells.size();
    return cells >= 200'000;
}

} // namespace

void SheetEditor::begin_edit(std::optional<std::string> initial) {
    selection.cursor = selection.anchor;
    editing = initial ? std::move(*initial) : input_at(workbook, active, selection.anchor);
    in_cell = true;
    focus_pending = true;
}

void SheetEditor::commit(AppCtx& ctx) {
    auto typed = std::exchange(editing, std::nullopt);
    if (!typed)
        return;
    reads.wait();
    in_cell = false;
    const std::string before = input_at(workbook, active, selection.anchor);
    if (!workbook || *typed == before)
        return;
    const CellRef cell = selection.anchor;
    // Writing into a shared formula turns its whole group into plain
    // formulas: only a snapshot gives all of them back.
    if (active < workbook->sheets.size() && workbook->sheets[active].shared_member.contains(cell)) {
        change(ctx, std::nullopt, [&](Workbook& book) { return book.set_input(active, cell, *typed); },
               {{active, CellRange{cell, cell}}});
        return;
    }
    history::CellRecord was = history::record_of(*workbook, active, cell);
    const history::MarkMaps marks = history::marks_of(*workbook);
    auto written = workbook->set_input(active, cell, *typed);
    if (!written) {
        ctx.fail(written.error().text());
        return;
    }
    history.record(history::edit_step(*workbook, active, cell, before, std::move(*typed), std::move(was), marks));
    free_dropped(ctx);
    keep_used_area(cell);
    axes_cache.carry(&workbook->sheets[active], revision, revision + 1, workbook->sheets[active].cells.size());
    ++revision;
}

void SheetEditor::keep_used_area(CellRef cell) {
    if (!used_area || used_area->revision != revision || used_area->active != active ||
        used_area->sheet != &workbook->sheets[active])
        return;
    auto& [rows, columns] = used_area->used;
    const auto* stored = workbook->sheets[active].cell(cell);
    if (stored && !stored->is_blank()) {
        rows = std::max(rows, cell.row + 1);
        columns = std::max(columns, cell.column + 1);
    } else if (cell.row + 1 >= rows || cell.column + 1 >= columns) {
        // An emptied cell on the area's edge may shrink it: read it anew.
        used_area.reset();
        return;
    }
    ++used_area->revision;
}

bool SheetEditor::keeps(std::size_t bytes, AppCtx& ctx) {
    if (bytes <= history.limit())
        return true;
    ctx.notify(context::ToastKind::Info, "sheet_editor.too_large_to_undo");
    history.clear();
    free_dropped(ctx);
    return false;
}

bool SheetEditor::change(AppCtx& ctx, std::optional<history::SnapshotKind> kind,
                         const std::function<core::Result<void>(Workbook&)>& apply,
                         const std::vector<history::Region::Area>& areas,
                         std::optional<std::pair<std::size_t, core::workbook::structure::Shift>> shift) {
    if (!workbook)
        return false;
    reads.wait();
    const CellRange range = selection.range();
    const bool folded = history.continues(active, range, kind);
    std::optional<history::Snapshot> step;
    if (!folded)
        step = history::Snapshot::capture(*workbook, active, range, kind, shift, areas);
    auto applied = apply(*workbook);
    if (!applied) {
        // What the change wrote before it failed goes back, the shift too
        // when it was made. A folded change (a size field held down) has no step of its
        // own; the size setters refuse without changing anything.
        if (step) {
            if (workbook->shifts.size() == step->book.shifts.size())
                step->shift.reset();
            step->finish(*workbook);
            (void)step->exchange(*workbook, false);
            build_graph(*workbook);
        }
        ctx.fail(applied.error().text());
        return false;
    }
    if (step) {
        step->finish(*workbook);
        if (keeps(step->held, ctx)) {
            history.snapshot(std::move(*step));
            free_dropped(ctx);
            tell_trimmed(ctx);
        }
    }
    ++revision;
    return true;
}

bool SheetEditor::change_cells(AppCtx& ctx, std::vector<history::Region::Area> areas,
                               const std::function<core::Result<void>(Workbook&)>& apply) {
    if (!workbook)
        return false;
    reads.wait();
    // A write into a shared formula turns its whole group into plain
    // formulas, cells beyond the areas: only a copy gives them back.
    for (const auto& [sheet, area] : areas) {
        if (sheet >= workbook->sheets.size())
            return change(ctx, std::nullopt, apply, areas);
        const auto& members = workbook->sheets[sheet].shared_member;
        if (std::ranges::any_of(members, [&](const auto& member) { return area.contains(member.first); }))
            return change(ctx, std::nullopt, apply, areas);
    }
    if (!keeps(history::Region::estimate(*workbook, areas), ctx)) {
        // Its records alone would be more than the history may hold.
        auto applied = apply(*workbook);
        if (!applied)
            ctx.fail(applied.error().text());
        ++revision;
        return applied.has_value();
    }
    const history::MarkMaps marks = history::marks_of(*workbook);
    auto step = history::Region::before(*workbook, active, selection.range(), std::move(areas));
    auto applied = apply(*workbook);
    step.finish(*workbook, marks);
    if (!applied) {
        // What a change wrote before it failed goes back.
        (void)step.exchange(*workbook, false, false);
        ctx.fail(applied.error().text());
        return false;
    }
    history.region(std::move(step));
    free_dropped(ctx);
    tell_trimmed(ctx);
    ++revision;
    return true;
}

void SheetEditor::format(const core::workbook::style::FormatChange& edit, AppCtx& ctx) {
    commit(ctx);
    if (!workbook)
        return;
    reads.wait();
    CellRange range = selection.range();
    // Whole columns take the format as their own style, as the cells below
    // the used area show it and new cells there take it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> whole_columns;
    if (active < workbook->sheets.size()) {
        // Whole columns or rows go as far as the used area: the rows and
        // columns laid out past it are the grid's margin, not the sheet's.
        const grid::Used used = used_now();
        const auto [rows, columns] = layout::grid_extent(used);
        if (range.start.row == 0 && range.end.row + 1 >= rows) {
            whole_columns.emplace(range.start.column, range.end.column);
            range.end.row = std::max(used.first, 1u) - 1;
        }
        if (range.start.column == 0 && range.end.column + 1 >= columns)
            range.end.column = std::max(used.second, 1u) - 1;
    }
    // The step holds the records of the cells the change touches, not a
    // copy of the workbook: a click on Bold on a long sheet costs its cell.
    auto step = history::Restyle::before(*workbook, active, range);
    auto applied = workbook->apply_format(active, range, edit);
    if (applied && whole_columns)
        applied = workbook->format_columns(active, whole_columns->first, whole_columns->second, edit);
    step.finish(*workbook);
    if (!applied) {
        step.exchange(*workbook);
        ctx.fail(applied.error().text());
        return;
    }
    history.restyle(std::move(step));
    free_dropped(ctx);
    tell_trimmed(ctx);
    ++revision;
}

void SheetEditor::shift(Axis axis, ShiftOp operation, AppCtx& ctx) {
    const CellRange range = selection.range();
    const bool columns = axis == Axis::Columns;
    const std::uint32_t start = columns ? range.start.column : range.start.row;
    const std::uint32_t count = (columns ? range.end.column : range.end.row) - start + 1;
    const core::workbook::structure::Shift request{start, count, columns, operation == ShiftOp::Delete};
    if (shift_job)
        return;
    if (workbook && is_large(*workbook)) {
        // Its checks read every sheet part of the file, for seconds on a
        // large one: a job does them and the shift on a copy. The open edit
        // goes into the copy, so a blocked shift has committed it.
        commit(ctx);
        shift_job = Shifting{ctx.jobs.spawn([copy = *workbook, sheet = active, request,
                                             range = selection.range()](core::JobContext&) mutable
                                                -> core::Result<Shifted> {
                                 if (auto blocker = copy.shift_blocker(sheet, request))
                                     return Shifted{*blocker};
                                 auto step = history::Snapshot::capture(copy, sheet, range, std::nullopt,
                                                                        std::pair{sheet, request});
                                 // Checked above: the check is not made twice.
                                 TRY(copy.shift_unblocked(sheet, request));
                                 step.finish(copy);
                                 build_graph(copy);
                                 return Shifted{Reshaped{std::move(copy), std::move(step)}};
                             }),
                             active, range};
        return;
    }
    if (workbook) {
        if (auto blocker = workbook->shift_blocker(active, request)) {
            ctx.notify(context::ToastKind::Error, blocker_key(*blocker));
            return;
        }
    }
    clip.reset();
    commit(ctx);
    (void)change(ctx, std::nullopt, [&](Workbook& book) { return book.shift(active, request); }, {},
                 std::pair{active, request});
}

void SheetEditor::poll_shift(AppCtx& ctx) {
    if (!shift_job)
        return;
    shift_job->job.poll();
    auto result = shift_job->job.take_result();
    if (!result)
        return;
    Shifting done = std::move(*shift_job);
    shift_job.reset();
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    if (auto* blocker = std::get_if<ShiftBlocker>(&**result)) {
        ctx.notify(context::ToastKind::Error, blocker_key(*blocker));
        return;
    }
    if (!workbook)
        return;
    reads.wait();
    clip.reset();
    auto& [shifted, step] = std::get<Reshaped>(**result);
    // The workbook as it was goes on the pool, which gives its memory back.
    auto before = std::make_shared<Workbook>(std::exchange(*workbook, std::move(shifted)));
    asio::post(ctx.jobs.runtime().blocking_pool(), [before = std::move(before)]() mutable {
        before.reset();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
    if (keeps(step.held, ctx)) {
        history.snapshot(std::move(step));
        free_dropped(ctx);
        tell_trimmed(ctx);
    }
    ++revision;
}

void SheetEditor::fill_down(AppCtx& ctx) {
    const CellRange range = selection.range();
    std::uint32_t first = range.start.row;
    if (first == range.end.row) {
        if (first == 0)
            return;
        first = range.end.row - 1;
    }
    const CellRange filled{{first, range.start.column}, range.end};
    commit(ctx);
    if (change_cells(ctx, {{active, filled}}, [&](Workbook& book) { return book.fill_down(active, filled); }))
        selection = {filled.start, filled.end};
}

void SheetEditor::add_sheet(AppCtx& ctx) {
    commit(ctx);
    std::size_t added = 0;
    // Recorded as a snapshot, so that undoing an older change never drops the sheet unseen.
    if (change(ctx, std::nullopt, [&](Workbook& book) -> core::Result<void> {
            added = TRY(book.add_sheet());
            return {};
        })) {
        active = added;
        other_tab.reset();
        selection = {};
    }
}

void SheetEditor::prepare_graph(AppCtx& ctx) {
    if (!workbook || workbook->graph.bytes() > 0)
        return;
    // Every change waits for the build; the frame only reads the cells.
    Workbook* book = &*workbook;
    auto built = std::make_shared<std::promise<void>>();
    reads.add(built->get_future().share());
    asio::post(ctx.jobs.runtime().blocking_pool(), [book, built] {
        try {
            build_graph(*book);
        } catch (...) {
            // Without its graph the workbook builds it at its next recalculation.
        }
        built->set_value();
    });
}

void SheetEditor::tell_trimmed(AppCtx& ctx) {
    if (history.take_trimmed() > 0)
        ctx.notify(context::ToastKind::Info, "sheet_editor.undo_trimmed");
}

void SheetEditor::free_dropped(AppCtx& ctx, bool replayed) {
    auto dropped = history.take_dropped();
    if (!replayed &&
        std::ranges::none_of(dropped, [](const history::Step& step) { return std::holds_alternative<history::Snapshot>(step); }))
        return;
    // The handler holds the only reference, so the pool's thread frees them,
    // and gives what they held back to the system: freed there, the blocks
    // would stay with the process, which would grow with every step dropped.
    auto held = std::make_shared<std::vector<history::Step>>(std::move(dropped));
    asio::post(ctx.jobs.runtime().blocking_pool(), [held = std::move(held)]() mutable {
        held.reset();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
}

void SheetEditor::rename_sheet(std::size_t sheet, std::string_view name, AppCtx& ctx) {
    if (!workbook || sheet >= workbook->sheets.size() || workbook->sheets[sheet].name == name)
        return;
    commit(ctx);
    (void)change(ctx, std::nullopt, [&](Workbook& book) { return book.rename_sheet(sheet, name); });
}

void SheetEditor::travel(bool forward, AppCtx& ctx) {
    editing.reset();
    in_cell = false;
    if (!workbook)
        return;
    reads.wait();
    history.end_run();
    if (history.crosses_saved_sheets(forward, *workbook)) {
        ctx.notify(context::ToastKind::Info, "sheet_editor.saved_sheet_stays");
        return;
    }
    auto moved = forward ? history.redo(*workbook) : history.undo(*workbook);
    // What the replay freed of a long range goes back to the system too.
    free_dropped(ctx, true);
    prepare_graph(ctx);
    if (!moved) {
        ctx.fail(moved.error().text());
        return;
    }
    if (!*moved)
        return;
    const history::Location& location = **moved;
    active = location.sheet;
    other_tab.reset();
    selection = {location.range.start, location.range.end};
    dirty = true;
    clip.reset();
    reveal_area = location.range;
    ++revision;
}

} // namespace app::widgets::sheet_editor
