/*
 * Checks how rows splits delimited text into rows of cells, with one table of inputs run as a
 * parameterised test and a separate test for the row limit. The limit is the third argument; the
 * table passes 500, more than any of its cases needs.
 */
#include "core/plain_text/delimited.hpp"

#include <gtest/gtest.h>

namespace core::document::delimited {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct RowsCase {
    const char* label;
    std::string_view text;
    char delimiter;
    Rows rows;
};

// Empty text has no rows, while an empty line is a row with one empty cell. Quotes may also open
// in mid cell: in x"y,z"w the comma is inside them, so one cell xy,zw remains.
const RowsCase rows_cases[] = {
    {"empty", "", ',', {}},
    {"final_line_break_adds_no_row", "a,b\n", ',', {{"a", "b"}}},
    {"trailing_empty_cells", "a,b,,", ',', {{"a", "b", "", ""}}},
    {"empty_line_between", "a\n\nb", ',', {{"a"}, {""}, {"b"}}},
    {"doubled_quote", "\"say \"\"hi\"\"\",x", ',', {{"say \"hi\"", "x"}}},
    {"line_break_inside_quotes", "\"a\nb\",c\nd", ',', {{"a\nb", "c"}, {"d"}}},
    {"crlf_like_lf", "a,b\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}},
    {"cr_inside_quotes_kept", "\"a\rb\"", ',', {{"a\rb"}}},
    {"quotes_mid_cell", "x\"y,z\"w", ',', {{"xy,zw"}}},
    {"tab_delimited_commas_plain", "a,b\tc", '\t', {{"a,b", "c"}}},
    {"open_quote_at_end", "\"abc", ',', {{"abc"}}},
};

class DelimitedRows : public testing::TestWithParam<RowsCase> {};

TEST_P(DelimitedRows, SplitsCellsAndRows) {
    EXPECT_EQ(rows(GetParam().text, GetParam().delimiter, 500), GetParam().rows);
}

// The label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Delimited, DelimitedRows, testing::ValuesIn(rows_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Delimited, StopsAtTheRowLimit) {
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += "x,y\n";
    EXPECT_EQ(rows(text, ',', 500).size(), 500u);
    // A limit of 0 still yields one row.
    EXPECT_EQ(rows(text, ',', 0).size(), 1u);
}

} // namespace
} // namespace core::document::delimited
