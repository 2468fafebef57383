/*
 * Checks one sheet built in memory, with no workbook around it: defaults, size lookups, used
 * range, restyling and the limits of editing. Tests that need a sheet start from loaded_sheet()
 * and then fill its public members directly, as loading or editing would. Rows and columns are
 * 0-based indexes, while the used range is a pair of counts.
 */
#include "core/workbook/workbook.hpp"

#include <gtest/gtest.h>

namespace core::workbook {
namespace {

Sheet loaded_sheet() {
    return Sheet::empty("Data", Origin{Origin::Existing{0, "xl/worksheets/sheet1.xml", "Data"}});
}

TEST(Sheet, StartsEmptyWithDefaults) {
    Sheet sheet = loaded_sheet();
    EXPECT_TRUE(sheet.cells.empty());
    EXPECT_FLOAT_EQ(sheet.default_column_width, 8.43F);
    EXPECT_FLOAT_EQ(sheet.default_row_height, 15.0F);
    EXPECT_FALSE(sheet.hidden);
    EXPECT_EQ(sheet.path(), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.used_range(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

TEST(Sheet, HeightSetSinceLoadWinsOverTheFile) {
    Sheet sheet = loaded_sheet();
    // Row 3 is in both maps and the edit's 30 wins over 20. Row 4 is in neither and yields
    // nullopt, not the default height, so callers must supply that themselves.
    sheet.row_heights[3] = 20;
    sheet.row_height_edits[3] = 30;
    EXPECT_EQ(sheet.row_height(3), 30.0F);
    EXPECT_EQ(sheet.row_height(4), std::nullopt);
    // One entry covers a span of columns: 3 lies inside it, 5 is past its end.
    sheet.column_widths.push_back({2, 4, 12});
    EXPECT_EQ(sheet.column_width(3), 12.0F);
    EXPECT_EQ(sheet.column_width(5), std::nullopt);
}

TEST(Sheet, UsedRangeIgnoresStyleOnlyCells) {
    Sheet sheet = loaded_sheet();
    sheet.restyle(9, 9, 1, std::nullopt);
    EXPECT_EQ(sheet.used_range(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    // The cell at row 4, column 2 gives 5 rows and 3 columns, one more than its indexes. The
    // styled cell at 9, 9 still does not count.
    sheet.cells[CellRef{4, 2}].value = CellValue::number(1);
    EXPECT_EQ(sheet.used_range(), (std::pair<std::uint32_t, std::uint32_t>{5, 3}));
}

TEST(Sheet, RestyleCreatesRemovesAndRecords) {
    Sheet sheet = loaded_sheet();
    // With neither a style nor a number format there is nothing to store, so no cell appears and
    // nothing is recorded.
    sheet.restyle(0, 0, std::nullopt, std::nullopt);
    EXPECT_TRUE(sheet.cells.empty());
    EXPECT_TRUE(sheet.restyled.empty());
    sheet.restyle(0, 0, 2, "0.00");
    ASSERT_NE(sheet.cell({0, 0}), nullptr);
    EXPECT_EQ(sheet.cell({0, 0})->number_format, "0.00");
    EXPECT_TRUE(sheet.restyled.contains(CellRef{0, 0}));
    // Once its style is taken away the cell has neither content nor format, so it is dropped from
    // the sheet.
    sheet.restyle(0, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(sheet.cell({0, 0}), nullptr);
}

TEST(Sheet, ArrayRangesAndTheSheetEdgeLimitEditing) {
    Sheet sheet = loaded_sheet();
    sheet.array_ranges.push_back({{1, 1}, {2, 2}});
    EXPECT_FALSE(sheet.is_editable({2, 1}));
    EXPECT_TRUE(sheet.is_editable({3, 1}));
    // last_row and last_column are themselves valid indexes; the first refused row is one further.
    EXPECT_TRUE(sheet.is_editable({last_row, last_column}));
    EXPECT_FALSE(sheet.is_editable({last_row + 1, 0}));
}

TEST(ShiftBlocker, TextIsTheName) {
    EXPECT_EQ(structure::blocker_name(structure::ShiftBlocker::Table), "Table");
    EXPECT_EQ(structure::blocker_name(structure::ShiftBlocker::UnreadableFormula), "UnreadableFormula");
}

} // namespace
} // namespace core::workbook
