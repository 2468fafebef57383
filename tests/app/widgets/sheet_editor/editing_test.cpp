// Edits, structure operations and undo over the budget template, on the real
// workbook model.
#include <chrono>
#include <memory>
#include <malloc.h>
#include <thread>

#include <gtest/gtest.h>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::style::FormatChange;

// The text must be a valid A1 reference, as the parse result is used unchecked.
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// Each test starts with a fresh editor on the budget template: a heading row, three rows of
// figures and a row of sums, in columns A to D. The helpers go through the editor's own members,
// so history and toasts fill as they do in use.
class SheetEditing : public ::testing::Test {
protected:
    void SetUp() override {
        editor = SheetEditor::from_template(Template::Budget, ctx());
        ASSERT_TRUE(editor.workbook);
    }
    context::AppCtx& ctx() { return test.ctx; }
    // What was typed, so a formula comes back as "=C2-B2" and not as its value. A cell that is not
    // stored reads as empty text.
    std::string input(std::string_view a1, std::size_t sheet = 0) const {
        const auto* cell = editor.workbook->sheets.at(sheet).cell(at(a1));
        return cell ? cell->input() : std::string();
    }
    // The computed value as the grid shows it, on the first sheet only.
    std::string shown(std::string_view a1) const {
        const auto* cell = editor.workbook->sheets.at(0).cell(at(a1));
        return cell ? cell->display() : std::string();
    }
    // Sets the selection directly and leaves an open edit alone, so a test can move it without a
    // commit.
    void select(std::string_view range) {
        const auto r = *CellRange::parse(range);
        editor.selection = {r.start, r.end};
    }
    // One whole edit, from selection to commit, on whichever sheet is active. A refused text shows
    // up as an error toast and not as a return value.
    void type(std::string_view a1, std::string text) {
        select(a1);
        editor.begin_edit(std::move(text));
        editor.commit(ctx());
    }
    std::vector<std::string> error_toasts() const {
        std::vector<std::string> out;
        for (const auto& toast : test.ctx.toasts.list())
            if (toast.kind == context::ToastKind::Error)
                out.push_back(toast.text);
        return out;
    }

    // Declared before the editor so that it is destroyed after it.
    testing::TestCtx test;
    SheetEditor editor;
};

TEST_F(SheetEditing, TheBudgetTemplateComputesItsDifferences) {
    EXPECT_EQ(input("A1"), test.ctx.t("office_templates.budget_category"));
    EXPECT_EQ(input("D2"), "=C2-B2");
    // The sum row adds the three differences: 0 + 500000 - 400000 = 100000.
    EXPECT_EQ(shown("D2"), "0");
    EXPECT_EQ(shown("D3"), "500000");
    EXPECT_EQ(shown("D4"), "-400000");
    EXPECT_EQ(shown("D5"), "100000");
    EXPECT_EQ(editor.workbook->sheets[0].name, test.ctx.t("office_editor.first_sheet"));

    for (auto kind : {Template::Blank, Template::Letter, Template::Report}) {
        auto blank = SheetEditor::from_template(kind, ctx());
        ASSERT_TRUE(blank.workbook);
        ASSERT_EQ(blank.workbook->sheets.size(), 1u);
        // The used range is a count of rows and columns, so an empty sheet gives 0 and 0, and the
        // contacts template below gives one heading row of four columns.
        EXPECT_EQ(blank.workbook->sheets[0].used_range(), std::make_pair(0u, 0u));
    }
    auto contacts = SheetEditor::from_template(Template::Contacts, ctx());
    EXPECT_EQ(contacts.workbook->sheets[0].used_range(), std::make_pair(1u, 4u));
    // An editor without a workbook has nothing to recover and says so with an error instead of
    // empty bytes.
    EXPECT_FALSE(SheetEditor().recovery_bytes());
    EXPECT_EQ(*SheetEditor().recovery_bytes().error().as_text(), "no workbook");
}

