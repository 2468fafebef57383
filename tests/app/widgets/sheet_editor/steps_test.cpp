// Each kind of undo step holds the records of the state it gives back, and
// no more: every cell whose record differs between the workbook before and
// after the change (the cells a deletion removed, the formulas a shift or a
// rename rewrote, the styles a format set), taken from the state it holds,
// and each sheet's own fields; after the undo it holds the changed state's
// records in the same way, but for a shift, which its redo makes again.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <variant>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "core/xlsx/xlsx.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::Position;
using core::workbook::Sheet;
using core::workbook::style::FormatChange;
using core::workbook::structure::Shift;

CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// "Data": A1:C6 numbers and texts, D1:D6 =A+B of the row, E1 =SUM(C1:C6),
// B3 bold, row 4 30 points high, column C 20 wide, F1:G1 merged;
// "Other": formulas over Data.
std::vector<std::byte> book_bytes() {
    auto book = *Workbook::blank();
    // EXPECT is used because ASSERT returns without a value, which a function returning bytes
    // cannot do. The renames come before the inputs, since the formulas on the second sheet name
    // Data.
    EXPECT_TRUE(book.rename_sheet(0, "Data"));
    EXPECT_TRUE(book.add_sheet());
    EXPECT_TRUE(book.rename_sheet(1, "Other"));
    std::vector<std::pair<CellRef, std::string>> inputs;
    // Row index 1 gives A2 = 4, B2 = 5, the text t2 in C2 and =A2+B2 in D2, which is 9.
    for (std::uint32_t r = 0; r < 6; ++r) {
        const std::string row = std::to_string(r + 1);
        inputs.emplace_back(CellRef{r, 0}, std::to_string(r * 3 + 1));
        inputs.emplace_back(CellRef{r, 1}, std::to_string(r * 3 + 2));
        inputs.emplace_back(CellRef{r, 2}, "t" + row);
        inputs.emplace_back(CellRef{r, 3}, "=A" + row + "+B" + row);
    }
    inputs.emplace_back(at("E1"), "=COUNTA(C1:C6)");
    inputs.emplace_back(at("F1"), "title");
    EXPECT_TRUE(book.set_inputs(0, inputs));
    // These references let a shift or rename on Data rewrite formulas on another sheet, which the
    // step must then hold too.
    EXPECT_TRUE(book.set_inputs(1, {{at("A1"), "=Data!B5*2"}, {at("A2"), "=Data!D2"}}));
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("B3"), FormatChange{FormatChange::Bold{true}}));
    // Indexes count from zero: row 3 is the sheet's fourth row, and column 2 below is C.
    EXPECT_TRUE(book.set_row_height(0, 3, 3, 30));
    EXPECT_TRUE(book.set_column_width(0, 2, 2, 20));
    book.sheets[0].merged.push_back(*CellRange::parse("F1:G1"));
    // Each case loads these bytes anew, so it starts from a workbook as read from a file and
    // shares no state with the others.
    return *book.to_bytes();
}

// Everything a step may hold of a cell.
struct State {
    history::CellRecord record;
    bool restyled = false;
    bool array_cell = false;
    // Empty when the cell belongs to no shared formula, so joining or leaving one counts as a
    // difference.
    std::optional<std::uint32_t> shared;
    // Compares every field, so a cell whose value stays but whose restyled flag changes still
    // differs.
    friend bool operator==(const State&, const State&) = default;
};

State state_of(const Workbook& book, const Position& p) {
    // A sheet past the end gives the default state, the same as a cell about which nothing is
    // recorded.
    if (p.sheet >= book.sheets.size())
        return {};
    const Sheet& sheet = book.sheets[p.sheet];
    State state{history::record_of(book, p.sheet, p.cell), sheet.restyled.contains(p.cell),
                sheet.array_cells.contains(p.cell)};
    if (auto it = sheet.shared_member.find(p.cell); it != sheet.shared_member.end())
        state.shared = it->second;
    return state;
}

