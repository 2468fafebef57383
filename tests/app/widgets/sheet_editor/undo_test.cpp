// Undo of a cell edit gives back the cell itself, whatever its text looks
// like, on a workbook read from its saved bytes; and the assistant writes
// literal text.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::CellValue;
using core::workbook::style::FormatChange;
using core::workbook::style::NumberFormat;

// The parse result is dereferenced without a test, so the address must be well formed; the tests
// pass literals or entries of the tables below.
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// A1 "003", A2 "1e3", A3 "TRUE" (all text), A4 a date, A5 a logical, A6 an
// error, A7 a formula over B1, A8 the text "=abc", A9 the text "'quoted",
// A10 bold text, A11 nothing, A12 an empty cell with a fill; B1 a number
// that A7 reads, C1 a formula over A7.
std::vector<std::byte> fixture_bytes() {
    auto book = *Workbook::blank();
    // The two writers differ in how they read the characters: text keeps them as they are, typed
    // interprets them as an entry. "TRUE" goes through text into A3 and stays text, and through
    // typed into A5, where it becomes a logical.
    const auto text = [&](std::string_view a1, std::string_view value) { EXPECT_TRUE(book.set_text(0, at(a1), value)); };
    const auto typed = [&](std::string_view a1, std::string_view value) { EXPECT_TRUE(book.set_input(0, at(a1), value)); };
    text("A1", "003");
    text("A2", "1e3");
    text("A3", "TRUE");
    // The date is a plain number with a date format on top, so undo has to bring back both the
    // value and the format.
    typed("A4", "45000");
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("A4"), FormatChange{FormatChange::Format{NumberFormat::Date}}));
    typed("A5", "TRUE");
    typed("A6", "#DIV/0!");
    // With 21 in B1, A7 gives 42 and C1 gives 43. An edit of B1 or A7 can therefore be watched in
    // C1, which the edit never touches itself.
    typed("B1", "21");
    typed("A7", "=B1*2");
    typed("C1", "=A7+1");
    text("A8", "=abc");
    text("A9", "'quoted");
    text("A10", "bold words");
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("A10"), FormatChange{FormatChange::Bold{true}}));
    // A12 gets a style and no value, while A11 is never written. After an undo the first must
    // still have its fill and the second must again have nothing.
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("A12"), FormatChange{FormatChange::Fill{core::workbook::style::Rgb{255, 255, 0}}}));
    // The saved form is returned, not the workbook, so each test reads its own copy and can hold
    // later saves against the same bytes.
    return *book.to_bytes();
}

// One edit of one fixture cell. The typed text must change the cell's record, since the test stops
// if the record after the commit equals the first one.
struct UndoCase {
    const char* label;
    const char* cell;
    const char* typed;
};

// Many of the cells hold text that means something else when typed. An undo that entered the old
// characters again would turn the "TRUE" of A3 into a logical, as in A5, so these cases pass only
// if the cell itself is kept.
const UndoCase undo_cases[] = {
    {"number_looking_text", "A1", "7"},
    {"exponent_looking_text", "A2", "x"},
    {"logical_looking_text", "A3", "12"},
    {"date", "A4", "hello"},
    {"logical", "A5", "=1+1"},
    {"error", "A6", "5"},
    {"formula", "A7", "words"},
    {"text_starting_with_equals", "A8", "1"},
    {"text_starting_with_apostrophe", "A9", "FALSE"},
    {"styled_text", "A10", "0012"},
    {"missing_cell", "A11", "=B1"},
    {"styled_empty_cell", "A12", "003"},
    {"formula_typed_over_number", "B1", "=2*3"},
};

class UndoRestoresTheCell : public ::testing::TestWithParam<UndoCase> {
protected:
    testing::TestCtx test;
};