TEST_F(SheetEditing, UndoingEveryKindOfChangeGivesTheFirstBytesBack) {
    // The serialized workbook is the yardstick: anything an undo forgets to put back, in cells,
    // styles or sheets, would show as a difference.
    const auto first = editor.workbook->to_bytes();
    ASSERT_TRUE(first);

    // Two selected rows insert two rows. The rent row moves from 2 to 4, and the sum moves from D5
    // to D7 with its range going from D2:D4 to D4:D6.
    select("A2:D3");
    editor.shift(Axis::Rows, ShiftOp::Insert, ctx());
    EXPECT_EQ(input("A4"), test.ctx.t("office_templates.budget_rent"));
    EXPECT_EQ(input("D7"), "=SUM(D4:D6)");
    // The top row of the selection is the source. Its formula moves along with each row, so
    // "=C4-B4" becomes "=C5-B5" in row 5.
    select("A4:D6");
    editor.fill_down(ctx());
    EXPECT_EQ(input("D5"), "=C5-B5");
    EXPECT_EQ(editor.selection.range().a1(), "A4:D6");
    select("A1:D1");
    editor.format(FormatChange{FormatChange::Bold{true}}, ctx());
    EXPECT_TRUE(editor.workbook->format_at(0, at("B1")).bold);
    // Row 4 now holds the rent with 3000000 in B, so D4 is 3500000 - 3000000 = 500000.
    type("C4", "3500000");
    EXPECT_EQ(shown("D4"), "500000");
    editor.add_sheet(ctx());
    ASSERT_EQ(editor.workbook->sheets.size(), 2u);
    EXPECT_EQ(editor.active, 1u);
    editor.rename_sheet(1, "Notes", ctx());
    EXPECT_EQ(editor.workbook->sheets[1].name, "Notes");
    EXPECT_TRUE(error_toasts().empty());
    // One step each for the shift, the fill, the format, the typed cell, the new sheet and the
    // rename. Selecting adds none.
    EXPECT_EQ(editor.history.undo_steps().size(), 6u);

    // The loop ends because each undo takes its step off the list; a refused undo would leave it
    // there.
    while (!editor.history.undo_steps().empty())
        editor.undo(ctx());
    // Being back at the first bytes does not make the editor clean: an undo is itself a change.
    EXPECT_TRUE(editor.dirty);
    EXPECT_TRUE(editor.has_unsaved_changes());
    ASSERT_EQ(editor.workbook->sheets.size(), 1u);
    EXPECT_EQ(editor.workbook->to_bytes(), first);
    // An undo also brings back the selection its step was made on, here that of the first shift.
    EXPECT_EQ(editor.selection.range().a1(), "A2:D3");

    while (!editor.history.redo_steps().empty())
        editor.redo(ctx());
    EXPECT_EQ(editor.workbook->sheets.size(), 2u);
    EXPECT_EQ(editor.workbook->sheets[1].name, "Notes");
    EXPECT_EQ(input("C4"), "3500000");
}