// Every cell some record of the workbook names.
std::set<Position> positions(const Workbook& book) {
    // A set, because one cell can stand in several of these lists and must be looked at once.
    // Walking more than the cells finds positions that only a mark or formula text names.
    std::set<Position> out;
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        const Sheet& sheet = book.sheets[s];
        for (const auto& [ref, cell] : sheet.cells)
            out.insert({s, ref});
        for (const auto& [ref, text] : sheet.formula_text)
            out.insert({s, ref});
        for (const auto& [ref, mark] : sheet.edits)
            out.insert({s, ref});
        for (const CellRef& ref : sheet.restyled)
            out.insert({s, ref});
        for (const CellRef& ref : sheet.computed)
            out.insert({s, ref});
        for (const CellRef& ref : sheet.stale_cells)
            out.insert({s, ref});
    }
    return out;
}

// The cells of `held` (the state the step holds) whose records differ from
// those of `other` at the place `to` moves them to (none: gone there).
std::set<Position> differing(const Workbook& held, const Workbook& other,
                             const std::function<std::optional<Position>(Position)>& to,
                             const std::function<std::optional<Position>(Position)>& from) {
    std::set<Position> out;
    // Takes a position in `held`. Sheets that `other` lacks are skipped, because a step holds
    // those whole and not cell by cell.
    const auto check = [&](Position p) {
        if (p.sheet >= other.sheets.size())
            return;
        const auto moved = to(p);
        // A cell with no place in `other` counts as soon as anything is recorded of it. When row 3
        // is deleted, A3 is such a cell, while A4 is compared with the new A3.
        if (!moved ? state_of(held, p) != State{} : state_of(held, p) != state_of(other, *moved))
            out.insert(p);
    };
    for (const Position& p : positions(held))
        check(p);
    // The second pass finds cells recorded only in `other`, such as one typed where nothing stood,
    // and maps them back first. Those without a place in `held`, like cells of an inserted row,
    // are skipped.
    for (const Position& p : positions(other))
        if (auto back = from(p))
            check(*back);
    return out;
}

// Only the direction flips: deleting one row at index 2 becomes inserting one row at index 2.
Shift inverse(const Shift& shift) { return {shift.at, shift.count, shift.columns, !shift.remove}; }

