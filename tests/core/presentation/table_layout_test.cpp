#include <gtest/gtest.h>

#include "core/presentation/presentation.hpp"

namespace {

using namespace core::document::presentation;

// A cell's text needs 100 EMU per paragraph (its number of them, at least one) at 1000 EMU wide, twice that when
// narrower.
std::int64_t measure(const table::TableCell& cell, std::int64_t width) {
    const auto lines = std::int64_t(std::max<std::size_t>(cell.paragraphs.size(), 1));
    return lines * (width < 1000 ? 200 : 100);
}

// A merged cell lies under a neighbour's span and asks for no height: in the column span case its
// five paragraphs would need 1000 at 600 wide, yet the row stays at 100.
table::TableCell cell(std::size_t paragraphs, std::uint64_t grid_span = 1, std::uint64_t row_span = 1,
                      bool merged = false) {
    table::TableCell out;
    out.paragraphs.resize(paragraphs);
    out.grid_span = grid_span;
    out.row_span = row_span;
    out.merged = merged;
    return out;
}

struct RowsCase {
    const char* label;
    std::vector<std::int64_t> columns;
    std::vector<table::TableRow> rows;
    std::vector<std::int64_t> want;
};

// In the first case row 0 takes the larger of 100 and 300, and row 1 the larger of 100, for a cell
// without paragraphs, and 200.
const RowsCase rows_cases[] = {
    {"no_height_grows_to_the_tallest_cell", {1000, 1000}, {{{cell(1), cell(3)}, 0}, {{cell(0), cell(2)}, 0}}, {300, 200}},
    {"a_height_above_the_text_stays", {1000}, {{{cell(1)}, 500}, {{cell(2)}, 150}}, {500, 200}},
    {"a_negative_height_counts_as_none", {1000}, {{{cell(1)}, -50}}, {100}},
    // 600 + 600 wide, spanned: one line of 100.
    {"a_cell_spanning_columns_is_as_wide_as_them", {600, 600}, {{{cell(1, 2), cell(5, 1, 1, true)}, 0}}, {100}},
    // The spanning cell needs 400 of rows that give 100 + 100: the last grows.
    {"a_cell_spanning_rows_grows_the_last", {1000, 1000},
     {{{cell(4, 1, 2), cell(1)}, 0}, {{cell(0, 1, 1, true), cell(1)}, 0}}, {100, 300}},
    {"a_row_span_past_the_table_ends_with_it", {1000}, {{{cell(3, 1, 9)}, 0}}, {300}},
    {"the_largest_row_span_ends_with_the_table", {1000}, {{{cell(1)}, 0}, {{cell(3, 1, ~std::uint64_t{0})}, 0}}, {100, 300}},
    {"cells_past_the_grid_need_nothing", {1000}, {{{cell(1), cell(9)}, 0}}, {100}},
    {"narrow_columns_need_more", {500}, {{{cell(1)}, 0}}, {200}},
};

class LaidRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(LaidRows, AreTheLeastThatHoldTheText) {
    const auto& c = GetParam();
    table::SlideTable t;
    // The frame is 2000 wide in each case, but the column widths count: a single column of 500
    // still measures as narrow and gives 200.
    t.frame = Frame{0, 0, 2000, 0};
    t.columns = c.columns;
    t.rows = c.rows;
    EXPECT_EQ(table::laid_rows(t, measure), c.want);
}

INSTANTIATE_TEST_SUITE_P(TableLayout, LaidRows, ::testing::ValuesIn(rows_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
