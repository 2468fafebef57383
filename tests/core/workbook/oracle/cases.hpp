// The oracle's cases: inputs in columns B onward of the case's row, the
// formula in column A ("{r}" stands for the row), and the cases where the
// engine knowingly differs from Calc, each with its reason.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/workbook/cell.hpp"

namespace core::workbook::oracle {

// One formula to be worked out by both programs. No expected value is stored, because Calc's
// answer serves as the expectation and expected_differences() names the cases where the two may
// part. A case takes one whole row of a sheet that all cases share, so its formula should read
// only cells of its own row; a fixed row number in it would pick up some other case's inputs, and
// would shift meaning when cases are inserted above.
struct Case {
    // Key into expected_differences(), so it has to be unique and spelled the same in both places.
    // With a duplicate id, one listed difference would excuse both cases from comparison. It is
    // also what failure messages and printed notes show.
    const char* id;
    // Written without the leading "=", which the Python script adds when it fills the cell. The
    // text is a template: with "{r}" replaced by 7, "SUM(B{r}:E{r})" becomes "SUM(B7:E7)". Quotes
    // inside the formula are escaped for C++ only, so \"\" in the source is an empty text in the
    // formula.
    std::string formula;
    // Column letter and value of each cell to fill before the formula is worked out. The letter
    // becomes an index by subtracting 'A', so it must be a single capital: 'B' gives 1 and 'E'
    // gives 4. 'A' is taken by the formula. A column that is not listed stays empty, which many
    // cases rely on: sum_numbers adds B to E with E left out, giving 1 + 2 + 3.5 = 6.5.
    std::vector<std::pair<char, CellValue>> inputs;
};

// These one-letter helpers keep the table readable and fix the kind of each input, which matters
// as much as its content: n(5) and s("5") in countif_numeric_text are different cells to both
// programs. Integers passed here become doubles.
inline CellValue n(double x) { return CellValue::number(x); }
// The text is kept exactly, with no reading of it as a number and no trimming. That is what makes
// cell_text_number test a conversion inside the formula ("4" times 2) and lets s(" 5 ") keep its
// blanks on both sides.
inline CellValue s(std::string t) { return CellValue::text(std::move(t)); }
// A separate kind from the numbers 1 and 0, down to the type of the cell in the workbook. Cases
// such as count_bool_cells put b(true), b(false) and n(1) side by side to show whether a function
// tells them apart.
inline CellValue b(bool v) { return CellValue::boolean(v); }
// Takes the error's spelling as a cell shows it, such as "#N/A" or "#DIV/0!". The same spelling
// goes into the workbook with an error type, so that Calc meets an error there and not a text that
// looks like one.
inline CellValue e(std::string t) { return CellValue::error(std::move(t)); }

// The order of this list decides the rows: the case at index i sits in row i + 1 on both sides and
// its result is read back under that number. The test calls this once and builds both workbooks
// from the same vector, so inserting or moving a case is harmless as long as its formula uses
// "{r}". Taking cases out or listing more of them as differences has a limit, because the test
// wants more than 100 that are really compared.
inline std::vector<Case> cases() {
    // Many entries sit on an edge on purpose. power_left tells (2^3)^2 = 64 from 2^(3^2) = 512,
    // and sign_power tells (-2)^2 = 4 from -(2^2) = -4. The doubles nearest to 2.675 and 1.005 lie
    // just below the tie, so rounding the raw binary value gives 2.67 and 1. len_combining spells
    // its accent in bytes, since "e\xCC\x81" is two code points and could be mistaken for one
    // precomposed letter. sumif_resized gives a one-cell sum range for two criterion cells, so 70
    // needs E as well as D.
    return {
        // Arithmetic, precedence, errors.
        {"add", "1+2*3", {}},
        {"sign_power", "-2^2", {}},
        {"power_left", "2^3^2", {}},
        {"power_signed", "2^-1", {}},
        {"power_percent", "2^50%", {}},
        {"divide_zero", "1/0", {}},
        {"power_overflow", "10^400", {}},
        {"zero_negative_power", "0^-1", {}},
        {"zero_zero", "0^0", {}},
        {"odd_root", "(-8)^(1/3)", {}},
        {"percent", "50%", {}},
        {"percent_twice", "50%%", {}},
        {"double_negation", "--5", {}},
        {"text_plus", "\"abc\"+1", {}},
        {"empty_text_plus", "\"\"+1", {}},
        {"spaced_number_text", "\" 5 \"+1", {}},
        {"exponent_text", "\"1e3\"+1", {}},
        {"plus_text", "\"+5\"+1", {}},
        {"error_wins", "\"abc\"+#N/A", {}},
        {"cell_text_number", "B{r}*2", {{'B', s("4")}}},
        {"empty_cell_plus", "B{r}+1", {}},
        {"negate_text_cell", "-B{r}", {{'B', s("3")}}},
        {"error_cell", "B{r}+1", {{'B', e("#DIV/0!")}}},
        {"range_as_value", "B{r}:C{r}+1", {{'B', n(1)}, {'C', n(2)}}},
        {"missing_sheet", "Nowhere!A1", {}},
        {"sheet_case", "cases!B{r}+1", {{'B', n(1)}}},
        {"subtract_noise", "0.1+0.2-0.3", {}},
        {"large_product", "1E+200*1E+200", {}},
        // Comparison.
        {"text_case_equal", "\"a\"=\"A\"", {}},
        {"number_below_text", "1<\"a\"", {}},
        {"text_not_numeric_order", "\"10\"<\"9\"", {}},
        {"text_ne", "\"abc\"<>\"ABD\"", {}},
        {"empty_equals_text", "B{r}=\"\"", {}},
        {"empty_equals_zero", "B{r}=0", {}},
        {"noise_equality", "0.1+0.2=0.3", {}},
        {"near_equality", "2=2.0000000000000004", {}},
        {"bool_equals_one", "TRUE=1", {}},
        {"text_below_bool", "\"z\"<TRUE", {}},
        {"bool_order", "FALSE<TRUE", {}},
        {"accented_order", "\"é\"<\"f\"", {}},
        {"compare_chain", "1=1=TRUE", {}},
        // Concatenation and number text.
        {"concat_numbers", "1&2", {}},
        {"concat_noise", "(0.1+0.2)&\"\"", {}},
        {"concat_large", "100000/3&\"\"", {}},
        {"concat_third", "1/3&\"\"", {}},
        {"concat_two_thirds", "2/3&\"\"", {}},
        {"concat_four_thirds", "4/3&\"\"", {}},
        {"concat_1e15", "1E+15&\"\"", {}},
        {"concat_1e_10", "1E-10&\"\"", {}},
        {"concat_big", "123456789012345678&\"\"", {}},
        {"concat_small", "0.000012345678901234&\"\"", {}},
        {"concat_bool", "TRUE&\"\"", {}},
        {"concat_negative", "-2.5&\"\"", {}},
        {"concat_integer", "1234567&\"\"", {}},
        {"len_third", "LEN(1/3)", {}},
        // IF, ROUND, ABS.
        {"if_true", "IF(1,2,3)", {}},
        {"if_false_no_else", "IF(0,1)", {}},
        {"if_omitted_then", "IF(1,,2)", {}},
        {"if_text_true", "IF(\"TRUE\",1,2)", {}},
        {"if_text_bad", "IF(\"x\",1,2)", {}},
        {"if_skips_error", "IF(1,2,1/0)", {}},
        {"if_error_condition", "IF(#N/A,1,2)", {}},
        {"round_2675", "ROUND(2.675,2)", {}},
        {"round_1005", "ROUND(1.005,2)", {}},
        {"round_neg_half", "ROUND(-1.5,0)", {}},
        {"round_tens", "ROUND(1234,-2)", {}},
        {"round_truncated_digits", "ROUND(1.25,1.9)", {}},
        {"round_huge_digits", "ROUND(5,400)", {}},
        {"round_huge_negative", "ROUND(1E+300,-400)", {}},
        {"round_text", "ROUND(\"2.5\",0)", {}},
        {"abs", "ABS(-3.5)", {}},
        {"abs_text", "ABS(\"x\")", {}},
        // Text functions.
        {"trim", "TRIM(\"  a   b  \")", {}},
        {"trim_tab", "TRIM(\" a\tb \")", {}},
        {"len_accents", "LEN(\"héllo\")", {}},
        {"len_emoji", "LEN(\"😀\")", {}},
        {"len_combining", "LEN(\"e\xCC\x81\")", {}},
        {"len_number", "LEN(12345)", {}},
        {"upper_digraph", "UPPER(\"ǆ\")", {}},
        {"upper_sharp_s", "UPPER(\"straße\")", {}},
        {"upper_cyrillic", "UPPER(\"ўқғҳ\")", {}},
        {"lower_accents", "LOWER(\"ÀÉ\")", {}},
        {"lower_sigma", "LOWER(\"ΟΔΟΣ\")", {}},
        {"lower_cyrillic", "LOWER(\"ЖАМИ\")", {}},
        {"concat_prefixed", "CONCAT(B{r}:D{r})", {{'B', s("a")}, {'C', n(1)}, {'D', s("b")}}},
        {"concatenate_values", "CONCATENATE(\"a\",1,\"b\")", {}},
        {"concatenate_range", "CONCATENATE(B{r}:C{r})", {{'B', s("x")}, {'C', s("y")}}},
        // Aggregates.
        {"sum_numbers", "SUM(B{r}:E{r})", {{'B', n(1)}, {'C', n(2)}, {'D', n(3.5)}}},
        {"sum_text_cell", "SUM(B{r}:D{r})", {{'B', n(1)}, {'C', s("2")}, {'D', n(4)}}},
        {"sum_bool_cell", "SUM(B{r}:D{r})", {{'B', b(true)}, {'C', b(false)}, {'D', n(1)}}},
        {"sum_error_cell", "SUM(B{r}:D{r})", {{'B', n(1)}, {'C', e("#N/A")}}},
        {"sum_direct", "SUM(\"2\",TRUE)", {}},
        {"sum_omitted", "SUM(1,,2)", {}},
        {"average", "AVERAGE(B{r}:E{r})", {{'B', n(1)}, {'C', n(4)}}},
        {"average_empty", "AVERAGE(B{r}:E{r})", {}},
        {"average_text_arg", "AVERAGE(B{r}:C{r},\"2\")", {{'B', n(4)}}},
        {"max_empty", "MAX(B{r}:E{r})", {}},
        {"min_values", "MIN(B{r}:E{r},10)", {{'B', n(3)}, {'C', n(-4)}}},
        {"max_values", "MAX(B{r}:E{r})", {{'B', n(3)}, {'C', n(-4)}, {'D', n(11)}}},
        {"min_text_arg", "MIN(\"3\")", {}},
        {"count_range", "COUNT(B{r}:E{r})", {{'B', n(1)}, {'C', s("2")}, {'D', n(3)}}},
        {"count_bool_cells", "COUNT(B{r}:D{r})", {{'B', b(true)}, {'C', b(false)}, {'D', n(1)}}},
        {"count_values", "COUNT(1,\"x\",TRUE,\"3\",,#N/A)", {}},
        {"counta_range", "COUNTA(B{r}:E{r})", {{'B', n(1)}, {'C', s("x")}, {'D', e("#N/A")}}},
        {"counta_values", "COUNTA(1,,#N/A)", {}},
        // COUNTIF and SUMIF.
        {"countif_number", "COUNTIF(B{r}:E{r},5)", {{'B', n(5)}, {'C', n(6)}, {'D', n(5)}}},
        {"countif_greater_equal", "COUNTIF(B{r}:E{r},\">=3\")", {{'B', n(1)}, {'C', n(3)}, {'D', n(5)}}},
        {"countif_less", "COUNTIF(B{r}:E{r},\"<3\")", {{'B', n(1)}, {'C', n(3)}, {'D', n(2)}}},
        {"countif_blank", "COUNTIF(B{r}:E{r},\"\")", {{'B', n(1)}}},
        {"countif_equals_empty", "COUNTIF(B{r}:E{r},\"=\")", {{'B', n(1)}}},
        {"countif_not_empty", "COUNTIF(B{r}:E{r},\"<>\")", {{'B', n(1)}, {'C', s("x")}}},
        {"countif_prefix", "COUNTIF(B{r}:E{r},\"a*\")", {{'B', s("Apple")}, {'C', s("a")}, {'D', s("ba")}}},
        {"countif_single_char", "COUNTIF(B{r}:E{r},\"?\")", {{'B', s("x")}, {'C', s("xy")}, {'D', s("z")}}},
        {"countif_text_greater", "COUNTIF(B{r}:E{r},\">b\")", {{'B', s("C")}, {'C', s("ba")}, {'D', s("a")}}},
        {"countif_text_equal_case", "COUNTIF(B{r}:E{r},\"APPLE\")", {{'B', s("apple")}, {'C', s("Apple")}}},
        {"countif_numeric_text", "COUNTIF(B{r}:E{r},5)", {{'B', s(" 5 ")}, {'C', n(5)}, {'D', s("5")}}},
        {"countif_not_five_text", "COUNTIF(B{r}:E{r},\"<>5\")", {{'B', s(" 5 ")}, {'C', n(4)}}},
        {"countif_bool_cells", "COUNTIF(B{r}:D{r},TRUE)", {{'B', b(true)}, {'C', b(false)}, {'D', n(1)}}},
        {"countif_ne_with_error", "COUNTIF(B{r}:D{r},\"<>x\")", {{'B', s("x")}, {'C', e("#N/A")}, {'D', s("y")}}},
        {"sumif_greater", "SUMIF(B{r}:D{r},\">1\")", {{'B', n(1)}, {'C', n(2)}, {'D', n(3)}}},
        {"sumif_sum_range", "SUMIF(B{r}:C{r},\"x\",D{r}:E{r})", {{'B', s("x")}, {'C', s("y")}, {'D', n(30)}, {'E', n(40)}}},
        {"sumif_resized", "SUMIF(B{r}:C{r},\"x\",D{r})", {{'B', s("x")}, {'C', s("x")}, {'D', n(30)}, {'E', n(40)}}},
        {"sumif_text_only", "SUMIF(B{r}:C{r},\"x\")", {{'B', s("x")}, {'C', s("y")}}},
        // VLOOKUP over B..E of the row treated as a one-row table, and
        // column-shaped tables further down.
        {"vlookup_exact", "VLOOKUP(2,B{r}:C{r},2,FALSE)", {{'B', n(2)}, {'C', s("two")}}},
        {"vlookup_exact_missing", "VLOOKUP(5,B{r}:C{r},2,FALSE)", {{'B', n(2)}, {'C', s("two")}}},
        {"vlookup_wildcard", "VLOOKUP(\"b*\",B{r}:C{r},2,FALSE)", {{'B', s("banana")}, {'C', n(7)}}},
        {"vlookup_approximate", "VLOOKUP(3,B{r}:C{r},2)", {{'B', n(2)}, {'C', s("two")}}},
        {"vlookup_beyond", "VLOOKUP(2,B{r}:C{r},3,FALSE)", {{'B', n(2)}, {'C', s("two")}}},
        {"vlookup_index_zero", "VLOOKUP(2,B{r}:C{r},0,FALSE)", {{'B', n(2)}, {'C', s("two")}}},
        {"vlookup_empty_key", "VLOOKUP(E{r},B{r}:C{r},2,FALSE)", {{'B', n(2)}, {'C', s("two")}}},
        {"vlookup_text_number", "VLOOKUP(3,B{r}:C{r},2,FALSE)", {{'B', s("3")}, {'C', s("x")}}},
        {"vlookup_result_empty", "VLOOKUP(2,B{r}:D{r},3,FALSE)", {{'B', n(2)}, {'C', s("two")}}},
        // Nesting and mixtures.
        {"nested_functions", "ROUND(AVERAGE(B{r}:D{r})*3,1)", {{'B', n(1.1)}, {'C', n(2.2)}, {'D', n(3.3)}}},
        {"if_countif", "IF(COUNTIF(B{r}:D{r},\">0\")=3,\"all\",\"some\")", {{'B', n(1)}, {'C', n(2)}, {'D', n(3)}}},
        {"upper_concat", "UPPER(B{r}&\"-\"&C{r})", {{'B', s("ab")}, {'C', n(12)}}},
        {"len_trim", "LEN(TRIM(B{r}))", {{'B', s("  x  y ")}}},
        {"sum_of_comparisons", "SUM((1<2)+0,(2<1)+0)", {}},
        {"abs_of_sum", "ABS(SUM(B{r}:C{r}))", {{'B', n(-5)}, {'C', n(2)}}},
        {"subnormal_literal", "1e-320>0", {}},
    };
}

// Case id -> why this engine differs from Calc on it.
inline std::map<std::string, const char*> expected_differences() {
    // A listed case is still calculated by both programs, but a mismatch no longer fails the test;
    // when the two agree, a note with this reason is printed. A key that matches no case id is
    // never looked up, so renaming a case means renaming it here too. Some of the gaps in numbers:
    // sum_bool_cell is 1 here and 2 in Calc, count_bool_cells 1 and 3, counta_values 2 and 3. For
    // accented_order, "é" starts with byte C3 and "f" is 66, so by bytes "é" is not below "f",
    // while a collation puts it there.
    return {
        {"zero_zero", "0^0 is #NUM! here; Calc follows ODFF and gives 1"},
        {"odd_root", "a negative base with a fractional exponent is #NUM! here; Calc takes odd roots"},
        {"noise_equality", "comparisons are exact here; Calc compares approximately"},
        {"near_equality", "comparisons are exact here; Calc compares approximately"},
        {"subtract_noise", "Calc rounds a subtraction that nearly cancels to 0"},
        {"bool_equals_one", "booleans are their own kind here; Calc keeps them as numbers"},
        {"text_below_bool", "booleans are their own kind here; Calc keeps them as numbers"},
        {"concat_bool", "booleans are their own kind here; Calc writes TRUE as 1"},
        {"sum_bool_cell", "boolean cells are skipped in ranges here; Calc counts them as numbers"},
        {"count_bool_cells", "boolean cells are skipped in ranges here; Calc counts them as numbers"},
        {"countif_bool_cells", "booleans are their own kind here; Calc matches TRUE and 1 alike"},
        {"concat_third", "number text below 1 keeps 14 decimals here; Calc keeps 15 significant digits"},
        {"concat_two_thirds", "number text below 1 keeps 14 decimals here; Calc keeps 15 significant digits"},
        {"len_third", "number text below 1 keeps 14 decimals here; Calc keeps 15 significant digits"},
        {"concat_1e15", "number text from 1e15 up is scientific here; Calc writes the digits"},
        {"concat_1e_10", "number text below 1e-9 is scientific here; Calc writes the digits"},
        {"concat_big", "Calc writes three exponent digits"},
        {"concat_small", "number text below 1 keeps 14 decimals here; Calc keeps the digits"},
        {"sum_direct", "direct text and boolean arguments convert here; Calc refuses text"},
        {"min_text_arg", "direct text arguments convert here; Calc gives an error"},
        {"average_text_arg", "direct text arguments convert here; Calc refuses text"},
        {"counta_values", "an omitted argument is not counted here; Calc counts it"},
        {"plus_text", "a leading + does not read as a number here; Calc converts it"},
        {"countif_numeric_text", "number criteria match trimmed number texts here"},
        {"countif_not_five_text", "number criteria match trimmed number texts here"},
        {"countif_ne_with_error", "errors never match a criterion here; Calc counts them for <>"},
        {"concatenate_range", "both concatenation names take ranges here; Calc's CONCATENATE does not"},
        {"accented_order", "texts order by bytes after lower-casing here; Calc collates"},
        {"upper_sharp_s", "full case mapping gives SS here; Calc gives capital sharp s"},
        {"subnormal_literal", "Calc refuses a subnormal literal"},
        {"zero_negative_power", "zero to a negative power is a division by zero here; Calc says #NUM!"},
        {"missing_sheet", "a sheet no sheet has is #REF! here; Calc reads the reference as an unknown name"},
        {"vlookup_beyond", "a column past the table is #REF! here; Calc says #VALUE!"},
    };
}

} // namespace core::workbook::oracle