// Checks the step, which holds `held` and gives back `other`, against both.
void check_step(const history::Step& step, const Workbook& held, const Workbook& other, const std::string& label) {
    // Each case runs this check three times; the label tells in a failure which of them it was.
    SCOPED_TRACE(label);
    // Used for the kinds of step that move no cells.
    const auto same = [](Position p) { return std::optional(p); };
    if (const auto* snapshot = std::get_if<history::Snapshot>(&step)) {
        // An undone shift holds nothing: its redo makes the shift again.
        if (snapshot->remake) {
            // Such a step keeps the shift but stands for the state after it, so `before` must be
            // false.
            EXPECT_TRUE(snapshot->shift && !snapshot->before);
            EXPECT_TRUE(snapshot->cells.empty() && snapshot->shells.empty() && snapshot->heights.empty());
            // The size of the bare step shows that it owns no further memory.
            EXPECT_EQ(history::step_bytes(step), sizeof(history::Step));
            return;
        }
        // The shift that leads from `held` to `other`. A step holding the state before the change
        // uses the shift as made; one holding the state after it uses the inverse.
        std::optional<std::pair<std::size_t, Shift>> made;
        if (snapshot->shift)
            made = std::pair{snapshot->shift->first,
                             snapshot->before ? snapshot->shift->second : inverse(snapshot->shift->second)};
        const auto through = [&](bool forward) {
            // `forward` is copied because it is a parameter of the outer lambda, gone once this
            // one is returned. The rest may be captured by reference, as those locals outlive
            // both.
            return [&, forward](Position p) -> std::optional<Position> {
                // Cells on other sheets keep their place, though a shift can still rewrite their
                // formulas.
                if (!made || made->first != p.sheet)
                    return p;
                // A deleted cell has no place and gives nothing. Removing the row at index 2 drops
                // index 2 and moves index 3 to 2.
                auto moved = core::workbook::structure::cell(p.cell, forward ? made->second : inverse(made->second));
                return moved ? std::optional(Position{p.sheet, *moved}) : std::nullopt;
            };
        };
        std::set<Position> kept;
        for (const auto& h : snapshot->cells) {
            kept.insert(h.at);
            EXPECT_EQ(state_of(held, h.at), (State{h.keyed.record, h.keyed.restyled, h.keyed.array_cell, h.keyed.shared}))
                << h.at.sheet << "!" << h.at.cell.a1();
        }
        // Equal sets mean that no differing cell is missing from the step and no unchanged cell is
        // held.
        EXPECT_EQ(kept, differing(held, other, through(true), through(false)));
        // The sheets both states have, by their own fields; the others whole.
        const std::size_t common = std::min(held.sheets.size(), other.sheets.size());
        // ASSERT, since the loop below indexes the shells and must not run past them.
        ASSERT_EQ(snapshot->shells.size(), common);
        for (std::size_t s = 0; s < common; ++s) {
            const Sheet& shell = snapshot->shells[s];
            const Sheet& sheet = held.sheets[s];
            EXPECT_EQ(shell.name, sheet.name);
            EXPECT_EQ(shell.merged, sheet.merged);
            EXPECT_EQ(shell.column_width_edits, sheet.column_width_edits);
            EXPECT_EQ(shell.row_height_edits, sheet.row_height_edits);
            EXPECT_EQ(shell.column_widths, sheet.column_widths);
            // A shell carries the sheet's own fields only; the cells are in the step's own list,
            // and here they would be held twice.
            EXPECT_TRUE(shell.cells.empty());
        }
        ASSERT_EQ(snapshot->extra.size(), held.sheets.size() - common);
        for (std::size_t s = common; s < held.sheets.size(); ++s)
            EXPECT_EQ(snapshot->extra[s - common].name, held.sheets[s].name);
        // Heights of rows that the shift removes cannot be got back by shifting the other way, so
        // the step has to hold them. Deleting row 4 drops index 3 with its 30 points; rows that
        // merely move are not held.
        std::map<std::uint32_t, float> dropped;
        if (made && !made->second.columns)
            for (const auto& [row, height] : held.sheets[made->first].row_heights)
                if (!core::workbook::structure::point(row, core::workbook::structure::row_limit, made->second))
                    dropped.emplace(row, height);
        // Made into a map so that the order in which the step lists the heights does not matter.
        const std::map<std::uint32_t, float> heights(snapshot->heights.begin(), snapshot->heights.end());
        EXPECT_EQ(heights, dropped);
        EXPECT_EQ(snapshot->book.shifts, held.shifts);
    } else if (const auto* restyle = std::get_if<history::Restyle>(&step)) {
        std::set<Position> kept;
        const Sheet& sheet = held.sheets[restyle->sheet];
        for (const auto& run : restyle->runs)
            for (std::uint32_t i = 0; i < run.rows; ++i) {
                const CellRef ref{run.at.row + i, run.at.column};
                kept.insert({restyle->sheet, ref});
                const auto* cell = sheet.cell(ref);
                // A run without a look stands for places where the held state has no cell, so that
                // undoing can leave none there.
                EXPECT_EQ(run.look.has_value(), cell != nullptr) << ref.a1();
                if (cell && run.look) {
                    EXPECT_EQ(run.look->style, cell->style) << ref.a1();
                    EXPECT_EQ(run.look->number_format, cell->number_format) << ref.a1();
                }
                EXPECT_EQ(run.restyled, sheet.restyled.contains(ref)) << ref.a1();
            }
        std::set<Position> changed;
        // Only differences inside the formatted range are counted; this kind of step answers for
        // nothing outside it.
        for (const Position& p : differing(held, other, same, same))
            if (p.sheet == restyle->sheet && restyle->range.contains(p.cell))
                changed.insert(p);
        EXPECT_EQ(kept, changed);
        // Column styles are optional, and are compared only when the step holds them.
        if (restyle->column_styles) {
            EXPECT_EQ(*restyle->column_styles, sheet.column_style_edits);
        }
    } else if (const auto* region = std::get_if<history::Region>(&step)) {
        std::set<Position> kept;
        for (const auto& h : region->cells) {
            kept.insert(h.at);
            EXPECT_EQ(h.record, history::record_of(held, h.at.sheet, h.at.cell)) << h.at.cell.a1();
        }
        // A cell held although nothing in it changed would make the step larger than it need be,
        // so each one has to differ.
        for (const auto& p : kept)
            EXPECT_NE(state_of(held, p), state_of(other, p)) << p.cell.a1();
        // Elsewhere only the formulas over the cells differ, by the values
        // travel computes again and the marks the step holds apart.
        for (const Position& p : differing(held, other, same, same)) {
            if (kept.contains(p))
                continue;
            const auto mine = state_of(held, p).record;
            const auto theirs = state_of(other, p).record;
            // A differing cell that the step does not hold must have a formula. With 7 pasted over
            // B2, D2 stays =A2+B2 while its value goes from 9 to 11, which can be computed again.
            ASSERT_TRUE(mine.cell && theirs.cell && mine.cell->formula) << p.cell.a1();
            EXPECT_EQ(mine.cell->formula, theirs.cell->formula) << p.cell.a1();
            EXPECT_EQ(mine.formula_text, theirs.formula_text) << p.cell.a1();
            // A mark cannot be found by computing, so a changed one must be in the step's list.
            if (mine.mark != theirs.mark) {
                EXPECT_TRUE(std::ranges::any_of(region->marks, [&](const history::Mark& m) { return m.at == p; }))
                    << p.cell.a1();
            }
        }
    } else {
        // The last kind of step, a single cell; std::get throws if the variant holds any other.
        const auto& edit = std::get<history::Edit>(step);
        // Travel exchanges nothing: `was` is before, `now` after, whichever list holds it.
        const bool undone = history::record_of(held, edit.sheet, edit.cell) == edit.now &&
                            history::record_of(other, edit.sheet, edit.cell) == edit.was;
        const Workbook& before = undone ? other : held;
        const Workbook& after = undone ? held : other;
        EXPECT_EQ(edit.was, history::record_of(before, edit.sheet, edit.cell));
        EXPECT_EQ(edit.now, history::record_of(after, edit.sheet, edit.cell));
        // Typing 40 into A2 also changes the value in D2, from 9 to 45. Each such cell outside the
        // edited one must be listed among the marks.
        for (const Position& p : differing(before, after, same, same))
            if (p != Position{edit.sheet, edit.cell}) {
                EXPECT_TRUE(std::ranges::any_of(edit.marks, [&](const history::Mark& m) { return m.at == p; }))
                    << p.cell.a1();
            }
    }
}

