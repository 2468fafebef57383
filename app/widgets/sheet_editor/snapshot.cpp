// The record of a change of the workbook's structure: what it changed
// other than by moving cells, and what a shift dropped.
#include <algorithm>
#include <utility>

#include "app/widgets/sheet_editor/history.hpp"
#include "core/xlsx/xlsx.hpp"

namespace app::widgets::sheet_editor::history {
namespace {

using core::workbook::Sheet;
using core::workbook::structure::Shift;

// Place, count and axis stay and the direction flips: inserting 3 rows at 5 is taken back by
// deleting 3 rows at 5. What a shift dropped does not return this way, so a step holds those cells
// and heights itself.
Shift inverse(const Shift& shift) { return {shift.at, shift.count, shift.columns, !shift.remove}; }

// Gathers what the sheet stores under one cell reference in separate containers, so that two
// states of a cell compare as one value. A field added here needs its line in put_keyed too, or an
// exchange would lose it.
Snapshot::Keyed keyed_of(const Workbook& workbook, std::size_t sheet, CellRef at) {
    Snapshot::Keyed keyed{record_of(workbook, sheet, at)};
    const Sheet& source = workbook.sheets[sheet];
    keyed.restyled = source.restyled.contains(at);
    keyed.array_cell = source.array_cells.contains(at);
    if (auto it = source.shared_member.find(at); it != source.shared_member.end())
        keyed.shared = it->second;
    return keyed;
}

// The counterpart of keyed_of. It passes on absent marks as well as present ones, so a default
// Keyed takes back what a change put at the cell.
void put_keyed(Workbook& workbook, std::size_t sheet, CellRef at, const Snapshot::Keyed& keyed) {
    put_record(workbook, sheet, at, keyed.record);
    Sheet& target = workbook.sheets[sheet];
    put_member(target.restyled, at, keyed.restyled);
    put_member(target.array_cells, at, keyed.array_cell);
    put_entry(target.shared_member, at, keyed.shared);
}

// The cells of the sheet that the shift drops: a deletion's band, or what an
// insertion pushes past the sheet's edge, in any record keyed by a cell.
std::vector<CellRef> dropped_cells(const Sheet& sheet, const Shift& shift) {
    // A cell can be pushed several times, once for each record that names it; capture and exchange
    // sort what they gather and remove the repeats.
    std::vector<CellRef> out;
    const auto drops = [&](CellRef at) { return !core::workbook::structure::cell(at, shift); };
    const auto add = [&](const auto& keys) {
        for (const auto& entry : keys) {
            CellRef at;
            // The records are sets of references or maps keyed by them. The branch is chosen at
            // compile time, since a plain reference has no `first`.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(entry)>, CellRef>)
                at = entry;
            else
                at = entry.first;
            if (drops(at))
                out.push_back(at);
        }
    };
    if (!shift.columns) {
        // Rows: the cells are ordered by row, so only the dropped rows are read.
        const std::uint32_t first = shift.remove ? shift.at
                                                 : core::workbook::structure::row_limit - std::min(shift.count,
                                                                                                   core::workbook::structure::row_limit);
        // For a deletion of 3 rows at 10, reading starts at row 10 and stops at the first cell
        // from row 13 on.
        for (auto it = sheet.cells.lower_bound({first, 0}); it != sheet.cells.end(); ++it) {
            if (!drops(it->first))
                break;
            out.push_back(it->first);
        }
    } else {
        // A column's cells are scattered through the row order, so a shift of columns has to test
        // every cell.
        add(sheet.cells);
    }
    // These records can name a place where `cells` has no entry, such as the edit mark of a
    // removed cell, so they are read whole for either axis.
    add(sheet.formula_text);
    add(sheet.shared_member);
    add(sheet.array_cells);
    add(sheet.stale_cells);
    add(sheet.restyled);
    add(sheet.computed);
    add(sheet.edits);
    return out;
}

// Empty for a shift of columns, which leaves each row, and so its height, in place.
std::vector<std::pair<std::uint32_t, float>> dropped_heights(const Sheet& sheet, const Shift& shift) {
    std::vector<std::pair<std::uint32_t, float>> out;
    if (shift.columns)
        return out;
    for (const auto& [row, height] : sheet.row_heights)
        if (!core::workbook::structure::point(row, core::workbook::structure::row_limit, shift))
            out.emplace_back(row, height);
    return out;
}

// Calls `each` with the pairs of the sheets' own fields, which a change of
// the structure sets whole; `rebased` leaves out what ties a sheet to the
// file it was read from.
template <typename To, typename From, typename Each>
void each_field(To& a, From& b, bool rebased, Each&& each) {
    // One list serves both the copy in shell_of and the swap in exchange, so a field added here is
    // captured and given back alike. A field left out stays with the live sheet through the swap.
    each(a.name, b.name);
    each(a.array_ranges, b.array_ranges);
    each(a.merged, b.merged);
    each(a.default_column_width, b.default_column_width);
    each(a.default_row_height, b.default_row_height);
    each(a.hidden, b.hidden);
    each(a.date1904, b.date1904);
    each(a.defined_names, b.defined_names);
    each(a.column_styles, b.column_styles);
    each(a.column_widths, b.column_widths);
    each(a.row_height_edits, b.row_height_edits);
    each(a.column_width_edits, b.column_width_edits);
    each(a.column_style_edits, b.column_style_edits);
    if (rebased)
        return;
    each(a.shared_groups, b.shared_groups);
    each(a.origin, b.origin);
    each(a.shifted, b.shifted);
    each(a.layout, b.layout);
    each(a.partial, b.partial);
}

// The sheet without what is keyed by a cell or a row.
Sheet shell_of(const Sheet& sheet) {
    Sheet shell;
    // Copies the ties to the file as well; whether they are given back is decided only at the
    // exchange.
    each_field(shell, sheet, false, [](auto& to, const auto& from) { to = from; });
    return shell;
}

// Over a file that holds the other state, the size edits that the step
// gives back must name every column or row either state set: one the held
// state did not set takes the size the held state showed.
void rebase_sizes(const Sheet& live, Sheet& held) {
    // With a live width edit on column 4 and none held, the held state gains one for column 4 with
    // the width it has there, or its default width. Edits it already has are left alone.
    for (const auto& [column, width] : live.column_width_edits)
        if (!held.column_width_edits.contains(column))
            held.column_width_edits.emplace(column, held.column_width(column).value_or(held.default_column_width));
    for (const auto& [row, height] : live.row_height_edits)
        if (!held.row_height_edits.contains(row))
            held.row_height_edits.emplace(row, held.default_row_height);
    for (const auto& [column, style] : live.column_style_edits)
        if (!held.column_style_edits.contains(column))
            held.column_style_edits.emplace(column, held.column_style(column));
}

// The sizes of the tables that hold added styles, so that finish can compare two style sets
// without going through their contents. One more added number format makes the first count larger
// by one.
std::vector<std::size_t> added_counts(const core::workbook::style::Styles& styles) {
    std::vector<std::size_t> counts{styles.added_numfmts.size(), styles.formats.size()};
    for (const auto& [name, c] : styles.collections)
        counts.push_back(c.added.size());
    return counts;
}

// Vectors count by capacity, the memory they occupy, which is why finish shrinks them first. The
// sum is not kept up to date by itself: finish and exchange take it again as their last step.
std::size_t held_bytes(const Snapshot& step) {
    std::size_t bytes = step.cells.capacity() * sizeof(Snapshot::Held) +
                        step.heights.capacity() * sizeof(std::pair<std::uint32_t, float>) +
                        (step.book.styles ? styles_bytes(*step.book.styles) : 0);
    for (const Snapshot::Held& held : step.cells)
        bytes += record_bytes(held.keyed.record);
    for (const Sheet& shell : step.shells)
        bytes += sizeof(Sheet) + sheet_bytes(shell);
    for (const Sheet& sheet : step.extra)
        bytes += sizeof(Sheet) + sheet_bytes(sheet);
    return bytes;
}

Snapshot::Book book_of(const Workbook& workbook) {
    return {workbook.shifts, workbook.relationship_ids, workbook.max_sheet_id, workbook.modified, std::nullopt};
}

void swap_book(Snapshot::Book& book, Workbook& workbook, bool rebased, const std::optional<std::pair<std::size_t, Shift>>& made) {
    // Styles are held only if finish saw the counts differ; otherwise both states go on using the
    // workbook's own.
    if (book.styles)
        std::swap(*book.styles, workbook.styles);
    std::swap(book.modified, workbook.modified);
    if (!rebased) {
        std::swap(book.shifts, workbook.shifts);
        std::swap(book.relationship_ids, workbook.relationship_ids);
        std::swap(book.max_sheet_id, workbook.max_sheet_id);
    } else if (made) {
        // The file holds the other state: the shift is made on it anew.
        workbook.shifts.push_back(*made);
        workbook.sheets[made->first].shifted = true;
    }
}

} // namespace

// Takes the state before a change. It holds more than the step will need, because which cells the
// change alters is not known yet; finish, called on the changed workbook, cuts it down.
Snapshot Snapshot::capture(const Workbook& workbook, std::size_t sheet, const CellRange& range,
                           std::optional<SnapshotKind> kind, std::optional<std::pair<std::size_t, Shift>> shift,
                           const std::vector<std::pair<std::size_t, CellRange>>& areas) {
    Snapshot step;
    step.sheet = sheet;
    step.range = range;
    step.kind = kind;
    step.shift = shift;
    // A shift that names a sheet past the end is left out, so the code below can index its sheet
    // without another check.
    if (shift && shift->first >= workbook.sheets.size())
        step.shift.reset();
    step.book = book_of(workbook);
    step.book.styles = workbook.styles;
    std::vector<Position> at;
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
        const Sheet& each = workbook.sheets[s];
        step.shells.push_back(shell_of(each));
        // Formulas are held on all sheets, not just the edited one, since a shift can alter
        // references to its sheet from anywhere in the workbook.
        for (const auto& [ref, cell] : each.cells)
            if (cell.formula)
                at.push_back({s, ref});
        for (const auto& [index, area] : areas) {
            if (index != s)
                continue;
            // For an area of rows 2 to 4 and columns 1 to 3, the walk starts at row 2, column 1
            // and ends before row 5; a cell at row 3, column 7 is met but not taken.
            for (auto it = each.cells.lower_bound(area.start); it != each.cells.end() && it->first.row <= area.end.row; ++it)
                if (area.contains(it->first))
                    at.push_back({s, it->first});
            for (const auto& [ref, mark] : each.edits)
                if (area.contains(ref))
                    at.push_back({s, ref});
            for (const CellRef& ref : each.restyled)
                if (area.contains(ref))
                    at.push_back({s, ref});
        }
    }
    if (step.shift) {
        const auto& [index, made] = *step.shift;
        for (const CellRef& ref : dropped_cells(workbook.sheets[index], made))
            at.push_back({index, ref});
        step.heights = dropped_heights(workbook.sheets[index], made);
    }
    // Formulas, areas and dropped cells can overlap. Sorting brings repeats together for unique,
    // and finish needs the same order for its binary search.
    std::ranges::sort(at);
    at.erase(std::unique(at.begin(), at.end()), at.end());
    step.areas = areas;
    step.cells.reserve(at.size());
    for (const Position& p : at)
        step.cells.push_back({p, keyed_of(workbook, p.sheet, p.cell)});
    return step;
}

