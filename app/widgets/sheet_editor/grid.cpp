/*
 * Turns column and row sizes into pixel positions and screen points back into cells, headers and
 * edges. The axes are built from a sheet, optionally with the live size of a drag, and AxesCache
 * keeps them between frames, since building them walks every laid-out row and column. Geometry
 * combines a pair of axes with the scrolled origin and the viewport. Positions on an axis start
 * after the header band, so screen conversions add or subtract the header size. The views that the
 * cache returns refer to its own members and hold until its next call.
 */
#include "app/widgets/sheet_editor/grid.hpp"

#include <algorithm>

namespace app::widgets::sheet_editor::grid {

// Counts, not indices: row 0 needs a reach of 1. Clamping before adding 1 also keeps the sum from
// wrapping round.
Reach reach_of(CellRef cell) {
    return {std::min(cell.row, core::workbook::last_row) + 1, std::min(cell.column, core::workbook::last_column) + 1};
}

// The header band covers the first `header` pixels of the view, so an item shows whole when its
// start is at least `scroll` and header + end is at most scroll + size. With header 20, size 100
// and scroll 0, an item from 90 to 110 ends at 130 and needs a scroll of 30.
std::optional<float> reveal_scroll(const layout::Axis& axis, std::uint32_t first, std::uint32_t last, float scroll,
                                   float size, float header, bool keep_shown) {
    const float from = axis.start(first), to = header + axis.end(last);
    const bool fits = to - from <= size;
    if (keep_shown && !fits && from + header < scroll + size && to > scroll + header)
        return std::nullopt;
    float target = scroll;
    if (from < scroll)
        target = from;
    else if (to > scroll + size)
        target = std::min(from, to - size);
    return target == scroll ? std::nullopt : std::optional<float>(target);
}

Axes axes(const layout::Sheet& sheet, const std::optional<Drag>& drag, float scale, Reach reach,
          std::optional<Used> used) {
    // Used and Reach both put rows first; Axes puts columns first.
    const auto [laid_rows, laid_columns] = used ? layout::grid_extent(*used) : layout::grid_extent(sheet);
    const std::uint32_t rows = std::max(laid_rows, reach.first);
    const std::uint32_t columns = std::max(laid_columns, reach.second);
    // A dragged size is already in screen pixels and is taken as it is, while the sheet's sizes
    // are multiplied by the scale.
    const auto live = [&](Drag::Kind kind, std::uint32_t index) -> std::optional<float> {
        if (drag && drag->kind == kind && drag->index == index)
            return drag->size;
        return std::nullopt;
    };
    return {
        Axis::build(columns,
                    [&](std::uint32_t c) {
                        return live(Drag::Kind::ResizeColumn, c).value_or(layout::column_pixels(sheet, c) * scale);
                    }),
        Axis::build(rows,
                    [&](std::uint32_t r) {
                        return live(Drag::Kind::ResizeRow, r).value_or(layout::row_pixels(sheet, r) * scale);
                    }),
    };
}

namespace {

// The axis with one item at `size`: the edges after it move by the difference.
Axis resized(const Axis& base, std::uint32_t index, float size) {
    Axis axis = base;
    if (index >= axis.count())
        return axis;
    const float delta = std::max(size, 0.0f) - (base.end(index) - base.start(index));
    for (std::uint32_t i = index + 1; i < axis.count(); ++i)
        axis.edges[i] += delta;
    axis.total += delta;
    return axis;
}

} // namespace

AxesCache::View AxesCache::get(const layout::Sheet& sheet, const Key& key, Reach reach, std::optional<Used> used) {
    if (!enabled) {
        m_uncached = axes(sheet, key.drag, key.scale, reach, used);
        return {m_uncached.columns, m_uncached.rows};
    }
    // The base is kept without the drag, so a resize costs one shifted copy of one axis per frame
    // and not a new layout of both.
    Key base = key;
    base.drag.reset();
    // A smaller reach does not rebuild: longer axes serve it as well.
    const bool short_of = reach.first > m_base.rows.count() || reach.second > m_base.columns.count();
    if (!m_key || !(*m_key == base) || m_used != used || short_of) {
        m_base = axes(sheet, std::nullopt, key.scale, reach, used);
        m_key = base;
        m_used = used;
    }
    if (key.drag && key.drag->kind == Drag::Kind::ResizeColumn) {
        m_live = resized(m_base.columns, key.drag->index, key.drag->size);
        return {m_live, m_base.rows};
    }
    if (key.drag && key.drag->kind == Drag::Kind::ResizeRow) {
        m_live = resized(m_base.rows, key.drag->index, key.drag->size);
        return {m_base.columns, m_live};
    }
    return {m_base.columns, m_base.rows};
}

void AxesCache::carry(const void* sheet, std::uint64_t from, std::uint64_t to, std::size_t cells) {
    // With any other sheet or revision the key stays as it is, and the next get builds anew.
    if (m_key && m_key->sheet == sheet && m_key->revision == from) {
        m_key->revision = to;
        m_key->cells = cells;
    }
}

Hit Geometry::hit(Point position) const {
    const float x = position.x - origin.x - header_width();
    const float y = position.y - origin.y - header_height();
    const float reach = layout::edge_tolerance * scale;
    // viewport.min is the scroll offset, so a smaller coordinate lies under a header band: with
    // origin -100, scroll 100 and a header of 40, screen x 30 gives 90, which is left of 100.
    // Edges are tested before headers, which would otherwise take their points.
    if (y < viewport.min.y) {
        if (x < viewport.min.x)
            return hit::Corner{};
        if (auto edge = columns->edge_near(x, reach))
            return hit::ColumnEdge{*edge};
        return hit::ColumnHeader{columns->index_at(x)};
    }
    if (x < viewport.min.x) {
        if (auto edge = rows->edge_near(y, reach))
            return hit::RowEdge{*edge};
        return hit::RowHeader{rows->index_at(y)};
    }
    return hit::Cell{rows->index_at(y), columns->index_at(x)};
}

CellRef Geometry::cell_at(Point position) const {
    return {rows->index_at(position.y - origin.y - header_height()),
            columns->index_at(position.x - origin.x - header_width())};
}

Rect Geometry::cell_rect(CellRef cell) const {
    const float x = origin.x + header_width();
    const float y = origin.y + header_height();
    return {{x + columns->start(cell.column), y + rows->start(cell.row)},
            {x + columns->end(cell.column), y + rows->end(cell.row)}};
}

Rect Geometry::range_rect(const CellRange& range) const {
    const Rect a = cell_rect(range.start);
    const Rect b = cell_rect(range.end);
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

} // namespace app::widgets::sheet_editor::grid
