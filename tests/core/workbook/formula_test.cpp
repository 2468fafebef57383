/*
 * Checks the formula reader in two stages: tokenize cuts text into tokens with positions, and the
 * parser builds an expression tree from them. Two tables drive the bulk of the cases, with a
 * string of letters for the tokens and a printed tree for the expressions. Separate tests look at
 * what those strings hide, such as literal values, byte positions, absolute markers and where the
 * parser stops. The last two pin the limits on length and nesting.
 */
#include "core/workbook/formula/formula.hpp"

#include <gtest/gtest.h>

#include "tests/core/workbook/tree_printer.hpp"

namespace core::workbook::formula {
namespace {

// Reports a text that cannot be cut as a failed expectation, naming the text, and then returns an
// empty list, since ASSERT cannot be used in a function that returns a value.
std::vector<Token> tokens_of(std::string_view text) {
    auto tokens = tokenize(text);
    EXPECT_TRUE(tokens) << text;
    return tokens ? *tokens : std::vector<Token>{};
}

TEST(Tokenize, CallWithRangeAndNumber) {
    const auto tokens = tokens_of("SUM(A1:B2, 3)");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].kind.as<Kind::Function>()->name, "SUM");
    EXPECT_TRUE(tokens[1].kind.is<Kind::LeftParen>());
    const auto* range = tokens[2].kind.as<Kind::Reference>();
    ASSERT_TRUE(range);
    EXPECT_FALSE(range->reference.single);
    // A span holds the first index, its absolute flag, the last index and its flag. Columns count
    // from zero, so A to B without dollar signs is 0 and 1.
    EXPECT_EQ(range->reference.columns, (Span{0, false, 1, false}));
    EXPECT_TRUE(tokens[3].kind.is<Kind::Comma>());
    EXPECT_EQ(tokens[4].kind.as<Kind::Number>()->value, 3);
    EXPECT_TRUE(tokens[5].kind.is<Kind::RightParen>());
}

TEST(Tokenize, PrefixedFunctionCoversItsOwnCharacters) {
    const auto tokens = tokens_of("_xlfn.concat (A1)");
    // The prefix is dropped and the name turned to upper case, but the token still covers the text
    // as written: six characters of prefix and six of name end at 12. The space before the
    // parenthesis belongs to no token.
    EXPECT_EQ(tokens[0].kind.as<Kind::Function>()->name, "CONCAT");
    EXPECT_EQ(tokens[0].start, 0u);
    EXPECT_EQ(tokens[0].end, 12u);
    EXPECT_TRUE(tokens[1].kind.is<Kind::LeftParen>());
}

TEST(Tokenize, QuotedSheetWithDoubledApostrophe) {
    const auto tokens = tokens_of("'It''s'!B$3");
    ASSERT_EQ(tokens.size(), 1u);
    const auto* ref = tokens[0].kind.as<Kind::Reference>();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->reference.sheet, "It's");
    EXPECT_EQ(ref->reference.columns, (Span{1, false, 1, false}));
    // The dollar sign stands before the row alone, so just the row is absolute; row 3 is index 2.
    EXPECT_EQ(ref->reference.rows, (Span{2, true, 2, true}));
    EXPECT_TRUE(ref->reference.single);
    // The address span leaves out the sheet name. The quoted name and the exclamation mark fill
    // bytes 0 to 7, so B$3 runs from 8 up to, but not including, 11.
    EXPECT_EQ(ref->address, (ByteSpan{8, 11}));
    EXPECT_EQ(tokens[0].start, 0u);
}

struct TokenCase {
    const char* label;
    const char* text;
    const char* kinds; // one letter per token, "" for an empty list, nullptr for a failure
};

// N number, T text, B bool, E error, R reference, F function, M name, O operator,
// + plus, - minus, % percent, ( ) , punctuation.
const TokenCase token_cases[] = {
    {"column_range", "Sheet1!A:A", "R"},
    {"row_range", "2:2", "R"},
    {"exponent", "1.5E+3", "N"},
    {"exponent_without_digits", "1.5E", "NM"},
    {"error_lower_case", "#n/a", "E"},
    {"unknown_error", "#N/B", nullptr},
    {"bare_colon", "A1:", nullptr},
    {"last_cell", "XFD1048576", "R"},
    {"past_last_column", "XFE1", "M"},
    {"past_last_row", "A1048577", "M"},
    {"doubled_quote", "\"a\"\"b\"", "T"},
    {"unclosed_string", "\"ab", nullptr},
    {"empty", "", ""},
    {"blank", " \t\u00A0", ""},
    {"log10_function", "LOG10(1)", "F(N)"},
    {"log10_cell", "LOG10", "R"},
    {"true_function", "TRUE()", "F()"},
    {"r1c1_name", "R1C1", "M"},
    {"four_letters_name", "ABCD1", "M"},
    {"cell_then_letter", "A1B", "M"},
    {"two_char_operators", "1<>2<=3>=4", "NONONON"},
    {"equal_then_less", "1=<2", "NOON"},
    {"semicolon", "1;2", nullptr},
    {"brace", "{1}", nullptr},
    {"two_points", "1.2.3", nullptr},
    {"lone_point", ".", nullptr},
    {"cyrillic_name", "жами", "M"},
    {"cyrillic_sheet", "Жами!A5", "R"},
    {"percent_and_signs", "-+5%", "-+N%"},
    {"absolute_rows", "$2:$5", "R"},
    {"bool_any_case", "tRuE", "B"},
    {"sheet_without_address", "Sheet1!", nullptr},
};

