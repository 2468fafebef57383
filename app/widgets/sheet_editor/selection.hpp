// The sheet editor's selection, the pointer drag in progress on its grid,
// and the move rule both keyboard and pointer use. Every coordinate stays
// inside the sheet: rows 0 to 1,048,575, columns 0 to 16,383.
#pragma once

#include <cstdint>
#include <utility>

#include "core/workbook/cell.hpp"

namespace app::widgets::sheet_editor::selection {

using core::workbook::CellRange;
using core::workbook::CellRef;

// The position moved by the deltas, held inside the sheet.
std::pair<std::uint32_t, std::uint32_t> move_selection(std::uint32_t row, std::uint32_t column, std::int64_t rows,
                                                       std::int64_t columns);

struct Selection {
    // The active cell: edits, the formula field and the format bar use it.
    CellRef anchor;
    // The far corner: extension and drags move it; it is scrolled into view.
    CellRef cursor;

    // With `extend` only the cursor moves; otherwise the anchor moves and the cursor joins it.
    Selection moved(std::int64_t rows, std::int64_t columns, bool extend) const;
    CellRange range() const { return CellRange::of(anchor, cursor); }
    // Whole rows or columns from the anchor's to the cursor's.
    static Selection rows(std::uint32_t first, std::uint32_t last);
    static Selection columns(std::uint32_t first, std::uint32_t last);

    friend bool operator==(const Selection&, const Selection&) = default;
};

struct Drag {
    enum class Kind : std::uint8_t { Cells, Columns, Rows, ResizeColumn, ResizeRow };
    Kind kind = Kind::Cells;
    // The column or row the drag is anchored at or resizes.
    std::uint32_t index = 0;
    // The live width or height of a resize, in pixels.
    float size = 0;
    friend bool operator==(const Drag&, const Drag&) = default;
};

} // namespace app::widgets::sheet_editor::selection
