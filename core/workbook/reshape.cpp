#include "core/workbook/workbook.hpp"

#include <limits>

namespace core::workbook {
namespace {

// The rules of one shift on its axis.
struct Axis {
    const structure::Shift& shift;
    std::uint64_t after; // at + count, saturating at 2^32 - 1
    std::uint64_t last;  // the last index of the axis

    explicit Axis(const structure::Shift& s)
        : shift(s),
          after(std::min<std::uint64_t>(std::uint64_t(s.at) + s.count, std::numeric_limits<std::uint32_t>::max())),
          last(s.columns ? last_column : last_row) {}

    std::optional<std::uint32_t> position(std::uint32_t p) const {
        if (p < shift.at)
            return p;
        if (shift.remove) {
            if (p < after)
                return std::nullopt;
            return static_cast<std::uint32_t>(p - shift.count);
        }
        const std::uint64_t moved = std::uint64_t(p) + shift.count;
        if (moved > last)
            return std::nullopt;
        return static_cast<std::uint32_t>(moved);
    }

    std::optional<std::pair<std::uint32_t, std::uint32_t>> span(std::uint32_t first, std::uint32_t end) const {
        if (shift.remove) {
            if (first >= shift.at && end < after)
                return std::nullopt;
            const std::uint32_t new_first =
                first < shift.at ? first : first < after ? shift.at : static_cast<std::uint32_t>(first - shift.count);
            const std::uint32_t new_end =
                end < shift.at ? end : end < after ? shift.at - 1 : static_cast<std::uint32_t>(end - shift.count);
            return std::pair{new_first, new_end};
        }
        std::uint64_t new_first = first;
        std::uint64_t new_end = end;
        if (first >= shift.at) {
            new_first += shift.count;
            if (new_first > last)
                return std::nullopt;
        }
        if (end >= shift.at)
            new_end = std::min<std::uint64_t>(new_end + shift.count, last);
        return std::pair{static_cast<std::uint32_t>(new_first), static_cast<std::uint32_t>(new_end)};
    }

    std::optional<CellRef> cell(CellRef ref) const {
        auto moved = position(shift.columns ? ref.column : ref.row);
        if (!moved)
            return std::nullopt;
        (shift.columns ? ref.column : ref.row) = *moved;
        return ref;
    }
};

template <typename Map>
Map moved_keys(Map&& map, const Axis& axis) {
    std::remove_cvref_t<Map> out;
    for (auto& [ref, value] : map)
        if (auto moved = axis.cell(ref))
            out.emplace(*moved, std::move(value));
    return out;
}

template <typename Set>
Set moved_cells(const Set& set, const Axis& axis) {
    Set out;
    for (const CellRef& ref : set)
        if (auto moved = axis.cell(ref))
            out.insert(*moved);
    return out;
}

std::map<std::uint32_t, float> moved_indexes(const std::map<std::uint32_t, float>& sizes, const Axis& axis) {
    std::map<std::uint32_t, float> out;
    for (const auto& [index, size] : sizes)
        if (auto moved = axis.position(index))
            out.emplace(*moved, size);
    return out;
}

} // namespace

namespace structure {

std::optional<CellRange> range(const CellRange& range, const Shift& shift) {
    const Axis axis(shift);
    CellRange out = range;
    if (shift.columns) {
        auto span = axis.span(range.start.column, range.end.column);
        if (!span)
            return std::nullopt;
        out.start.column = span->first;
        out.end.column = span->second;
    } else {
        auto span = axis.span(range.start.row, range.end.row);
        if (!span)
            return std::nullopt;
        out.start.row = span->first;
        out.end.row = span->second;
    }
    return out;
}

} // namespace structure

void Sheet::reshape(const structure::Shift& shift) {
    const Axis axis(shift);
    cells = moved_keys(std::move(cells), axis);
    formula_text = moved_keys(std::move(formula_text), axis);
    shared_member = moved_keys(std::move(shared_member), axis);
    for (auto& [index, members] : shared_groups) {
        std::vector<CellRef> kept;
        for (const CellRef& ref : members)
            if (auto moved = axis.cell(ref))
                kept.push_back(*moved);
        members = std::move(kept);
    }
    std::vector<CellRange> ranges;
    for (const CellRange& range : array_ranges)
        if (auto moved = structure::range(range, shift))
            ranges.push_back(*moved);
    array_ranges = std::move(ranges);
    array_cells = moved_cells(array_cells, axis);
    stale_cells = moved_cells(stale_cells, axis);
    restyled = moved_cells(restyled, axis);
    computed = moved_cells(computed, axis);
    edits = moved_keys(std::move(edits), axis);
    if (shift.columns) {
        column_width_edits = moved_indexes(column_width_edits, axis);
        std::vector<ColumnWidth> widths;
        for (const ColumnWidth& entry : column_widths)
            if (auto span = axis.span(entry.first, entry.last))
                widths.push_back({span->first, span->second, entry.width});
        column_widths = std::move(widths);
    } else {
        row_heights = moved_indexes(row_heights, axis);
        row_height_edits = moved_indexes(row_height_edits, axis);
    }
}

} // namespace core::workbook
