// Undo of a cell edit gives back the cell itself, whatever its text looks
// like, on a workbook read from its saved bytes; and the assistant writes
// literal text.
#include <gtest/gtest.h>

#include <functional>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::CellValue;
using core::workbook::style::FormatChange;
using core::workbook::style::NumberFormat;

CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// A1 "003", A2 "1e3", A3 "TRUE" (all text), A4 a date, A5 a logical, A6 an
// error, A7 a formula over B1, A8 the text "=abc", A9 the text "'quoted",
// A10 bold text, A11 nothing, A12 an empty cell with a fill; B1 a number
// that A7 reads, C1 a formula over A7.
std::vector<std::byte> fixture_bytes() {
    auto book = *Workbook::blank();
    const auto text = [&](std::string_view a1, std::string_view value) { EXPECT_TRUE(book.set_text(0, at(a1), value)); };
    const auto typed = [&](std::string_view a1, std::string_view value) { EXPECT_TRUE(book.set_input(0, at(a1), value)); };
    text("A1", "003");
    text("A2", "1e3");
    text("A3", "TRUE");
    typed("A4", "45000");
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("A4"), FormatChange{FormatChange::Format{NumberFormat::Date}}));
    typed("A5", "TRUE");
    typed("A6", "#DIV/0!");
    typed("B1", "21");
    typed("A7", "=B1*2");
    typed("C1", "=A7+1");
    text("A8", "=abc");
    text("A9", "'quoted");
    text("A10", "bold words");
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("A10"), FormatChange{FormatChange::Bold{true}}));
    EXPECT_TRUE(book.apply_format(0, *CellRange::parse("A12"), FormatChange{FormatChange::Fill{core::workbook::style::Rgb{255, 255, 0}}}));
    return *book.to_bytes();
}

struct UndoCase {
    const char* label;
    const char* cell;
    const char* typed;
};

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

TEST_P(UndoRestoresTheCell, EditUndoRedoUndoGivesTheRecordAndTheBytesBack) {
    const auto original = fixture_bytes();
    auto editor = SheetEditor::over(*Workbook::from_bytes(original));
    const CellRef cell = at(GetParam().cell);
    const auto record = [&] { return history::record_of(*editor.workbook, 0, cell); };
    const auto shown = [&](std::string_view a1) { return editor.workbook->sheets[0].display(at(a1)); };
    const history::CellRecord first = record();
    const std::string first_c1 = shown("C1");

    editor.selection = {cell, cell};
    editor.begin_edit(std::string(GetParam().typed));
    editor.commit(test.ctx);
    ASSERT_EQ(editor.history.undo_steps().size(), 1u);
    const history::CellRecord edited = record();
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
    EXPECT_TRUE(*saved == original);
    for (const auto& toast : test.ctx.toasts.list())
        EXPECT_NE(toast.kind, context::ToastKind::Error) << toast.text;
}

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
    while (!editor.history.undo_steps().empty())
        editor.undo(test.ctx);
    const auto* restored = editor.workbook->sheets[0].cell(cell);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->value, CellValue::text("=abc"));
    EXPECT_FALSE(restored->formula);
    EXPECT_EQ(editor.history.redo_steps().size(), 3u);
}

// A whole-workbook step keeps the formula graph of the workbook as it was
// (built beside the history while the step waits there), so the commits
// after its undo and redo recalculate the formulas where they then stand.
struct StepCase {
    const char* label;
    std::function<void(SheetEditor&, AppCtx&)> step;
    const char* formula_after; // where =B1*2 stands once the step is made
};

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
};

class WholeWorkbookSteps : public ::testing::TestWithParam<StepCase> {};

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
    commit("B1", "8");
    EXPECT_EQ(shown(GetParam().formula_after), "16");
    editor.undo(test.ctx);
    editor.undo(test.ctx);
    EXPECT_EQ(*editor.workbook->to_bytes(), before);
    commit("B1", "5");
    EXPECT_EQ(shown("A7"), "10");
    EXPECT_EQ(shown("C1"), "11");
    for (const auto& toast : test.ctx.toasts.list())
        EXPECT_NE(toast.kind, context::ToastKind::Error) << toast.text;
}

INSTANTIATE_TEST_SUITE_P(SheetUndo, WholeWorkbookSteps, ::testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.label); });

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
