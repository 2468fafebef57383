// Draws the typesetter's pages on the editor's canvas through ImDrawList:
// glyphs from the glyph atlas, rules, fills, frames and pictures, at the
// zoom's pixels per point; and the paper (shadow, sheet, border) and corner
// marks of the page grid; and the marks the editor lays over a painted page,
// which take no room in its layout: the frame and label of header and footer
// editing and the comments' anchor marks. Painting decides nothing about layout.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string_view>

#include <imgui.h>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/page/page_grid.hpp"
#include "core/typeset/page_model.hpp"

namespace app::editor::layout {

// The texture of a document picture; null draws a grey box in its place.
using PictureTexture = std::function<ImTextureID(std::size_t image)>;

// The band of a page, in points from its top, whose marks are painted.
struct Span {
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
};

void paint_page(ImDrawList& list, const core::typeset::Page& page, ImVec2 top_left, float zoom,
                fonts::GlyphAtlas& atlas, const PictureTexture& picture, Span span = {});

// The 12 px shadow is layered rectangles: the toolkit has no blur.
void paint_shapes(ImDrawList& list, const std::vector<page::Shape>& shapes, ImVec2 offset);
void paint_segments(ImDrawList& list, const std::vector<page::Segment>& segments, ImVec2 offset);

// A band being edited: a 1 px accent outline 2 px outside its rectangle (pixels).
void paint_band_frame(ImDrawList& list, ImVec2 min, ImVec2 max);
// The label of header and footer editing, `height` px high, in the accent
// colour, its bottom-left corner at `corner`; `font` must hold its glyphs.
void paint_band_label(ImDrawList& list, ImFont* font, float height, ImVec2 corner, std::string_view text);
// A comment's mark where its reference stands in a line of text, x the
// caret position there: the comments glyph in the muted colour, `height` px
// high, raised to the line's top and centred on x; `font` must hold the glyph.
inline constexpr std::string_view comment_glyph = "\uE166";
void paint_comment_mark(ImDrawList& list, ImFont* font, float height, float x, float top);

} // namespace app::editor::layout
