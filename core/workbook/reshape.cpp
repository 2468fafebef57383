#include "core/workbook/workbook.hpp"

#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

template <typename Map>
std::remove_cvref_t<Map> moved_keys(Map&& map, const structure::Shift& shift) {
    std::remove_cvref_t<Map> out;
    for (auto& [ref, value] : map)
        if (auto moved = structure::cell(ref, shift))
            out.emplace(*moved, std::move(value));
    return out;
}

template <typename Set>
Set moved_cells(const Set& set, const structure::Shift& shift) {
    Set out;
    for (const CellRef& ref : set)
        if (auto moved = structure::cell(ref, shift))
            out.insert(*moved);
    return out;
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
    cells = moved_keys(std::move(cells), shift);
    formula_text = moved_keys(std::move(formula_text), shift);
    shared_member = moved_keys(std::move(shared_member), shift);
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
    std::vector<CellRange> merges;
    for (const CellRange& range : merged)
        if (auto moved = structure::range(range, shift); moved && moved->area() > 1)
            merges.push_back(*moved);
    merged = std::move(merges);
    array_cells = moved_cells(array_cells, shift);
    stale_cells = moved_cells(stale_cells, shift);
    restyled = moved_cells(restyled, shift);
    computed = moved_cells(computed, shift);
    edits = moved_keys(std::move(edits), shift);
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
