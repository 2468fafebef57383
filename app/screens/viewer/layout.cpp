/*
 * Works out where pages lie in a single scrolling column and turns heights back into page indexes.
 * PageLayout does the work once in its constructor, filling parallel lists of tops and displayed
 * sizes that page_at and visible then search. The remaining functions are independent arithmetic
 * for rotation, zoom, cache windows and panel widths.
 */
#include "app/screens/viewer/layout.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::viewer {

Rotation next(Rotation rotation) {
    // The remainder wraps the last turn to the first: Deg270 is 3, and (3 + 1) % 4 gives Deg0.
    return static_cast<Rotation>((static_cast<std::uint8_t>(rotation) + 1) % 4);
}

float radians(Rotation rotation) {
    return static_cast<float>(static_cast<std::uint8_t>(rotation)) * std::numbers::pi_v<float> / 2.0f;
}

bool swaps_sides(Rotation rotation) {
    return rotation == Rotation::Deg90 || rotation == Rotation::Deg270;
}

namespace {
std::pair<float, float> map_point(Rotation rotation, float x, float y, Size page) {
    switch (rotation) {
    case Rotation::Deg90:
        // On a page 100 wide and 200 high, the point (10, 20) goes to (180, 10).
        return {page.height - y, x};
    case Rotation::Deg180:
        return {page.width - x, page.height - y};
    case Rotation::Deg270:
        return {y, page.width - x};
    case Rotation::Deg0:
        break;
    }
    return {x, y};
}
} // namespace

Box map_rect(Rotation rotation, Box box, Size page) {
    auto [ax, ay] = map_point(rotation, box.min_x, box.min_y, page);
    auto [bx, by] = map_point(rotation, box.max_x, box.max_y, page);
    // Turning can make the old minimum corner the larger one, so the corners are sorted again.
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

PageLayout::PageLayout(std::span<const Size> pages, float zoom, Rotation rotation, float gap) {
    tops.reserve(pages.size());
    sizes.reserve(pages.size());
    // The column opens and closes with a gap: heights 100 and 50 with gap 16 give tops 16 and 132
    // and a total of 198.
    float y = gap;
    for (const Size& page : pages) {
        Size shown{page.width * zoom, page.height * zoom};
        if (swaps_sides(rotation))
            std::swap(shown.width, shown.height);
        tops.push_back(y);
        sizes.push_back(shown);
        y += shown.height + gap;
        // fmax keeps the old value when the width is NaN.
        max_width = std::fmax(max_width, shown.width);
    }
    total_height = y;
}

std::size_t PageLayout::page_at(float y) const {
    // Counts the tops at or above y, which relies on tops being ascending; the page is the last
    // one counted, and heights above the first page give page 0.
    auto above = static_cast<std::size_t>(std::upper_bound(tops.begin(), tops.end(), y) - tops.begin());
    return above == 0 ? 0 : above - 1;
}

IndexRange PageLayout::visible(float top, float bottom) const {
    if (tops.empty())
        return {};
    return {page_at(top), page_at(bottom) + 1};
}

float clamp_zoom(float zoom) {
    return std::min(std::max(zoom, min_zoom), max_zoom);
}

float fit_width_zoom(float widest, float available) {
    // Written as a negation so that NaN also takes this branch.
    if (!(widest > 0))
        return 1.0f;
    return clamp_zoom((available - fit_margin) / widest);
}

IndexRange keep_window(IndexRange visible, std::size_t margin, std::size_t page_count) {
    // The comparison keeps the unsigned subtraction from wrapping below zero.
    std::size_t first = visible.first > margin ? visible.first - margin : 0;
    std::size_t end = std::min(visible.end + margin, page_count);
    return {first, end};
}

float texture_scale(float zoom, float pixels_per_point) {
    // Rounds up, so 1.1 becomes 1.25.
    return std::max(std::ceil(zoom * pixels_per_point * 4.0f) / 4.0f, 0.25f);
}

WidthRange side_panel_range(float available) {
    return {side_panel_min, std::max(0.7f * available, side_panel_min)};
}

float side_panel_width(float remembered, float available) {
    auto range = side_panel_range(available);
    float wanted = remembered > 0 ? remembered : 0.4f * available;
    // std::clamp needs its lower bound not above its upper one, which side_panel_range ensures.
    return std::clamp(wanted, range.min, range.max);
}

} // namespace app::viewer
