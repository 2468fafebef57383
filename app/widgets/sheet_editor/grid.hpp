// The laid-out grid as it sits on screen this frame: both axes of the active
// sheet, where the scrolled content starts and which part of it shows, and
// what lies under a point. Pure arithmetic, no drawing; `scale` is screen
// pixels per grid pixel (1 on an ordinary display).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "app/widgets/sheet_editor/layout.hpp"
#include "app/widgets/sheet_editor/selection.hpp"

namespace app::widgets::sheet_editor::grid {

using core::workbook::CellRange;
using core::workbook::CellRef;
using layout::Axis;
using selection::Drag;

struct Point {
    float x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Rect {
    Point min, max;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Axes {
    Axis columns;
    Axis rows;
};

// Rows and columns laid out beyond grid_extent so that a cell is on the grid.
using Reach = std::pair<std::uint32_t, std::uint32_t>;
// The reach that holds the cell, up to the sheet's last row and column.
Reach reach_of(CellRef cell);

// The scroll offset along one axis that brings its items first..last into
// a view `size` pixels long, scrolled to `scroll`, past its header band of
// `header` pixels; none when they show already. Items the view cannot hold
// bring the first to the start; with `keep_shown` they move nothing while
// any of them shows.
std::optional<float> reveal_scroll(const layout::Axis& axis, std::uint32_t first, std::uint32_t last, float scroll,
                                   float size, float header, bool keep_shown);

// Both axes laid out over grid_extent, at least `reach`; a resize in
// progress shows its live size.
// `used`, when known, stands for the sheet's used area.
using Used = std::pair<std::uint32_t, std::uint32_t>;
Axes axes(const layout::Sheet& sheet, const std::optional<Drag>& drag, float scale = 1, Reach reach = {},
          std::optional<Used> used = std::nullopt);

// The axes of the last frame again while nothing they derive from changed:
// the sheet, its sizes and used area (through the editor's revision), the
// live drag and the scale. A long sheet lays out a million rows otherwise.
class AxesCache {
public:
    struct Key {
        const void* sheet = nullptr;
        std::size_t active = 0;
        std::uint64_t revision = 0;
        std::uint64_t generation = 0;
        std::size_t cells = 0;
        std::size_t sized = 0;
        std::optional<Drag> drag;
        float scale = 1;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct View {
        const Axis& columns;
        const Axis& rows;
    };
    // Built again too when `reach` goes past what the axes lay out (a jump
    // or a move past the last row or column brings the grid along) or when
    // `used` differs from the last call's.
    View get(const layout::Sheet& sheet, const Key& key, Reach reach = {}, std::optional<Used> used = std::nullopt);
    // A commit of one cell sets no size: axes of the sheet kept as of `from`
    // hold as of `to`, with its new cell count, unless its used area moved.
    void carry(const void* sheet, std::uint64_t from, std::uint64_t to, std::size_t cells);
    // Builds every call (the uncached comparison of the benchmark).
    bool enabled = true;

private:
    std::optional<Key> m_key;
    std::optional<Used> m_used;
    // Without the drag, and with it (the base with the dragged item moved).
    Axes m_base;
    Axis m_live;
    Axes m_uncached;
};

namespace hit {
struct Cell {
    std::uint32_t row = 0, column = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};
struct ColumnHeader {
    std::uint32_t column = 0;
    friend bool operator==(const ColumnHeader&, const ColumnHeader&) = default;
};
struct RowHeader {
    std::uint32_t row = 0;
    friend bool operator==(const RowHeader&, const RowHeader&) = default;
};
struct Corner {
    friend bool operator==(const Corner&, const Corner&) = default;
};
struct ColumnEdge {
    std::uint32_t column = 0;
    friend bool operator==(const ColumnEdge&, const ColumnEdge&) = default;
};
struct RowEdge {
    std::uint32_t row = 0;
    friend bool operator==(const RowEdge&, const RowEdge&) = default;
};
} // namespace hit
using Hit = std::variant<hit::Cell, hit::ColumnHeader, hit::RowHeader, hit::Corner, hit::ColumnEdge, hit::RowEdge>;

struct Geometry {
    const Axis* columns = nullptr;
    const Axis* rows = nullptr;
    // Screen point of the content's top-left corner as scrolled.
    Point origin;
    // The visible part in content coordinates; its minimum is the scroll offset.
    Rect viewport;
    float scale = 1;

    float header_width() const { return layout::row_header_width * scale; }
    float header_height() const { return layout::column_header_height * scale; }
    Hit hit(Point position) const;
    // The cell under the point without a header test, clamped to the laid-out cells.
    CellRef cell_at(Point position) const;
    Rect cell_rect(CellRef cell) const;
    Rect range_rect(const CellRange& range) const;
};

} // namespace app::widgets::sheet_editor::grid
