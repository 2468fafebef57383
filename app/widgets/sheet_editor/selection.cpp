/*
 * Computes where a selection goes when it is moved or set to whole rows or columns. Single moves
 * and extensions both go through move_selection, which clamps each coordinate on its own.
 */
#include "app/widgets/sheet_editor/selection.hpp"

#include <algorithm>

namespace app::widgets::sheet_editor::selection {
namespace {

using core::workbook::last_column;
using core::workbook::last_row;

std::uint32_t moved_by(std::uint32_t value, std::int64_t delta, std::uint32_t last) {
    // Signed 64-bit arithmetic keeps a move above the first row from wrapping: row 2 moved by -5
    // gives -3, clamped to 0.
    const std::int64_t target = std::int64_t(value) + delta;
    return std::uint32_t(std::clamp<std::int64_t>(target, 0, last));
}

} // namespace

std::pair<std::uint32_t, std::uint32_t> move_selection(std::uint32_t row, std::uint32_t column, std::int64_t rows,
                                                       std::int64_t columns) {
    // The model refuses cells past the sheet's edge, so the selection never reaches them.
    return {moved_by(row, rows, last_row), moved_by(column, columns, last_column)};
}

Selection Selection::moved(std::int64_t rows, std::int64_t columns, bool extend) const {
    // With the anchor in row 2 and the cursor in row 5, one step down extends the cursor to row 6,
    // or without extend puts both in row 3.
    const CellRef from = extend ? cursor : anchor;
    const auto [row, column] = move_selection(from.row, from.column, rows, columns);
    const CellRef to{row, column};
    return extend ? Selection{anchor, to} : Selection{to, to};
}

Selection Selection::rows(std::uint32_t first, std::uint32_t last) {
    return {{std::min(first, last_row), 0}, {std::min(last, last_row), last_column}};
}

Selection Selection::columns(std::uint32_t first, std::uint32_t last) {
    return {{0, std::min(first, last_column)}, {last_row, std::min(last, last_column)}};
}

} // namespace app::widgets::sheet_editor::selection