// Reduces the captured state to what differs from the workbook after the change, then adds empty
// records for cells the change made.
void Snapshot::finish(const Workbook& workbook) {
    if (book.styles && added_counts(*book.styles) == added_counts(workbook.styles))
        book.styles.reset();
    // A sheet the change added is the other state's alone.
    const std::size_t common = std::min(shells.size(), workbook.sheets.size());
    shells.resize(common);
    std::erase_if(cells, [&](const Held& held) {
        if (held.at.sheet >= common)
            return true;
        // A held cell is compared with the place the shift took it to: with 2 rows inserted at 5,
        // row 10 is compared with row 12. If nothing else changed, the reverse shift alone
        // restores it and it is let go. A dropped cell has no place now and stays held.
        std::optional<CellRef> now = held.at.cell;
        if (shift && shift->first == held.at.sheet)
            now = core::workbook::structure::cell(held.at.cell, shift->second);
        return now && keyed_of(workbook, held.at.sheet, *now) == held.keyed;
    });
    // A cell the change made in its areas had no record before.
    const auto by_position = [](const Held& h) { return h.at; };
    // New records wait here because the search in `add` needs `cells` sorted while it runs;
    // erase_if has kept the order from capture.
    std::vector<Held> made;
    const auto add = [&](std::size_t s, CellRef ref) {
        const Position p{s, ref};
        if (!std::ranges::binary_search(cells, p, {}, by_position) && keyed_of(workbook, s, ref) != Keyed{})
            made.push_back({p, {}});
    };
    for (const auto& [index, area] : areas) {
        if (index >= common)
            continue;
        const Sheet& each = workbook.sheets[index];
        for (auto it = each.cells.lower_bound(area.start); it != each.cells.end() && it->first.row <= area.end.row; ++it)
            if (area.contains(it->first))
                add(index, it->first);
        for (const auto& [ref, mark] : each.edits)
            if (area.contains(ref))
                add(index, ref);
    }
    cells.insert(cells.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    std::ranges::sort(cells, {}, by_position);
    cells.erase(std::unique(cells.begin(), cells.end(), [](const Held& a, const Held& b) { return a.at == b.at; }),
                cells.end());
    cells.shrink_to_fit();
    heights.shrink_to_fit();
    areas = {};
    held = held_bytes(*this);
}

core::Result<void> Snapshot::make_again(Workbook& workbook) {
    const auto& [index, made] = *shift;
    if (index >= workbook.sheets.size())
        return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));
    // Captured before the shift is made, and into a local: if the shift fails, this step is
    // unchanged. `index` and `made` refer into this step's own shift, so it is replaced only after
    // their last use.
    Snapshot step = capture(workbook, sheet, range, kind, shift);
    // Nothing blocked it on this state; the check reads every sheet part.
    TRY(workbook.shift_unblocked(index, made));
    step.finish(workbook);
    *this = std::move(step);
    return {};
}

