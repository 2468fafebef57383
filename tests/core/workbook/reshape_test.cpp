/*
 * Checks how a sheet follows the insertion or deletion of rows or columns. A Shift describes the
 * change; structure::range applies it to one range, and Sheet::reshape applies it to the cells and
 * to the records kept beside them, such as edits, sizes, stale marks and array ranges. These
 * records are keyed by position, so they have to move together with the cells or they would
 * describe the wrong ones. What lies in a deleted band, or is pushed past the end of the sheet, is
 * dropped.
 */
#include <gtest/gtest.h>

#include "books.hpp"

namespace core::workbook {
namespace {

using structure::Shift;
using test_support::area;
using test_support::at;

// The position is counted from zero, so rows(4, 2, true) deletes rows 5 and 6. The third field of
// Shift picks the axis, false for rows and true for columns.
Shift rows(std::uint32_t at, std::uint32_t count, bool remove) { return {at, count, false, remove}; }
Shift columns(std::uint32_t at, std::uint32_t count, bool remove) { return {at, count, true, remove}; }

TEST(Reshape, RangesFollowTheSpanRule) {
    struct Case {
        std::string range;
        Shift shift;
        std::optional<std::string> expected;
    };
    // A range survives as long as part of it does. For A5:B9 with rows 3 to 6 deleted, the start
    // lies in the band and moves to its first row, 3, while the end moves up by four to 5.
    const std::vector<Case> cases = {
        {"A5:B8", rows(4, 4, true), std::nullopt},         // wholly inside the deleted band
        {"A3:B8", rows(4, 2, true), "A3:B6"},              // cut at the end
        {"A5:B9", rows(2, 4, true), "A3:B5"},              // start in the band
        {"B1:D1", columns(2, 1, true), "B1:C1"},
        {"B1:D1", columns(2, 1, false), "B1:E1"},          // grows across the insertion
        {"C1:D1", columns(2, 1, false), "D1:E1"},
        {"A1:A1048576", rows(3, 2, false), "A1:A1048576"}, // end clamped
        {"A1048576", rows(10, 1, false), std::nullopt},    // pushed off the sheet
        {"A1:B2", rows(5, 3, false), "A1:B2"},
    };
    for (const Case& c : cases) {
        auto moved = structure::range(area(c.range), c.shift);
        // Compares as A1 text, so that a failure prints readable ranges and a vanished range is an
        // empty optional.
        EXPECT_EQ(moved ? std::optional(moved->a1()) : std::nullopt, c.expected) << c.range;
    }
}

TEST(Reshape, DeletingAColumnMovesCellsSizesAndRecords) {
    Sheet sheet = Sheet::empty("Data", Origin{Origin::Existing{0, "xl/worksheets/sheet1.xml", "Data"}});
    sheet.cells[at("B1")].value = CellValue::number(1);
    sheet.cells[at("C1")].value = CellValue::number(2);
    sheet.cells[at("C1")].formula = "A1";
    sheet.formula_text[at("C1")] = "A1";
    sheet.edits[at("C1")] = Edit::Content;
    sheet.restyled.insert(at("B1"));
    sheet.stale_cells.insert(at("C1"));
    sheet.column_width_edits = {{1, 5.0F}, {2, 7.0F}};
    sheet.column_widths = {{1, 3, 9.0F}, {4, 4, 11.0F}};
    sheet.row_height_edits = {{0, 20.0F}};
    sheet.shared_member[at("C1")] = 0;
    sheet.shared_groups[0] = {at("B1"), at("C1")};
    // Deletes column B. What belonged to B1 goes, including its restyled mark, its width edit and
    // its place in the shared group, and what belonged to C1 takes over position B1. Row heights
    // are on the other axis and stay.
    sheet.reshape(columns(1, 1, true));
    EXPECT_EQ(sheet.cells.size(), 1u);
    EXPECT_EQ(sheet.cell(at("B1"))->value, CellValue::number(2));
    EXPECT_EQ(sheet.formula_text.at(at("B1")), "A1");
    EXPECT_EQ(sheet.edits.at(at("B1")), Edit::Content);
    EXPECT_TRUE(sheet.restyled.empty());
    EXPECT_TRUE(sheet.stale_cells.contains(at("B1")));
    EXPECT_EQ(sheet.column_width_edits, (std::map<std::uint32_t, float>{{1, 7.0F}}));
    // Entries hold first and last column, both included. 1 to 3 loses one column from its span,
    // and 4 to 4 lies after the deletion and slides to 3.
    EXPECT_EQ(sheet.column_widths, (std::vector<ColumnWidth>{{1, 2, 9.0F}, {3, 3, 11.0F}}));
    EXPECT_EQ(sheet.row_height_edits, (std::map<std::uint32_t, float>{{0, 20.0F}}));
    EXPECT_EQ(sheet.shared_groups.at(0), (std::vector<CellRef>{at("B1")}));
}

TEST(Reshape, FileColumnEntriesGrowShrinkOrGo) {
    const auto entry_after = [](Shift shift) {
        Sheet sheet;
        sheet.column_widths = {{1, 3, 9.0F}};
        sheet.reshape(shift);
        return sheet.column_widths;
    };
    // Deleting one column inside the entry shortens it, and inserting one inside widens it with
    // the same width. Deleting columns 1 to 3 leaves nothing, so the entry goes.
    EXPECT_EQ(entry_after(columns(2, 1, true)), (std::vector<ColumnWidth>{{1, 2, 9.0F}}));
    EXPECT_EQ(entry_after(columns(2, 1, false)), (std::vector<ColumnWidth>{{1, 4, 9.0F}}));
    EXPECT_EQ(entry_after(columns(1, 3, true)), std::vector<ColumnWidth>{});
}

TEST(Reshape, InsertedRowsMoveHeightsAndDropWhatLeavesTheSheet) {
    Sheet sheet;
    sheet.cells[{last_row, 0}].value = CellValue::number(1);
    sheet.cells[at("A3")].value = CellValue::number(3);
    // Neighbouring rows on purpose: row 1 moves to 2 while 2 moves to 3, so moving them one by one
    // in the wrong order would overwrite a height.
    sheet.row_heights = {{2, 30.0F}, {1, 12.0F}};
    sheet.array_ranges = {area("B3:C4")};
    sheet.reshape(rows(1, 1, false));
    // The cell in the last row has nowhere to go and is dropped instead of being held at the edge.
    EXPECT_EQ(sheet.cell({last_row, 0}), nullptr);
    EXPECT_EQ(sheet.cell(at("A4"))->value, CellValue::number(3));
    EXPECT_EQ(sheet.row_heights, (std::map<std::uint32_t, float>{{2, 12.0F}, {3, 30.0F}}));
    EXPECT_EQ(sheet.array_ranges, (std::vector<CellRange>{area("B4:C5")}));
}

} // namespace
} // namespace core::workbook
