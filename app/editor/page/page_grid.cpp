/*
 * Works out where pages lie on screen and which of them a point or a clip rectangle meets. Page
 * sizes scale with the zoom while the gap does not, and pitch, the step from one page to the next,
 * joins the two; placing, measuring and hit testing all build on it, so they must change together.
 * Web layout takes an early exit in the methods that place or measure pages. The free functions
 * return plain shapes, strokes and indices and draw nothing.
 */
#include "app/editor/page/page_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::editor::page {

Point PageGrid::pitch() const {
    Point size = page_size();
    return {size.x + gap, size.y + gap};
}

std::size_t PageGrid::columns_for(float width) const {
    // Room is kept for a gap on the outer sides too: two pages 800 px wide need 2 × 824 + 24 =
    // 1672 px. A view too narrow for one page gives a value below 1, which must not reach the
    // cast.
    float fit = std::floor((width - gap) / (page_size().x + gap));
    return fit >= 1 ? static_cast<std::size_t>(fit) : 1;
}

Point PageGrid::page_origin(std::size_t page) const {
    if (web)
        return {};
    Point p = pitch();
    // With 3 columns, page 7 lands in column 1 of row 2, both counted from 0.
    return {static_cast<float>(page % cols()) * p.x, static_cast<float>(page / cols()) * p.y};
}

float PageGrid::content_width() const {
    // The 96 is the 48 px margin of content_origin taken on both sides. The floor of 1 keeps the
    // width positive when margins use up the whole sheet.
    if (web)
        return std::max(view_width - 96 * zoom, 1.0f);
    return std::max((setup.width - setup.margin_left - setup.margin_right) * k(), 1.0f);
}

float PageGrid::content_height() const {
    if (web)
        return std::numeric_limits<float>::infinity();
    return std::max((setup.height - setup.margin_top - setup.margin_bottom) * k(), 1.0f);
}

Point PageGrid::content_origin(std::size_t page) const {
    if (web)
        return {48 * zoom, 48 * zoom};
    Point origin = page_origin(page);
    return {origin.x + setup.margin_left * k(), origin.y + setup.margin_top * k()};
}

Point PageGrid::size(std::size_t pages, float text_height) const {
    if (web)
        return {view_width, text_height + 96 * zoom};
    std::size_t n = std::max<std::size_t>(pages, 1);
    // Fewer pages than columns make the grid only as wide as those pages. Rows round up, so 7
    // pages in 3 columns take 3, and the gap after the last column and row is taken off again.
    std::size_t c = std::min(n, cols());
    std::size_t rows = (n + c - 1) / c;
    Point p = pitch();
    return {static_cast<float>(c) * p.x - gap, static_cast<float>(rows) * p.y - gap};
}

std::size_t PageGrid::page_at(Point at, std::size_t pages) const {
    // Leaving early without pages also keeps pages - 1 below from wrapping around.
    if (web || pages == 0)
        return 0;
    Point p = pitch();
    // A point in a gap belongs to the page left of it or above it, since a pitch includes the gap
    // that follows.
    float col = std::clamp(std::floor(at.x / p.x), 0.0f, static_cast<float>(cols() - 1));
    float row = std::max(std::floor(at.y / p.y), 0.0f);
    // Far below the grid the row count may pass what a size_t holds.
    float index = row * static_cast<float>(cols()) + col;
    // Empty places in the last row give the last page: with 7 pages in 3 columns, column 2 of row
    // 2 is index 8 and returns 6.
    if (index >= static_cast<float>(pages - 1))
        return pages - 1;
    return static_cast<std::size_t>(index);
}

Rect PageGrid::page_rect(Point origin, std::size_t page, float text_height) const {
    if (web)
        return {origin, {origin.x + view_width, origin.y + text_height + 96 * zoom}};
    Point at = page_origin(page);
    Point size = page_size();
    Point min{origin.x + at.x, origin.y + at.y};
    return {min, {min.x + size.x, min.y + size.y}};
}

std::vector<Shape> page_shapes(Rect page, Rgba border) {
    // The shadow sits 2 px lower than the sheet, whose opaque white then hides all but its rim.
    Rect shadow{{page.min.x, page.min.y + 2}, {page.max.x, page.max.y + 2}};
    return {
        {shadow, {0, 0, 0, 28}, {0, 0, 0, 0}, 0, 12},
        {page, {255, 255, 255, 255}, {0, 0, 0, 0}, 0, 0},
        {page, {0, 0, 0, 0}, border, 1, 0},
    };
}

std::vector<Segment> corner_marks(Rect content, Rgba colour, float length) {
    const Point corners[] = {content.min, {content.max.x, content.min.y}, {content.min.x, content.max.y}, content.max};
    // Paired with the corners by index, so both lists must keep the same order. A top-left corner
    // at (100, 50) with length 10 gives strokes to (90, 50) and (100, 40).
    const Point outward[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<Segment> out;
    for (int i = 0; i < 4; ++i) {
        Point c = corners[i];
        out.push_back({c, {c.x + outward[i].x * length, c.y}, colour, 1});
        out.push_back({c, {c.x, c.y + outward[i].y * length}, colour, 1});
    }
    return out;
}

std::vector<std::size_t> visible_pages(const PageGrid& grid, Point origin, Rect clip, std::size_t pages) {
    if (grid.web)
        return {0};
    std::vector<std::size_t> out;
    if (pages == 0)
        return out;
    // Only the rows the clip meets are tried, so a long document costs what is on screen.
    Point pitch = grid.pitch();
    // Must treat 0 columns as page_origin does, or the starting index would belong to another row.
    std::size_t columns = grid.columns == 0 ? 1 : grid.columns;
    // Starts one row early to be on the generous side; the overlap test below drops what does not
    // meet the clip. A clip above the grid gives a negative row, which becomes 0 before the cast.
    float first_row = std::floor((clip.min.y - origin.y) / pitch.y) - 1;
    std::size_t row = first_row > 0 ? static_cast<std::size_t>(first_row) : 0;
    for (std::size_t i = row * columns; i < pages; ++i) {
        Rect r = grid.page_rect(origin, i);
        // Page tops never move up as the index grows, so no later page can meet the clip either.
        if (r.min.y > clip.max.y)
            break;
        if (r.min.x <= clip.max.x && clip.min.x <= r.max.x && r.min.y <= clip.max.y && clip.min.y <= r.max.y)
            out.push_back(i);
    }
    return out;
}

} // namespace app::editor::page