// Swaps the held state with the live one, so the same call serves undo and redo. Apart from a step
// to be made again, the checks come before the first write, and a refused exchange leaves workbook
// and step as they were.
core::Result<void> Snapshot::exchange(Workbook& workbook, bool rebased) {
    // Must come first: such a step has no shells, so `common` would be 0 and every sheet would be
    // taken for an extra one.
    if (remake)
        return make_again(workbook);
    const std::size_t common = shells.size();
    if (workbook.sheets.size() < common)
        return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));
    const bool other_has_more = workbook.sheets.size() > common;
    if (rebased && (other_has_more || !extra.empty()))
        return std::unexpected(core::CoreError::convert("a sheet added before the last save stays"));
    // The shift to make now, and its sheet.
    std::optional<std::pair<std::size_t, Shift>> made;
    // `before` tells which side of the change is held. Holding the earlier state means going back,
    // hence the reverse shift.
    if (shift)
        made = std::pair{shift->first, before ? inverse(shift->second) : shift->second};
    if (made && made->first >= common)
        return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));

    // The live state at the held cells' places, and what the shift drops.
    std::vector<Held> taken;
    taken.reserve(cells.size());
    for (const Held& held : cells) {
        if (held.at.sheet >= common)
            continue;
        // Held positions are numbered as in the held state, so the reverse of the coming shift
        // leads to the live place. Undoing 2 rows inserted at 5, held row 10 is live row 12. A
        // place the live state does not have, such as a deleted row coming back, gives no value.
        std::optional<CellRef> from = held.at.cell;
        if (made && made->first == held.at.sheet)
            from = core::workbook::structure::cell(held.at.cell, inverse(made->second));
        if (from)
            taken.push_back({{held.at.sheet, *from}, keyed_of(workbook, held.at.sheet, *from)});
    }
    std::vector<std::pair<std::uint32_t, float>> heights_taken;
    if (made) {
        // Read before reshape below, which removes these cells from the sheet.
        for (const CellRef& ref : dropped_cells(workbook.sheets[made->first], made->second))
            taken.push_back({{made->first, ref}, keyed_of(workbook, made->first, ref)});
        heights_taken = dropped_heights(workbook.sheets[made->first], made->second);
    }
    std::ranges::sort(taken, {}, [](const Held& h) { return h.at; });
    taken.erase(std::unique(taken.begin(), taken.end(), [](const Held& a, const Held& b) { return a.at == b.at; }),
                taken.end());

    // Sheets only one state has.
    std::vector<Sheet> extra_taken;
    if (other_has_more) {
        extra_taken.assign(std::make_move_iterator(workbook.sheets.begin() + std::ptrdiff_t(common)),
                           std::make_move_iterator(workbook.sheets.end()));
        workbook.sheets.erase(workbook.sheets.begin() + std::ptrdiff_t(common), workbook.sheets.end());
    }
    for (Sheet& sheet : extra)
        workbook.sheets.push_back(std::move(sheet));
    extra = std::move(extra_taken);

    // Held positions count in the numbering after this shift, so cells and heights are written
    // only once it is made; written earlier, they would be moved by it.
    if (made)
        workbook.sheets[made->first].reshape(made->second);
    for (const Held& held : cells) {
        if (held.at.sheet >= common)
            continue;
        if (!rebased) {
            put_keyed(workbook, held.at.sheet, held.at.cell, held.keyed);
            continue;
        }
        // The file's shared formulas are not the held state's: a plain formula.
        Keyed plain = held.keyed;
        plain.shared.reset();
        put_keyed(workbook, held.at.sheet, held.at.cell, plain);
        Sheet& target = workbook.sheets[held.at.sheet];
        // The file holds the other state: the cell is written anew, or removed.
        target.edits.insert_or_assign(held.at.cell, core::workbook::Edit::Content);
        if (held.keyed.record.cell)
            target.restyled.insert(held.at.cell);
    }
    if (made) {
        auto& row_heights = workbook.sheets[made->first].row_heights;
        for (const auto& [row, height] : heights)
            row_heights.insert_or_assign(row, height);
    }
    for (std::size_t s = 0; s < common; ++s) {
        // Has to precede the swap, while the shell is still the held state and the sheet the live
        // one.
        if (rebased)
            rebase_sizes(workbook.sheets[s], shells[s]);
        each_field(shells[s], workbook.sheets[s], rebased, [](auto& a, auto& b) { std::swap(a, b); });
    }
    swap_book(book, workbook, rebased, made);

    cells = std::move(taken);
    heights = std::move(heights_taken);
    before = !before;
    // The dependencies are those of another structure: built anew.
    workbook.graph = {};
    // The step now holds the state after a shift, which can be had by making the shift again. The
    // data is let go, and the next exchange goes through make_again.
    if (shift && !before) {
        // Assigned anew, not emptied: the vectors' blocks go too.
        cells = std::vector<Held>();
        heights = std::vector<std::pair<std::uint32_t, float>>();
        shells = std::vector<core::workbook::Sheet>();
        book = Book();
        remake = true;
    }
    held = held_bytes(*this);
    return {};
}

} // namespace app::widgets::sheet_editor::history
