// How tall a table's rows are drawn: a row height in a table is a least
// height, and rows of height 0 are common where the text sets it.
#include <algorithm>

#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation::table {

std::vector<std::int64_t> laid_rows(const SlideTable& table, const TextHeight& text_height) {
    std::vector<std::int64_t> rows;
    rows.reserve(table.rows.size());
    for (const auto& row : table.rows)
        rows.push_back(std::max<std::int64_t>(row.height, 0));
    const std::size_t columns = table.columns.size();
    const auto width_of = [&](std::size_t column, std::uint64_t span) {
        std::int64_t width = 0;
        for (std::size_t c = column; c < columns && c - column < std::max<std::uint64_t>(span, 1); ++c)
            width = saturate(double(width) + double(std::max<std::int64_t>(table.columns[c], 0)));
        return width;
    };
    // Cells of one row first, so that a spanning cell grows only what they leave short.
    for (const bool spanning : {false, true})
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            for (std::size_t c = 0; c < table.rows[r].cells.size() && c < columns; ++c) {
                const TableCell& cell = table.rows[r].cells[c];
                const std::size_t last = r + std::min<std::uint64_t>(std::max<std::uint64_t>(cell.row_span, 1), rows.size() - r) - 1;
                if (cell.merged || (last > r) != spanning)
                    continue;
                const std::int64_t need = text_height(cell, width_of(c, cell.grid_span));
                std::int64_t have = 0;
                for (std::size_t k = r; k <= last; ++k)
                    have = saturate(double(have) + double(rows[k]));
                if (need > have)
                    rows[last] = saturate(double(rows[last]) + double(need - have));
            }
    return rows;
}

} // namespace core::document::presentation::table
