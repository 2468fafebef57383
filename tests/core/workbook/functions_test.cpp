/*
 * Checks the results of worksheet functions by evaluating formulas against small sheets built in
 * memory. A table gives the cells, the formula and the expected value for each case, and one
 * parameterized test runs them all. Separate tests cover what a plain result cannot show: which
 * cells were read, the clock behind TODAY, and the checks on function names and argument counts
 * made on a parsed formula.
 */
#include "core/workbook/eval/eval.hpp"

#include <gtest/gtest.h>

#include "core/workbook/numfmt.hpp"
#include "tests/core/workbook/sheets_builder.hpp"

namespace core::workbook::eval {
namespace {

using namespace test_support;


// One formula with the cells it reads. Cells that are not listed are not stored, which matters to
// functions that treat a missing cell and an empty text differently.
struct FunctionCase {
    const char* label;
    std::vector<Entry> cells;
    const char* formula;
    CellValue expected;
};

// SUM ignores text and booleans in ranges but converts them as direct arguments. COUNTIF with an
// empty text counts an empty text cell and the eight unstored ones, 9 in all, while "=" counts
// just the 8. SUMIF gives B1 the shape of the tested range, so A1 and A3 pick 10 and 30.
// Approximate VLOOKUP stops at the first larger key: looking for 3 in 1, 2, 4, 3 it halts at 4 and
// answers from the row of 2.
const FunctionCase function_cases[] = {
    {"sum_skips_text_and_bool_cells", {number("A1", 1), text("A2", "2"), boolean("A3", true)}, "SUM(A1:A3)", n(1)},
    {"sum_converts_direct_arguments", {}, "SUM(\"2\",TRUE)", n(3)},
    {"sum_passes_range_error", {number("A1", 1), error_at("A2", "#DIV/0!")}, "SUM(A1:A3)", e("#DIV/0!")},
    {"sum_omitted_argument", {}, "SUM(1,,2)", n(3)},
    {"sum_missing_sheet", {}, "SUM(Nowhere!A1:A3)", e("#REF!")},
    {"sum_whole_column", {number("A1", 1), number("A1000000", 2), number("B5", 9)}, "SUM(A:A)", n(3)},
    {"average_of_nothing", {}, "AVERAGE(B1:B5)", e("#DIV/0!")},
    {"average", {number("B1", 1), number("B2", 4)}, "AVERAGE(B1:B5)", n(2.5)},
    {"max_of_nothing", {}, "MAX(B1:B5)", n(0)},
    {"min", {number("B1", 3), number("B2", -4)}, "MIN(B1:B5,10)", n(-4)},
    {"count_values", {}, "COUNT(1,\"x\",TRUE,\"3\",,#N/A)", n(4)},
    {"counta_values", {}, "COUNTA(1,,#N/A)", n(2)},
    {"counta_range", {text("A1", ""), empty("A2"), number("A3", 0)}, "COUNTA(A1:A5)", n(2)},
    {"count_range", {text("A1", "1"), number("A2", 0), boolean("A3", true)}, "COUNT(A1:A5)", n(1)},
    {"if_false_without_else", {}, "IF(0,1)", b(false)},
    {"if_omitted_then", {}, "IF(1,,2)", n(0)},
    {"if_omitted_else", {}, "IF(0,1,)", n(0)},
    {"if_text_condition", {}, "IF(\"TRUE\",1,2)", n(1)},
    {"if_bad_condition", {}, "IF(\"x\",1,2)", e("#VALUE!")},
    {"if_unchosen_branch_not_evaluated", {}, "IF(1,2,1/0)", n(2)},
    {"round_half", {}, "ROUND(2.675,2)", n(2.68)},
    {"round_negative_half", {}, "ROUND(-1.5,0)", n(-2)},
    {"round_tens", {}, "ROUND(1234,-2)", n(1200)},
    {"round_huge_digits", {}, "ROUND(5,400)", n(5)},
    {"round_huge_negative_digits", {}, "ROUND(1E+300,-400)", n(0)},
    {"round_truncates_digits", {}, "ROUND(1.25,1.9)", n(1.3)},
    {"abs", {}, "ABS(-3)", n(3)},
    {"abs_text", {}, "ABS(\"x\")", e("#VALUE!")},
    {"trim_spaces_only", {}, "TRIM(\"  a   b  \")", t("a b")},
    {"trim_keeps_tab", {}, "TRIM(\" a\tb \")", t("a\tb")},
    {"len_code_points", {}, "LEN(\"héllo\")", n(5)},
    {"len_number", {}, "LEN(1/3)", n(16)},
    {"upper_full_mapping", {}, "UPPER(\"straße\")", t("STRASSE")},
    {"lower", {}, "LOWER(\"ÀÉ\")", t("àé")},
    {"concat_range", {text("A1", "a"), number("A2", 1), boolean("A3", true)}, "CONCAT(A1:A3,\"!\")", t("a1TRUE!")},
    {"concatenate_range", {text("A1", "x"), text("A2", "y")}, "CONCATENATE(A1:A2)", t("xy")},
    {"concat_error", {text("A1", "x"), error_at("A2", "#N/A")}, "CONCAT(A1:A2)", e("#N/A")},
    {"countif_blank_counts_unstored", {text("A1", ""), number("A2", 0)}, "COUNTIF(A1:A10,\"\")", n(9)},
    {"countif_equals_empty_only", {text("A1", ""), number("A2", 0)}, "COUNTIF(A1:A10,\"=\")", n(8)},
    {"countif_not_empty", {text("A1", ""), number("A2", 0), error_at("A3", "#N/A")}, "COUNTIF(A1:A10,\"<>\")", n(2)},
    {"countif_numeric_text", {text("A1", " 5 "), number("A2", 5), text("A3", "5")}, "COUNTIF(A1:A3,5)", n(3)},
    {"countif_not_numeric_text", {text("A1", " 5 "), number("A2", 4)}, "COUNTIF(A1:A3,\"<>5\")", n(2)},
    {"countif_wildcard", {text("A1", "Apple"), text("A2", "a"), text("A3", "ba")}, "COUNTIF(A1:A3,\"a*\")", n(2)},
    {"countif_escaped_star", {text("A1", "*"), text("A2", "ab")}, "COUNTIF(A1:A3,\"~*\")", n(1)},
    {"countif_any_one", {text("A1", "x"), text("A2", "xy"), number("A3", 1)}, "COUNTIF(A1:A3,\"?\")", n(1)},
    {"countif_text_order", {text("A1", "C"), text("A2", "ba"), number("A3", 5)}, "COUNTIF(A1:A3,\">b\")", n(2)},
    {"countif_number_order", {number("A1", 10), number("A2", 12), text("A3", "12")}, "COUNTIF(A1:A3,\">=10\")", n(2)},
    {"countif_empty_criterion", {number("A1", 0), empty("A2")}, "COUNTIF(A1:A3,C1)", n(1)},
    {"countif_not_a_range", {}, "COUNTIF(1,1)", e("#VALUE!")},
    {"sumif_sum_range", {number("A1", 1), number("A2", -1), number("A3", 2), number("B1", 10), number("B2", 20), number("B3", 30)},
     "SUMIF(A1:A3,\">0\",B1)", n(40)},
    {"sumif_texts_not_added", {text("A1", "x"), text("A2", "y")}, "SUMIF(A1:A3,\"x\")", n(0)},
    {"sumif_error_in_sum", {number("A1", 1), error_at("B1", "#N/A")}, "SUMIF(A1,1,B1)", e("#N/A")},
    {"vlookup_approximate_stops", {number("A1", 1), number("A2", 2), number("A3", 4), number("A4", 3), text("B2", "two")},
     "VLOOKUP(3,A1:B4,2)", t("two")},
    {"vlookup_exact_missing", {number("A1", 1)}, "VLOOKUP(5,A1:B4,2,FALSE)", e("#N/A")},
    {"vlookup_wildcard", {text("A1", "apple"), text("A2", "banana"), number("B2", 7)}, "VLOOKUP(\"B*\",A1:B4,2,FALSE)", n(7)},
    {"vlookup_beyond_table", {number("A1", 1)}, "VLOOKUP(1,A1:B4,3)", e("#REF!")},
    {"vlookup_column_zero", {number("A1", 1)}, "VLOOKUP(1,A1:B4,0)", e("#VALUE!")},
    {"vlookup_empty_key", {number("A1", 1)}, "VLOOKUP(D1,A1:B4,2)", e("#N/A")},
    {"vlookup_no_number_text", {text("A1", "3"), number("B1", 1)}, "VLOOKUP(3,A1:B4,2,FALSE)", e("#N/A")},
    {"vlookup_approximate_skips_text", {number("A1", 1), text("A2", "3"), number("B1", 8)}, "VLOOKUP(3,A1:B4,2)", n(8)},
    {"vlookup_unstored_result", {number("A1", 1)}, "VLOOKUP(1,A1:B4,2)", n(0)},
};

class Functions : public testing::TestWithParam<FunctionCase> {};
TEST_P(Functions, ComputeTheDocumentedResult) {
    // Sheet1 is the only sheet, so a formula that names another one must give a #REF! error.
    std::vector<Sheet> sheets{sheet("Sheet1", GetParam().cells)};
    EXPECT_EQ(evaluate(GetParam().formula, sheets), GetParam().expected) << GetParam().formula;
}
INSTANTIATE_TEST_SUITE_P(Eval, Functions, testing::ValuesIn(function_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Functions, IfNeverReadsTheBranchItSkips) {
    std::vector<Sheet> sheets{sheet("Sheet1", {boolean("A1", true), number("B1", 1), number("C1", 2)})};
    // C1 is marked as out of date. Reading it would raise the flag, so the flag shows whether IF
    // touched the branch it did not choose.
    sheets[0].stale_cells.insert(at("C1"));
    // Starts as true so that the check below also proves evaluate writes the flag when nothing
    // stale was read.
    bool stale = true;
    EXPECT_EQ(evaluate("IF(A1,B1,C1)", sheets, &stale), n(1));
    EXPECT_FALSE(stale);
}

TEST(Functions, TodayUsesTheClock) {
    // The clock counts seconds since 1970. Day 19723 is 1 January 2024, and adding 25569, the
    // serial number of 1 January 1970, gives 45292.
    numfmt::set_clock([] { return std::int64_t(19723) * 86400; });
    std::vector<Sheet> sheets{sheet("Sheet1", {})};
    EXPECT_EQ(evaluate("TODAY()", sheets), n(45292));
    // The 1904 date system starts 1462 days later, so the same day has a smaller serial number.
    sheets[0].date1904 = true;
    EXPECT_EQ(evaluate("TODAY()", sheets), n(45292 - 1462));
    // The fake clock was set through a free function and would otherwise outlast this test.
    numfmt::set_clock({});
}

TEST(Functions, ArityTable) {
    EXPECT_EQ(arity("SUM")->maximum, 255);
    EXPECT_EQ(arity("VLOOKUP")->minimum, 3);
    // The lookup takes upper-case names only; the tokenizer already delivers function names that
    // way.
    EXPECT_FALSE(arity("sum"));
    EXPECT_FALSE(arity_ok(*formula::parse("IF(1,2,3,4)")));
    // An unknown function has no limits to break, so arity_ok accepts it with four arguments. It
    // is evaluable that turns it down, as it does a formula with a name in it.
    EXPECT_TRUE(arity_ok(*formula::parse("FOO(1,2,3,4)")));
    EXPECT_FALSE(evaluable(*formula::parse("FOO(1)")));
    EXPECT_FALSE(evaluable(*formula::parse("Rate+1")));
    EXPECT_TRUE(evaluable(*formula::parse("SUM(A1,2)")));
    // Builds a call with 256 arguments, one more than SUM allows. The first gets no comma, since a
    // leading one would count as an omitted argument.
    std::string many = "SUM(";
    for (int i = 0; i < 256; ++i)
        many += i ? ",1" : "1";
    EXPECT_FALSE(arity_ok(*formula::parse(many + ")")));
}

} // namespace
} // namespace core::workbook::eval
