/*
 * Turns row and column sizes into running pixel offsets, so that finding the item under a position
 * is a binary search. An axis keeps each item's start and the total, which closes the last item;
 * visible ranges and edge hits both go through the same position lookup. The rest converts between
 * stored sizes and pixels, and decides how many rows and columns to lay out from the cells that
 * hold something.
 */
#include "app/widgets/sheet_editor/layout.hpp"

#include <algorithm>
#include <cmath>

namespace app::widgets::sheet_editor::layout {

Axis Axis::build(std::uint32_t count, const std::function<float(std::uint32_t)>& size) {
    Axis axis;
    axis.edges.resize(count);
    float sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        axis.edges[i] = sum;
        // Negative sizes count as zero, which keeps the offsets in ascending order for the binary
        // search.
        sum += std::max(size(i), 0.0f);
    }
    axis.total = sum;
    return axis;
}

float Axis::start(std::uint32_t index) const { return index < edges.size() ? edges[index] : total; }

// The largest index is passed on as it is, since adding one would wrap to 0 and give the first
// start.
float Axis::end(std::uint32_t index) const { return start(index == UINT32_MAX ? index : index + 1); }

std::uint32_t Axis::index_at(float position) const {
    if (edges.empty())
        return 0;
    // Of items sharing a start the last wins: sizes 10, 0, 20 start at 0, 10, 10, and position 10
    // gives item 2, passing over the empty one. Positions outside the axis clamp to its first or
    // last item.
    const auto k = std::uint32_t(std::upper_bound(edges.begin(), edges.end(), position) - edges.begin());
    return std::min(k == 0 ? 0 : k - 1, count() - 1);
}

std::pair<std::uint32_t, std::uint32_t> Axis::visible(float from, float to) const {
    if (edges.empty())
        return {0, 0};
    // The second value is one past the last visible item.
    return {index_at(from), std::min(index_at(to) + 1, count())};
}

std::optional<std::uint32_t> Axis::edge_near(float position, float tolerance) const {
    if (edges.empty())
        return std::nullopt;
    const std::uint32_t i = index_at(position);
    if (std::abs(end(i) - position) <= tolerance)
        return i;
    // A hit just after an edge belongs to the item before it, even one of zero size.
    if (i > 0 && std::abs(start(i) - position) <= tolerance)
        return i - 1;
    return std::nullopt;
}

float column_pixels(const Sheet& sheet, std::uint32_t column) {
    return sheet.column_width(column).value_or(sheet.default_column_width) * 7 + 5;
}

float row_pixels(const Sheet& sheet, std::uint32_t row) {
    return sheet.row_height(row).value_or(sheet.default_row_height) * 1.6f;
}

std::pair<std::uint32_t, std::uint32_t> grid_extent(std::pair<std::uint32_t, std::uint32_t> used) {
    const auto laid = [](std::uint32_t count, std::uint64_t margin, std::uint64_t least, std::uint64_t limit) {
        // 180 used rows give 230, 100 give the least, 200.
        return std::uint32_t(std::min(std::max(std::uint64_t(count) + margin, least), limit));
    };
    return {laid(used.first, 50, 200, std::uint64_t(core::workbook::last_row) + 1),
            laid(used.second, 10, 26, std::uint64_t(core::workbook::last_column) + 1)};
}

std::pair<std::uint32_t, std::uint32_t> used_extent(const Sheet& sheet) {
    const auto& cells = sheet.cells;
    std::uint32_t rows = 0, columns = 0;
    auto it = cells.begin();
    while (it != cells.end()) {
        const std::uint32_t row = it->first.row;
        // Jumps to the next row's first cell, so blank cells at a row's end cost only the backward
        // scan.
        const auto next = row == core::workbook::last_row ? cells.end() : cells.lower_bound({row + 1, 0});
        // From the row's end: its last cell that holds something, if any.
        for (auto back = next; back != it;) {
            --back;
            if (!back->second.is_blank()) {
                rows = row + 1;
                columns = std::max(columns, back->first.column + 1);
                break;
            }
        }
        it = next;
    }
    return {rows, columns};
}

std::pair<std::uint32_t, std::uint32_t> grid_extent(const Sheet& sheet) { return grid_extent(used_extent(sheet)); }

// Inverse of column_pixels from 12 pixels up; anything narrower becomes 1 character.
float width_characters(float pixels) { return (std::max(pixels, 12.0f) - 5) / 7; }

float height_points(float pixels) { return std::max(pixels, 8.0f) / 1.6f; }

} // namespace app::widgets::sheet_editor::layout
