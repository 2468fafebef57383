/*
 * Turns placed marks, page shapes and strokes into ImDrawList calls in the order they are given,
 * so later ones cover earlier ones. paint_page thinks in points: it tests a mark against the span
 * first, and only then scales it by the zoom and moves it to the page's corner. The other
 * functions take lengths already in pixels and shift them by an offset or a fixed distance. No
 * state is kept here between calls.
 */
#include "app/editor/layout/page_painter.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/editor/fonts/faces.hpp"

namespace app::editor::layout {
namespace typeset = core::typeset;

namespace {

constexpr ImU32 accent = IM_COL32(37, 99, 235, 255);
constexpr ImU32 muted = IM_COL32(138, 147, 160, 255);

// Marks of a page come out opaque, while the grid's shapes and segments keep the alpha they carry.
ImU32 colour(typeset::Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }
ImU32 colour(page::Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// A hairline along the pixel grid covers the whole pixel row or column it
// falls in, as PDF rasterisers stroke it, not two half-covered ones. The
// toolkit strokes half a pixel below and right of the point it is given.
float snap(float v, float width) { return width <= 1.5f ? std::round(v) : v - 0.5f; }

} // namespace

void paint_page(ImDrawList& list, const typeset::Page& page, ImVec2 top_left, float zoom, fonts::GlyphAtlas& atlas,
                const PictureTexture& picture, Span span) {
    const float k = page::px_per_point * zoom;
    // Compared in points, before any scaling, so the span and the marks must both count from the
    // page's top. Touching the span is enough, and the default infinite span lets everything
    // through.
    auto meets = [&](float top, float bottom) { return bottom >= span.top && top <= span.bottom; };
    auto at = [&](float x, float y) { return ImVec2(top_left.x + x * k, top_left.y + y * k); };
    // Declared outside the loop so that clearing them keeps their memory for the next text mark.
    std::vector<std::uint32_t> ids;
    std::vector<float> xs, ys;
    for (const auto& mark : page.marks) {
        // A return inside the visitor drops this one mark; the loop goes on with the next.
        std::visit(
            [&](const auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, typeset::PlacedText>) {
                    // A glyph's ink stays within two sizes above its baseline and one below.
                    if (!m.face || !meets(m.baseline - 2 * m.size, m.baseline + m.size))
                        return;
                    ids.clear(), xs.clear(), ys.clear();
                    // The pen sums advances in points from the start of the text. An offset moves
                    // its own glyph but not the pen: after advances of 5 and 6 the third glyph
                    // starts at 11 points, or 14.67 px at zoom 1.
                    float pen = 0;
                    for (const auto& glyph : m.glyphs) {
                        ids.push_back(glyph.id);
                        xs.push_back((pen + glyph.x_offset) * k);
                        ys.push_back(glyph.y_offset * k);
                        pen += glyph.advance;
                    }
                    const auto& face = m.face->face();
                    // The arrays are refilled for the next text mark, so the atlas must be done
                    // with these pointers when it returns.
                    atlas.draw(list, fonts::atlas_family(face), face, m.size * k, at(m.x, m.baseline), ids.data(),
                               xs.data(), ys.data(), ids.size(), colour(m.color), m.slant);
                } else if constexpr (requires { m.y + m.height; }) {
                    // Mark types with both y and height are culled here; a rule, given by two end
                    // points, makes its own test below. The point of slack lets through a mark
                    // whose line reaches slightly beyond its rectangle.
                    if (!meets(m.y - 1, m.y + m.height + 1))
                        return;
                }
                if constexpr (std::is_same_v<T, typeset::Fill>) {
                    list.AddRectFilled(at(m.x, m.y), at(m.x + m.width, m.y + m.height), colour(m.color));
                } else if constexpr (std::is_same_v<T, typeset::Frame>) {
                    // A line never gets thinner than one pixel: 0.5 points at zoom 1 would be 0.67
                    // px and is stroked at 1. An edge at 10.3 then snaps to 10 and fills the
                    // pixels from 10 to 11.
                    float width = std::max(1.0f, m.line_width * k);
                    ImVec2 a = at(m.x, m.y), b = at(m.x + m.width, m.y + m.height);
                    // Its far edges are stroked half a pixel inside the corner given.
                    list.AddRect(ImVec2(snap(a.x, width), snap(a.y, width)),
                                 ImVec2(snap(b.x, width) + 1, snap(b.y, width) + 1), colour(m.color), 0, 0, width);
                } else if constexpr (std::is_same_v<T, typeset::Rule>) {
                    // Either end may be the upper one, hence the min and max.
                    if (!meets(std::min(m.y1, m.y2) - m.line_width, std::max(m.y1, m.y2) + m.line_width))
                        return;
                    float width = std::max(1.0f, m.line_width * k);
                    ImVec2 a = at(m.x1, m.y1), b = at(m.x2, m.y2);
                    // Exact comparison works because equal inputs go through the same arithmetic.
                    // Both ends must take the same snapped value or the line would tilt; slanted
                    // rules are left unsnapped.
                    if (a.y == b.y)
                        a.y = b.y = snap(a.y, width);
                    if (a.x == b.x)
                        a.x = b.x = snap(a.x, width);
                    list.AddLine(a, b, colour(m.color), width);
                } else if constexpr (std::is_same_v<T, typeset::Picture>) {
                    // An empty callback and a null texture end the same way, in the grey box, so
                    // the picture's place stays visible.
                    ImTextureID texture = picture ? picture(m.image) : nullptr;
                    if (texture)
                        list.AddImage(texture, at(m.x, m.y), at(m.x + m.width, m.y + m.height));
                    else
                        list.AddRectFilled(at(m.x, m.y), at(m.x + m.width, m.y + m.height), IM_COL32(201, 207, 216, 255));
                }
            },
            mark);
    }
}

void paint_shapes(ImDrawList& list, const std::vector<page::Shape>& shapes, ImVec2 offset) {
    for (const auto& shape : shapes) {
        ImVec2 a(offset.x + shape.rect.min.x, offset.y + shape.rect.min.y);
        ImVec2 b(offset.x + shape.rect.max.x, offset.y + shape.rect.max.y);
        // A blurred shape is painted as its soft rings alone and skips the plain fill and stroke
        // below.
        if (shape.blur > 0 && shape.fill.a > 0) {
            // Rings growing outwards, fading: together about the shape's alpha at its edge.
            constexpr int layers = 6;
            // The largest ring goes first and the smaller ones pile up on it. With a blur of 12
            // and an alpha of 28, the rings reach out 6, 5, 4, 3, 2 and 1 px with alphas of 14, 7,
            // 4, 3, 2 and 2, the divisions being whole-number ones.
            for (int i = layers; i >= 1; --i) {
                float grow = shape.blur * static_cast<float>(i) / layers / 2;
                auto alpha = static_cast<std::uint8_t>(shape.fill.a / (layers + 1 - i) / 2);
                list.AddRectFilled(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow),
                                   IM_COL32(shape.fill.r, shape.fill.g, shape.fill.b, alpha), grow);
            }
            continue;
        }
        if (shape.fill.a > 0)
            list.AddRectFilled(a, b, colour(shape.fill));
        if (shape.stroke.a > 0) {
            float half = shape.stroke_width / 2;
            list.AddRect(ImVec2(a.x - half, a.y - half), ImVec2(b.x + half, b.y + half), colour(shape.stroke), 0, 0,
                         shape.stroke_width);
        }
    }
}

