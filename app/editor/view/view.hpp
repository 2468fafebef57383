// Small drawing and text helpers of the paged view: the spelling zig-zag,
// dashed bands, the text a speller checks and the spelling cache's key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/page/page_grid.hpp"
#include "core/document/model.hpp"

struct ImDrawList;

namespace app::editor::view {

// The paragraph's text with every atom run and unmodelled inline element as
// one blank, and U+FFFC as a blank, so character offsets stay the paragraph's.
std::string spell_text(const core::document::Paragraph& paragraph);
// SipHash-1-3 with both keys 0 over a, 0xFF, b, 0xFF: an in-memory cache key.
std::uint64_t text_key(std::string_view a, std::string_view b);
std::uint64_t siphash13(std::string_view bytes);

// The zig-zag under `rect`: from the left edge in steps of 2 px while within
// the right edge, alternating bottom - 3 and bottom.
std::vector<page::Point> squiggle_points(const page::Rect& rect);
void squiggle(ImDrawList& list, const page::Rect& rect);
// 6 px dashes with 6 px gaps along y + band / 2, the last cut at x + length.
void dashed(ImDrawList& list, float x, float y, float length, float band);

// Copies in which each page field reads as the typesetter prints it on page
// `page` (from 1) of `count`; the document is never changed.
std::vector<core::document::Paragraph> substitute_fields(std::vector<core::document::Paragraph> paragraphs,
                                                         std::size_t page, std::size_t count);
// Copies in which every run without a size of its own has the notes' size.
std::vector<core::document::Paragraph> note_paragraphs(std::vector<core::document::Paragraph> paragraphs);
// "2024-05-01T10:00:00Z" as "2024-05-01"; a date without "T" whole.
std::string_view date_only(std::string_view date);
// The address "Open link" may hand to the system: an http or https address
// with a host, or a mailto: address. Anything else (other schemes, file and
// UNC paths, "#anchor") is never handed on.
std::optional<std::string> openable_link(std::string_view address);

} // namespace app::editor::view
