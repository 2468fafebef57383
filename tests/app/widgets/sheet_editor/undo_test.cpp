// Undo of a cell edit gives back the cell itself, whatever its text looks
// like, on a workbook read from its saved bytes; and the assistant writes
// literal text.
#include <gtest/gtest.h>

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
