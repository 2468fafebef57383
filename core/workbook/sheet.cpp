/*
 * Answers lookups on a single sheet, restyles its cells and gives shift blockers their names. Row
 * heights, column widths and column styles each come in two layers, and a lookup tries the edits
 * before the other entries. Cells are sparse: a position without an entry reads as null or empty
 * text, and restyle adds or erases entries to match.
 */
#include "core/workbook/workbook.hpp"

#include <algorithm>

namespace core::workbook {

// The spelled-out return type matters: a deduced one would return a copy and leave the reference
// dangling.
const std::string& Origin::part() const {
    return std::visit([](const auto& origin) -> const std::string& { return origin.part; }, value);
}

Sheet Sheet::empty(std::string name, Origin origin) {
    Sheet sheet;
    sheet.name = std::move(name);
    sheet.origin = std::move(origin);
    return sheet;
}

const Cell* Sheet::cell(CellRef ref) const {
    auto it = cells.find(ref);
    return it == cells.end() ? nullptr : &it->second;
}

std::string Sheet::display(CellRef ref) const {
    const Cell* found = cell(ref);
    return found ? found->display(date1904) : std::string();
}

std::optional<float> Sheet::row_height(std::uint32_t row) const {
    if (auto it = row_height_edits.find(row); it != row_height_edits.end())
        return it->second;
    if (auto it = row_heights.find(row); it != row_heights.end())
        return it->second;
    return std::nullopt;
}

// Entries are spans with both ends included, and the first one covering the column wins.
std::optional<float> Sheet::column_width(std::uint32_t column) const {
    if (auto it = column_width_edits.find(column); it != column_width_edits.end())
        return it->second;
    for (const ColumnWidth& entry : column_widths)
        if (entry.first <= column && column <= entry.last)
            return entry.width;
    return std::nullopt;
}

std::optional<std::uint32_t> Sheet::column_style(std::uint32_t column) const {
    if (auto it = column_style_edits.find(column); it != column_style_edits.end())
        return it->second;
    for (const ColumnStyle& entry : column_styles)
        if (entry.first <= column && column <= entry.last)
            return entry.style;
    return std::nullopt;
}

// Cells of an array range are refused, as are positions past the last row or column. Merges play
// no part here.
bool Sheet::is_editable(CellRef ref) const {
    if (ref.row > last_row || ref.column > last_column)
        return false;
    return std::ranges::none_of(array_ranges, [&](const CellRange& range) { return range.contains(ref); });
}

// The top-left cell is not covered by its own merge: for A1:B2, B1 gives the range and A1 gives
// none.
std::optional<CellRange> Sheet::merge_covering(CellRef ref) const {
    for (const CellRange& range : merged)
        if (range.contains(ref) && ref != range.start)
            return range;
    return std::nullopt;
}

// Returns counts, not indexes: a lone filled cell at row 4, column 2 gives {5, 3}. Cells that hold
// only a style do not extend it.
std::pair<std::uint32_t, std::uint32_t> Sheet::used_range() const {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    for (const auto& [ref, cell] : cells) {
        if (cell.is_blank())
            continue;
        rows = std::max(rows, ref.row + 1);
        columns = std::max(columns, ref.column + 1);
    }
    return {rows, columns};
}

void Sheet::restyle(std::uint32_t row, std::uint32_t column, std::optional<std::uint32_t> style,
                    std::optional<std::string> number_format) {
    const CellRef ref{row, column};
    auto it = cells.find(ref);
    if (it == cells.end()) {
        // Clearing the style of a cell that does not exist changes nothing, so it is not recorded
        // in restyled either.
        if (!style)
            return;
        Cell cell;
        cell.style = style;
        cell.number_format = std::move(number_format);
        cells.emplace(ref, std::move(cell));
    } else {
        it->second.style = style;
        it->second.number_format = std::move(number_format);
        // A blank cell without a style need not be stored. Its position still goes into restyled
        // below.
        if (!style && it->second.is_blank())
            cells.erase(it);
    }
    // Ranges are restyled in row-major order: the end is the usual place.
    restyled.insert(restyled.end(), ref);
}

namespace structure {

// The blocker's value indexes the table, so the names must stand in the order of the enumerators.
std::string_view blocker_name(ShiftBlocker blocker) {
    static constexpr std::string_view names[] = {
        "Table",     "Drawing",  "Comments",  "PivotTable", "Chart",
        "ArrayFormula", "DataTable", "Extension", "Overflow", "UnreadableFormula",
    };
    return names[static_cast<std::size_t>(blocker)];
}

} // namespace structure
} // namespace core::workbook
