/*
 * Runs formula text through evaluate against small sheets built in memory and compares the
 * resulting value, errors included. A table of cases covers operators, comparisons, coercions and
 * error rules. Separate tests cover what a table row cannot hold: the stale flag, a very long
 * formula, direct calls of the coercion functions and finding a sheet by name.
 */
#include "core/workbook/eval/eval.hpp"

#include <gtest/gtest.h>

#include "tests/core/workbook/sheets_builder.hpp"

namespace core::workbook::eval {
namespace {

using namespace test_support;


struct EvalCase {
    const char* label;
    const char* formula;
    CellValue expected;
};

// A1 text "3", A2 "abc", B1 TRUE, C1 empty cell, D1 " 5 ".
std::vector<Sheet> fixture() {
    return {sheet("Sheet1", {text("A1", "3"), text("A2", "abc"), boolean("B1", true), empty("C1"), text("D1", " 5 ")}),
            sheet("Other", {number("A1", 7)})};
}

// The sign binds tighter than the power, so -2^2 is 4, and powers group from the left, so 2^3^2 is
// 8^2 = 64. Comparison is exact where text is rounded: 0.1+0.2 differs from 0.3 yet joins as
// "0.3". Across types, numbers sort below text and text below booleans.
const EvalCase eval_cases[] = {
    {"divide_by_zero", "1/0", e("#DIV/0!")},
    {"zero_power_zero", "0^0", e("#NUM!")},
    {"zero_negative_power", "0^-1", e("#DIV/0!")},
    {"negative_odd_root", "(-8)^(1/3)", e("#NUM!")},
    {"overflow", "10^400", e("#NUM!")},
    {"numeric_text", "\"5\"+1", n(6)},
    {"spaced_numeric_text", "\" 5 \"+1", n(6)},
    {"plus_text_refused", "\"+5\"+1", e("#VALUE!")},
    {"word_text", "\"abc\"+1", e("#VALUE!")},
    {"empty_text", "\"\"+1", e("#VALUE!")},
    {"bool_arithmetic", "TRUE+1", n(2)},
    {"empty_cell", "Z9+1", n(1)},
    {"raw_error_wins", "\"abc\"+#N/A", e("#N/A")},
    {"concat_numbers", "1&2", t("12")},
    {"concat_bool", "TRUE&\"\"", t("TRUE")},
    {"concat_noise", "0.1+0.2&\"\"", t("0.3")},
    {"concat_third", "1/3&\"\"", t("0.33333333333333")},
    {"case_blind_equal", "\"a\"=\"A\"", b(true)},
    {"number_below_text", "1<\"a\"", b(true)},
    {"text_below_bool", "\"z\"<TRUE", b(true)},
    {"text_order_not_numeric", "\"10\"<\"9\"", b(true)},
    {"empty_equals_empty_text", "C1=\"\"", b(true)},
    {"empty_equals_zero", "C1=0", b(true)},
    {"missing_cell_equals_zero", "Q7=0", b(true)},
    {"exact_equality", "0.1+0.2=0.3", b(false)},
    {"bool_not_number", "TRUE=1", b(false)},
    {"percent", "50%", n(0.5)},
    {"negate_text_cell", "-A1", n(-3)},
    {"range_as_value", "A1:B2", e("#VALUE!")},
    {"missing_sheet", "Missing!A1", e("#REF!")},
    {"sheet_any_case", "other!A1*2", n(14)},
    {"bare_name", "Rate", e("#NAME?")},
    {"unknown_function", "FOO(1)", e("#NAME?")},
    {"wrong_arity", "IF(1,2,3,4)", e("#VALUE!")},
    {"precedence_sign", "-2^2", n(4)},
    {"precedence_power", "2^3^2", n(64)},
    {"literal_null_error", "#NULL!", e("#NULL!")},
    {"tiny_literal", "1e-320>0", b(true)},
};

class Evaluation : public testing::TestWithParam<EvalCase> {};
TEST_P(Evaluation, GivesTheDocumentedValue) {
    EXPECT_EQ(evaluate(GetParam().formula, fixture()), GetParam().expected) << GetParam().formula;
}
// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Eval, Evaluation, testing::ValuesIn(eval_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Eval, ReadingAStaleCellIsNotedEvenWhenAnErrorWins) {
    auto sheets = fixture();
    sheets[0].stale_cells.insert(at("A1"));
    bool stale = false;
    EXPECT_EQ(evaluate("A1+#N/A", sheets, &stale), e("#N/A"));
    EXPECT_TRUE(stale);
    // The flag is still true from the call before, so this also checks that evaluate clears it
    // when no stale cell is read.
    EXPECT_EQ(evaluate("A2&\"\"", sheets, &stale), t("abc"));
    EXPECT_FALSE(stale);
}

TEST(Eval, LongChainsFoldWithoutDeepRecursion) {
    std::vector<Entry> entries;
    std::string formula = "A1";
    for (int i = 1; i <= 1300; ++i) {
        entries.push_back(number("A" + std::to_string(i), 1));
        if (i > 1)
            formula += "+A" + std::to_string(i);
    }
    std::vector<Sheet> sheets{sheet("Sheet1", entries)};
    // Keeps the test about depth: a formula over the length limit could fail for that reason
    // instead.
    ASSERT_LT(formula.size(), formula::max_formula_length);
    EXPECT_EQ(evaluate(formula, sheets), n(1300));
}

TEST(Eval, Coercions) {
    EXPECT_EQ(std::get<double>(to_number(t(" 5 "))), 5);
    // Fifteen digits remain, counting the one before the point.
    EXPECT_EQ(std::get<std::string>(to_text(n(4.0 / 3))), "1.33333333333333");
    EXPECT_EQ(std::get<std::string>(to_text(n(1e15))), "1E+15");
    EXPECT_EQ(std::get<bool>(to_bool(t("tRUE"))), true);
    // Spaces around a number are accepted, as in " 5 " above, but not before a boolean word.
    EXPECT_EQ(std::get<CellValue>(to_bool(t(" true"))), e("#VALUE!"));
    EXPECT_EQ(std::get<bool>(to_bool(n(0))), false);
    // Infinity times zero is NaN, which has to turn into an error rather than stay a number.
    EXPECT_EQ(checked(1.0 / 0.0 * 0), e("#NUM!"));
}

TEST(Eval, SheetIndexFoldsUnicodeCase) {
    std::vector<Sheet> sheets{sheet("Жами", {}), sheet("Data", {})};
    EXPECT_EQ(sheet_index(sheets, "жами"), 0u);
    EXPECT_EQ(sheet_index(sheets, "DATA"), 1u);
    EXPECT_EQ(sheet_index(sheets, "Dat"), std::nullopt);
}

} // namespace
} // namespace core::workbook::eval
