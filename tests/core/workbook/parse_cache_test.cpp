// The parse cache gives what parse gives, for texts it can move a cached
// parse to and for texts that only look alike.
#include <gtest/gtest.h>

#include "core/workbook/formula/formula.hpp"
#include "tests/core/workbook/tree_printer.hpp"

namespace core::workbook::formula {
namespace {

// One formula and the cell it sits in. The position matters because a cached parse is reused by
// the distance between two cells: "SUM(A1:J1)" in K1 and "SUM(A2:J2)" in K2 are the same formula
// moved one row.
struct Placed {
    const char* at;
    const char* text;
};

// The formulas go through one cache in the order listed, so each can be served by those before it.
// The hit count is the total over that whole sequence, and reordering a row can change it.
struct CacheCase {
    const char* label;
    std::vector<Placed> formulas;
    std::size_t hits;
};

// In absolute_stays, B2 is parsed and B3 is the same formula one row down, a hit. B4 names $A$2
// instead of $A$1, which no move explains, so it is parsed again, and B5 then hits on B4: two in
// total. In mixed_flags, C7 repeats the text of C6 one row lower and misses, because its relative
// row now lies one above its own cell; D7 is C7 moved one column right and hits.
const CacheCase cache_cases[] = {
    {"column_of_sums", {{"K1", "SUM(A1:J1)"}, {"K2", "SUM(A2:J2)"}, {"K500", "SUM(A500:J500)"}}, 2},
    {"absolute_stays", {{"B2", "$A$1*A2"}, {"B3", "$A$1*A3"}, {"B4", "$A$2*A4"}, {"B5", "$A$2*A5"}}, 2},
    {"mixed_flags", {{"C5", "$A5+A$1"}, {"C6", "$A6+A$1"}, {"C7", "$A6+A$1"}, {"D7", "$A6+B$1"}}, 2},
    {"sheet_qualified", {{"A1", "Other!A1+'My Sheet'!B$2"}, {"A3", "Other!A3+'My Sheet'!B$2"},
                         {"A4", "other!A4+'My Sheet'!B$2"}, {"A5", "'Q1 2024'!A5"}, {"A6", "'Q1 2024'!A6"},
                         {"A7", "'Q2 2024'!A7"}}, 2},
    {"moved_past_the_top", {{"B2", "A2-A1"}, {"B1", "A1-A0"}, {"B1", "A1-A1"}}, 0},
    {"moved_past_the_right", {{"A1", "XFD1+1"}, {"B1", "XFE1+1"}}, 0},
    {"moved_past_the_bottom", {{"A1", "A1048576"}, {"A2", "A1048577"}, {"A2", "#REF!"}}, 0},
    {"ref_errors_as_written", {{"B1", "#REF!+A1"}, {"B2", "#REF!+A2"}, {"B3", "#ref!+A3"}}, 1},
    {"names_with_digits", {{"A1", "Name1*2"}, {"A2", "Name2*2"}, {"A3", "Name2*2"}}, 1},
    {"function_or_cell", {{"B1", "LOG10(A1)"}, {"B2", "LOG11(A2)"}, {"B3", "LOG10+A1"}, {"B4", "LOG11+A2"},
                          {"B5", "LOG14 (A5)"}}, 1},
    {"letter_case", {{"K1", "sum(a1:j1)"}, {"K2", "sum(a2:j2)"}, {"K4", "SUM(A4:J4)"}, {"K5", "SUM(A5:J5)"},
                     {"K6", "sum(A6:J6)"}}, 1},
    {"rows_and_columns", {{"A1", "SUM(1:1)"}, {"A2", "SUM(2:2)"}, {"B1", "SUM(A:A)"}, {"B2", "SUM(A:A)"},
                          {"C1", "SUM(B:B)"}, {"D1", "$1:$2+A$1:A$2"}, {"D9", "$1:$2+A$1:A$2"}}, 4},
    {"numbers_as_written", {{"B1", "A1*10"}, {"B2", "A2*11"}, {"B3", "A3*11"}, {"B4", "1E3+A4"}, {"B5", "1E3+A5"},
                            {"B6", "1E4+A6"}, {"B7", "A7*1.50"}}, 2},
    {"spacing_and_texts", {{"B1", "A1 + 1"}, {"B2", "A2 + 1"}, {"B3", "A3  + 1"}, {"B4", "\"x1\"&A4"},
                           {"B5", "\"x1\"&A5"}, {"B6", "\"x2\"&A6"}}, 2},
    {"column_moves", {{"B1", "A1*2"}, {"C1", "B1*2"}, {"C2", "B2*2"}, {"B1", "$A1*2"}, {"C1", "$A1*2"},
                      {"D3", "$A3*2"}}, 4},
    {"reversed_range", {{"C3", "B2:A1"}, {"C4", "B3:A2"}, {"C5", "A4:B3"}}, 1},
    {"unreadable", {{"B1", "SUM(A1"}, {"B2", "SUM(A2"}, {"B3", "1+"}, {"B4", "A4 A5"}, {"B5", "A5 A6"}}, 0},
    {"sumif", {{"D1", "SUMIF(A1:A3,\">0\",B1)"}, {"D2", "SUMIF(A2:A4,\">0\",B2)"}}, 1},
};

class Cached : public testing::TestWithParam<CacheCase> {};

// A plain parse of the same text is the reference for the tree, and the hit count shows whether
// the cache did any work. Unreadable texts must fail in both ways of parsing and count no hit.
TEST_P(Cached, GivesWhatParseGives) {
    ParseCache cache;
    for (const auto& [a1, text] : GetParam().formulas) {
        const auto cached = cache.parse(text, *CellRef::parse(a1));
        const auto parsed = parse(text);
        // Stops the test if just one of the two parsed, so that the comparison below never
        // dereferences an empty result.
        ASSERT_EQ(cached.has_value(), parsed.has_value()) << a1 << " " << text;
        if (parsed) {
            EXPECT_TRUE(*cached == *parsed) << a1 << " " << text << ": " << test_support::tree(*cached) << " vs "
                                            << test_support::tree(*parsed);
        }
    }
    // Equal trees alone would also pass with a cache that never reuses anything, so the count is
    // held to an exact number.
    EXPECT_EQ(cache.hits(), GetParam().hits);
}
// The labels become test names, so they have to be unique within the table and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(ParseCache, Cached, testing::ValuesIn(cache_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ParseCache, EveryFormulaOfAMovedBlockMatches) {
    // A block of mixed references filled down and right from B2.
    const char* shapes[] = {"A1+$A$1*B$1-$A1", "SUM(A1:B2,$C$3:C3)%", "IF(A1>0,\"p1\",-A1)&Sheet2!B1",
                            "A:A+1:1+A$1:$B2"};
    // A fresh cache for each shape keeps the hits of one from counting toward another. Each shape
    // is placed in 39 rows and 3 columns, 117 cells.
    for (const char* shape : shapes) {
        ParseCache cache;
        std::size_t placed = 0;
        for (std::uint32_t row = 1; row < 40; ++row)
            for (std::uint32_t column = 1; column < 4; ++column) {
                // B2 is row 1, column 1 counted from zero, so the distance there is zero and the
                // shape stands as written. In D4 the distance is 2 and 2, and "A1+$A$1*B$1-$A1"
                // becomes "C3+$A$1*D$1-$A3".
                const auto text = shift(shape, row - 1, column - 1);
                ASSERT_TRUE(text);
                const CellRef at{row, column};
                const auto cached = cache.parse(*text, at);
                ASSERT_TRUE(cached) << *text;
                EXPECT_TRUE(*cached == *parse(*text)) << *text;
                ++placed;
            }
        // Most come from the cache: from the one before, or from the one with their key.
        EXPECT_GT(cache.hits(), placed / 2) << shape;
    }
}

TEST(ParseCache, PastItsBoundItParsesAsTextsCome) {
    // 300 shapes of 1,000 characters each: the first are kept, the last not.
    const auto shape = [](std::uint32_t i, std::uint32_t row) {
        // The name after the spaces differs with i, which makes each shape distinct, while row
        // changes just the leading reference. It has no digits, so it does not read as a cell that
        // would move.
        return fmt::format("A{}+{}N{}", row + 1, std::string(1000, ' '), CellRef::column_name(i));
    };
    ParseCache cache;
    for (std::uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(cache.parse(shape(i, 0), {0, 1}));
    // Row 5 is B6 reading A6, the same distance as B1 reading A1 in the loop, so the first shape
    // is still found.
    EXPECT_TRUE(*cache.parse(shape(0, 5), {5, 1}) == *parse(shape(0, 5)));
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_TRUE(*cache.parse(shape(299, 5), {5, 1}) == *parse(shape(299, 5)));
    // The count stands still although the tree is right: the last shape was parsed anew instead of
    // moved.
    EXPECT_EQ(cache.hits(), 1u);
}

TEST(Expr, EqualityComparesEveryNode) {
    // Spacing and the letter case of function names do not enter the comparison. The lines below
    // differ in one thing each: a range end, an absolute mark, an operator, a sheet, and a
    // trailing comma.
    EXPECT_TRUE(*parse("SUM(A1:B2,1)") == *parse("sum( A1:B2 , 1 )"));
    EXPECT_FALSE(*parse("SUM(A1:B2,1)") == *parse("SUM(A1:B3,1)"));
    EXPECT_FALSE(*parse("SUM(A1:B2,1)") == *parse("SUM($A1:B2,1)"));
    EXPECT_FALSE(*parse("1+2") == *parse("1-2"));
    EXPECT_FALSE(*parse("S!A1") == *parse("A1"));
    EXPECT_FALSE(*parse("F(1)") == *parse("F(1,)"));
}

} // namespace
} // namespace core::workbook::formula
