/*
 * Turns the text of a style attribute into values the reader can use. The text is first split into
 * an ordered list of name and value pairs, and the other functions each interpret one value or
 * search that list. Every parser takes untidy page text and answers with an empty optional when it
 * can't read it, so callers need no error path. Nothing is kept between calls.
 */
#include "core/html/style_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::html {
namespace {

using core::text::utf8::trim_white_space;

std::string_view trim(std::string_view text) { return trim_white_space(text); }

// A decimal floating-point number with an optional sign and nothing else.
std::optional<double> parse_number(std::string_view text) {
    // std::from_chars takes a leading minus but not a plus, so the plus is removed here first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover characters fail the parse, which is how "50%" or "2em" is refused. The texts "inf"
    // and "nan" do parse, so callers must check for them.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Knows lower-case digits only; parse_color lowers the text before it gets here.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<Rgb> hex_color(std::string_view digits) {
    if (!std::ranges::all_of(digits, [](char c) { return hex_value(c) >= 0; }))
        return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1])); };
    // Multiplying by 17 doubles the digit: "a" is 10 and gives 170, the same as "aa".
    auto short_byte = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_value(digits[i]) * 17); };
    if (digits.size() == 6)
        return Rgb{byte(0), byte(2), byte(4)};
    if (digits.size() == 3)
        return Rgb{short_byte(0), short_byte(1), short_byte(2)};
    return std::nullopt;
}

std::optional<Rgb> function_color(std::string_view inner) {
    std::uint8_t parts[3];
    for (int i = 0; i < 3; ++i) {
        auto comma = inner.find(',');
        if (comma == std::string_view::npos && i < 2)
            return std::nullopt;
        auto value = parse_number(trim(inner.substr(0, comma)));
        // NaN would pass through the clamp below, and converting it to an integer is undefined.
        if (!value || std::isnan(*value))
            return std::nullopt;
        // Out-of-range parts are clamped and fractions cut off: "300, -5, 12.9" gives 255, 0, 12.
        parts[i] = static_cast<std::uint8_t>(std::clamp(*value, 0.0, 255.0));
        // Whatever follows a third comma, such as the alpha of "rgba(", is never read.
        inner = comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1);
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

struct NamedColor {
    std::string_view name;
    Rgb rgb;
};

constexpr NamedColor named_colors[] = {
    {"black", {0, 0, 0}},       {"white", {255, 255, 255}}, {"red", {255, 0, 0}},        {"green", {0, 128, 0}},
    {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}},  {"teal", {0, 128, 128}},     {"gray", {128, 128, 128}},
    {"grey", {128, 128, 128}},  {"orange", {255, 165, 0}},  {"purple", {128, 0, 128}},   {"navy", {0, 0, 128}},
    {"maroon", {128, 0, 0}},    {"silver", {192, 192, 192}},
};

// The last declaration of a property wins, as in CSS. The pointer refers into the list and is null
// when the property is absent.
const std::string* last_value(const CssDeclarations& declarations, std::string_view property) {
    const std::string* found = nullptr;
    for (const auto& [name, value] : declarations)
        if (name == property)
            found = &value;
    return found;
}

} // namespace

CssDeclarations parse_css(std::string_view style) {
    CssDeclarations out;
    while (!style.empty()) {
        auto end = style.find(';');
        std::string_view piece = style.substr(0, end);
        // Splitting at the first colon keeps later ones in the value. Names are lowered for exact
        // matching, values keep their case, and a piece without a colon is dropped.
        if (auto colon = piece.find(':'); colon != std::string_view::npos)
            out.emplace_back(core::text::ascii_lower(trim(piece.substr(0, colon))), std::string(trim(piece.substr(colon + 1))));
        if (end == std::string_view::npos)
            break;
        style.remove_prefix(end + 1);
    }
    return out;
}

std::optional<Rgb> parse_color(std::string_view value) {
    std::string text = core::text::ascii_lower(trim(value));
    std::string_view v = text;
    if (v.empty())
        return std::nullopt;
    if (v.front() == '#')
        return hex_color(v.substr(1));
    for (std::string_view prefix : {"rgb(", "rgba("}) {
        if (v.starts_with(prefix)) {
            if (!v.ends_with(')'))
                return std::nullopt;
            // The closing parenthesis was checked above, so the length can't wrap: "rgb(1,2,3)"
            // leaves "1,2,3".
            return function_color(v.substr(prefix.size(), v.size() - prefix.size() - 1));
        }
    }
    for (const auto& named : named_colors)
        if (named.name == v)
            return named.rgb;
    return std::nullopt;
}

std::optional<float> parse_signed_length(std::string_view value) {
    std::string text = core::text::ascii_lower(trim(value));
    std::string_view v = text;
    // Results are in points. A bare number counts as pixels, at 72 points to 96 pixels, so "16px"
    // and "16" both give 12.
    float factor = 0.75f;
    if (v.size() > 1 && v.ends_with("pt")) {
        factor = 1.0f;
        v.remove_suffix(2);
    } else if (v.size() > 1 && v.ends_with("px")) {
        v.remove_suffix(2);
    }
    auto number = parse_number(trim(v));
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    float points = static_cast<float>(*number) * factor;
    // A finite double can still be too large for a float, hence the second check.
    if (!std::isfinite(points))
        return std::nullopt;
    return points;
}

std::optional<Symbol> font_family(std::string_view value) {
    // Quotes and spaces go together, so a text of nothing else gives no family.
    std::string_view family = value.substr(0, value.find(','));
    auto edge = [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of UTF-8 sequences, not characters, so they are never
        // tested as white space.
        return c == '"' || c == '\'' || (byte < 0x80 && core::text::utf8::is_white_space(byte));
    };
    while (!family.empty() && edge(family.front()))
        family.remove_prefix(1);
    while (!family.empty() && edge(family.back()))
        family.remove_suffix(1);
    if (family.empty())
        return std::nullopt;
    return Symbol(family);
}

bool has_page_break(const CssDeclarations& declarations, std::string_view side) {
    std::string side_name(side);
    if (const auto* value = last_value(declarations, "page-break-" + side_name); value && core::text::ascii_lower(*value) == "always")
        return true;
    // The newer property is consulted whenever the older one doesn't say "always"; either is
    // enough.
    const auto* value = last_value(declarations, "break-" + side_name);
    return value && core::text::ascii_lower(*value) == "page";
}

} // namespace core::document::html