// Commits one edit, then undoes, redoes and undoes it, comparing the cell's record and the result
// shown in C1 on the way and the bytes of the whole workbook at the end. The second undo shows
// that a redone step can be taken back like a fresh one.
TEST_P(UndoRestoresTheCell, EditUndoRedoUndoGivesTheRecordAndTheBytesBack) {
    const auto original = fixture_bytes();
    auto editor = SheetEditor::over(*Workbook::from_bytes(original));
    const CellRef cell = at(GetParam().cell);
    // Both lambdas go through editor.workbook at each call, so they report the state at that
    // moment and not the one in which they were made.
    const auto record = [&] { return history::record_of(*editor.workbook, 0, cell); };
    const auto shown = [&](std::string_view a1) { return editor.workbook->sheets[0].display(at(a1)); };
    const history::CellRecord first = record();
    // C1 shows whether undo also recalculates dependants. Typing =2*3 into B1 makes A7 12 and C1
    // 13, and the undo must bring C1 back to 43.
    const std::string first_c1 = shown("C1");

    editor.selection = {cell, cell};
    editor.begin_edit(std::string(GetParam().typed));
    editor.commit(test.ctx);
    ASSERT_EQ(editor.history.undo_steps().size(), 1u);
    const history::CellRecord edited = record();
    // If the edit changed nothing, the undo checks below would hold even for an undo that does
    // nothing.
    ASSERT_NE(edited, first);

    editor.undo(test.ctx);
    EXPECT_EQ(record(), first);
    EXPECT_EQ(shown("C1"), first_c1);
    editor.redo(test.ctx);
    EXPECT_EQ(record(), edited);
    editor.undo(test.ctx);
    EXPECT_EQ(record(), first);
    EXPECT_EQ(shown("C1"), first_c1);
    EXPECT_TRUE(editor.history.redo_steps().size() == 1u);

    const auto saved = editor.workbook->to_bytes();
    ASSERT_TRUE(saved);
    // The record covers a single cell; equal bytes also rule out a change left anywhere else in
    // the saved workbook, such as a leftover style.
    EXPECT_TRUE(*saved == original);
    for (const auto& toast : test.ctx.toasts.list())
        EXPECT_NE(toast.kind, context::ToastKind::Error) << toast.text;
}

// The label becomes part of the test's name, so GoogleTest needs it to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SheetUndo, UndoRestoresTheCell, ::testing::ValuesIn(undo_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SheetUndo, TextStartingWithEqualsStaysReachable) {
    testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(fixture_bytes()));
    const CellRef cell = at("A8");
    editor.selection = {cell, cell};
    for (const char* typed : {"one", "two", "three"}) {
        editor.begin_edit(std::string(typed));
        editor.commit(test.ctx);
    }
    // The loop ends because each undo takes a step off this list. The three commits must remain
    // three steps, which the count of redo steps confirms at the end.
    while (!editor.history.undo_steps().empty())
        editor.undo(test.ctx);
    const auto* restored = editor.workbook->sheets[0].cell(cell);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->value, CellValue::text("=abc"));
    // The formula is checked apart from the value: "=abc" has to come back as characters, not as
    // something to calculate.
    EXPECT_FALSE(restored->formula);
    EXPECT_EQ(editor.history.redo_steps().size(), 3u);
}

// A whole-workbook step keeps the formula graph of the workbook as it was
// (built beside the history while the step waits there), so the commits
// after its undo and redo recalculate the formulas where they then stand.
struct StepCase {
    const char* label;
    // Must leave exactly one undo step, because the test undoes and redoes it with one call each.
    std::function<void(SheetEditor&, AppCtx&)> step;
    const char* formula_after; // where =B1*2 stands once the step is made
};

