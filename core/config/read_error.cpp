/*
 * Builds the errors for values that do not fit a settings record and turns them into text. The
 * found value is named by describe, which visits its variant with Describer. invalid_type and
 * invalid_value take over the value's span, while invalid_length and missing_field leave it empty
 * for the caller to set. display needs that span to show a place and otherwise gives the same as
 * text.
 */
#include "core/config/read_error.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/error/core_error.hpp"
#include "core/text/utf8.hpp"

namespace core::config {
namespace {

template <typename F>
std::string shortest(F value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Fixed notation has no exponent, so 1e308 takes 309 digits and 5e-324 takes 326 characters;
    // 400 holds both.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string out(buffer, result.ptr);
    // A whole number comes out without a point; 2 becomes "2.0" so that TOML reads it as a float
    // and not as an integer.
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

struct Describer {
    std::string operator()(const std::string& s) const { return "string " + debug_quote(s); }
    std::string operator()(std::int64_t i) const { return fmt::format("integer `{}`", i); }
    std::string operator()(double f) const {
        std::string text = std::isnan(f) ? "NaN" : shortest(f);
        return fmt::format("floating point `{}`", text);
    }
    std::string operator()(bool b) const { return fmt::format("boolean `{}`", b); }
    // Named as a string because the string codec accepts a date-time by its text.
    std::string operator()(const DateTime& d) const { return "string " + debug_quote(d.text); }
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Table&) const { return "map"; }
};

} // namespace

std::string shortest_decimal(double value) { return shortest(value); }
std::string shortest_decimal(float value) { return shortest(value); }

std::string describe(const Value& value) { return std::visit(Describer{}, value.data); }

ReadError invalid_type(const Value& found, std::string_view expected) {
    return {fmt::format("invalid type: {}, expected {}", describe(found), expected), {}, found.span};
}

ReadError invalid_value(const Value& found, std::string_view expected) {
    return {fmt::format("invalid value: {}, expected {}", describe(found), expected), {}, found.span};
}

ReadError invalid_length(std::size_t length, std::string_view expected) {
    return {fmt::format("invalid length {}, expected {}", length, expected), {}, {}};
}

ReadError missing_field(std::string_view key) { return {fmt::format("missing field `{}`", key), {}, {}}; }

std::string ReadError::text() const {
    std::string out = message + "\n";
    if (!key_path.empty())
        out += fmt::format("in `{}`\n", fmt::join(key_path, "."));
    return out;
}

std::string ReadError::display(std::string_view document) const {
    // Also guards the substr below, which throws when the start lies past the end.
    if (!span || span->begin > document.size())
        return text();
    Place place = place_of(document, span->begin);
    std::size_t end = std::min(span->end, document.size());
    std::string_view covered = document.substr(span->begin, end - span->begin);
    // Counted in characters, not bytes, and only up to the span's first line feed; without one,
    // find gives npos and the whole span counts.
    const std::size_t width = text::utf8::count_leads(covered.substr(0, covered.find('\n')));
    // The text parsed: what is wrong is a value, not the syntax.
    return fmt::format("invalid value at line {}, column {}\n{}{}", place.line, place.column,
                       snippet(place.line, place.column, width, place.line_text), text());
}

} // namespace core::config
