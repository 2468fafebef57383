/*
 * Checks the small CSS value parsers by themselves, without building a document. Declarations,
 * fonts and page breaks are covered by plain tests, colors and lengths by tables that run one
 * named test per row. The parsers report a value they do not accept as std::nullopt, so the tables
 * hold refused inputs beside accepted ones. The page break checks pass their text through
 * parse_css first, and so depend on it.
 */
#include "core/html/style_values.hpp"

#include <gtest/gtest.h>

namespace core::document::html {
namespace {

TEST(ParseCss, KeepsWellFormedPairsAndColonsInValues) {
    // Only the first colon separates name from value, which keeps the one in "http:" intact. Names
    // are lowercased, values keep their case, and "junk" without a colon is dropped.
    CssDeclarations expected = {{"color", "Red"}, {"background", "url(http://x/y.png)"}};
    EXPECT_EQ(parse_css(" COLOR : Red ;junk; background:url(http://x/y.png);"), expected);
    EXPECT_TRUE(parse_css("").empty());
}

struct ColorCase {
    // Becomes the end of the test's name, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char* label;
    const char* value;
    std::optional<Rgb> rgb;
};

const ColorCase color_cases[] = {
    {"six_digits_upper", "#FF8000", Rgb{255, 128, 0}},
    {"three_digits", "#fff", Rgb{255, 255, 255}},
    {"four_digits", "#ffff", std::nullopt},
    {"eight_digits", "#fffffff0", std::nullopt},
    {"rgb_clamped", "rgb(300, -5, 12.9)", Rgb{255, 0, 12}},
    {"rgba_alpha_ignored", "rgba(1, 2, 3, 0.5)", Rgb{1, 2, 3}},
    {"rgb_percent", "rgb(10%, 0, 0)", std::nullopt},
    {"rgb_unclosed", "rgb(1, 2, 3", std::nullopt},
    {"rgb_two_parts", "rgb(1, 2)", std::nullopt},
    {"name_upper", " NAVY ", Rgb{0, 0, 128}},
    {"unknown_name", "chartreuse", std::nullopt},
    {"empty", "  ", std::nullopt},
};

class Colors : public testing::TestWithParam<ColorCase> {};

TEST_P(Colors, ParseHexFunctionsAndNames) { EXPECT_EQ(parse_color(GetParam().value), GetParam().rgb); }

INSTANTIATE_TEST_SUITE_P(ParseColor, Colors, testing::ValuesIn(color_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct LengthCase {
    const char* label;
    const char* value;
    std::optional<float> points;
};

// A pixel, or a number without a unit, is 0.75 points: -18px gives -13.5 and "5" gives 3.75. 1e39
// is beyond the range of float and is refused.
const LengthCase length_cases[] = {
    {"points", "12pt", 12.0f},    {"pixels", "12px", 9.0f},       {"bare_number", "12", 9.0f},
    {"negative", "-18px", -13.5f}, {"em", "1em", std::nullopt},    {"percent", "50%", std::nullopt},
    {"empty", "", std::nullopt},  {"one_char", "5", 3.75f},       {"upper_unit", " 2PT ", 2.0f},
    {"plus_sign", "+4pt", 4.0f},  {"infinite", "1e39pt", std::nullopt}, {"unit_alone", "pt", std::nullopt},
};

class Lengths : public testing::TestWithParam<LengthCase> {};

TEST_P(Lengths, ConvertToPoints) { EXPECT_EQ(parse_signed_length(GetParam().value), GetParam().points); }

INSTANTIATE_TEST_SUITE_P(ParseSignedLength, Lengths, testing::ValuesIn(length_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FontFamily, TakesTheFirstUnquotedFamily) {
    EXPECT_EQ(font_family("'Times New Roman', serif"), std::optional<Symbol>(Symbol("Times New Roman")));
    // Inside the double quotes only spaces and another quote remain, so no name is left.
    EXPECT_EQ(font_family(" \" ' \" "), std::nullopt);
    EXPECT_EQ(font_family(""), std::nullopt);
    EXPECT_EQ(font_family("Arial Negrit\xC3\xA0"), std::optional<Symbol>(Symbol("Arial Negrit\xC3\xA0")));
}

TEST(HasPageBreak, ReadsTheLastDeclarationOfEachForm) {
    EXPECT_TRUE(has_page_break(parse_css("page-break-after: Always"), "after"));
    EXPECT_TRUE(has_page_break(parse_css("break-before: page"), "before"));
    EXPECT_FALSE(has_page_break(parse_css("page-break-after: auto"), "after"));
    EXPECT_FALSE(has_page_break(parse_css("page-break-after: avoid"), "after"));
    EXPECT_FALSE(has_page_break(parse_css("page-break-before: left"), "before"));
    EXPECT_FALSE(has_page_break(parse_css("page-break-after: always; page-break-after: auto"), "after"));
    // The two property forms are judged separately and one of them is enough. Within one form the
    // last declaration counts, as the line above shows.
    EXPECT_TRUE(has_page_break(parse_css("page-break-before: left; break-before: PAGE"), "before"));
    EXPECT_FALSE(has_page_break(parse_css("page-break-after: always"), "before"));
}

} // namespace
} // namespace core::document::html