// The formula starts in A7 and moves with the rows above it: a row inserted at 3 puts it in A8,
// deleting row 2 in A6, deleting rows 5 and 6 in A5. The other steps leave it in A7.
const StepCase step_cases[] = {
    {"row_inserted",
     [](SheetEditor& editor, AppCtx& ctx) {
         editor.selection = {at("A3"), at("A3")};
         editor.shift(Axis::Rows, ShiftOp::Insert, ctx);
     },
     "A8"},
    {"row_deleted",
     [](SheetEditor& editor, AppCtx& ctx) {
         editor.selection = {at("A2"), at("A2")};
         editor.shift(Axis::Rows, ShiftOp::Delete, ctx);
     },
     "A6"},
    {"range_pasted",
     [](SheetEditor& editor, AppCtx& ctx) {
         editor.selection = {at("D1"), at("D1")};
         editor.paste("1\t2\n3\t4", ctx);
     },
     "A7"},
    {"read_cell_cut_and_pasted",
     [](SheetEditor& editor, AppCtx& ctx) {
         const CellRange from{at("B1"), at("B1")};
         const std::string text = editor.workbook->copy_tsv(0, from);
         // The number of B1 moves to F1, but A7 is expected to go on reading B1: the 8 typed there
         // later must show as 16.
         editor.clip = ops::Clip{text, 0, from, true};
         editor.selection = {at("F1"), at("F1")};
         editor.paste(text, ctx);
     },
     "A7"},
    {"column_deleted",
     [](SheetEditor& editor, AppCtx& ctx) {
         // This removes the formula in C1 that reads A7, so the last check of the test also proves
         // that the undo brought it back into the calculation.
         editor.selection = {at("C1"), at("C1")};
         editor.shift(Axis::Columns, ShiftOp::Delete, ctx);
     },
     "A7"},
    {"columns_inserted",
     [](SheetEditor& editor, AppCtx& ctx) {
         // A7 stays while the formula of C1 is pushed to the right; after the undo it must be
         // found and recalculated in C1 again.
         editor.selection = {at("C1"), at("D1")};
         editor.shift(Axis::Columns, ShiftOp::Insert, ctx);
     },
     "A7"},
    {"rows_deleted_across_the_formulas",
     [](SheetEditor& editor, AppCtx& ctx) {
         editor.selection = {at("A5"), at("A6")};
         editor.shift(Axis::Rows, ShiftOp::Delete, ctx);
     },
     "A5"},
    {"column_widened",
     [](SheetEditor& editor, AppCtx& ctx) {
         editor.selection = {at("A1"), at("B1")};
         editor.change(ctx, history::SnapshotKind::ColumnWidth,
                       [](Workbook& book) { return book.set_column_width(0, 0, 1, 20); });
     },
     "A7"},
    {"sheet_renamed",
     [](SheetEditor& editor, AppCtx& ctx) { editor.rename_sheet(0, "Renamed", ctx); },
     "A7"},
    {"sheet_added",
     [](SheetEditor& editor, AppCtx& ctx) {
         editor.add_sheet(ctx);
         // The commits name no sheet, while the checks read sheets[0], so the first sheet has to
         // be the active one.
         editor.active = 0;
     },
     "A7"},
};

class WholeWorkbookSteps : public ::testing::TestWithParam<StepCase> {};

// Compares whole saves around the step, then types into B1 in both layouts. Wrong positions in the
// formula graph would not show in the bytes after undo or redo, only in a result that fails to
// follow the next commit.
TEST_P(WholeWorkbookSteps, CommitsAfterUndoAndRedoRecalculateWhereTheFormulasStand) {
    testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(fixture_bytes()));
    const auto commit = [&](std::string_view a1, std::string_view typed) {
        editor.selection = {at(a1), at(a1)};
        editor.begin_edit(std::string(typed));
        editor.commit(test.ctx);
    };
    const auto shown = [&](std::string_view a1) { return editor.workbook->sheets[0].display(at(a1)); };
    const std::vector<std::byte> before = *editor.workbook->to_bytes();
    GetParam().step(editor, test.ctx);
    ASSERT_EQ(editor.history.undo_steps().size(), 1u);
    const std::vector<std::byte> after = *editor.workbook->to_bytes();

    editor.undo(test.ctx);
    EXPECT_EQ(*editor.workbook->to_bytes(), before);
    editor.redo(test.ctx);
    EXPECT_EQ(*editor.workbook->to_bytes(), after);
    // The workbook is in its changed layout here, so =B1*2 must give 16 at the place the case
    // names.
    commit("B1", "8");
    EXPECT_EQ(shown(GetParam().formula_after), "16");
    // The first undo takes back the commit of 8, the second the step itself.
    editor.undo(test.ctx);
    editor.undo(test.ctx);
    EXPECT_EQ(*editor.workbook->to_bytes(), before);
    // Now the original layout is tested: 5 in B1 gives 10 in A7 and, through it, 11 in C1.
    commit("B1", "5");
    EXPECT_EQ(shown("A7"), "10");
    EXPECT_EQ(shown("C1"), "11");
    for (const auto& toast : test.ctx.toasts.list())
        EXPECT_NE(toast.kind, context::ToastKind::Error) << toast.text;
}

