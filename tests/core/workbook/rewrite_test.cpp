/*
 * Checks the functions that change formula text without evaluating it. shift moves relative
 * references as a copy does, and restructure adjusts references after rows or columns are inserted
 * or deleted. render writes one reference from its spans, and apply puts replacements into a text.
 * display_text and storage_text convert between the bare function names a user sees and the
 * prefixed names kept in storage. Most tests are tables of input and expected text, where spacing
 * and quoted strings matter as much as the references.
 */
#include "core/workbook/formula/formula.hpp"

#include <gtest/gtest.h>

namespace core::workbook::formula {
namespace {

// The distances are signed, since a copy can also go up or left.
struct ShiftCase {
    const char* label;
    const char* formula;
    std::int64_t rows;
    std::int64_t columns;
    const char* shifted;
};
// A reference moved off the sheet becomes #REF! together with its sheet prefix. 2:2 has no column,
// so a move sideways leaves it alone. B5:A1 keeps its reversed ends, each moved on its own. Even
// at distance zero, a1 is written back as A1.
const ShiftCase shift_cases[] = {
    {"relative_moves", "A1+$A$1+A$1", 1, 1, "B2+$A$1+B$1"},
    {"above_first_row", "A1", -1, 0, "#REF!"},
    {"past_last_column_drops_sheet", "Sheet2!XFD1", 0, 1, "#REF!"},
    {"quoted_prefix_kept", "'My sheet'!A1", 1, 0, "'My sheet'!A2"},
    {"canonical_at_zero", "a1", 0, 0, "A1"},
    {"column_range", "SUM(A:A)", 0, 1, "SUM(B:B)"},
    {"row_range_across", "2:2", 0, 1, "2:2"},
    {"spacing_kept", "SUM( A1 ,  B2 )", 2, 0, "SUM( A3 ,  B4 )"},
    {"strings_untouched", "\"A1\"&A1", 1, 0, "\"A1\"&A2"},
    {"range_endpoints", "B5:A1", 1, 1, "C6:B2"},
};
class Shifts : public testing::TestWithParam<ShiftCase> {};
TEST_P(Shifts, MoveRelativeEndpoints) {
    EXPECT_EQ(shift(GetParam().formula, GetParam().rows, GetParam().columns), GetParam().shifted);
}
INSTANTIATE_TEST_SUITE_P(Rewrite, Shifts, testing::ValuesIn(shift_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Rewrite, ShiftOfUnreadableTextIsNone) { EXPECT_EQ(shift("\"open", 1, 1), std::nullopt); }

// own says whether the formula stands on the sheet being changed, which is named by sheet. It
// decides what a reference without a prefix means: B5 moves when own is true and stays when it is
// false.
struct RestructureCase {
    const char* label;
    const char* formula;
    bool own;
    const char* sheet;
    structure::Shift shift;
    const char* result;
};
// Positions count from zero while the names use row numbers: {1, 2} starts at row 2 and covers two
// rows. The last two fields are the axis, true for columns, and whether the change is a deletion.
constexpr structure::Shift delete_rows_2_3{1, 2, false, true};
constexpr structure::Shift insert_two_at_3{2, 2, false, false};
constexpr structure::Shift insert_one_at_1{0, 1, false, false};
constexpr structure::Shift delete_column_b{1, 1, true, true};

// With rows 2 and 3 deleted, A3:A6 starts inside the band and now begins at row 2, and its end
// moves from 6 to 4. A single cell pushed past the last row becomes #REF!, but a range that still
// begins on the sheet has its end held at 1048576. B5:A1 comes back as B2:A6: its rows are put in
// ascending order and its columns keep theirs.
const RestructureCase restructure_cases[] = {
    {"delete_before", "A1", true, "S", delete_rows_2_3, "A1"},
    {"delete_inside", "A2+A3", true, "S", delete_rows_2_3, "#REF!+#REF!"},
    {"delete_after", "A4", true, "S", delete_rows_2_3, "A2"},
    {"delete_surrounding_range", "A1:A5", true, "S", delete_rows_2_3, "A1:A3"},
    {"delete_whole_range", "A2:A3", true, "S", delete_rows_2_3, "#REF!"},
    {"delete_range_overlap", "A3:A6", true, "S", delete_rows_2_3, "A2:A4"},
    {"insert_before", "A2", true, "S", insert_two_at_3, "A2"},
    {"insert_at", "A3", true, "S", insert_two_at_3, "A5"},
    {"insert_grows_range", "A1:A3", true, "S", insert_two_at_3, "A1:A5"},
    {"insert_pushes_off", "A1048575", true, "S", insert_two_at_3, "#REF!"},
    {"insert_clamps_end", "A1:A1048575", true, "S", insert_two_at_3, "A1:A1048576"},
    {"other_sheet_qualified", "Sheet1!B5", false, "sheet1", insert_one_at_1, "Sheet1!B6"},
    {"other_sheet_unqualified", "B5", false, "sheet1", insert_one_at_1, "B5"},
    {"unicode_case", "'жами'!A5", false, "Жами", insert_one_at_1, "'жами'!A6"},
    {"rows_ascend_columns_stay", "B5:A1", true, "S", insert_one_at_1, "B2:A6"},
    {"column_delete", "A1+B1+C1", true, "S", delete_column_b, "A1+#REF!+B1"},
    {"column_range_other_axis", "3:5", true, "S", delete_column_b, "3:5"},
    {"unmoved_keeps_spelling", "A1 + $A$1", true, "S", insert_two_at_3, "A1 + $A$1"},
    {"unmoved_written_canonically", "a1", true, "S", insert_two_at_3, "A1"},
};
class Restructures : public testing::TestWithParam<RestructureCase> {};
TEST_P(Restructures, FollowTheInsertionOrDeletion) {
    const auto& c = GetParam();
    EXPECT_EQ(restructure(c.formula, c.own, c.sheet, c.shift), c.result);
}
INSTANTIATE_TEST_SUITE_P(Rewrite, Restructures, testing::ValuesIn(restructure_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Rewrite, RenderForms) {
    // The arguments are the columns, the rows, and whether to write a single cell. A missing axis
    // gives a whole-row or whole-column range, and with both missing nothing is left to refer to.
    EXPECT_EQ(render(std::nullopt, std::nullopt, false), "#REF!");
    // A Span is first index, its absolute mark, last index, its absolute mark. Indexes count from
    // zero, so 2 and 4 are written as rows 3 and 5.
    EXPECT_EQ(render(std::nullopt, Span{2, true, 4, true}, false), "$3:$5");
    EXPECT_EQ(render(Span{1, false, 3, false}, std::nullopt, false), "B:D");
    EXPECT_EQ(render(Span{1, true, 1, true}, Span{6, false, 6, false}, true), "$B7");
    EXPECT_EQ(render(Span{1, false, 3, true}, Span{6, false, 8, true}, false), "B7:$D$9");
    // Any index renders as the cell helpers spell it, the largest too.
    for (const std::uint32_t i : {0u, 25u, 26u, 701u, 702u, 16383u, 1048575u, 4294967295u}) {
        const std::string one = cell::axis_column(i, true) + cell::axis_row(i, true);
        EXPECT_EQ(render(Span{i, true, i, true}, Span{i, true, i, true}, true), one);
        EXPECT_EQ(render(Span{i, true, i, false}, Span{i, true, i, false}, false),
                  one + ":" + cell::axis_column(i, false) + cell::axis_row(i, false));
    }
}

TEST(Rewrite, ApplySkipsOverlaps) {
    // Ranges include their start but not their end: {1, 3} replaces "bc". The second edit covers
    // the same characters and is dropped, so the first one wins. {4, 4} is empty and inserts
    // before the e.
    EXPECT_EQ(apply("abcdef", {{{1, 3}, "X"}, {{1, 3}, "Y"}, {{4, 4}, "-"}}), "aXd-ef");
}

struct FormCase {
    const char* label;
    const char* from;
    const char* to;
};
// A name that loses its prefix is written in upper case, while a formula without one keeps its
// spelling. If the text can't be read as a formula, prefixes are removed wherever they occur, even
// inside quotes. A prefix on an unknown name stays, since storage_text could not tell that it had
// to be put back.
const FormCase display_cases[] = {
    {"prefix_removed", "_xlfn.concat(A1)", "CONCAT(A1)"},
    {"bare_kept", "concat(A1)", "concat(A1)"},
    {"unreadable_removes_everywhere", "\"_xlfn.x\";_xlws.F(1)", "\"x\";F(1)"},
    {"newer_name_outside_table", "_xlfn.FORECAST.LINEAR(A1)", "FORECAST.LINEAR(A1)"},
    {"unknown_prefix_kept", "_xlfn.NOTAFUNCTION(A1)", "_xlfn.NOTAFUNCTION(A1)"},
    {"plain_kept_as_written", "sum( A1:J1 , 2 )", "sum( A1:J1 , 2 )"},
    {"unreadable_plain_kept", "\"open(A1", "\"open(A1"},
    {"upper_case_prefix_removed", "_XLFN.sort(A1:A3)", "SORT(A1:A3)"},
};
// The reverse direction: newer functions gain the prefix and upper case, an existing prefix is not
// doubled, and unreadable text is left as it is.
const FormCase storage_cases[] = {
    {"prefix_added", "xlookup(A1,B:B,C:C)", "_xlfn.XLOOKUP(A1,B:B,C:C)"},
    {"old_function_bare", "SUM(A1)", "SUM(A1)"},
    {"already_prefixed", "_xlfn.XLOOKUP(A1)", "_xlfn.XLOOKUP(A1)"},
    {"newer_name_outside_table", "FORECAST.LINEAR(A1)", "_xlfn.FORECAST.LINEAR(A1)"},
    {"unreadable_unchanged", "\"open", "\"open"},
};
class DisplayForms : public testing::TestWithParam<FormCase> {};
TEST_P(DisplayForms, DropRestorablePrefixes) { EXPECT_EQ(display_text(GetParam().from), GetParam().to); }
INSTANTIATE_TEST_SUITE_P(Rewrite, DisplayForms, testing::ValuesIn(display_cases),
                         [](const auto& info) { return std::string(info.param.label); });
class StorageForms : public testing::TestWithParam<FormCase> {};
TEST_P(StorageForms, RestorePrefixes) { EXPECT_EQ(storage_text(GetParam().from), GetParam().to); }
INSTANTIATE_TEST_SUITE_P(Rewrite, StorageForms, testing::ValuesIn(storage_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Rewrite, StorageOfDisplayGivesBackEveryListedName) {
    for (const char* name : {"CONCAT", "IFS", "XLOOKUP", "STDEV.S", "CEILING.MATH", "NORM.S.DIST", "PERCENTILE.INC",
                             "TEXTJOIN", "LET", "RANDARRAY", "FLOOR.MATH", "ISOWEEKNUM", "SEQUENCE", "XOR"}) {
        const std::string stored = std::string("_xlfn.") + name + "(A1)";
        EXPECT_EQ(storage_text(display_text(stored)), stored) << name;
        // Needed beside the round trip: if display_text left the prefix in place, storage_text
        // would return the text unchanged and the check above would still pass.
        EXPECT_EQ(display_text(stored), std::string(name) + "(A1)");
    }
}

} // namespace
} // namespace core::workbook::formula