struct StepCase {
    // Becomes part of the test's name, so use only letters, digits and underscores, and no label
    // twice.
    const char* label;
    std::function<void(SheetEditor&, AppCtx&)> change;
};

void select(SheetEditor& editor, std::string_view a1) {
    const auto range = *CellRange::parse(a1);
    // The anchor is the range's first corner and the moving end its last.
    editor.selection = {range.start, range.end};
}

// Each change must leave exactly one undo step and alter the saved bytes, or the test stops before
// its checks. Calls that only select or open the cell for typing lead up to that one change.
const StepCase step_cases[] = {
    {"cell_typed",
     [](SheetEditor& e, AppCtx& ctx) {
         select(e, "A2");
         e.begin_edit("40");
         e.commit(ctx);
     }},
    {"range_pasted",
     [](SheetEditor& e, AppCtx& ctx) {
         // One selected cell takes the whole two by two text, so the paste fills B2:C3.
         select(e, "B2");
         e.paste("7\t8\n9\t10", ctx);
     }},
    {"range_cleared",
     [](SheetEditor& e, AppCtx& ctx) {
         // B5 is among the cleared cells, so a formula on the other sheet depends on the change
         // too.
         select(e, "A5:C6");
         e.clear(ctx);
     }},
    {"range_bold",
     [](SheetEditor& e, AppCtx& ctx) {
         // B3 in this range is already bold and its neighbours are not, so the cells start from
         // different looks.
         select(e, "B1:C4");
         e.format({FormatChange::Bold{true}}, ctx);
     }},
    {"whole_column_bold",
     [](SheetEditor& e, AppCtx& ctx) {
         // Column C as a whole, down to the sheet's last row, where most places have no cell.
         e.selection = Selection::columns(2, 2);
         e.format({FormatChange::Bold{true}}, ctx);
     }},
    {"row_deleted",
     [](SheetEditor& e, AppCtx& ctx) {
         select(e, "A3");
         e.shift(Axis::Rows, ShiftOp::Delete, ctx);
     }},
    {"row_of_the_height_deleted",
     [](SheetEditor& e, AppCtx& ctx) {
         // Row 4 is the one with its own height, so here the list of dropped heights must not be
         // empty.
         select(e, "A4");
         e.shift(Axis::Rows, ShiftOp::Delete, ctx);
     }},
    {"rows_inserted",
     [](SheetEditor& e, AppCtx& ctx) {
         select(e, "A2:A3");
         e.shift(Axis::Rows, ShiftOp::Insert, ctx);
     }},
    {"column_deleted",
     [](SheetEditor& e, AppCtx& ctx) {
         // Column B feeds the sums in D and a formula on Other, so the deletion takes away cells
         // that formulas refer to.
         select(e, "B1");
         e.shift(Axis::Columns, ShiftOp::Delete, ctx);
     }},
    {"column_inserted",
     [](SheetEditor& e, AppCtx& ctx) {
         // Inserting before A moves every cell of Data, the merged range and the widened column
         // along with them.
         select(e, "A1");
         e.shift(Axis::Columns, ShiftOp::Insert, ctx);
     }},
    {"column_widened",
     [](SheetEditor& e, AppCtx& ctx) {
         select(e, "A1:B1");
         // The editor runs the function on its workbook and records a step of the given kind;
         // indexes 0 to 1 are columns A and B.
         e.change(ctx, history::SnapshotKind::ColumnWidth, [](Workbook& book) { return book.set_column_width(0, 0, 1, 25); });
     }},
    {"sheet_renamed", [](SheetEditor& e, AppCtx& ctx) { e.rename_sheet(0, "Numbers", ctx); }},
    {"sheet_added", [](SheetEditor& e, AppCtx& ctx) { e.add_sheet(ctx); }},
};