INSTANTIATE_TEST_SUITE_P(SheetUndo, WholeWorkbookSteps, ::testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// 20,000 rows of a number, eight texts and a number, read from its bytes.
const std::vector<std::byte>& long_bytes() {
    // Built at the first call and kept for the later ones, since filling and saving 200,000 cells
    // for every case would be slow. Callers get a const reference and make their own workbook from
    // it.
    static const std::vector<std::byte> bytes = [] {
        auto book = *Workbook::blank();
        auto& sheet = book.sheets[0];
        for (std::uint32_t r = 0; r < 20'000; ++r) {
            sheet.set_cell({r, 0}, CellValue::number(r + 1), std::nullopt);
            for (std::uint32_t c = 1; c < 9; ++c)
                sheet.set_cell({r, c}, CellValue::text("t" + std::to_string(c)), std::nullopt);
            sheet.set_cell({r, 9}, CellValue::number((r % 97) * 1.5), std::nullopt);
        }
        return *book.to_bytes();
    }();
    return bytes;
}

// The cell at row r and column c holds r * 10 + c, with tabs between cells and a newline after the
// tenth. Row 0 reads 0 to 9 and row 399 starts with 3990, so a shown value tells which row of the
// block it came from.
std::string block_text(int rows) {
    std::string text;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 10; ++c)
            text += std::to_string(r * 10 + c) + (c == 9 ? "\n" : "\t");
    return text;
}

// Five steps of a kind on the long sheet: each holds what it changed, far
// less than a copy of the sheet's cells (some 8 MB), and five undos give
// the saved bytes back, five redos the changed ones.
struct HeldCase {
    const char* label;
    // The number passed is the round, 0 to 4, which most cases use to reach a different place each
    // time.
    std::function<void(SheetEditor&, std::uint32_t, AppCtx&)> step;
    std::size_t most_bytes; // that one step may hold
    // Made on the sheet first, not undone.
    std::function<void(Workbook&)> prepare = {};
};

