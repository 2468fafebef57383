// Draws the typesetter's pages on the editor's canvas through ImDrawList:
// glyphs from the glyph atlas, rules, fills, frames and pictures, at the
// zoom's pixels per point; and the paper (shadow, sheet, border) and corner
// marks of the page grid. Painting decides nothing about layout.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>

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

} // namespace app::editor::layout
