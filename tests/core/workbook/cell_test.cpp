/*
 * Checks single cells and the text forms around them. References and ranges are parsed from and
 * printed to A1 notation, strict parsers read booleans and numbers, and a Cell gives its content
 * as editable input or as formatted display. Input and parse_number belong together: what the
 * first writes, the second must read back to the same number. The last test covers the compact
 * optional fields that a Cell stores.
 */
#include "core/workbook/cell.hpp"

#include <bit>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace core::workbook {
namespace {

TEST(CellRef, ColumnNamesAreBijectiveBase26) {
    // The letters have no zero digit, so Z (25) is followed by AA (26) and ZZ (701) by AAA (702).
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (auto [column, name] : cases)
        EXPECT_EQ(CellRef::column_name(column), name);
    // Row and column are zero-based: row 9 prints as 10 and column 27 as AB.
    EXPECT_EQ((CellRef{9, 27}).a1(), "AB10");
}

struct RefCase {
    const char* label;
    const char* text;
    std::optional<CellRef> ref;
};
// Dollar signs, lower case, outer blanks and leading zeros are accepted, and the limits apply to
// the value: "A01048577" is row 1048577, one too many. Anything left over after the row refuses
// the text.
const RefCase ref_cases[] = {
    {"last_cell", "XFD1048576", CellRef{1048575, 16383}},
    {"leading_zero", "A01", CellRef{0, 0}},
    {"lower_case", "b7", CellRef{6, 1}},
    {"absolute_spaced", " $B$7 ", CellRef{6, 1}},
    {"row_absolute", "B$7", CellRef{6, 1}},
    {"past_last_column", "XFE1", std::nullopt},
    {"past_last_row", "XFD1048577", std::nullopt},
    {"row_zero", "A0", std::nullopt},
    {"zero_padded_past_last_row", "A01048577", std::nullopt},
    {"row_missing", "B", std::nullopt},
    {"column_missing", "7", std::nullopt},
    {"trailing_text", "B7x", std::nullopt},
    {"four_letters", "ABCD1", std::nullopt},
    {"zero_row", "B0", std::nullopt},
};
class RefParse : public testing::TestWithParam<RefCase> {};
TEST_P(RefParse, ReadsWholeReferencesOnly) { EXPECT_EQ(CellRef::parse(GetParam().text), GetParam().ref); }
INSTANTIATE_TEST_SUITE_P(CellRef, RefParse, testing::ValuesIn(ref_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CellRange, ParsesOrdersAndPrints) {
    EXPECT_EQ(CellRange::parse("C3")->a1(), "C3");
    EXPECT_EQ(CellRange::parse("B2:A1")->a1(), "A1:B2");
    for (const char* bad : {"A:A", "1:1", "A1:", ":A1", "A1:B2:C3"})
        EXPECT_EQ(CellRange::parse(bad), std::nullopt) << bad;
    // Takes the smaller and larger index for rows and columns separately, so opposite corners in
    // any order give the top left and bottom right.
    const CellRange range = CellRange::of({5, 0}, {1, 3});
    EXPECT_EQ(range.start, (CellRef{1, 0}));
    EXPECT_EQ(range.end, (CellRef{5, 3}));
    // Cells are listed row by row, both ends included.
    const std::vector<CellRef> cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(CellRange::parse("A1:B2")->cells(), cells);
}

TEST(CellRange, CheckedRangeCapsTheSize) {
    // Exactly 1000000 cells still pass; A1:B500001 has 2 x 500001 = 1000002.
    EXPECT_TRUE(cell::checked_range(*CellRange::parse("A1:A1000000")));
    auto big = cell::checked_range(*CellRange::parse("A1:B500001"));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text(), "conversion error: range A1:B500001 is larger than 1000000 cells");
    // This column is also longer than 1000000 cells, so the message shows that the position is
    // checked before the size.
    auto outside = cell::checked_range({{0, 0}, {last_row + 1, 0}});
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text(), "conversion error: range is outside the sheet");
}

TEST(CellParsers, Booleans) {
    EXPECT_EQ(cell::parse_bool("TRUE"), true);
    EXPECT_EQ(cell::parse_bool("tRuE"), true);
    EXPECT_EQ(cell::parse_bool("FALSE"), false);
    // Letter case is ignored, but blanks, short forms and 1 are not booleans.
    for (const char* bad : {" TRUE", "yes", "1", "T"})
        EXPECT_EQ(cell::parse_bool(bad), std::nullopt) << bad;
}

TEST(CellParsers, NumbersOfExactlyOneShape) {
    const std::pair<const char*, double> good[] = {{"1e5", 1e5}, {"-0.5", -0.5}, {"5.", 5}, {".5", 0.5}, {"-.5", -0.5},
                                                   {"1E+3", 1000}, {"2e-2", 0.02}};
    for (auto [text, value] : good)
        EXPECT_EQ(cell::parse_number(text), value) << text;
    // An exponent needs digits, and a value too large for a double, such as 1e400, is refused
    // instead of becoming infinity.
    for (const char* bad : {"+5", " 5", "1,000", "1e", "1e+", "0x10", "NaN", "inf", "1e400", "", "-", ".", "-.", "1.2.3"})
        EXPECT_EQ(cell::parse_number(bad), std::nullopt) << bad;
}