const HeldCase held_cases[] = {
    {"block_pasted",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         // Column 11 lies past the ten filled ones, so this block lands on empty cells; the next
         // case pastes over filled cells and must hold their old contents as well. Rounds start
         // 1000 rows apart and do not overlap.
         editor.selection = {{i * 1000, 11}, {i * 1000, 11}};
         editor.paste(block_text(1000), ctx);
     },
     2u << 20},
    {"block_pasted_over_cells",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         editor.selection = {{i * 1000, 0}, {i * 1000, 0}};
         editor.paste(block_text(1000), ctx);
     },
     2u << 20},
    {"column_bold",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         // The selection runs to the last row of the sheet. 16 KiB is less than one byte for each
         // of the 20,000 filled cells, so the step cannot keep a record per cell.
         editor.selection = {{0, i}, {core::workbook::last_row, i}};
         editor.format({FormatChange::Bold{true}}, ctx);
     },
     16u << 10},
    {"range_cleared",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         editor.selection = {{i * 1000, 0}, {i * 1000 + 999, 9}};
         editor.clear(ctx);
     },
     2u << 20},
    // A deletion holds the cells it removed; its neighbours only move.
    {"row_deleted",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         // Rows 4, 7, 10, 13 and 16 are counted from 0 in the sheet as the earlier rounds left it;
         // in the starting sheet they are rows 4, 8, 12, 16 and 20.
         editor.selection = {{i * 3 + 4, 0}, {i * 3 + 4, 0}};
         editor.shift(Axis::Rows, ShiftOp::Delete, ctx);
     },
     64u << 10},
    // The record of each of the column's 20,000 cells, some 180 bytes.
    {"column_deleted",
     [](SheetEditor& editor, std::uint32_t, AppCtx& ctx) {
         // The column is the same in every round, because the next one slides into its place: five
         // rounds remove the starting columns 2 to 6.
         editor.selection = {{0, 2}, {0, 2}};
         editor.shift(Axis::Columns, ShiftOp::Delete, ctx);
     },
     4u << 20},
    {"rows_inserted",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         editor.selection = {{i * 7 + 1, 0}, {i * 7 + 3, 0}};
         editor.shift(Axis::Rows, ShiftOp::Insert, ctx);
     },
     64u << 10},
    // Each formula below the deleted row is rewritten: its old text is held.
    {"row_deleted_above_formulas",
     [](SheetEditor& editor, std::uint32_t i, AppCtx& ctx) {
         // The first round deletes row 10, counted from 0, and leaves 1989 formulas below it to
         // rewrite: "=A12*2" moves up a row and becomes "=A11*2".
         editor.selection = {{i + 10, 0}, {i + 10, 0}};
         editor.shift(Axis::Rows, ShiftOp::Delete, ctx);
     },
     1u << 20,
     [](Workbook& book) {
         std::vector<std::pair<CellRef, std::string>> formulas;
         for (std::uint32_t r = 0; r < 2000; ++r)
             formulas.emplace_back(CellRef{r, 10}, "=A" + std::to_string(r + 1) + "*2");
         // A fatal assertion leaves only the function it stands in, here this lambda, and needs
         // that function to return void.
         ASSERT_TRUE(book.set_inputs(0, formulas));
     }},
};

class StepsHoldWhatTheyChanged : public ::testing::TestWithParam<HeldCase> {};

// A shift of a sheet this long runs as a job: its step comes when it ends.
void settle(SheetEditor& editor, AppCtx& ctx) {
    while (editor.shift_job) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        editor.poll(ctx);
    }
    // Comes before the caller measures the step and makes the next one.
    editor.reads.wait();
}

TEST_P(StepsHoldWhatTheyChanged, FiveStepsUndoToTheBytesAndRedoToTheChange) {
    testing::TestCtx test;
    std::vector<std::byte> start = long_bytes();
    // An empty std::function tests as false, so cases without preparation start from the shared
    // bytes. Otherwise start is replaced by the prepared save, which makes the added formulas part
    // of the state that five undos must reach.
    if (GetParam().prepare) {
        auto book = *Workbook::from_bytes(start);
        GetParam().prepare(book);
        start = *book.to_bytes();
    }
    auto editor = SheetEditor::over(*Workbook::from_bytes(start));
    for (std::uint32_t i = 0; i < 5; ++i) {
        GetParam().step(editor, i, test.ctx);
        settle(editor, test.ctx);
        ASSERT_EQ(editor.history.undo_steps().size(), i + 1);
        // Measures the newest step alone, once its job has ended, so the limit applies to each
        // round and not to their sum.
        EXPECT_LE(history::step_bytes(editor.history.undo_steps().back()), GetParam().most_bytes);
    }
    const std::vector<std::byte> changed = *editor.workbook->to_bytes();
    ASSERT_NE(changed, start);
    for (int i = 0; i < 5; ++i)
        editor.undo(test.ctx);
    EXPECT_TRUE(editor.history.undo_steps().empty());
    EXPECT_TRUE(*editor.workbook->to_bytes() == start);
    for (int i = 0; i < 5; ++i)
        editor.redo(test.ctx);
    EXPECT_TRUE(*editor.workbook->to_bytes() == changed);
    for (const auto& toast : test.ctx.toasts.list())
        EXPECT_NE(toast.kind, context::ToastKind::Error) << toast.text;
}

