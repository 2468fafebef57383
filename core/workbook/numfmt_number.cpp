/*
 * Writes a number through the pieces of a format section. layout_of finds the core, which runs
 * from the first digit placeholder to the last placeholder or comma; render_number reads the
 * scaling and digit counts out of it, and fixed_text or exponent_text produces the digits. The
 * pieces before and after the core are then put around them. Where no layout is found, general
 * shows the original value.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/workbook/numfmt_section.hpp"

namespace core::workbook::numfmt {
namespace {

constexpr std::size_t max_places = 65535;

bool is_placeholder(char32_t c) { return c == '0' || c == '#' || c == '?'; }

// Zero stands for quoted text and elapsed markers, so a digit between quotes is not taken for a
// placeholder.
char32_t char_of(const Piece& piece) {
    const auto* c = std::get_if<Piece::Char>(&piece.value);
    return c ? c->c : 0;
}

struct Layout {
    std::size_t first = 0; // core: pieces[first, last]
    std::size_t last = 0;
    std::string mantissa;
    std::optional<std::string> exponent;
    // Unquoted percent signs anywhere in the section; each multiplies the value by 100.
    int percents = 0;
};

bool has_placeholder(const std::vector<Piece>& pieces) {
    return std::ranges::any_of(pieces, [](const Piece& piece) { return is_placeholder(char_of(piece)); });
}

std::optional<Layout> layout_of(const std::vector<Piece>& pieces) {
    Layout layout;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const char32_t c = char_of(pieces[i]);
        layout.percents += c == '%';
        if (is_placeholder(c) && !first)
            first = i;
        // A comma moves the end but a point does not: in "0." the core is just "0", and the point
        // is written with the pieces after it.
        if (first && (is_placeholder(c) || c == ','))
            layout.last = i;
    }
    if (!first)
        return std::nullopt;
    layout.first = *first;
    std::string core;
    for (std::size_t i = layout.first; i <= layout.last; ++i) {
        const char32_t c = char_of(pieces[i]);
        if (!std::holds_alternative<Piece::Char>(pieces[i].value) || c == '/')
            return std::nullopt; // literals between digits, fractions
        if (c < 0x80)
            core += static_cast<char>(c);
    }
    const auto e = core.find_first_of("Ee");
    layout.mantissa = core.substr(0, e);
    if (e != std::string::npos)
        layout.exponent = core.substr(e + 1);
    return layout;
}

std::size_t count_of(std::string_view text, std::string_view set) {
    std::size_t n = 0;
    for (char c : text)
        n += set.find(c) != std::string_view::npos;
    return n;
}

std::string grouped(std::string_view digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one with 6
        // and one with 3 left. The text must carry no sign, which would be counted as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

struct Parts {
    std::string integer;
    std::size_t zeros = 0; // "0" placeholders of the integer part
    bool thousands = false;
    bool no_zero = false;
    // The decimals to round to; minimum is how many of them stay even when zero. "0.0##" has
    // places 3 and minimum 1, so 2 shows as "2.0".
    std::size_t places = 0;
    std::size_t minimum = 0;
};

std::string fixed_text(double v, const Parts& parts) {
    // Rounding comes first so that fmt only writes out digits. 1.005 to two places gives 1.01
    // here, while fmt alone would give 1.00, as the stored double lies just below 1.005.
    const double r = round_half_away(v, static_cast<std::int32_t>(parts.places));
    const std::string text = fmt::format("{:.{}f}", std::fabs(r), parts.places);
    const auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    while (fraction.size() > parts.minimum && fraction.back() == '0')
        fraction.pop_back();
    if (parts.no_zero && integer == "0")
        integer.clear();
    // Integer "0" placeholders are required digits: the code 00 shows 5 as 05.
    if (integer.size() < parts.zeros)
        integer.insert(0, parts.zeros - integer.size(), '0');
    // Grouping follows the padding, so "0,000" shows 5 as "0,005".
    if (parts.thousands)
        integer = grouped(integer);
    // The sign is read from the rounded value: -0.4 without decimals becomes -0.0, which is not
    // below zero and gets no minus.
    std::string out = r < 0 ? "-" : "";
    out += integer;
    if (!fraction.empty())
        out += "." + fraction;
    return out;
}

std::string exponent_text(double v, const Parts& parts, std::string_view exponent_part) {
    const std::string s = scientific(v, static_cast<unsigned>(parts.places), true);
    const auto e = s.find('E');
    const int exponent = std::stoi(s.substr(e + 1));
    // The placeholders set the least number of exponent digits: 1234 shows as "1.23E+03" with
    // "0.00E+00" and as "1.23E+3" with "0.00E+0". The sign is written apart so that it takes up
    // none of this width.
    const std::size_t width = count_of(exponent_part, "0#?");
    std::string sign = exponent < 0 ? "-" : exponent_part.starts_with('+') ? "+" : "";
    return fmt::format("{}E{}{:0{}}", s.substr(0, e), sign, std::abs(exponent), std::max<std::size_t>(width, 1));
}

} // namespace

std::string render_number(const Section& section, double value, double original) {
    // A section of text alone shows its text: "0;-0;\"zero\"" shows zero as "zero".
    if (!has_placeholder(section.pieces) &&
        std::ranges::none_of(section.pieces, [](const Piece& piece) { return char_of(piece) == '@'; })) {
        std::string out;
        for (const Piece& piece : section.pieces)
            append_piece(out, piece);
        return out;
    }
    // A section with "@" but no placeholder gets here, finds no layout and shows as General does.
    const auto layout = layout_of(section.pieces);
    if (!layout)
        return general(original);
    double v = value * std::pow(100.0, layout->percents);
    std::string mantissa = layout->mantissa;
    // Each trailing comma divides by 1000: "0.0,," shows 2500000 as "2.5". They must go before the
    // search for a comma in the integer part, which would read those of "0,," as grouping.
    while (!mantissa.empty() && mantissa.back() == ',') {
        mantissa.pop_back();
        v /= 1000;
    }
    const auto point = mantissa.find('.');
    Parts parts;
    parts.integer = mantissa.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    parts.thousands = parts.integer.find(',') != std::string::npos;
    parts.no_zero = parts.integer.find('0') == std::string::npos;
    parts.zeros = count_of(parts.integer, "0");
    parts.places = count_of(fraction, "0#?");
    parts.minimum = count_of(fraction, "0");
    if (parts.places > max_places || parts.zeros > max_places)
        return general(original);

    std::string digits = layout->exponent ? exponent_text(v, parts, *layout->exponent) : fixed_text(v, parts);
    // The minus sign of a section that shows negatives itself leads the whole
    // text: "\"$\"#,##0" shows -1 as "-$1".
    std::string out;
    if (digits.starts_with('-')) {
        out = "-";
        digits.erase(0, 1);
    }
    for (std::size_t i = 0; i < layout->first; ++i)
        append_piece(out, section.pieces[i]);
    out += digits;
    for (std::size_t i = layout->last + 1; i < section.pieces.size(); ++i)
        append_piece(out, section.pieces[i]);
    return out;
}

} // namespace core::workbook::numfmt