TEST(CellParsers, GroupedNumbers) {
    // Groups may be split by a comma, a space or a no-break space. Each percent sign divides by
    // 100, so 5%% is 5 / 10000 = 0.0005.
    const std::pair<const char*, double> good[] = {{"1,250", 1250},        {"1 000 000.5", 1000000.5},
                                                   {"-12,500.75", -12500.75}, {"1\u00A0250.5", 1250.5},
                                                   {"50%", 0.5},          {"12.5 %", 0.125},
                                                   {"-1,250%", -12.5},    {"5%%", 0.0005},
                                                   {"-50%", -0.5}};
    for (auto [text, value] : good)
        EXPECT_EQ(cell::parse_grouped(text), value) << text;
    // Groups after the first need exactly three digits, one text may not mix separators, and a
    // comma is not read as a decimal point.
    for (const char* bad : {"1,25", "12,3456", ",125", "1, 250", "1.250,5", "1 250,5", "1,000 000"})
        EXPECT_EQ(cell::parse_grouped(bad), std::nullopt) << bad;
}

Cell number_cell(double x) {
    Cell cell;
    cell.value = CellValue::number(x);
    return cell;
}

TEST(Cell, InputIsTheShortestRoundTrip) {
    // Small numbers stay plain down to 0.00001 and take an exponent from 1e-6. Negative zero loses
    // its sign.
    const std::pair<double, const char*> cases[] = {
        {1e15, "1e15"}, {250.125, "250.125"}, {0.000001, "1e-6"}, {0, "0"}, {-0.0, "0"}, {3, "3"},
        {0.1, "0.1"},   {-2.5, "-2.5"},       {1e-7, "1e-7"},     {1.5e20, "1.5e20"}, {0.00001, "0.00001"}};
    for (auto [value, text] : cases)
        EXPECT_EQ(number_cell(value).input(), text) << value;
}

TEST(Cell, InputReadsBackToTheSameNumber) {
    std::mt19937_64 random(20261227);
    for (int i = 0; i < 1000000; ++i) {
        // Random bits read as a double reach every exponent, very small numbers included, which
        // evenly drawn values would hardly do. NaN and infinity are skipped because parse_number
        // has no text for them.
        double x = std::bit_cast<double>(random());
        if (!std::isfinite(x))
            continue;
        const std::string text = number_cell(x).input();
        // Stops at the first mismatch, where EXPECT_EQ could print up to a million.
        ASSERT_EQ(cell::parse_number(text), x == 0 ? 0.0 : x) << text;
    }
}

TEST(Cell, FormulaErrorAndStyleOnlyCells) {
    Cell cell;
    // The formula is stored without "=", which input() adds, while display() shows the stored
    // result.
    cell.formula = "1/0";
    cell.value = CellValue::error("#DIV/0!");
    EXPECT_EQ(cell.input(), "=1/0");
    EXPECT_EQ(cell.display(), "#DIV/0!");
    Cell styled;
    // A style alone does not make a cell count as filled.
    styled.style = 3;
    EXPECT_TRUE(styled.is_blank());
    Cell text;
    text.value = CellValue::text("5");
    // The format leaves the text "5" alone, while the number 5 below becomes "5.00".
    text.number_format = "0.00";
    EXPECT_EQ(text.display(), "5");
    Cell formatted = number_cell(5);
    formatted.number_format = "0.00";
    EXPECT_EQ(formatted.display(), "5.00");
    EXPECT_EQ(number_cell(1234.5).display(), "1234.5");
}

// The compact fields stand in for std::optional members: an absent one must
// equal an absent optional (the std::optional comparison templates alone
// would call it unequal), and copies share a text without sharing changes.
TEST(Cell, CompactFieldsCompareAsTheOptionalsTheyReplace) {
    // None and the empty text are both listed because they must stay different. Each pair is
    // compared in both directions, as either side may be the plain optional.
    const std::optional<std::string> texts[] = {std::nullopt, "", "0.00", "SUM(A1:B2)"};
    for (const auto& a : texts) {
        const SharedText shared(a);
        for (const auto& b : texts) {
            EXPECT_EQ(shared == b, a == b) << a.value_or("none") << " / " << b.value_or("none");
            EXPECT_EQ(b == shared, a == b);
            EXPECT_EQ(shared == SharedText(b), a == b);
        }
        EXPECT_EQ(std::optional<std::string>(shared), a);
        EXPECT_EQ(shared == std::nullopt, !a);
    }
    // The largest 32-bit index must also remain distinct from none, so that value cannot be taken
    // to mark an absent style.
    const std::optional<std::uint32_t> indices[] = {std::nullopt, 0U, 7U, 0xFFFFFFFFU};
    for (const auto& a : indices) {
        const StyleIndex style(a);
        for (const auto& b : indices) {
            EXPECT_EQ(style == b, a == b);
            EXPECT_EQ(b == style, a == b);
        }
        EXPECT_EQ(std::optional<std::uint32_t>(style), a);
        EXPECT_EQ(style.value_or(5U), a.value_or(5U));
    }

    Cell cell;
    cell.formula = "A1+1";
    cell.value = CellValue::text("x");
    // Changing the copy's formula and value must leave the original's as they were, even though
    // both start from the same shared text.
    Cell copy = cell;
    copy.formula = "A1+2";
    copy.value = CellValue::error("x");
    EXPECT_EQ(*cell.formula, "A1+1");
    EXPECT_EQ(cell.value, CellValue::text("x"));
    // An error and a text of the same letters differ; so does NaN from itself.
    EXPECT_NE(copy.value, cell.value);
    EXPECT_NE(CellValue::number(std::nan("")), CellValue::number(std::nan("")));
    EXPECT_EQ(CellValue::boolean(false), CellValue::boolean(false));
    // False and 0 are different kinds of value and must not compare equal.
    EXPECT_NE(CellValue::boolean(false), CellValue::number(0));
}

} // namespace
} // namespace core::workbook
