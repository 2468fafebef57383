// The editor's pages on screen. Print layout sets pages of the section's
// size left to right in a fixed number of columns, then top to bottom, 24 px
// apart; web layout is one sheet as wide as the view and as tall as the text.
// Lengths are pixels relative to the grid's origin unless an origin is
// passed; one point is 1.3333334 × zoom pixels, so the page breaks, made in
// points, do not depend on the zoom. The paper and corner marks are returned
// as shapes for a painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/document/page.hpp"

namespace app::editor::page {

inline constexpr float px_per_point = 1.3333334f;
inline constexpr float gap = 24; // between pages, in pixels at every zoom

struct Point {
    float x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    Point min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PageGrid {
    core::document::PageSetup setup;
    std::size_t columns = 1; // pages per row in print layout; 0 counts as 1
    float zoom = 1;
    float view_width = 0; // web layout's sheet width
    bool web = false;

    float k() const { return px_per_point * zoom; } // pixels per point
    Point page_size() const { return {setup.width * k(), setup.height * k()}; }
    Point pitch() const;
    // How many pages fit side by side in `width`; at least 1.
    std::size_t columns_for(float width) const;
    Point page_origin(std::size_t page) const;
    float content_width() const;
    float content_height() const; // infinite in web layout
    Point content_origin(std::size_t page) const;
    // The grid's extent for `pages` pages; web layout: the view's width by
    // the text's height plus the sheet's margins.
    Point size(std::size_t pages, float text_height = 0) const;
    // The page under a point, clamped into the grid; 0 without pages.
    std::size_t page_at(Point at, std::size_t pages) const;
    Rect page_rect(Point origin, std::size_t page, float text_height = 0) const;

private:
    std::size_t cols() const { return columns == 0 ? 1 : columns; }
};

struct Shape {
    Rect rect;
    Rgba fill;           // a = 0: none
    Rgba stroke;         // a = 0: none
    float stroke_width = 0; // drawn outside the rectangle
    float blur = 0;      // a soft edge this wide (the shadow)
};

// Shadow, white sheet and border, in painting order.
std::vector<Shape> page_shapes(Rect page, Rgba border);

struct Segment {
    Point from, to;
    Rgba colour;
    float width = 1;
};

// Two strokes of `length` running outward from each corner of the content
// area: top-left, top-right, bottom-left, bottom-right, horizontal first.
std::vector<Segment> corner_marks(Rect content, Rgba colour, float length);

// The pages whose rectangles meet `clip` (touching counts), ascending; web layout: page 0.
std::vector<std::size_t> visible_pages(const PageGrid& grid, Point origin, Rect clip, std::size_t pages);

} // namespace app::editor::page
