#include "core/workbook/numfmt.hpp"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <ctime>
#include <iterator>

#include <fmt/format.h>

namespace core::workbook::numfmt {
namespace {

// The integer digits of the largest double, a sign and a point.
constexpr std::size_t most_integer_digits = 311;

// std::to_chars writes the correctly rounded digits that printf and {fmt} write.
std::string fixed(double x, int decimals) {
    std::string text;
    text.resize_and_overwrite(most_integer_digits + std::size_t(decimals), [&](char* data, std::size_t size) {
        return std::size_t(std::to_chars(data, data + size, x, std::chars_format::fixed, decimals).ptr - data);
    });
    return text;
}

// std::pow's results for the powers of ten a double holds exactly.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double power_of_ten(std::int32_t n) {
    return n < std::int32_t(std::size(exact_powers_of_ten)) ? exact_powers_of_ten[n] : std::pow(10.0, n);
}

// y rounded half away from zero to a whole number.
double whole_half_away(double y) {
    // Fifteen significant digits take the binary noise off decimal halves.
    // They move y by less than |y| * 5e-15, so where y lies further than
    // that from a half, they cannot change which whole number it rounds to.
    const double from_half = std::fabs(std::fabs(y - std::trunc(y)) - 0.5);
    if (from_half <= std::fabs(y) * 2e-14) {
        char clean[32];
        const auto written = std::to_chars(std::begin(clean), std::end(clean), y, std::chars_format::scientific, 14);
        double reread = 0;
        if (written.ec == std::errc() && std::from_chars(clean, written.ptr, reread).ec == std::errc())
            y = reread;
    }
    return std::round(y);
}

// Rounded to `decimals`, written with exactly that many, trailing zeros dropped.
std::string rounded_fixed(double x, int decimals) {
    // round_half_away's quotient of a whole number below 1e15 by a power of
    // ten lies nearer to the decimal quotient than half its last place, so
    // it is written as that number's digits with the point moved.
    if (decimals >= 0 && decimals < std::int32_t(std::size(exact_powers_of_ten))) {
        const double b = exact_powers_of_ten[decimals];
        const double whole = std::isfinite(x * b) ? whole_half_away(x * b) : 0;
        if (std::isfinite(x * b) && std::fabs(whole) < 1e15) {
            char digits[32];
            const char* end = std::to_chars(std::begin(digits), std::end(digits), std::uint64_t(std::fabs(whole))).ptr;
            const std::size_t count = std::size_t(end - digits);
            const std::size_t places = std::size_t(decimals);
            std::string text = std::signbit(whole / b) ? "-" : "";
            if (count <= places)
                text.append("0").append(places > 0 ? "." : "").append(places - count, '0').append(digits, count);
            else
                text.append(digits, count - places).append(places > 0 ? "." : "").append(digits + count - places, places);
            return trim_fraction(text);
        }
    }
    const double rounded = round_half_away(x, decimals);
    // On the stack for the decimals numbers are shown with.
    char text[most_integer_digits + 32];
    if (decimals > 32)
        return trim_fraction(fixed(rounded, decimals));
    const char* end = std::to_chars(std::begin(text), std::end(text), rounded, std::chars_format::fixed, decimals).ptr;
    return trim_fraction(std::string_view(text, std::size_t(end - text)));
}

int integer_digits(double magnitude) { return static_cast<int>(std::floor(std::log10(magnitude))) + 1; }

std::function<std::int64_t()>& clock() {
    static std::function<std::int64_t()> local_seconds;
    return local_seconds;
}

std::int64_t system_local_seconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(timegm(&local));
}

} // namespace

std::string trim_fraction(std::string_view decimal) {
    std::string text(decimal);
    if (text.find('.') == std::string::npos)
        return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string pad(std::uint64_t number, unsigned width) {
    return width > 1 ? fmt::format("{:02}", number) : fmt::format("{}", number);
}

double round_half_away(double x, std::int32_t n) {
    if (n > 308)
        return x;
    if (n < -308)
        return std::copysign(0.0, x);
    const double b = power_of_ten(std::abs(n));
    const double y = n >= 0 ? x * b : x / b;
    if (!std::isfinite(y))
        return x;
    const double whole = whole_half_away(y);
    return n >= 0 ? whole / b : whole * b;
}

std::string scientific(double value, unsigned decimals, bool keep_zeros) {
    const std::string text = fmt::format("{:.{}e}", value, decimals);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (!keep_zeros)
        mantissa = trim_fraction(mantissa);
    const char sign = text[e + 1] == '-' ? '-' : '+';
    std::string_view digits = std::string_view(text).substr(e + 2);
    while (digits.size() > 2 && digits.front() == '0')
        digits.remove_prefix(1);
    return fmt::format("{}E{}{}", mantissa, sign, digits);
}

std::string general(double value) {
    if (!std::isfinite(value))
        return "#NUM!";
    if (value == 0)
        return "0";
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-9 || magnitude >= 1e11)
        return scientific(value, 5, false);
    int decimals = magnitude < 1 ? 9 : 10 - integer_digits(magnitude);
    if (value < 0)
        decimals -= 1;
    return rounded_fixed(value, std::max(decimals, 0));
}

std::string text_of(double value) {
    if (!std::isfinite(value))
        return "#NUM!";
    if (value == 0)
        return "0";
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-9 || magnitude >= 1e15)
        return scientific(value, 14, false);
    const int decimals = magnitude < 1 ? 14 : std::max(15 - integer_digits(magnitude), 0);
    return rounded_fixed(value, decimals);
}

void set_clock(std::function<std::int64_t()> local_seconds) { clock() = std::move(local_seconds); }

double today_serial() {
    const std::int64_t seconds = clock() ? clock()() : system_local_seconds();
    return static_cast<double>(seconds / 86400 + 25569);
}

std::optional<std::string_view> builtin(std::uint32_t id) {
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    // The en-US texts of the currency ids, which other locales show in their own currency.
    case 5: return "\"$\"#,##0_);(\"$\"#,##0)";
    case 6: return "\"$\"#,##0_);[Red](\"$\"#,##0)";
    case 7: return "\"$\"#,##0.00_);(\"$\"#,##0.00)";
    case 8: return "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return "m/d/yyyy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yyyy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    case 56: return "yyyy-mm-dd";
    case 57: return "yyyy-mm";
    default: return std::nullopt;
    }
}

} // namespace core::workbook::numfmt

namespace core::workbook::style {

std::optional<std::uint64_t> number(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace core::workbook::style
