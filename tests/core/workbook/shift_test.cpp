/*
 * Exercises inserting and deleting rows or columns on workbooks built in memory. shift_blocker()
 * is asked about single cases at the borders of the sheet and of an array formula, and shift() is
 * then run to see cells, formulas, sizes and the list of shifts change together. A refused shift
 * must leave all cells as they were. Positions are 0-based, so row 4 in a shift is row 5 in an
 * address.
 */
#include <gtest/gtest.h>

#include "books.hpp"

namespace core::workbook {
namespace {

using structure::Shift;
using structure::ShiftBlocker;
using test_support::area;
using test_support::at;
using test_support::message;

// The flags are `columns` and then `remove`; column shifts below are written out in that order.
// `at` is the first row that moves or goes away.
Shift insert_rows(std::uint32_t at, std::uint32_t count) { return {at, count, false, false}; }
Shift delete_rows(std::uint32_t at, std::uint32_t count) { return {at, count, false, true}; }

// Gives "Data" at index 0 and an added sheet at index 1. It returns a value, so it has to use
// EXPECT: gtest's ASSERT macros need a void function.
Workbook two_sheets() {
    Workbook workbook = *Workbook::blank();
    EXPECT_TRUE(workbook.rename_sheet(0, "Data"));
    EXPECT_TRUE(workbook.add_sheet());
    return workbook;
}

TEST(ShiftBlocker, LimitsAndArrayAreas) {
    Workbook workbook = two_sheets();
    ASSERT_TRUE(workbook.set_input(0, at("A5"), "1"));
    workbook.sheets[0].array_ranges.push_back(area("C5:D9")); // row indexes 4 to 8
    struct Case {
        Shift shift;
        std::optional<ShiftBlocker> blocker;
    };
    // Deleting 3 to 5 or 6 to 8 would cut the array in rows 4 to 8, while 3 to 9 takes it out
    // whole. Inserting at 4 pushes it down intact and at 9 misses it; 5 to 8 would tear it.
    // Columns C and D are indexes 2 and 3, with the same rule. A count of 0 is reported as
    // Overflow, as is a position or count that runs past the last row.
    const std::vector<Case> cases = {
        {insert_rows(3, 0), ShiftBlocker::Overflow},
        {insert_rows(last_row, 1), std::nullopt},
        {insert_rows(last_row, 2), ShiftBlocker::Overflow},
        {insert_rows(last_row + 1, 1), ShiftBlocker::Overflow},
        {delete_rows(3, 3), ShiftBlocker::ArrayFormula},
        {delete_rows(3, 7), std::nullopt},
        {delete_rows(6, 3), ShiftBlocker::ArrayFormula},
        {insert_rows(4, 1), std::nullopt},
        {insert_rows(5, 1), ShiftBlocker::ArrayFormula},
        {insert_rows(8, 1), ShiftBlocker::ArrayFormula},
        {insert_rows(9, 1), std::nullopt},
        {{1, 1, true, true}, std::nullopt},
        {{2, 1, true, true}, ShiftBlocker::ArrayFormula},
        {{2, 2, true, true}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbook.shift_blocker(0, c.shift), c.blocker) << c.shift.at << "+" << c.shift.count;
    // A sheet that does not exist has no blocker; shift() is the one that reports it as an error.
    EXPECT_EQ(workbook.shift_blocker(7, insert_rows(1, 1)), std::nullopt);

    // A stored cell, even a blank formatted one, that would leave the sheet.
    workbook.sheets[0].restyle(1048572, 0, 0, std::nullopt);
    // 1048572 + 5 lies beyond the last row index 1048575, whereas + 3 lands exactly on it.
    EXPECT_EQ(workbook.shift_blocker(0, insert_rows(10, 5)), ShiftBlocker::Overflow);
    EXPECT_EQ(workbook.shift_blocker(0, insert_rows(10, 3)), std::nullopt);
}

TEST(Shift, DeletingAColumnRewritesFormulasAndSizes) {
    Workbook workbook = two_sheets();
    ASSERT_TRUE(workbook.set_inputs(0, {{at("B1"), "2"}, {at("C1"), "3"}, {at("D1"), "=C1"}, {at("E1"), "=B1"}}));
    ASSERT_TRUE(workbook.set_column_width(0, 1, 1, 20));
    ASSERT_TRUE(workbook.set_column_width(0, 2, 2, 30));
    // Deletes column B, at index 1, so C, D and E become B, C and D.
    ASSERT_TRUE(workbook.shift(0, {1, 1, true, true}));
    const Sheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.cell(at("B1"))->value, CellValue::number(3));
    // The old D1 has moved to C1, and its reference to C1 has followed that cell to B1.
    EXPECT_EQ(sheet.cell(at("C1"))->input(), "=B1");
    EXPECT_EQ(sheet.cell(at("C1"))->value, CellValue::number(3));
    // The old E1 pointed at the deleted cell, and nothing is left to refer to.
    EXPECT_EQ(sheet.cell(at("D1"))->input(), "=#REF!");
    // The width of 20 went with the deleted column. The 30 moved from index 2 to 1 and leaves no
    // width behind.
    EXPECT_EQ(sheet.column_width(1), 30.0F);
    EXPECT_EQ(sheet.column_width(2), std::nullopt);
    EXPECT_TRUE(sheet.shifted);
    // The performed shift is kept together with the index of its sheet.
    EXPECT_EQ(workbook.shifts, (std::vector<std::pair<std::size_t, Shift>>{{0, {1, 1, true, true}}}));
    EXPECT_TRUE(workbook.modified);
}

TEST(Shift, OtherSheetsFollowReferencesToTheShiftedOne) {
    Workbook workbook = two_sheets();
    ASSERT_TRUE(workbook.set_inputs(0, {{at("A2"), "2"}, {at("A5"), "5"}}));
    ASSERT_TRUE(workbook.set_inputs(1, {{at("A1"), "=DATA!A5"}, {at("A2"), "=data!A2"}, {at("A3"), "=A1+1"}}));
    ASSERT_TRUE(workbook.set_row_height(0, 4, 4, 40));
    ASSERT_TRUE(workbook.shift(0, insert_rows(2, 1)));
    const Sheet& other = workbook.sheets[1];
    // A5 is row index 4, past the insertion at 2, so it becomes A6. `formula_text` must show the
    // same change.
    EXPECT_EQ(other.cell(at("A1"))->input(), "=Data!A6");
    EXPECT_EQ(other.formula_text.at(at("A1")), "Data!A6");
    EXPECT_EQ(other.cell(at("A1"))->value, CellValue::number(5));
    // A2 is above the insertion and keeps its row, yet the name comes out in the sheet's own
    // spelling.
    EXPECT_EQ(other.cell(at("A2"))->input(), "=Data!A2");
    // An unqualified reference means the formula's own sheet, which was not shifted.
    EXPECT_EQ(other.cell(at("A3"))->input(), "=A1+1");
    EXPECT_EQ(workbook.sheets[0].row_height(5), 40.0F);
    EXPECT_EQ(workbook.sheets[0].row_height(4), std::nullopt);
}

TEST(Shift, ARefusedShiftChangesNothing) {
    Workbook workbook = two_sheets();
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "1"));
    // A full copy taken beforehand, so that any partly done move would show in the comparison.
    const auto cells = workbook.sheets[0].cells;
    auto refused = workbook.shift(0, insert_rows(0, 0));
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), "rows or columns cannot be moved here: Overflow");
    EXPECT_EQ(workbook.sheets[0].cells, cells);
    EXPECT_TRUE(workbook.shifts.empty());
    EXPECT_EQ(message(workbook.shift(5, insert_rows(0, 1)).error()), "sheet 5 does not exist");
}

} // namespace
} // namespace core::workbook
