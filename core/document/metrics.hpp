// Typographic rules every consumer of the model shares (editor layout, PDF
// export, ribbon): default role sizes, run size and baseline shift, left
// indent and list-marker text. Pure functions; lengths in points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/document/model.hpp"

namespace core::document {

float role_size(Role role);
// The run's size, else its style's, else the role's default.
float run_size(const ParagraphFormat& format, const RunStyle& style);
// run_size scaled by 0.65 for superscript and subscript.
float glyph_size(const ParagraphFormat& format, const RunStyle& style);
// Measured downwards: positive lowers the glyphs (subscript), negative raises them.
float baseline_shift(const ParagraphFormat& format, const RunStyle& style);
// List indent (18 per level from 1, for a hanging marker), indent_left, and 24 for a quote.
float left_indent(const ParagraphFormat& format);
// Where a list item's text stands, as the DOCX numbering indents it. A later
// paragraph, quote or code block of the item is a paragraph without a list at
// this left indent (its own indent added), which the HTML and Markdown
// writers put back inside the item.
inline constexpr float list_text_indent(std::uint8_t level) { return 36.0f * (static_cast<float>(level) + 1.0f); }
// 4 as "4", "d", "D", "iv" or "IV"; nothing for None.
std::string number_text(NumberStyle style, std::uint64_t n);
// "1.", "ab.", "iv." by level modulo 3 for numbered items with a number, else a bullet.
std::string list_marker(ListKind kind, std::uint8_t level, std::optional<std::uint64_t> number);
// As above, in the number style and marker text the item carries, where it carries them.
std::string list_marker(const ListItem& item, std::optional<std::uint64_t> number);

} // namespace core::document
