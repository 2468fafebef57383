/*
 * Carries one sheet's stored state through an insertion or removal of rows or columns.
 * Sheet::reshape asks the structure functions where a cell, range, index or span lands and drops
 * what has no new place. It moves keys and positions but leaves formula texts as they are, so
 * Workbook::shift_unblocked rewrites those first and calls this afterwards.
 */
#include "core/workbook/workbook.hpp"

#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

// Each entry keyed by a cell moves with its node, or goes: no entry is made
// anew, so a shift allocates nothing per cell.
template <typename Container>
void move_keys(Container& container, const structure::Shift& shift) {
    // A second container is needed because a moved key may equal one still waiting: with a row
    // inserted at 2, row 2 becomes 3 while the old row 3 is still there.
    Container out;
    if constexpr (requires { out.reserve(container.size()); })
        out.reserve(container.size());
    while (!container.empty()) {
        auto node = container.extract(container.begin());
        // A node handle gives write access to the key, which an iterator does not: maps offer it
        // as key(), sets as value().
        CellRef* key = nullptr;
        if constexpr (requires { node.key(); })
            key = &node.key();
        else
            key = &node.value();
        if (auto moved = structure::cell(*key, shift)) {
            *key = *moved;
            // The shift keeps the order of what stays: ordered ones take the end.
            if constexpr (requires { out.insert(out.end(), std::move(node)); })
                out.insert(out.end(), std::move(node));
            else
                out.insert(std::move(node));
        }
    }
    container = std::move(out);
}

template <typename Value>
std::map<std::uint32_t, Value> moved_indexes(const std::map<std::uint32_t, Value>& sizes,
                                             const structure::Shift& shift, std::uint32_t limit) {
    std::map<std::uint32_t, Value> out;
    for (const auto& [index, size] : sizes)
        if (auto moved = structure::point(index, limit, shift))
            out.emplace(*moved, size);
    return out;
}

// Column entries of the file (first, last and what they set), each kept
// with its span moved.
template <typename Entry>
std::vector<Entry> moved_spans(const std::vector<Entry>& entries, const structure::Shift& shift) {
    std::vector<Entry> out;
    for (Entry entry : entries)
        if (auto span = structure::span(entry.first, entry.last, structure::column_limit, shift)) {
            entry.first = span->first;
            entry.last = span->second;
            out.push_back(entry);
        }
    return out;
}

} // namespace

void Sheet::reshape(const structure::Shift& shift) {
    const auto moved_point = [&](std::uint32_t point) {
        return structure::point(point, shift.columns ? structure::column_limit : structure::row_limit, shift);
    };
    if (shift.columns)
        cells.move_columns(moved_point);
    else
        cells.move_rows(moved_point);
    move_keys(formula_text, shift);
    move_keys(shared_member, shift);
    // A group whose members are all removed stays with an empty list, so readers must test for
    // that before taking its front, as shift_unblocked does.
    for (auto& [index, members] : shared_groups) {
        std::vector<CellRef> kept;
        for (const CellRef& ref : members)
            if (auto moved = structure::cell(ref, shift))
                kept.push_back(*moved);
        members = std::move(kept);
    }
    std::vector<CellRange> ranges;
    for (const CellRange& range : array_ranges)
        if (auto moved = structure::range(range, shift))
            ranges.push_back(*moved);
    array_ranges = std::move(ranges);
    // A merge cut down to one cell, such as A1:B1 losing column B, is dropped.
    std::vector<CellRange> merges;
    for (const CellRange& range : merged)
        if (auto moved = structure::range(range, shift); moved && moved->area() > 1)
            merges.push_back(*moved);
    merged = std::move(merges);
    move_keys(array_cells, shift);
    move_keys(stale_cells, shift);
    move_keys(restyled, shift);
    move_keys(computed, shift);
    move_keys(edits, shift);
    // Only sizes and styles along the shifted axis move. Edits and file entries are moved
    // separately, so edits still win on lookup.
    if (shift.columns) {
        column_width_edits = moved_indexes(column_width_edits, shift, structure::column_limit);
        column_widths = moved_spans(column_widths, shift);
        column_style_edits = moved_indexes(column_style_edits, shift, structure::column_limit);
        column_styles = moved_spans(column_styles, shift);
    } else {
        row_heights = moved_indexes(row_heights, shift, structure::row_limit);
        row_height_edits = moved_indexes(row_height_edits, shift, structure::row_limit);
    }
}

} // namespace core::workbook
