// Small parsers for the values of HTML attributes and inline CSS: declaration
// lists, colours, lengths, font families and page breaks. Pure functions: a
// value they cannot use gives nothing, never an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/model.hpp"

namespace core::document::html {

using CssDeclarations = std::vector<std::pair<std::string, std::string>>;

// (property lower-cased, value as written) in source order; callers take the last of a name.
CssDeclarations parse_css(std::string_view style);
// "#rgb", "#rrggbb", "rgb(...)"/"rgba(...)" or one of 14 names.
std::optional<Rgb> parse_color(std::string_view value);
// Points from "pt", or from "px" and bare numbers at 0.75 pt each; may be negative.
std::optional<float> parse_signed_length(std::string_view value);
// The first family of a list, unquoted.
std::optional<Symbol> font_family(std::string_view value);
// `side` is "before" or "after".
bool has_page_break(const CssDeclarations& declarations, std::string_view side);

} // namespace core::document::html
