/*
 * Pins down two steps of renaming sheets: clean turns free text into a usable sheet name, and
 * rename_references puts new names into a formula. An empty result from clean means no usable name
 * was left, and nullopt from rename_references means the formula needs no change.
 */
#include "core/doc_translate/sheet_names.hpp"

#include <gtest/gtest.h>

namespace core::doc_translate::names {
namespace {

TEST(SheetNames, CleanMakesAValidName) {
    // The length limit is 31 characters, not bytes: the long Cyrillic name is cut after "узунроқ",
    // its 31st letter. Trimming follows the cut, since the name ending in "1234 'x" would
    // otherwise keep a space as its 31st character.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Savdo", "Savdo"},
        {"  'Hisobot: 2024/25?'  ", "Hisobot 202425"},
        {"a*b[c]d\\e", "abcde"},
        {"tab\tand\x7F", "taband"},
        {"Ўттиз бир белгидан анча узунроқ бўлган ном", "Ўттиз бир белгидан анча узунроқ"},
        {"abcdefghijklmnopqrstuvwxyz1234 'x", "abcdefghijklmnopqrstuvwxyz1234"},
        {"HISTORY", ""},
        {" ' ' ", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(clean(input), expected) << input;
}

TEST(SheetNames, RenamesBareQuotedAndThreeDimensionalReferences) {
    // Keys are lower case, and Sales, sales and Data all find theirs. In Q1:Q4 both ends are
    // renamed, and one pair of quotes goes round the whole range because "Choragi 1" has a space.
    const std::map<std::string, std::string, std::less<>> renames{
        {"sales", "Savdo"}, {"data", "Ma'lumot"}, {"q1", "Choragi 1"}, {"q4", "Q4x"}, {"old", "A1"}};
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"SUM(Sales!A1:B2)", "SUM(Savdo!A1:B2)"},
        {"'Sales'!A1+sales!B1", "Savdo!A1+Savdo!B1"},
        {"Data!C3", "'Ma''lumot'!C3"},
        {"SUM(Q1:Q4!A1)", "SUM('Choragi 1:Q4x'!A1)"},
        {"Old!A1", "'A1'!A1"},
        {"\"Sales!A1\"&Sales!A1", "\"Sales!A1\"&Savdo!A1"},
        {"\"say \"\"Sales!\"\"\"", std::nullopt},
        {"[1]Sales!A1", std::nullopt},
        {"'[Book.xlsx]Sales'!A1", std::nullopt},
        {"Other!A1+1.5", std::nullopt},
    };
    for (const auto& [formula, expected] : cases) {
        const auto rewritten = rename_references(formula, renames);
        EXPECT_EQ(rewritten, expected ? std::optional<std::string>(*expected) : std::nullopt) << formula;
    }
}

TEST(SheetNames, QuotesNamesThatReadAsCellsOrBooleans) {
    // Unquoted, R2C3 would read as a cell and TRUE as a boolean; a plain Cyrillic name needs no
    // quotes.
    const std::map<std::string, std::string, std::less<>> renames{{"a", "R2C3"}, {"b", "TRUE"}, {"c", "Савдо"}};
    EXPECT_EQ(rename_references("A!X1", renames), "'R2C3'!X1");
    EXPECT_EQ(rename_references("B!X1", renames), "'TRUE'!X1");
    EXPECT_EQ(rename_references("C!X1", renames), "Савдо!X1");
}

} // namespace
} // namespace core::doc_translate::names