// Turns a token into its letter in the case table. The comma is the fallback, so a kind that is
// not tested here would also show up as a comma.
char letter_of(const Token& token) {
    const auto& k = token.kind;
    if (k.is<Kind::Number>()) return 'N';
    if (k.is<Kind::Text>()) return 'T';
    if (k.is<Kind::Bool>()) return 'B';
    if (k.is<Kind::Error>()) return 'E';
    if (k.is<Kind::Reference>()) return 'R';
    if (k.is<Kind::Function>()) return 'F';
    if (k.is<Kind::Name>()) return 'M';
    if (k.is<Kind::Operator>()) return 'O';
    if (k.is<Kind::Plus>()) return '+';
    if (k.is<Kind::Minus>()) return '-';
    if (k.is<Kind::Percent>()) return '%';
    if (k.is<Kind::LeftParen>()) return '(';
    if (k.is<Kind::RightParen>()) return ')';
    return ',';
}

class TokenKinds : public testing::TestWithParam<TokenCase> {};
// LOG10 shows that context decides: before a parenthesis it is a function, alone it is a cell, as
// column LOG lies before XFD. An address past the last column or row becomes a name, not an error.
// The tokenizer does not judge order either, so 1=<2 passes as two operators in a row.
TEST_P(TokenKinds, CutsTheTextAsExpected) {
    auto tokens = tokenize(GetParam().text);
    // The pointer is tested, not the text: nullptr expects a failure, while an empty string
    // expects success with no tokens.
    if (!GetParam().kinds) {
        EXPECT_FALSE(tokens);
        return;
    }
    ASSERT_TRUE(tokens);
    std::string letters;
    for (const Token& token : *tokens)
        letters += letter_of(token);
    EXPECT_EQ(letters, GetParam().kinds);
}
INSTANTIATE_TEST_SUITE_P(Tokenize, TokenKinds, testing::ValuesIn(token_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Tokenize, ValuesOfLiterals) {
    EXPECT_EQ(tokens_of("1.5E+3")[0].kind.as<Kind::Number>()->value, 1500);
    EXPECT_EQ(tokens_of("#n/a")[0].kind.as<Kind::Error>()->value, "#N/A");
    EXPECT_EQ(tokens_of("\"a\"\"b\"")[0].kind.as<Kind::Text>()->value, "a\"b");
    // Copied by value, because the token list is a temporary that is gone after this statement.
    const auto columns = tokens_of("Sheet1!A:A")[0].kind.as<Kind::Reference>()->reference;
    EXPECT_EQ(columns.sheet, "Sheet1");
    // A whole-column reference has no rows, and a whole-row one has no columns.
    EXPECT_FALSE(columns.rows);
    EXPECT_FALSE(tokens_of("2:2")[0].kind.as<Kind::Reference>()->reference.columns);
}

struct TreeCase {
    const char* label;
    const char* formula;
    const char* tree; // nullptr: not a formula
};

// Trees print with the operator first, and an underscore stands for an omitted argument. A sign
// binds tighter than a power, so -2^2 is 4, and powers group from the left, so 2^3^2 is 64.
// Percent binds tighter still: -5% negates the percentage.
const TreeCase tree_cases[] = {
    {"product_first", "1+2*3", "(+ 1 (* 2 3))"},
    {"power_left", "2^3^2", "(^ (^ 2 3) 2)"},
    {"concat_loosest_of_three", "A1&1+2", "(& A1 (+ 1 2))"},
    {"comparison_left", "1=1=TRUE", "(= (= 1 1) TRUE)"},
    {"sign_binds_tighter", "-2^2", "(^ (neg 2) 2)"},
    {"power_signed_exponent", "2^-1", "(^ 2 (neg 1))"},
    {"power_percent", "2^50%", "(^ 2 (% 50))"},
    {"plus_signs_dropped", "+-+5", "(neg 5)"},
    {"double_negation", "--5", "(neg (neg 5))"},
    {"percent_percent", "50%%", "(% (% 50))"},
    {"sum_percent", "(1+2)%", "(% (+ 1 2))"},
    {"negated_percent", "-5%", "(neg (% 5))"},
    {"call_no_args", "SUM()", "(SUM)"},
    {"call_two_empty", "SUM(,)", "(SUM _ _)"},
    {"call_middle_empty", "SUM(1,,2)", "(SUM 1 _ 2)"},
    {"call_trailing_empty", "F(1,)", "(F 1 _)"},
    {"name", "Rate*2", "(* Rate 2)"},
    {"text_and_error", "\"a\"&#N/A", "(& \"a\" #N/A)"},
    {"sheet_range", "Sheet2!B2:C3", "Sheet2!B2:C3"},
    {"empty", "", nullptr},
    {"left_over", "(1)(2)", nullptr},
    {"unclosed_call", "F(1", nullptr},
    {"unclosed_paren", "(1", nullptr},
    {"missing_operand", "1+", nullptr},
    {"operator_first", "*1", nullptr},
};

class Trees : public testing::TestWithParam<TreeCase> {};
TEST_P(Trees, ParseWithTheDocumentedPrecedence) {
    auto expr = parse(GetParam().formula);
    if (!GetParam().tree) {
        EXPECT_FALSE(expr);
        return;
    }
    ASSERT_TRUE(expr);
    EXPECT_EQ(test_support::tree(*expr), GetParam().tree);
}
INSTANTIATE_TEST_SUITE_P(Parser, Trees, testing::ValuesIn(tree_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Parser, StopsBeforeLeftOverTokens) {
    // parse refuses this text because tokens are left over, but comparison succeeds and leaves pos
    // at 3, just after the first three tokens. A caller that needs the whole text must check pos
    // itself.
    Parser parser(*tokenize("(1)(2)"));
    ASSERT_TRUE(parser.comparison());
    EXPECT_EQ(parser.pos(), 3u);
    EXPECT_FALSE(Parser({}).comparison());
}

TEST(Parser, FunctionTokenWithoutParenthesisIsNoExpression) {
    // The token is built by hand, since the token cases show a bare word coming out as a name. The
    // parser must not rely on a parenthesis following.
    Parser parser({Token{Kind{Kind::Function{"SUM"}}, 0, 3}});
    EXPECT_FALSE(parser.comparison());
}

TEST(Parser, ReferencesInTreeOrder) {
    std::vector<Reference> refs;
    // The call's arguments come before D4, in the order they are written. The references are
    // appended to the list passed in.
    references(*parse("SUM(A1,Sheet2!B2:C3)+D4"), refs);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(render(refs[0].columns, refs[0].rows, refs[0].single), "A1");
    EXPECT_EQ(refs[1].sheet, "Sheet2");
    EXPECT_EQ(render(refs[2].columns, refs[2].rows, refs[2].single), "D4");
}

TEST(Parser, TargetsComparesSheetNamesWithoutCase) {
    EXPECT_EQ(targets("Sheet2!A1+B1", false, "SHEET2"), true);
    EXPECT_EQ(targets("Sheet2!A1+B1", false, "Sheet3"), false);
    // The flag says whether a reference without a sheet name counts as a hit. B1 has none, so this
    // formula matches even Sheet3.
    EXPECT_EQ(targets("Sheet2!A1+B1", true, "Sheet3"), true);
    EXPECT_EQ(targets("'жами'!A5", false, "Жами"), true);
    // Empty text has no references and gives false; text that cannot be cut into tokens gives
    // nullopt, so the two can be told apart.
    EXPECT_EQ(targets("", true, "Sheet1"), false);
    EXPECT_EQ(targets("\"a", true, "Sheet1"), std::nullopt);
}

TEST(Parser, RefusesFormulasPastTheLengthLimit) {
    std::string formula = "1";
    // Grows by two characters until the limit is reached or passed. With a limit of 8 the text
    // would reach 9, and the cut below to 7 would end on a digit. An odd limit would leave a
    // trailing plus sign, which is no formula.
    while (formula.size() < max_formula_length)
        formula += "+1";
    EXPECT_FALSE(parse(formula));
    formula.resize(max_formula_length - 1);
    EXPECT_TRUE(parse(formula));
}

TEST(Parser, RefusesNestingPastTheDepthLimit) {
    // Wraps a single 1 in the given number of opening and closing pieces: depth 2 with parentheses
    // gives ((1)).
    const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (std::size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    EXPECT_TRUE(parse(nested(max_depth - 1, "(", ")")));
    EXPECT_FALSE(parse(nested(max_depth, "(", ")")));
    EXPECT_FALSE(parse(nested(200, "-", "")));
    EXPECT_FALSE(parse(nested(200, "", "%")));
    EXPECT_FALSE(parse(nested(200, "ABS(", ")")));
    // Signs and percent marks wrap the same operand here: 30 of each make 60 levels and pass, 40
    // of each make 80 and do not.
    EXPECT_TRUE(parse(nested(30, "-", "%")));
    EXPECT_FALSE(parse(nested(40, "-", "%")));
}

} // namespace
} // namespace core::workbook::formula
