// Where the grid's columns and rows lie: stored sizes (characters, points)
// turned into pixel offsets, how many of each are laid out, and lookups by
// position. Pure arithmetic, no drawing; positions are the axis's own pixels
// (0 = the start of item 0).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/workbook/workbook.hpp"

namespace app::widgets::sheet_editor::layout {

using core::workbook::Sheet;

// The bands of row numbers and column letters, and the reach for grabbing an edge.
inline constexpr float row_header_width = 52;
inline constexpr float column_header_height = 24;
inline constexpr float edge_tolerance = 4;

// One direction of the grid: the start of every item and the end of the last.
struct Axis {
    std::vector<float> edges;
    float total = 0;

    // Running sums of `size(i)` pixels for items 0..count-1, negative sizes as 0.
    static Axis build(std::uint32_t count, const std::function<float(std::uint32_t)>& size);

    std::uint32_t count() const { return std::uint32_t(edges.size()); }
    // Edge i, or the total past the last item.
    float start(std::uint32_t index) const;
    float end(std::uint32_t index) const;
    // The item containing the position, clamped to the first and last; 0 without items.
    std::uint32_t index_at(float position) const;
    // Half-open range of the items overlapping from..to; (0, 0) without items.
    std::pair<std::uint32_t, std::uint32_t> visible(float from, float to) const;
    // The item whose end edge lies within the tolerance of the position.
    std::optional<std::uint32_t> edge_near(float position, float tolerance) const;
};

// Stored or default sizes, in pixels at one pixel per point.
float column_pixels(const Sheet& sheet, std::uint32_t column);
float row_pixels(const Sheet& sheet, std::uint32_t row);
// Rows and columns laid out: the used area plus 50 rows and 10 columns, at
// least 200 × 26, never more than the sheet can hold.
// Sheet::used_range read from each row's end, a step a row rather than a
// step a cell: the grid lays a long sheet out again after every edit.
std::pair<std::uint32_t, std::uint32_t> used_extent(const Sheet& sheet);
std::pair<std::uint32_t, std::uint32_t> grid_extent(const Sheet& sheet);
std::pair<std::uint32_t, std::uint32_t> grid_extent(std::pair<std::uint32_t, std::uint32_t> used);

// Pixel sizes back to stored units, with the grid's lower limits.
float width_characters(float pixels);
float height_points(float pixels);

} // namespace app::widgets::sheet_editor::layout
