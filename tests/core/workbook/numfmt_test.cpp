/*
 * Checks how numbers become text: through format codes, as General, and as the shorter text forms,
 * together with the rounding beneath them. Tables of labelled cases cover the format codes and the
 * two text functions. A large randomised test compares rounding and digits with a reference built
 * here on {fmt}, and requires the same bits for rounded values. The remaining tests cover small
 * helpers, among them a clock that can be replaced and must be put back after use.
 */
#include "core/workbook/numfmt.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace core::workbook::numfmt {
namespace {

struct FormatCase {
    const char* label;
    double value;
    const char* code;
    const char* shown;
    // Defaults to the 1900 system, so a row names its date system only when it counts from 1904.
    Dates dates = Dates::From1900;
};

// With one section -0.04 rounds first and loses its sign, giving 0.0; with two, the unrounded
// value picks the negative section, giving (0.0). A comma after the last digit divides by 1000, so
// 1234567 shows as 1,235. Fractions, conditions and literals between digits fall back to General.
const FormatCase number_cases[] = {
    {"thousands", 1234.5, "#,##0.00", "1,234.50"},
    {"thousands_negative", -1234.5, "#,##0.00", "-1,234.50"},
    {"negative_section", -1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
    {"underscore_space", 1234.5, "#,##0.00_);(#,##0.00)", "1,234.50 "},
    {"rounds_to_zero_without_sign", -0.04, "0.0", "0.0"},
    {"negative_section_small", -0.04, "0.0;(0.0)", "(0.0)"},
    {"literal_zero_section", 0, "0.00;-0.00;\"zero\"", "zero"},
    {"empty_zero_section", 0, "0;;", ""},
    {"empty_negative_section", -3, "0;;0", ""},
    {"literal_negative_section", -5, "0;\"neg\"", "neg"},
    {"literal_first_section", 5, "\"five\"", "five"},
    {"currency_tag_after", 1234.5, "#,##0.00 [$€-407]", "1,234.50 €"},
    {"currency_tag_before", 1234.5, "[$$-409]#,##0.00", "$1,234.50"},
    {"currency_tag_text", 3, "[$USD] 0", "USD 3"},
    {"locale_tag_alone", 1.25, "[$-409]0.0", "1.3"},
    {"minus_leads_the_text", -1, "\"$\"#,##0", "-$1"},
    {"minus_leads_a_currency_tag", -1234.5, "[$$-409]#,##0.00", "-$1,234.50"},
    {"minus_before_a_suffix", -1.5, "0.0\" kg\"", "-1.5 kg"},
    {"builtin_currency", 2.5, "\"$\"#,##0.00_);(\"$\"#,##0.00)", "$2.50 "},
    {"builtin_currency_negative", -2.5, "\"$\"#,##0.00_);(\"$\"#,##0.00)", "($2.50)"},
    {"percent", 0.5, "0%", "50%"},
    {"percent_decimals", 0.1234, "0.00%", "12.34%"},
    {"quoted_percent", 12, "0\"%\"", "12%"},
    {"thousands_scale", 1234567, "#,##0,", "1,235"},
    {"millions_scale", 2500000, "0.0,,\"M\"", "2.5M"},
    {"zero_placeholders_pad", 5, "00", "05"},
    {"zip_code", 123, "00000", "00123"},
    {"pad_then_group", 12, "#,#000", "012"},
    {"no_zero", 0.5, "#.00", ".50"},
    {"no_zero_empty", 0, "#,###", ""},
    {"optional_digit", 3.14159, "0.0#", "3.14"},
    {"optional_digit_dropped", 3.1, "0.0#", "3.1"},
    {"decimal_half", 1.005, "0.00", "1.01"},
    {"half_away", 2.5, "0", "3"},
    {"half_away_negative", -2.5, "0", "-3"},
    {"large", 1e20, "0", "100000000000000000000"},
    {"space_in_core", 1234.5, "# ##0", "1235"},
    {"fraction_general", 1, "# ?/?", "1"},
    {"literal_in_core_general", 45000, "000\\-0000", "45000"},
    {"colour_dropped", 1234.5, "[Red]#,##0.00", "1,234.50"},
    {"quoted_semicolon", 1, "\"a;b\"0", "a;b1"},
    {"condition_general", 1500, "[<1000]0;[>=1000]#,##0,\"K\"", "1500"},
    {"exponent", 12345.678, "0.00E+00", "1.23E+04"},
    {"exponent_negative", 0.000123, "0.00E+00", "1.23E-04"},
    {"exponent_no_plus", 1500, "0.0E-00", "1.5E03"},
    {"exponent_minus", 0.0015, "0.0E-00", "1.5E-03"},
    {"engineering_not_applied", 12345, "##0.0E+0", "1.2E+4"},
    {"no_code_general", 1234.5, "General", "1234.5"},
    {"at_sign_general", 3, "@", "3"},
};

const FormatCase date_cases[] = {
    {"date_time", 45000.75, "yyyy-mm-dd hh:mm", "2023-03-15 18:00"},
    {"twelve_hour", 45000.75, "h:mm AM/PM", "6:00 PM"},
    {"weekday_month", 45000, "dddd, mmmm d", "Wednesday, March 15"},
    {"short_names", 45000, "ddd d mmm yy", "Wed 15 Mar 23"},
    {"month_letter", 45000, "mmmmm", "M"},
    {"three_y", 45000, "yyy", "2023"},
    {"upper_case", 45000, "MM/DD/YYYY", "03/15/2023"},
    {"before_leap", 59, "yyyy-mm-dd", "1900-02-28"},
    {"missing_leap_day", 60, "yyyy-mm-dd", "1900-02-29"},
    {"after_leap", 61, "yyyy-mm-dd", "1900-03-01"},
    {"serial_one", 1, "yyyy-mm-dd", "1900-01-01"},
    {"serial_zero", 0, "yyyy-mm-dd", "1899-12-31"},
    {"negative_general", -1, "yyyy-mm-dd", "-1"},
    {"rounds_to_midnight", 45000.999999, "yyyy-mm-dd hh:mm:ss", "2023-03-16 00:00:00"},
    {"minutes_before_seconds", 0.25, "mm:ss", "00:00"},
    {"hours_minutes", 0.5, "hh:mm", "12:00"},
    {"a_p", 0.5, "h:mm:ss A/P", "12:00:00 P"},
    {"a_p_first", 0.5, "A/P h", "P 12"},
    {"seconds_literal_digits", 45000.5, "ss.0", "00.0"},
    {"second_fraction", 45000.75 + 1.5 / 86400, "hh:mm:ss.0", "18:00:01.5"},
    {"second_hundredths", 0.5 + 0.25 / 86400, "h:mm:ss.00", "12:00:00.25"},
    {"second_fraction_carries", 59.996 / 86400, "h:mm:ss.00", "0:01:00.00"},
    {"second_fraction_elapsed", 1 + 0.5 / 86400, "[h]:mm:ss.0", "24:00:00.5"},
    {"point_after_minutes", 0.5, "h:mm.00", "12:00.00"},
    {"elapsed_hours", 1.5, "[h]:mm:ss", "36:00:00"},
    {"elapsed_hours_two", 0.5, "[hh]:mm", "12:00"},
    {"elapsed_minutes", 1.5, "[mm]:ss", "2160:00"},
    {"elapsed_seconds", 0.01, "[s]", "864"},
    {"letters_make_a_date", 0.5, "0.00 USD", "0.00 U031"},
    {"serial_zero_1904", 0, "yyyy-mm-dd dddd", "1904-01-01 Friday", Dates::From1904},
    {"no_leap_day_1904", 59, "yyyy-mm-dd", "1904-02-29", Dates::From1904},
    {"a_date_1904", 43904, "dd.mm.yyyy ddd", "15.03.2024 Fri", Dates::From1904},
    {"time_1904", 0.2708333333333333, "d mmm yyyy h:mm", "1 Jan 1904 6:30", Dates::From1904},
    {"negative_general_1904", -1, "yyyy-mm-dd", "-1", Dates::From1904},
    {"same_day_1900", 43904 + 1462, "dd.mm.yyyy ddd", "15.03.2024 Fri"},
};

class FormatTable : public testing::TestWithParam<FormatCase> {};
TEST_P(FormatTable, ShowsTheExpectedText) {
    EXPECT_EQ(format(GetParam().value, GetParam().code, GetParam().dates), GetParam().shown);
}
// The same test body runs once for each table, and the prefixes Numbers and Dates keep the two
// sets of test names apart.
INSTANTIATE_TEST_SUITE_P(Numbers, FormatTable, testing::ValuesIn(number_cases),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Dates, FormatTable, testing::ValuesIn(date_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct TextCase {
    const char* label;
    // A pointer to the function under test lets one table serve both general and text_of.
    std::string (*function)(double);
    double value;
    const char* text;
};

// For General the minus sign uses up one place, so a third has nine decimals and its negative
// eight. The switch to an exponent looks at the unrounded value: 99999999999.5 is below 1e11 and
// rounds to a plain 100000000000, while 1e11 itself becomes 1E+11.
const TextCase text_cases[] = {
    {"general_plain", general, 1234.5, "1234.5"},
    {"general_noise", general, 0.1 + 0.2, "0.3"},
    {"general_third", general, 1.0 / 3, "0.333333333"},
    {"general_negative_third", general, -1.0 / 3, "-0.33333333"},
    {"general_six_decimals", general, 123456.789, "123456.789"},
    {"general_small", general, 0.000001234, "0.000001234"},
    {"general_limit", general, 1e-9, "0.000000001"},
    {"general_below_limit", general, 5e-10, "5E-10"},
    {"general_eleven_digits", general, 99999999999, "99999999999"},
    {"general_rounds_up", general, 99999999999.5, "100000000000"},
    {"general_large", general, 123456789012, "1.23457E+11"},
    {"general_1e11", general, 1e11, "1E+11"},
    {"general_zero", general, 0, "0"},
    {"text_noise", text_of, 0.1 + 0.2, "0.3"},
    {"text_third", text_of, 1.0 / 3, "0.33333333333333"},
    {"text_two_thirds", text_of, 2.0 / 3, "0.66666666666667"},
    {"text_four_thirds", text_of, 4.0 / 3, "1.33333333333333"},
    {"text_fifteen_digits", text_of, 123456789012345.6, "123456789012346"},
    {"text_1e15", text_of, 1e15, "1E+15"},
    {"text_small", text_of, 1.5e-10, "1.5E-10"},
    {"text_negative", text_of, -2.5, "-2.5"},
    {"text_negative_zero", text_of, -0.0, "0"},
};

class NumberText : public testing::TestWithParam<TextCase> {};
TEST_P(NumberText, WritesTheExpectedDigits) {
    EXPECT_EQ(GetParam().function(GetParam().value), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Numfmt, NumberText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Numfmt, ScientificKeepsOrTrimsZeros) {
    // The last argument decides whether trailing zeros stay (5.00E-01) or go (1E+100). The
    // exponent has at least two digits.
    EXPECT_EQ(scientific(0.5, 2, true), "5.00E-01");
    EXPECT_EQ(scientific(12345, 5, false), "1.2345E+04");
    EXPECT_EQ(scientific(1e100, 5, false), "1E+100");
}

TEST(Numfmt, RoundHalfAwayCleansDecimalHalves) {
    // 1.005 has no exact binary form, and 1.005 * 100 comes out just under 100.5. Rounding that
    // product directly would give 1 instead of 1.01.
    EXPECT_EQ(round_half_away(1.005, 2), 1.01);
    EXPECT_EQ(round_half_away(2.5, 0), 3);
    EXPECT_EQ(round_half_away(-2.5, 0), -3);
    // Negative places round to the left of the decimal point, here to whole hundreds.
    EXPECT_EQ(round_half_away(1234.5678, -2), 1200);
    EXPECT_EQ(round_half_away(2.675, 2), 2.68);
}

// General and text_of as {fmt} wrote them: every digit of every magnitude,
// and the rounding of ROUND, stay as they were.
std::string fmt_fixed(double x, int decimals) { return fmt::format("{:.{}f}", x, decimals); }

double fmt_round_half_away(double x, std::int32_t n) {
    // 10 to the power 309 is beyond a double, so larger exponents are answered before pow could
    // return infinity.
    if (n > 308)
        return x;
    if (n < -308)
        return std::copysign(0.0, x);
    const double b = std::pow(10.0, std::abs(n));
    double y = n >= 0 ? x * b : x / b;
    // The product can overflow even with a valid power, as with 1e300 * 1e100. A number that large
    // has no digits so far to the right, so it is returned unchanged.
    if (!std::isfinite(y))
        return x;
    // One digit plus 14 decimals makes 15 significant digits, which removes the binary noise:
    // 100.49999999999999 is written as 100.5, read back, and then rounds up to 101.
    const std::string clean = fmt::format("{:.14e}", y);
    double reread = 0;
    if (std::from_chars(clean.data(), clean.data() + clean.size(), reread).ec == std::errc())
        y = reread;
    const double whole = std::round(y);
    return n >= 0 ? whole / b : whole * b;
}

TEST(Numfmt, RoundingAndFixedDigitsAreThoseOfTheFormattingLibrary) {
    // The seed is fixed, so a failure can be repeated with the same values.
    std::mt19937_64 random(11);
    std::vector<double> values = {0.5, 1.5, 2.5, -2.5, 1.005, 2.675, 0.125, 1e-9, 9.9999999995, 99999.99999, 1e22, 1e23,
                                  -0.0, 5e-324, 1.7976931348623157e308, 0.1 + 0.2, 4.35, 1234.5678};
    // Decimal halves at every scale, where the binary noise decides.
    for (int i = 0; i < 20'000; ++i)
        for (const double scale : {1e-6, 1e-3, 1.0, 1e3, 1e9})
            values.push_back((i + 0.5) / 1000 * scale);
    // These values have up to six digits before the point and five after it, scaled by 10 to a
    // power from -20 to 19.
    for (int i = 0; i < 60'000; ++i) {
        const int exponent = int(random() % 40) - 20;
        const double mantissa = double(random() % 100'000'000'000) / 1e5;
        values.push_back((random() % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
        // Raw bit patterns add magnitudes that the scaled values do not reach; infinities and NaN
        // are left out.
        if (const double any = std::bit_cast<double>(random()); std::isfinite(any))
            values.push_back(any);
    }
    for (const double value : values) {
        // 10 to the power 22 is the largest power of ten that a double holds exactly, so 22 and 23
        // test both sides of that limit.
        for (const std::int32_t places : {-3, 0, 2, 9, 10, 14, 15, 22, 23, 30}) {
            const double rounded = round_half_away(value, places);
            // Bits are compared because == treats 0.0 and -0.0 as equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(rounded), std::bit_cast<std::uint64_t>(fmt_round_half_away(value, places)))
                << value << " at " << places;
        }
        if (!std::isfinite(value))
            continue;
        const double magnitude = std::fabs(value);
        // Zero and magnitudes outside this range are skipped, because General does not write them
        // with the fixed decimals computed below.
        if (magnitude == 0 || magnitude < 1e-9 || magnitude >= 1e11)
            continue;
        // Ten places are shared between the digits before and after the point: 1234.5678 has four
        // before it, which leaves six decimals. Below 1 it is nine.
        int decimals = magnitude < 1 ? 9 : 10 - (static_cast<int>(std::floor(std::log10(magnitude))) + 1);
        if (value < 0)
            decimals -= 1;
        // Eleven digits before the point give -1, or -2 with a minus sign, and rounding to that
        // would alter the whole number.
        decimals = std::max(decimals, 0);
        ASSERT_EQ(general(value), trim_fraction(fmt_fixed(fmt_round_half_away(value, decimals), decimals))) << value;
        if (magnitude < 1e15) {
            // Here the total is 15 significant digits with no place lost to the sign: four before
            // the point leave eleven decimals.
            const int places = magnitude < 1 ? 14 : std::max(15 - (static_cast<int>(std::floor(std::log10(magnitude))) + 1), 0);
            ASSERT_EQ(text_of(value), trim_fraction(fmt_fixed(fmt_round_half_away(value, places), places))) << value;
        }
    }
}

TEST(Numfmt, RoundHalfAwayStaysFiniteBeyondTheExponentRange) {
    EXPECT_EQ(round_half_away(1.5, 400), 1.5);
    // Multiplying zero by an infinite power of ten would give NaN, so zero has to survive a huge
    // number of places.
    EXPECT_EQ(round_half_away(0, 400), 0);
    EXPECT_EQ(round_half_away(1e300, 100), 1e300);
    const double tiny = round_half_away(-1e300, -400);
    EXPECT_EQ(tiny, 0);
    // The check for zero passes for either sign, so the sign is tested separately: a negative
    // number rounds to -0.0.
    EXPECT_TRUE(std::signbit(tiny));
    EXPECT_EQ(round_half_away(1e300, -400), 0);
}

TEST(Numfmt, TrimFractionAndPad) {
    // Zeros go only after a decimal point, and then the point itself if nothing follows it. So
    // "100" stays whole, and ".0" ends up empty.
    EXPECT_EQ(trim_fraction("1.500"), "1.5");
    EXPECT_EQ(trim_fraction("2.000"), "2");
    EXPECT_EQ(trim_fraction("100"), "100");
    EXPECT_EQ(trim_fraction(".0"), "");
    // The second argument is a minimum width: longer numbers are not cut.
    EXPECT_EQ(pad(5, 2), "05");
    EXPECT_EQ(pad(123, 2), "123");
    EXPECT_EQ(pad(5, 1), "5");
}

TEST(Numfmt, BuiltinIds) {
    EXPECT_EQ(builtin(14), "m/d/yyyy");
    EXPECT_EQ(builtin(13), "# ?\?/?\?");
    EXPECT_EQ(builtin(7), "\"$\"#,##0.00_);(\"$\"#,##0.00)");
    // An id without a built-in code gives an empty result and not a default code.
    EXPECT_EQ(builtin(23), std::nullopt);
    EXPECT_EQ(builtin(58), std::nullopt);
}

// Blanks around the number and a leading plus are accepted. A number too large for the type is
// refused and does not wrap round.
TEST(Numfmt, StyleNumberReadsUnsignedAttributes) {
    EXPECT_EQ(style::number(" 12 "), 12u);
    EXPECT_EQ(style::number("+7"), 7u);
    for (const char* bad : {"-1", "+", "", "1.5", "99999999999999999999"})
        EXPECT_EQ(style::number(bad), std::nullopt) << bad;
}

TEST(Numfmt, TodayReadsTheInjectedClock) {
    // 1970-01-01 has serial 25569, so day 19723 after it is 25569 + 19723 = 45292; the extra hour
    // must not change the day.
    set_clock([] { return std::int64_t(19723) * 86400 + 3600; }); // 2024-01-01 01:00
    EXPECT_EQ(today_serial(), 45292);
    // An empty function brings back the real clock. Without this, later tests in the same process
    // would go on seeing the fixed day.
    set_clock({});
    EXPECT_GT(today_serial(), 45292);
}

TEST(Numfmt, PiecesReadQuotesEscapesAndFills) {
    // An underscore takes the next character and leaves one space, and a star takes the next
    // character and leaves nothing. Quoted text, x, the space and the 0 therefore make four
    // pieces.
    const auto got = pieces("\"ab\"\\x_)*-0");
    // The size must hold before the elements are indexed, and std::get throws if a piece is of the
    // other kind.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(std::get<Piece::Text>(got[0].value).text, "ab");
    EXPECT_EQ(std::get<Piece::Text>(got[1].value).text, "x");
    EXPECT_EQ(std::get<Piece::Text>(got[2].value).text, " ");
    EXPECT_EQ(std::get<Piece::Char>(got[3].value).c, U'0');
}

} // namespace
} // namespace core::workbook::numfmt
