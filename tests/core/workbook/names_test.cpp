/*
 * Checks the rules for sheet names: which are refused and why, how a proposed name is cleaned,
 * when two names count as the same, and how a rename is carried into formulas. Validation and
 * renaming run from tables whose labels become the test names, so a label must be unique in its
 * table and consist of letters, digits and underscores. Case is ignored beyond ASCII, which the
 * Cyrillic rows cover.
 */
#include "core/workbook/names.hpp"

#include <gtest/gtest.h>

namespace core::workbook::names {
namespace {

struct ValidateCase {
    const char* label;
    std::string name;
    const char* reason; // nullptr: accepted
};
const ValidateCase validate_cases[] = {
    {"spaces", "  ", "is empty"},
    {"too_long", std::string(32, 'a'), "is longer than 31 characters"},
    {"slash", "Q1/Q2", "contains a character that is not allowed"},
    {"control", "a\x01", "contains a character that is not allowed"},
    {"apostrophe_start", "'Plan", "starts or ends with an apostrophe"},
    {"reserved", "HISTORY", "is reserved"},
    {"taken", "sheet1", "is already used"},
    {"taken_cyrillic", "жами", "is already used"},
    {"inner_apostrophe", "It's Q1", nullptr},
    {"thirty_one", std::string(31, 'b'), nullptr},
    {"thirty_one_cyrillic", std::string(62, '\0'), nullptr},
};

class Validate : public testing::TestWithParam<ValidateCase> {};
TEST_P(Validate, GivesTheFirstFailingReason) {
    std::string name = GetParam().name;
    // The zero bytes in the table are just a marker for this case. The real name takes 62 bytes
    // and still passes, because the limit of 31 counts characters.
    if (name == std::string(62, '\0')) { // 31 two-byte letters
        name.clear();
        for (int i = 0; i < 31; ++i)
            name += "ж";
    }
    // These are the names already in the workbook; "sheet1" and "жами" clash with them through
    // case folding alone.
    auto result = validate(name, {"Sheet1", "Жами"});
    if (!GetParam().reason) {
        EXPECT_TRUE(result) << result.error().text();
        return;
    }
    ASSERT_FALSE(result);
    // The message starts with the quoted name, so only its end is compared; the next test checks a
    // whole message.
    EXPECT_TRUE(result.error().text().ends_with(GetParam().reason)) << result.error().text();
}
INSTANTIATE_TEST_SUITE_P(Names, Validate, testing::ValuesIn(validate_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Names, ValidateQuotesTheName) {
    auto result = validate("a\"b\\c\t", {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "conversion error: sheet name \"a\\\"b\\\\c\\t\" contains a character that is not allowed");
}

TEST(Names, Clean) {
    // Blanks and apostrophes go from the ends, and the colon and question mark from the middle. A
    // reserved name, or one with nothing left, gives an empty string.
    EXPECT_EQ(clean(" 'Budget: 2024?' "), "Budget 2024");
    EXPECT_EQ(clean("History"), "");
    const std::string long_text = "abcdefghij abcdefghij abcdefghi' more text";
    // The cut after 31 characters (10 + 1 + 10 + 1 + 9) falls just before the apostrophe.
    EXPECT_EQ(clean(long_text), "abcdefghij abcdefghij abcdefghi");
    EXPECT_EQ(clean("***"), "");
}

TEST(Names, FoldComparesUnicodeCase) {
    EXPECT_TRUE(same_sheet("Жами", "жами"));
    EXPECT_TRUE(same_sheet("DATA", "data"));
    EXPECT_FALSE(same_sheet("Data", "Date"));
}

struct RenameCase {
    const char* label;
    const char* formula;
    // Keys are the old names in lower case, so "data" matches Data; values are the new names as
    // they should appear.
    RenameMap map;
    // Empty when the formula refers to none of the renamed sheets, for instance when the name
    // occurs only inside a string or as the end of a longer name.
    std::optional<std::string> result;
};
// The new name is quoted where it would otherwise read as something else: a cell (A1, R2), a
// boolean, a number, or text with a space. In a sheet range the quotes enclose the pair, as in 'My
// sheet:Mar', and an apostrophe within a name is doubled.
const RenameCase rename_cases[] = {
    {"bare_and_quoted", "Data!A1+'Old data'!B2", {{"data", "Sales Q1"}, {"old data", "Archive"}},
     "'Sales Q1'!A1+Archive!B2"},
    {"cell_like_name", "X!B3", {{"x", "A1"}}, "'A1'!B3"},
    {"r1c1_like_name", "X!B3", {{"x", "R2"}}, "'R2'!B3"},
    {"bool_name", "X!B3", {{"x", "TRUE"}}, "'TRUE'!B3"},
    {"digit_name", "X!B3", {{"x", "2024"}}, "'2024'!B3"},
    {"plain_name", "X!B3", {{"x", "Total_2"}}, "Total_2!B3"},
    {"sheet_range_first", "Jan:Mar!B2", {{"jan", "January"}}, "January:Mar!B2"},
    {"sheet_range_quoted", "Jan:Mar!B2", {{"jan", "My sheet"}}, "'My sheet:Mar'!B2"},
    {"inside_string", "\"Data!A1\"", {{"data", "Sales"}}, std::nullopt},
    {"external", "[1]Data!A1", {{"data", "Sales"}}, std::nullopt},
    {"longer_name", "MyData!A1", {{"data", "Sales"}}, std::nullopt},
    {"nothing", "A1+B2", {{"data", "Sales"}}, std::nullopt},
    {"apostrophe", "X!A1", {{"x", "O'Neil"}}, "'O''Neil'!A1"},
    {"cyrillic_case", "жами!A1", {{"жами", "Итог"}}, "Итог!A1"},
};
class Renames : public testing::TestWithParam<RenameCase> {};
TEST_P(Renames, RewriteSheetPrefixes) {
    EXPECT_EQ(rename_references(GetParam().formula, GetParam().map), GetParam().result);
}
INSTANTIATE_TEST_SUITE_P(Names, Renames, testing::ValuesIn(rename_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace core::workbook::names