class StepRecords : public ::testing::TestWithParam<StepCase> {};

// Makes the change, undoes it and redoes it, and after each move checks the step that now waits on
// the list against full copies of the workbook on both sides.
TEST_P(StepRecords, HoldTheStateTheyGiveBackAndOnlyWhatDiffers) {
    testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(book_bytes()));
    // Done before the copy is taken, so that whatever it sets is in `before` as well and cannot
    // pass for part of the change.
    build_graph(*editor.workbook);
    const Workbook before = *editor.workbook;
    GetParam().change(editor, test.ctx);
    // One user action must be one step; two would need two undos to get back.
    ASSERT_EQ(editor.history.undo_steps().size(), 1u);
    const Workbook after = *editor.workbook;
    // A change without effect would let the comparisons below pass without testing anything.
    ASSERT_NE(*after.to_bytes(), *before.to_bytes());
    // The undo step holds the state before the change and is compared with the state after it; on
    // the redo list the two are swapped.
    check_step(editor.history.undo_steps().back(), before, after, "made");

    editor.undo(test.ctx);
    ASSERT_EQ(editor.history.redo_steps().size(), 1u);
    // Comparing saved files covers the whole workbook, including what the step checks do not look
    // at.
    EXPECT_EQ(*editor.workbook->to_bytes(), *before.to_bytes());
    check_step(editor.history.redo_steps().back(), after, *editor.workbook, "undone");

    editor.redo(test.ctx);
    EXPECT_EQ(*editor.workbook->to_bytes(), *after.to_bytes());
    check_step(editor.history.undo_steps().back(), before, *editor.workbook, "redone");
    // An error the editor showed to the user fails the test even when the workbook came out right.
    for (const auto& toast : test.ctx.toasts.list())
        EXPECT_NE(toast.kind, context::ToastKind::Error) << toast.text;
}

INSTANTIATE_TEST_SUITE_P(SheetUndo, StepRecords, ::testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace app::widgets::sheet_editor