INSTANTIATE_TEST_SUITE_P(SheetUndo, StepsHoldWhatTheyChanged, ::testing::ValuesIn(held_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Over the bound the oldest steps go and the newest stays; a step larger
// than the bound is told of before it is made, and the steps before it go.
TEST(SheetUndo, TheBoundDropsTheOldestAndTellsOfAStepTooLargeToKeep) {
    testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::from_bytes(long_bytes()));
    const auto paste = [&](std::uint32_t row, int rows) {
        editor.selection = {{row, 11}, {row, 11}};
        editor.paste(block_text(rows), test.ctx);
    };
    const auto shown = [&](std::uint32_t row) { return editor.workbook->sheets[0].display({row, 11}); };
    paste(0, 100);
    const std::size_t one = editor.history.bytes();
    // Room for three and a half steps: three pastes of this size fit and a fourth does not, while
    // the half absorbs small differences in size.
    editor.history.set_limit(3 * one + one / 2);
    for (std::uint32_t i = 1; i < 5; ++i)
        paste(i * 100, 100);
    // Five pastes were made. The fourth and the fifth each pushed out the oldest step, which
    // leaves three steps and accounts for the two toasts below.
    ASSERT_EQ(editor.history.undo_steps().size(), 3u);
    EXPECT_LE(editor.history.bytes(), editor.history.limit());
    // The user is told that older steps went.
    const std::size_t told = test.ctx.toasts.list().size();
    ASSERT_EQ(told, 2u);
    EXPECT_EQ(test.ctx.toasts.list()[0].text, test.ctx.t("sheet_editor.undo_trimmed"));
    for (int i = 0; i < 3; ++i)
        editor.undo(test.ctx);
    // The three undos take back the blocks at rows 400, 300 and 200. The block at row 100 stays,
    // its first cell still showing 0, because its step was dropped.
    EXPECT_EQ(shown(400), "");
    EXPECT_EQ(shown(200), "");
    EXPECT_EQ(shown(100), "0");
    EXPECT_EQ(test.ctx.toasts.list().size(), told);

    // Past the bound: made, told of, and nothing left to undo.
    paste(1000, 400);
    // Row 1399 is the last of the 400 pasted rows, so its first cell holds 399 * 10. The paste is
    // made in full although it cannot be undone.
    EXPECT_EQ(shown(1399), "3990");
    ASSERT_EQ(test.ctx.toasts.list().size(), told + 1);
    EXPECT_EQ(test.ctx.toasts.list()[told].text, test.ctx.t("sheet_editor.too_large_to_undo"));
    EXPECT_TRUE(editor.history.undo_steps().empty());
    // The three steps undone above were waiting here, and the new paste must clear them too.
    EXPECT_TRUE(editor.history.redo_steps().empty());
    paste(2000, 10);
    EXPECT_EQ(editor.history.undo_steps().size(), 1u);
}

// As typed input "=1+1" would be a formula and "TRUE" a logical; from the assistant each must be
// stored as text. The rounds share one cell, so the later ones also replace earlier text.
TEST(SheetUndo, AssistantTextIsWrittenLiterally) {
    testing::TestCtx test;
    auto editor = SheetEditor::over(*Workbook::blank());
    for (const char* written : {"=1+1", "0012", "TRUE"}) {
        editor.selection = {at("B2"), at("B2")};
        editor.apply_assist({assist_panel::AssistApply::Replace{written}}, test.ctx);
        const auto* cell = editor.workbook->sheets[0].cell(at("B2"));
        ASSERT_TRUE(cell) << written;
        EXPECT_EQ(cell->value, CellValue::text(written));
        EXPECT_FALSE(cell->formula) << written;
    }
}

} // namespace
} // namespace app::widgets::sheet_editor
