// The viewer's page geometry: one centred column of pages at a zoom and a
// quarter-turn view rotation, which pages a window shows, the zoom bounds and
// the window of pages kept cached. Pure functions; no GUI and no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace app::viewer {

inline constexpr float min_zoom = 0.25f;
inline constexpr float max_zoom = 5.0f;
inline constexpr float zoom_step = 1.2f;
inline constexpr float page_gap = 16.0f;
// Room beside the widest page when fitting to width, half on each side.
inline constexpr float fit_margin = 32.0f;

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Box {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// Quarter turns clockwise.
enum class Rotation : std::uint8_t { Deg0 = 0, Deg90 = 1, Deg180 = 2, Deg270 = 3 };

Rotation next(Rotation rotation);
float radians(Rotation rotation);
bool swaps_sides(Rotation rotation);
// A rectangle on the unrotated page of size `page` as it lies on the rotated page.
Box map_rect(Rotation rotation, Box box, Size page);

struct IndexRange {
    std::size_t first = 0;
    std::size_t end = 0; // one past the last
    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

struct PageLayout {
    std::vector<float> tops;
    std::vector<Size> sizes; // as displayed: zoomed, swapped for quarter turns
    float total_height = 0;
    float max_width = 0;

    // `pages` are unrotated sizes in points.
    PageLayout(std::span<const Size> pages, float zoom, Rotation rotation, float gap);

    // The page at height y: a height in the gap below a page belongs to it.
    std::size_t page_at(float y) const;
    // Never empty while there are pages, even for a window outside the column.
    IndexRange visible(float top, float bottom) const;
};

float clamp_zoom(float zoom);
float fit_width_zoom(float widest, float available);
IndexRange keep_window(IndexRange visible, std::size_t margin, std::size_t page_count);
// Device pixels per point in quarter steps, at least 0.25.
float texture_scale(float zoom, float pixels_per_point);

// A translation side panel's width range within `available` points: 300 up to
// 70 % of the room, never a range whose top is below its bottom, since a
// second panel may find less than 428 points left.
inline constexpr float side_panel_min = 300.0f;
struct WidthRange {
    float min = 0;
    float max = 0;
};
WidthRange side_panel_range(float available);
// The remembered width kept in range; a panel without one starts at 40 %.
float side_panel_width(float remembered, float available);

} // namespace app::viewer