void paint_segments(ImDrawList& list, const std::vector<page::Segment>& segments, ImVec2 offset) {
    for (const auto& s : segments)
        list.AddLine(ImVec2(offset.x + s.from.x, offset.y + s.from.y), ImVec2(offset.x + s.to.x, offset.y + s.to.y),
                     colour(s.colour), s.width);
}

void paint_band_frame(ImDrawList& list, ImVec2 min, ImVec2 max) {
    // Outside the rectangle: the stroke's pixels lie beyond the 2 px grown on every side.
    list.AddRect(ImVec2(std::floor(min.x) - 2.5f, std::floor(min.y) - 2.5f),
                 ImVec2(std::ceil(max.x) + 2.5f, std::ceil(max.y) + 2.5f), accent, 0, 0, 1);
}

void paint_band_label(ImDrawList& list, ImFont* font, float height, ImVec2 corner, std::string_view text) {
    if (!font || text.empty())
        return;
    // The toolkit places text by its top-left corner, so the height is taken off to make the given
    // corner the bottom one. Passing the end pointer means the view needs no terminating zero.
    list.AddText(font, height, ImVec2(corner.x, corner.y - height), accent, text.data(), text.data() + text.size());
}

void paint_comment_mark(ImDrawList& list, ImFont* font, float height, float x, float top) {
    if (!font)
        return;
    // Measured at the drawing height and without wrapping, because centring needs the glyph's real
    // width.
    const ImVec2 size = font->CalcTextSizeA(height, FLT_MAX, 0, comment_glyph.data(),
                                            comment_glyph.data() + comment_glyph.size());
    // The text box starts 35% of its height above the line's top: with a height of 20 and a top of
    // 100, at 93. Rounding puts it on whole pixels.
    list.AddText(font, height, ImVec2(std::round(x - size.x / 2), std::round(top - height * 0.35f)), muted,
                 comment_glyph.data(), comment_glyph.data() + comment_glyph.size());
}

} // namespace app::editor::layout