// The shift of a large sheet is handed to a job, so its result shows only once poll has taken it
// in.
TEST_F(SheetEditing, ALargeShiftRunsOnACopyInAJobAndUndoes) {
    auto& sheet = editor.workbook->sheets[0];
    // 20,000 rows of ten cells, each holding its zero-based row index: A20010 shows 20009. That
    // makes a moved row easy to recognise.
    for (std::uint32_t r = 10; r < 20'010; ++r)
        for (std::uint32_t c = 0; c < 10; ++c)
            sheet.set_cell({r, c}, core::workbook::CellValue::number(r), std::nullopt);
    // The cells were written past the editor, so its revision is raised by hand.
    ++editor.revision;
    select("A2:D3");
    editor.shift(Axis::Rows, ShiftOp::Insert, ctx());
    ASSERT_TRUE(editor.shift_job);
    // The live workbook is untouched until the job's result is in.
    EXPECT_EQ(input("A2"), test.ctx.t("office_templates.budget_rent"));
    // At most 2000 rounds of 5 ms, about 10 s. Without poll the job would never be taken off the
    // editor, however long the wait.
    for (int i = 0; i < 2000 && editor.shift_job; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        editor.poll(ctx());
    }
    ASSERT_FALSE(editor.shift_job);
    EXPECT_EQ(input("A4"), test.ctx.t("office_templates.budget_rent"));
    EXPECT_EQ(input("D7"), "=SUM(D4:D6)");
    // The value from A20010, two rows further down.
    EXPECT_EQ(shown("A20012"), "20009");
    // The job's result counts as a single step, and one undo takes the whole shift back.
    EXPECT_EQ(editor.history.undo_steps().size(), 1u);
    editor.undo(ctx());
    EXPECT_EQ(input("A2"), test.ctx.t("office_templates.budget_rent"));
    EXPECT_EQ(shown("A20010"), "20009");
    EXPECT_TRUE(error_toasts().empty());
}

TEST_F(SheetEditing, AFailedChangeLeavesCellsAndHistoryAsTheyWere) {
    // An edit comes first, so there is a history that the failed change could damage.
    type("B2", "1");
    const auto before = editor.workbook->to_bytes();
    const std::size_t steps = editor.history.undo_steps().size();
    select("A2:A3");
    const core::workbook::structure::Shift shift{1, 2, false, false};
    // The operation applies the same shift that is handed to change as its last argument.
    const bool changed = editor.change(
        ctx(), std::nullopt,
        [&](Workbook& book) -> core::Result<void> {
            // The shift is done, then the operation fails: nothing of it may remain.
            TRY(book.shift(0, shift));
            // Had the shift itself failed, TRY would have returned that error instead, and the
            // toast checked below would not contain "forced".
            return core::fail(core::CoreError::convert("forced"));
        },
        {}, std::pair{std::size_t(0), shift});
    EXPECT_FALSE(changed);
    EXPECT_EQ(editor.workbook->to_bytes(), before);
    EXPECT_EQ(input("A2"), test.ctx.t("office_templates.budget_rent"));
    EXPECT_EQ(editor.history.undo_steps().size(), steps);
    ASSERT_EQ(error_toasts().size(), 1u);
    EXPECT_NE(error_toasts()[0].find("forced"), std::string::npos);
}

// Inserting a row would push the filled last row off the sheet. The refusal has to come before the
// open edit is committed and before the clip is dropped, or the user would lose both for nothing.
TEST_F(SheetEditing, ABlockedShiftChangesNothingNotEvenTheOpenEdit) {
    select("A1");
    editor.begin_edit("typed");
    editor.clip = ops::Clip{"x", 0, *CellRange::parse("A1"), false};
    // Set on the workbook and not through the editor, so that the open edit and the clip stay as
    // they are.
    ASSERT_TRUE(editor.workbook->set_input(0, {core::workbook::last_row, 0}, "bottom"));
    editor.shift(Axis::Rows, ShiftOp::Insert, ctx());
    EXPECT_EQ(editor.editing, std::optional<std::string>("typed"));
    EXPECT_TRUE(editor.clip);
    ASSERT_EQ(test.ctx.toasts.list().size(), 1u);
    EXPECT_EQ(test.ctx.toasts.list()[0].text, test.ctx.t("sheet_editor.blocked_overflow"));
}

TEST_F(SheetEditing, ThirtyThreeSnapshotsKeepThirtyTwo) {
    type("A2", "first edit");
    // A change without a kind takes a snapshot of its own, so the 33 width changes give 33
    // snapshots. With the two typed edits that makes 35 steps.
    for (int i = 0; i < 33; ++i) {
        select(i % 2 ? "A1" : "B1");
        editor.change(ctx(), std::nullopt,
                      [&](Workbook& book) { return book.set_column_width(0, 0, 0, 5.0F + float(i)); });
        if (i == 0)
            type("A3", "after the first snapshot");
    }
    // The limit counts snapshots and not steps. Dropping the first snapshot and the older edit
    // takes two of the 35 steps and leaves 33.
    EXPECT_EQ(editor.history.snapshots(), 32u);
    // The oldest snapshot went with the edit before it; the edit after it stays.
    ASSERT_EQ(editor.history.undo_steps().size(), 33u);
    EXPECT_TRUE(std::holds_alternative<history::Edit>(editor.history.undo_steps().front()));
    EXPECT_EQ(std::get<history::Edit>(editor.history.undo_steps().front()).after, "after the first snapshot");
}

TEST_F(SheetEditing, FormatStepsHoldTheirCellsAndGiveTheBytesBack) {
    // A sheet of 20,000 cells below the template's.
    std::vector<std::pair<CellRef, std::string>> rows;
    for (std::uint32_t r = 10; r < 2010; ++r)
        for (std::uint32_t c = 0; c < 10; ++c)
            rows.emplace_back(CellRef{r, c}, c % 2 ? "text " + std::to_string(r) : std::to_string(r * c));
    ASSERT_TRUE(editor.workbook->set_inputs(0, rows));
    // Cleared so that the end of the undo can show the flag coming back to false.
    editor.workbook->modified = false;
    const auto first = editor.workbook->to_bytes();
    ASSERT_TRUE(first);
    const std::size_t whole = history::workbook_bytes(*editor.workbook);

    // Bold goes on in even rounds and off in odd ones, so round 39 leaves C5 plain. Repeats on one
    // cell are not folded: each round is a step.
    for (int i = 0; i < 40; ++i) {
        select("C5");
        editor.format(FormatChange{FormatChange::Bold{i % 2 == 0}}, ctx());
    }
    select("B1:C4");
    editor.format(FormatChange{FormatChange::Fill{core::workbook::style::Rgb{255, 230, 153}}}, ctx());
    EXPECT_TRUE(editor.workbook->format_at(0, at("C5")).bold == false);
    EXPECT_TRUE(editor.workbook->format_at(0, at("C3")).fill);
    EXPECT_EQ(editor.history.undo_steps().size(), 41u);
    // A format step keeps only what it changed and takes no copy of the workbook.
    EXPECT_EQ(editor.history.snapshots(), 0u);
    // Forty-one steps hold less than a fiftieth of one copy of the workbook.
    EXPECT_LT(editor.history.bytes() * 50, whole) << editor.history.bytes() << " of " << whole;

    editor.undo(ctx());
    EXPECT_FALSE(editor.workbook->format_at(0, at("C3")).fill);
    EXPECT_EQ(editor.selection.range().a1(), "B1:C4");
    // This takes back round 39, so C5 has the bold of round 38 again.
    editor.undo(ctx());
    EXPECT_TRUE(editor.workbook->format_at(0, at("C5")).bold);
    while (!editor.history.undo_steps().empty())
        editor.undo(ctx());
    EXPECT_EQ(editor.workbook->to_bytes(), first);
    // The flag and the style table come back along with the cells, so the workbook counts as
    // unchanged again.
    EXPECT_FALSE(editor.workbook->modified);
    EXPECT_FALSE(editor.workbook->styles.is_changed());
    while (!editor.history.redo_steps().empty())
        editor.redo(ctx());
    EXPECT_TRUE(editor.workbook->format_at(0, at("C3")).fill);
    EXPECT_FALSE(editor.workbook->format_at(0, at("C5")).bold);
    EXPECT_TRUE(editor.workbook->modified);
}

TEST_F(SheetEditing, AWholeColumnOrRowFormatStopsAtTheUsedArea) {
    // This reference is used through all the formats and undos below, which works only while they
    // change the sheet in place.
    const auto& sheet = editor.workbook->sheets[0];
    // The grid reaches beyond the data, so a header selection covers far more cells than the five
    // rows and four columns in use.
    const auto [rows, columns] = layout::grid_extent(sheet);
    const std::size_t stored = sheet.cells.size();
    // Column C as its header selects it: down the grid's last laid-out row.
    editor.selection = {{0, 2}, {rows - 1, 2}};
    editor.format(FormatChange{FormatChange::Bold{true}}, ctx());
    // Row 2 as its header selects it.
    editor.selection = {{1, 0}, {1, columns - 1}};
    editor.format(FormatChange{FormatChange::Italic{true}}, ctx());
    // Formatting must not create cells for the empty part of the selection, or one click on a
    // header would swell the file.
    EXPECT_EQ(sheet.cells.size(), stored);
    for (std::uint32_t row = 0; row < 5; ++row)
        EXPECT_TRUE(editor.workbook->format_at(0, {row, 2}).bold) << row;
    for (std::uint32_t column = 0; column < 4; ++column)
        EXPECT_TRUE(editor.workbook->format_at(0, {1, column}).italic) << column;
    // C6 and E2 are the first cells past the data in each direction.
    EXPECT_FALSE(sheet.cell({5, 2}));
    EXPECT_FALSE(sheet.cell({1, 4}));
    // The column itself is bold, so a cell typed below the data is too; a
    // whole row stays a format of its cells.
    EXPECT_TRUE(sheet.column_style(2));
    EXPECT_FALSE(sheet.column_style(0));
    EXPECT_TRUE(editor.workbook->format_at(0, {rows - 1, 2}).bold);
    type("C40", "later");
    EXPECT_TRUE(editor.workbook->format_at(0, at("C40")).bold);
    // The typed cell takes over the column's style itself, not a style that merely looks the same.
    EXPECT_EQ(sheet.cell(at("C40"))->style, sheet.column_style(2));

    // Undo gives the column its previous style back, redo gives it the bold.
    editor.undo(ctx());
    editor.undo(ctx());
    editor.undo(ctx());
    // The three undos took back the typed C40, the italic row and the bold column, in that order.
    EXPECT_FALSE(sheet.column_style(2));
    EXPECT_TRUE(sheet.column_style_edits.empty());
    EXPECT_FALSE(editor.workbook->format_at(0, {rows - 1, 2}).bold);
    // A single redo reaches only the first step, the bold column.
    editor.redo(ctx());
    EXPECT_TRUE(editor.workbook->format_at(0, {rows - 1, 2}).bold);
    EXPECT_TRUE(editor.workbook->format_at(0, {2, 2}).bold);
}

TEST_F(SheetEditing, ASnapshotCountsTheMemoryItsCopyHolds) {
    std::vector<std::pair<CellRef, std::string>> rows;
    for (std::uint32_t r = 0; r < 20000; ++r)
        for (std::uint32_t c = 0; c < 10; ++c)
            rows.emplace_back(CellRef{r, c}, std::to_string(r + c));
    ASSERT_TRUE(editor.workbook->set_inputs(0, rows));
    // What the copy takes from the heap, as the allocator counts it.
    const auto in_use = [] { return mallinfo2().uordblks; };
    // Whatever is allocated between the two readings counts as the copy's, so only the copy is
    // made there.
    const std::size_t before = in_use();
    // Held on the heap and alive through the second reading, so that the workbook object itself is
    // counted too.
    auto copy = std::make_unique<Workbook>(*editor.workbook);
    const std::size_t taken = in_use() - before;
    const std::size_t counted = history::workbook_bytes(*copy);
    // The count may be off by a tenth either way. Too low and the history would hold more memory
    // than it believes; too high and it would overstate what a snapshot costs.
    EXPECT_GT(counted, taken * 9 / 10) << counted << " counted, " << taken << " taken";
    EXPECT_LT(counted, taken * 11 / 10) << counted << " counted, " << taken << " taken";
}

TEST_F(SheetEditing, SizeRunsFoldIntoOneSnapshotUntilSomethingElseHappens) {
    // Naming the kind is what allows a run to fold; a change given no kind stands alone.
    const auto width = [&](float characters) {
        const auto range = editor.selection.range();
        editor.change(ctx(), history::SnapshotKind::ColumnWidth, [&](Workbook& book) {
            return book.set_column_width(0, range.start.column, range.end.column, characters);
        });
    };
    const auto height = [&](float points) {
        const auto range = editor.selection.range();
        editor.change(ctx(), history::SnapshotKind::RowHeight, [&](Workbook& book) {
            return book.set_row_height(0, range.start.row, range.end.row, points);
        });
    };
    select("B1:B3");
    // Same kind and same selection, one after the other: the three share the first one's snapshot.
    width(10);
    width(12);
    width(20);
    EXPECT_EQ(editor.history.snapshots(), 1u);
    height(30);
    EXPECT_EQ(editor.history.snapshots(), 2u);
    // An edit between two height changes ends the run, so the next height takes a new snapshot
    // although kind and range are the same.
    type("B2", "x");
    select("B1:B3");
    height(40);
    EXPECT_EQ(editor.history.snapshots(), 3u);
    // These take back height 40, the typed cell and height 30. The fourth undo then drops all
    // three widths at once, as they share a snapshot.
    editor.undo(ctx());
    editor.undo(ctx());
    editor.undo(ctx());
    EXPECT_FALSE(editor.workbook->sheets[0].row_height(0));
    editor.undo(ctx());
    EXPECT_FALSE(editor.workbook->sheets[0].column_width(1));
}

TEST_F(SheetEditing, CommitsAndUndoFollowTheirRules) {
    select("D2");
    // Without a text the edit opens on the cell's own input. Committing it unchanged must leave no
    // step.
    editor.begin_edit(std::nullopt);
    EXPECT_EQ(editor.editing, std::optional<std::string>("=C2-B2"));
    editor.commit(ctx());
    EXPECT_TRUE(editor.history.undo_steps().empty());
    EXPECT_FALSE(editor.in_cell);

    // A formula that names a sheet the workbook lacks is refused: the old value stays, one toast
    // tells why, and no step is added.
    type("B2", "=Missing!A1");
    EXPECT_EQ(input("B2"), "3000000");
    EXPECT_EQ(error_toasts().size(), 1u);
    EXPECT_TRUE(editor.history.undo_steps().empty());

    // With nothing to undo the editor must not become dirty.
    editor.undo(ctx());
    EXPECT_FALSE(editor.dirty);

    type("B2", "5");
    select("C3");
    editor.begin_edit("typed, then undone");
    // The open edit is thrown away and the last committed step is undone as well, in one call. The
    // selection goes to the cell that step changed.
    editor.undo(ctx());
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(input("B2"), "3000000");
    EXPECT_EQ(input("C3"), "12500000");
    EXPECT_EQ(editor.selection.range().a1(), "B2");

    // A lone cell in the first row has nothing above it to copy, so no step is made.
    select("A1");
    editor.fill_down(ctx());
    EXPECT_TRUE(editor.history.undo_steps().empty());
    select("B5");
    type("B4", "7");
    select("B5");
    // A lone cell is filled from the one above, and the selection grows to cover both.
    editor.fill_down(ctx());
    EXPECT_EQ(input("B5"), "7");
    EXPECT_EQ(editor.selection.range().a1(), "B4:B5");
    // The undo of B2 above had left a step to redo; the edit of B4 cleared it.
    EXPECT_TRUE(editor.history.redo_steps().empty());
}

TEST_F(SheetEditing, HostileNamesAndFormulasLoadOrAreRefused) {
    editor.add_sheet(ctx());
    const std::string quoted = "It's \"q\" name with 31 chars.."; // 29 bytes
    // 29 + 2 = 31 characters, the longest sheet name a workbook may have.
    editor.rename_sheet(1, quoted + "xy", ctx());
    EXPECT_EQ(editor.workbook->sheets[1].name, quoted + "xy");
    // Inside a quoted sheet name an apostrophe is written twice. The added sheet is the active
    // one, so the formula refers to its own cell.
    type("A1", "='" + std::string("It''s \"q\" name with 31 chars..xy") + "'!A1");
    std::string formula = "=1";
    // Two characters a round from "=1" end at exactly 8000.
    while (formula.size() < 8000)
        formula += "+1";
    editor.active = 0;
    type("F1", formula);
    // The long formula may be refused with a toast or kept whole; storing it cut short and saying
    // nothing fails here.
    EXPECT_TRUE(!error_toasts().empty() || input("F1") == formula);
    const auto bytes = editor.workbook->to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_TRUE(Workbook::from_bytes(*bytes));
    // A name may not start with an apostrophe, so the rename leaves the old one.
    editor.rename_sheet(1, "'bad", ctx());
    EXPECT_EQ(editor.workbook->sheets[1].name, quoted + "xy");
}

} // namespace
} // namespace app::widgets::sheet_editor
