// Small drawing and text helpers of the paged view: the spelling zig-zag,
// dashed bands, the text a speller checks and the spelling cache's key.
#pragma once

#include <cstdint>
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

} // namespace app::editor::view
