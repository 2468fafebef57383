/*
 * Keeps undo and redo as two stacks of steps and replays them on a workbook. A step is one of four
 * kinds: a single-cell edit, a restyle, a region of cells, or a snapshot. A restyle or region step
 * is built in two halves, `before` ahead of the change and `finish` after it, and is then handed
 * to the history. `travel` takes the last step of one stack, applies it to the workbook and moves
 * it to the other stack. The byte counters near the top feed the memory limit by which the oldest
 * undo steps are dropped.
 */
#include "app/widgets/sheet_editor/history.hpp"

#include <algorithm>
#include <utility>

namespace app::widgets::sheet_editor::history {
namespace {

using core::workbook::Sheet;

// The allocator's header of each heap block.
constexpr std::size_t block = 16;

// Texts with a capacity of up to 15 are taken to sit inside the string object, which the container
// already counts, so they add nothing. A capacity of 31 gives 31 + 1 for the terminator + 16 for
// the header = 48.
std::size_t text_bytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 + block : 0; }

} // namespace

// Counts only what the record holds outside itself; the record's own size is added by whoever
// stores it, as `step_bytes` does through the capacity of the cells vector.
std::size_t record_bytes(const CellRecord& record) {
    std::size_t bytes = record.formula_text ? text_bytes(*record.formula_text) : 0;
    // A replaced text is held by the step alone.
    if (record.cell && record.cell->value.kind() == core::workbook::CellValue::Kind::Text)
        bytes += 2 * block + sizeof(std::string) + text_bytes(record.cell->value.as_text());
    return bytes;
}

namespace {

// A node of a hash container: its link, the cached hash, the value.
template <typename Map>
std::size_t hashed_bytes(const Map& map) {
    // With 8-byte pointers, 128 buckets and 100 entries of 16 bytes give 1024 + 100 * (16 + 16 +
    // 16) = 5824. Heap memory owned by the values themselves is not included, so callers add it.
    return map.bucket_count() * sizeof(void*) + map.size() * (2 * sizeof(void*) + sizeof(*map.begin()) + block);
}

// A node of a tree: three links and the colour, the value.
template <typename Map>
std::size_t tree_bytes(const Map& map) {
    return map.size() * (4 * sizeof(void*) + sizeof(*map.begin()) + block);
}

template <typename T>
std::size_t vector_bytes(const std::vector<T>& items) {
    // Goes by capacity, not size, so reserved but unused room counts too; this is why the `finish`
    // methods shrink their vectors. A vector that never allocated costs nothing.
    return items.capacity() * sizeof(T) + (items.capacity() > 0 ? block : 0);
}

} // namespace

// What a copy of the sheet holds on the heap. Texts of cells are shared
// between copies and not counted; formula texts are the copy's own.
std::size_t sheet_bytes(const Sheet& sheet) {
    std::size_t bytes = sheet.cells.bytes() + hashed_bytes(sheet.formula_text) + hashed_bytes(sheet.shared_member) +
                        hashed_bytes(sheet.shared_groups) + hashed_bytes(sheet.array_cells) +
                        hashed_bytes(sheet.stale_cells) + tree_bytes(sheet.row_heights) +
                        tree_bytes(sheet.column_width_edits) + tree_bytes(sheet.row_height_edits) +
                        tree_bytes(sheet.edits) + tree_bytes(sheet.restyled) + tree_bytes(sheet.computed) +
                        vector_bytes(sheet.array_ranges) + vector_bytes(sheet.merged) +
                        vector_bytes(sheet.column_widths) + text_bytes(sheet.name);
    // The node sizes above include the string objects but not characters kept outside them, so
    // those are added here; the member lists of the shared groups need the same.
    for (const auto& [at, text] : sheet.formula_text)
        bytes += text_bytes(text);
    for (const auto& [group, members] : sheet.shared_groups)
        bytes += vector_bytes(members);
    return bytes;
}

std::size_t styles_bytes(const core::workbook::style::Styles& styles) {
    std::size_t bytes = text_bytes(styles.source) + vector_bytes(styles.formats) + vector_bytes(styles.numfmts) +
                        vector_bytes(styles.added_numfmts) + tree_bytes(styles.collections);
    for (const auto& [name, c] : styles.collections) {
        bytes += vector_bytes(c.items) + vector_bytes(c.keys) + vector_bytes(c.added) + vector_bytes(c.added_keys);
        // `vector_bytes` has counted the string objects of these three lists; this adds the
        // characters they hold on the heap.
        for (const auto* texts : {&c.keys, &c.added, &c.added_keys})
            for (const std::string& text : *texts)
                bytes += text_bytes(text);
    }
    return bytes;
}

namespace {

// The two optional parts are usually the bulk of a restyle, and cost nothing once `finish` has
// reset them.
std::size_t restyle_bytes(const Restyle& step) {
    return vector_bytes(step.runs) + vector_bytes(step.shown_columns) + (step.styles ? styles_bytes(*step.styles) : 0) +
           (step.column_styles ? tree_bytes(*step.column_styles) : 0);
}

} // namespace

// The sheet index is used unchecked, so it must be valid on entry; `restore` and
// `Region::exchange` test it first. A record spans five containers of the sheet, and all five must
// be written together or the cell ends up with parts of two states.
void put_record(Workbook& workbook, std::size_t sheet, CellRef ref, const CellRecord& record) {
    Sheet& target = workbook.sheets[sheet];
    put_entry(target.cells, ref, record.cell);
    put_entry(target.formula_text, ref, record.formula_text);
    put_entry(target.edits, ref, record.mark);
    put_member(target.stale_cells, ref, record.stale);
    put_member(target.computed, ref, record.computed);
}

namespace {

// An absent mark is itself a state: the entry is erased, not set to some default. A sheet that is
// out of range is skipped without an error.
void put_mark(Workbook& workbook, const Position& at, const std::optional<core::workbook::Edit>& mark) {
    if (at.sheet >= workbook.sheets.size())
        return;
    auto& edits = workbook.sheets[at.sheet].edits;
    if (mark)
        edits.insert_or_assign(at.cell, *mark);
    else
        edits.erase(at.cell);
}

// The cell becomes its record again; its dependents are recalculated from
// it, and the marks that the recalculation left are put back as they were,
// so a save writes exactly what it wrote before the step.
// Over a workbook read from a save made after the step, the file holds the
// other state: the cell is written anew, and the marks the recalculation
// sets on its dependents stay.
core::Result<void> restore(Workbook& workbook, const Edit& edit, bool forward, bool rebased) {
    // Tested before anything is written, so a failed step leaves the workbook as it was and can go
    // back on its stack.
    if (edit.sheet >= workbook.sheets.size())
        return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));
    // A copy, because a rebased replay overrides the mark and the step must keep its own for
    // later.
    CellRecord record = forward ? edit.now : edit.was;
    if (rebased)
        record.mark = core::workbook::Edit::Content;
    // Written ahead of the recalculation, so that dependents are worked out from the restored
    // content and not from the content being replaced.
    put_record(workbook, edit.sheet, edit.cell, record);
    workbook.recalculate({{edit.sheet, edit.cell}});
    // The recalculation may have re-evaluated the cell itself.
    put_record(workbook, edit.sheet, edit.cell, record);
    if (!rebased)
        for (const Mark& mark : edit.marks)
            put_mark(workbook, mark.at, forward ? mark.after : mark.before);
    return {};
}

} // namespace

// A sheet out of range gives a default record, the same as `Region::finish` stores for a cell that
// did not exist. For a valid sheet, the optional parts stay empty where the sheet has no entry for
// the cell, so putting the record back can tell absent from present.
CellRecord record_of(const Workbook& workbook, std::size_t sheet, CellRef cell) {
    CellRecord record;
    if (sheet >= workbook.sheets.size())
        return record;
    const Sheet& source = workbook.sheets[sheet];
    if (const auto* stored = source.cell(cell))
        record.cell = *stored;
    if (auto it = source.formula_text.find(cell); it != source.formula_text.end())
        record.formula_text = it->second;
    if (auto it = source.edits.find(cell); it != source.edits.end())
        record.mark = it->second;
    record.stale = source.stale_cells.contains(cell);
    record.computed = source.computed.contains(cell);
    return record;
}

// Has to be called before the change, since `changed_marks` compares the result with the workbook
// afterwards. The position in the result is the sheet index.
MarkMaps marks_of(const Workbook& workbook) {
    MarkMaps out;
    out.reserve(workbook.sheets.size());
    for (const Sheet& sheet : workbook.sheets)
        out.push_back(sheet.edits);
    return out;
}

namespace {

// The marks that differ between the maps taken before a change and the
// workbook's now, both ordered, in one merge per sheet.
std::vector<Mark> changed_marks(const Workbook& workbook, const MarkMaps& marks_before) {
    std::vector<Mark> marks;
    // A named empty map lets the choice below bind a reference to one map or the other without
    // copying either. It stands in for a sheet that had no marks map when the marks were taken.
    static const std::map<CellRef, core::workbook::Edit> none;
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
        const auto& old_marks = s < marks_before.size() ? marks_before[s] : none;
        const auto& new_marks = workbook.sheets[s].edits;
        auto a = old_marks.begin();
        auto b = new_marks.begin();
        while (a != old_marks.end() || b != new_marks.end()) {
            // Takes the smaller key of the two maps. With old marks on cells A and B and new ones
            // on B and C, in that order, A is pushed with nothing after, B only if its mark
            // differs, and C with nothing before.
            if (b == new_marks.end() || (a != old_marks.end() && a->first < b->first)) {
                marks.push_back({{s, a->first}, a->second, std::nullopt});
                ++a;
            } else if (a == old_marks.end() || b->first < a->first) {
                marks.push_back({{s, b->first}, std::nullopt, b->second});
                ++b;
            } else {
                if (a->second != b->second)
                    marks.push_back({{s, a->first}, a->second, b->second});
                ++a;
                ++b;
            }
        }
    }
    return marks;
}

} // namespace

// To be called once the change is made: `record_of` reads the workbook now for the later state,
// while `was` and `marks_before` must have been taken earlier.
Edit edit_step(const Workbook& workbook, std::size_t sheet, CellRef cell, std::string before, std::string after,
               CellRecord was, const MarkMaps& marks_before) {
    Edit step{sheet, cell, std::move(before), std::move(after), std::move(was), record_of(workbook, sheet, cell), {}};
    step.marks = changed_marks(workbook, marks_before);
    // The edited cell's own mark is already in its two records. Kept here as well, it would be
    // written twice on replay.
    std::erase_if(step.marks, [&](const Mark& mark) { return mark.at == Position{sheet, cell}; });
    return step;
}

std::size_t workbook_bytes(const Workbook& workbook) {
    std::size_t bytes = sizeof(Workbook) + vector_bytes(workbook.sheets) + styles_bytes(workbook.styles) +
                        hashed_bytes(workbook.shared_index) + text_bytes(workbook.workbook_part) +
                        text_bytes(workbook.workbook_rels);
    for (const auto& [text, index] : workbook.shared_index)
        bytes += text_bytes(text);
    for (const Sheet& sheet : workbook.sheets)
        bytes += sheet_bytes(sheet);
    return bytes + workbook.graph.bytes();
}

// `keep_within_bounds` adds these figures up and then subtracts them again for dropped steps, so
// an unchanged step must give the same result each time; otherwise the unsigned total could wrap.
// A snapshot is not measured here but carries its own figure.
std::size_t step_bytes(const Step& step) {
    if (const auto* snapshot = std::get_if<Snapshot>(&step))
        return sizeof(Step) + snapshot->held;
    if (const auto* restyle = std::get_if<Restyle>(&step))
        return sizeof(Step) + restyle_bytes(*restyle);
    if (const auto* region = std::get_if<Region>(&step)) {
        std::size_t bytes = sizeof(Step) + vector_bytes(region->cells) + vector_bytes(region->marks) +
                            vector_bytes(region->areas) + (region->styles ? styles_bytes(*region->styles) : 0);
        for (const Region::Held& held : region->cells)
            bytes += record_bytes(held.record);
        return bytes;
    }
    const auto& edit = std::get<Edit>(step);
    const auto text = [](const CellRecord& record) {
        return record.formula_text ? record.formula_text->capacity() : 0;
    };
    return sizeof(Step) + edit.before.capacity() + edit.after.capacity() + text(edit.was) + text(edit.now) +
           edit.marks.capacity() * sizeof(Mark);
}

namespace {

// Calls `visit` for each stored cell of the range, row by row.
template <typename Visit>
void for_each_in(const Sheet& sheet, const CellRange& range, Visit&& visit) {
    // Walks the stored cells in row order and jumps over those outside the columns, so a wide
    // sheet costs little. For rows 2 to 4 and columns 3 to 5, meeting (2, 1) jumps to (2, 3), and
    // meeting (2, 9) jumps to (3, 3).
    auto it = sheet.cells.lower_bound(range.start);
    while (it != sheet.cells.end() && it->first.row <= range.end.row) {
        const CellRef at = it->first;
        if (at.column < range.start.column)
            it = sheet.cells.lower_bound({at.row, range.start.column});
        else if (at.column > range.end.column)
            it = at.row == core::workbook::last_row ? sheet.cells.end()
                                                    : sheet.cells.lower_bound({at.row + 1, range.start.column});
        else {
            visit(at, it->second);
            ++it;
        }
    }
}

// What tells whether a format change added to the styles: entries only
// ever come at the end.
std::vector<std::size_t> added_counts(const core::workbook::style::Styles& styles) {
    // Comparing two such lists is enough to detect growth without comparing the styles themselves.
    // A new collection also shows, because it makes the list longer.
    std::vector<std::size_t> counts{styles.added_numfmts.size(), styles.formats.size()};
    for (const auto& [name, c] : styles.collections)
        counts.push_back(c.added.size());
    return counts;
}

} // namespace

namespace {

// No look means that no cell is stored there, which differs from a stored cell with plain
// formatting: `Restyle::exchange` erases the cell in the first case and keeps it in the second.
std::optional<Restyle::Look> look_of(const Sheet& sheet, CellRef at) {
    const auto* cell = sheet.cell(at);
    return cell ? std::optional<Restyle::Look>(Restyle::Look{cell->style, cell->number_format}) : std::nullopt;
}

// Adds the cell to the runs, which grow down one column at a time.
void add_run(std::vector<Restyle::Run>& runs, CellRef at, std::optional<Restyle::Look> look, bool restyled) {
    // Cells (5, 2), (6, 2) and (7, 2) with equal look and flag become one run at (5, 2) of 3 rows;
    // a different look at (8, 2) starts another. Only the last run is tried, so cells must come
    // down a column for runs to form.
    if (!runs.empty()) {
        Restyle::Run& last = runs.back();
        if (last.at.column == at.column && last.at.row + last.rows == at.row && last.restyled == restyled &&
            last.look == look) {
            ++last.rows;
            return;
        }
    }
    runs.push_back({at, 1, std::move(look), restyled});
}

// The cells of the range in column order, each with its look and flag.
template <typename Visit>
void for_each_look(const Sheet& sheet, const CellRange& range, Visit&& visit) {
    // Also visits positions with no stored cell, because a format change may create cells there.
    // Columns are the outer loop to suit `add_run`, and the cost follows the area: 3 columns by 4
    // rows make 12 calls.
    for (std::uint32_t column = range.start.column; column <= range.end.column; ++column)
        for (std::uint32_t row = range.start.row; row <= range.end.row; ++row) {
            const CellRef at{row, column};
            visit(at, look_of(sheet, at), sheet.restyled.contains(at));
        }
}

} // namespace

// Copies the whole styles and the sheet's column style edits, since it can't yet be known whether
// the change will touch them; `finish` lets go of what proved unneeded.
Restyle Restyle::before(const Workbook& workbook, std::size_t sheet, const CellRange& range) {
    Restyle step{sheet, range, {}, workbook.styles, std::nullopt, {}, workbook.modified};
    if (sheet >= workbook.sheets.size())
        return step;
    const Sheet& source = workbook.sheets[sheet];
    step.column_styles = source.column_style_edits;
    for (std::uint32_t column = range.start.column; column <= range.end.column; ++column)
        step.shown_columns.push_back(source.column_style(column));
    for_each_look(source, range, [&](CellRef at, std::optional<Look> look, bool restyled) {
        add_run(step.runs, at, std::move(look), restyled);
    });
    return step;
}

void Restyle::finish(const Workbook& workbook) {
    // Equal counts mean that the change added no styles, so the copy is dropped and `exchange`
    // then leaves the workbook's styles alone.
    if (styles && added_counts(*styles) == added_counts(workbook.styles))
        styles.reset();
    if (sheet >= workbook.sheets.size())
        return;
    const Sheet& target = workbook.sheets[sheet];
    // The shown columns are used only together with the column styles, so both go at once.
    if (column_styles == target.column_style_edits) {
        column_styles.reset();
        shown_columns = {};
    }
    // Only the cells the change touched stay: a click on Bold holds its cell.
    std::vector<Run> kept;
    // Runs are taken apart into cells, compared with the sheet and joined again. If only the
    // fourth row of a 10-row run changed, one run of 1 row is left.
    for (const Run& run : runs)
        for (std::uint32_t i = 0; i < run.rows; ++i) {
            const CellRef at{run.at.row + i, run.at.column};
            if (look_of(target, at) != run.look || target.restyled.contains(at) != run.restyled)
                add_run(kept, at, run.look, run.restyled);
        }
    kept.shrink_to_fit();
    runs = std::move(kept);
}

// Swaps the held state with the workbook's, so the same call undoes and redoes and needs no
// direction. Calling it twice in a row on the same base brings the formatting back to where it
// started.
void Restyle::exchange(Workbook& workbook, bool rebased) {
    if (styles)
        std::swap(*styles, workbook.styles);
    std::swap(modified, workbook.modified);
    if (sheet >= workbook.sheets.size())
        return;
    Sheet& target = workbook.sheets[sheet];
    if (column_styles) {
        // Read before the column edits are changed below, since the step must afterwards hold what
        // the columns show now.
        std::vector<std::optional<std::uint32_t>> shown;
        for (std::uint32_t column = range.start.column; column <= range.end.column; ++column)
            shown.push_back(target.column_style(column));
        // Over another base the map is not swapped; the columns of the range are written one by
        // one as explicit edits, with the style they showed in the held state.
        if (rebased)
            for (std::size_t i = 0; i < shown_columns.size(); ++i)
                target.column_style_edits.insert_or_assign(range.start.column + std::uint32_t(i), shown_columns[i]);
        else
            std::swap(*column_styles, target.column_style_edits);
        shown_columns = std::move(shown);
    }
    std::vector<Run> now;
    for (const Run& run : runs)
        for (std::uint32_t i = 0; i < run.rows; ++i) {
            const CellRef at{run.at.row + i, run.at.column};
            // Noted before the cell is altered, as this becomes the state for the way back. The
            // new runs may be split or joined differently from the old ones.
            add_run(now, at, look_of(target, at), target.restyled.contains(at));
            // For a blank cell that got a format, undo erases the cell here, and redo creates it
            // again in the last branch below. A cell that is present keeps its value: only the
            // style and number format are replaced.
            if (!run.look) {
                target.cells.erase(at);
            } else if (auto it = target.cells.find(at); it != target.cells.end()) {
                it->second.style = run.look->style;
                it->second.number_format = run.look->number_format;
            } else {
                core::workbook::Cell cell;
                cell.style = run.look->style;
                cell.number_format = run.look->number_format;
                target.cells.emplace(at, std::move(cell));
            }
            if (run.restyled || (rebased && run.look))
                target.restyled.insert(at);
            else
                target.restyled.erase(at);
            // A cell the change made is in the saved file: only a content mark removes it.
            if (rebased && !run.look)
                target.edits.insert_or_assign(at, core::workbook::Edit::Content);
        }
    now.shrink_to_fit();
    runs = std::move(now);
}

// Records only cells that are stored in the areas, so blank ground costs nothing here; `finish`
// adds the cells the change created. Overlapping areas may record a cell twice until then.
Region Region::before(const Workbook& workbook, std::size_t sheet, const CellRange& range, std::vector<Area> areas) {
    Region step{sheet, range, std::move(areas), {}, {}, workbook.styles, workbook.modified};
    for (const auto& [index, area] : step.areas) {
        if (index >= workbook.sheets.size())
            continue;
        for_each_in(workbook.sheets[index], area, [&](CellRef at, const core::workbook::Cell&) {
            step.cells.push_back({{index, at}, record_of(workbook, index, at)});
        });
    }
    return step;
}

void Region::finish(const Workbook& workbook, const MarkMaps& marks_before) {
    if (styles && added_counts(*styles) == added_counts(workbook.styles))
        styles.reset();
    const auto by_position = [](const Held& held) { return held.at; };
    // The areas are gathered one after another, so the cells need not be in order, yet the binary
    // searches below depend on it. They are sorted again once the new cells have been appended.
    std::ranges::sort(cells, {}, by_position);
    // The cells the change made had no record before.
    std::vector<Held> made;
    for (const auto& [index, area] : areas) {
        if (index >= workbook.sheets.size())
            continue;
        for_each_in(workbook.sheets[index], area, [&](CellRef at, const core::workbook::Cell&) {
            const Position position{index, at};
            const auto found = std::ranges::lower_bound(cells, position, {}, by_position);
            if (found == cells.end() || found->at != position)
                made.push_back({position, {}});
        });
    }
    cells.insert(cells.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    std::ranges::sort(cells, {}, by_position);
    // Areas may overlap (a cut moved onto itself): each cell once.
    cells.erase(std::unique(cells.begin(), cells.end(), [](const Held& a, const Held& b) { return a.at == b.at; }),
                cells.end());
    // Cells that came out of the change as they went in need no replay. Removing them keeps the
    // order, which the search through the marks below still relies on.
    std::erase_if(cells, [&](const Held& held) { return record_of(workbook, held.at.sheet, held.at.cell) == held.record; });
    cells.shrink_to_fit();
    marks = changed_marks(workbook, marks_before);
    // Held cells carry their mark in the record, so the separate list keeps only the marks of
    // other cells, such as recalculated dependents.
    std::erase_if(marks, [&](const Mark& mark) { return std::ranges::binary_search(cells, mark.at, {}, by_position); });
    marks.shrink_to_fit();
}

core::Result<void> Region::exchange(Workbook& workbook, bool forward, bool rebased) {
    // All the sheets are tested before the first write, so a failure can't leave the region half
    // exchanged.
    for (const Held& held : cells)
        if (held.at.sheet >= workbook.sheets.size())
            return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));
    if (styles)
        std::swap(*styles, workbook.styles);
    std::swap(modified, workbook.modified);
    std::vector<CellRecord> live;
    live.reserve(cells.size());
    std::vector<Position> changed;
    changed.reserve(cells.size());
    for (Held& held : cells) {
        // The live records are kept apart until the end because the held ones are needed for a
        // second write after the recalculation. They are read before this cell is written and
        // before any recalculation.
        live.push_back(record_of(workbook, held.at.sheet, held.at.cell));
        if (rebased)
            held.record.mark = core::workbook::Edit::Content;
        put_record(workbook, held.at.sheet, held.at.cell, held.record);
        changed.push_back(held.at);
    }
    // One call for all the cells, after the last of them is in place, so no formula is worked out
    // from a mix of old and new cells of the region.
    workbook.recalculate(changed);
    // The recalculation may have re-evaluated the cells themselves.
    for (const Held& held : cells)
        put_record(workbook, held.at.sheet, held.at.cell, held.record);
    if (!rebased)
        for (const Mark& mark : marks)
            put_mark(workbook, mark.at, forward ? mark.after : mark.before);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i].record = std::move(live[i]);
    return {};
}

// Charges a record for each position of an area, stored or not, and adds the heap parts of the
// stored ones. A 1000 by 10 area thus starts at 10,000 times the size of `Held`, and overlapping
// areas are counted twice.
std::size_t Region::estimate(const Workbook& workbook, const std::vector<Area>& areas) {
    std::size_t bytes = 0;
    for (const auto& [index, area] : areas) {
        bytes += std::size_t(area.area()) * sizeof(Held);
        if (index < workbook.sheets.size())
            for_each_in(workbook.sheets[index], area, [&](CellRef at, const core::workbook::Cell&) {
                bytes += record_bytes(record_of(workbook, index, at));
            });
    }
    return bytes;
}

// An empty stack is not an error: the result is a success without a location. When a step fails,
// it goes back on top of `from`, so both stacks keep their steps and order.
core::Result<std::optional<Location>> travel(std::vector<Step>& from, std::vector<Step>& to, Workbook& workbook,
                                              bool forward, std::uint64_t& base) {
    if (from.empty())
        return std::optional<Location>();
    Step step = std::move(from.back());
    from.pop_back();
    Location location;
    if (auto* snapshot = std::get_if<Snapshot>(&step)) {
        const bool remade = snapshot->remake;
        // A base that differs from the current one means that the workbook was rebased after the
        // step was recorded, and tells the exchange to replay in that mode. The other kinds of
        // step use the same test.
        if (auto exchanged = snapshot->exchange(workbook, snapshot->base != base); !exchanged) {
            from.push_back(std::move(step));
            return std::unexpected(std::move(exchanged).error());
        }
        // Made again, it holds records of the workbook as it is.
        if (remade)
            snapshot->base = base;
        location = {snapshot->sheet, snapshot->range};
    } else if (auto* restyle = std::get_if<Restyle>(&step)) {
        // `Restyle::exchange` reports no failure and swaps the styles before it looks at the
        // sheet, so the sheet has to be checked here first.
        if (restyle->sheet >= workbook.sheets.size()) {
            from.push_back(std::move(step));
            return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));
        }
        restyle->exchange(workbook, restyle->base != base);
        location = {restyle->sheet, restyle->range};
    } else if (auto* region = std::get_if<Region>(&step)) {
        if (auto exchanged = region->exchange(workbook, forward, region->base != base); !exchanged) {
            from.push_back(std::move(step));
            return std::unexpected(std::move(exchanged).error());
        }
        location = {region->sheet, region->range};
    } else {
        auto& edit = std::get<Edit>(step);
        auto written = restore(workbook, edit, forward, edit.base != base);
        if (!written) {
            from.push_back(std::move(step));
            return std::unexpected(std::move(written).error());
        }
        location = {edit.sheet, CellRange{edit.cell, edit.cell}};
    }
    // The step itself moves across. Restyles and regions now hold the opposite state, while an
    // edit keeps both of its states and lets `forward` choose.
    to.push_back(std::move(step));
    return std::optional<Location>(location);
}

void History::record(Edit step) {
    // An edit that leaves the text the same makes no step, and so doesn't empty the redo stack
    // either.
    if (step.before == step.after)
        return;
    step.base = m_base;
    push(std::move(step));
}

void History::restyle(Restyle step) {
    step.base = m_base;
    push(std::move(step));
}

void History::region(Region step) {
    step.base = m_base;
    push(std::move(step));
}

void History::clear() {
    // Ends the run of joined snapshots first, so that a later snapshot isn't taken as the
    // continuation of a step that is gone.
    end_run();
    drop(m_undo, m_undo.begin(), m_undo.end());
    drop(m_redo, m_redo.begin(), m_redo.end());
    m_bytes = 0;
}

// A new step makes the redo stack obsolete, as its steps lead on from a state that has been left.
// What the previous operation dropped is let go first, so `m_dropped` then holds only what this
// one drops.
void History::push(Step step) {
    end_run();
    m_dropped.clear();
    m_undo.emplace_back(std::move(step));
    drop(m_redo, m_redo.begin(), m_redo.end());
    keep_within_bounds();
}

// Moves the steps into `m_dropped` instead of destroying them here; they stay there until a later
// operation clears it. The iterators must belong to `steps`.
void History::drop(std::vector<Step>& steps, std::vector<Step>::iterator first, std::vector<Step>::iterator last) {
    m_dropped.insert(m_dropped.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    steps.erase(first, last);
}

// A snapshot without a kind never joins another, even on the same sheet and range.
bool History::continues(std::size_t sheet, const CellRange& range, std::optional<SnapshotKind> kind) const {
    return kind && m_key.kind && m_key.sheet == sheet && m_key.range == range && *m_key.kind == *kind;
}

void History::snapshot(Snapshot step) {
    // The new snapshot is discarded and the one already recorded stands for the whole run, so
    // several like changes in a row are undone as one.
    if (continues(step.sheet, step.range, step.kind))
        return;
    // Set before the step is moved away below, while its fields can still be read.
    m_key = {step.sheet, step.range, step.kind};
    m_dropped.clear();
    step.base = m_base;
    m_undo.emplace_back(std::move(step));
    drop(m_redo, m_redo.begin(), m_redo.end());
    keep_within_bounds();
}

// Only `undo` is trimmed, from its oldest end: the steps that just cleared
// `redo` and appended to `undo` are the newest. A step older than one that
// is gone could only be replayed onto a state that no longer exists, so the
// oldest go first.
void History::keep_within_bounds() {
    // Counted afresh, because an exchange can change the size of a step. Both stacks count towards
    // the limit, although only one is trimmed.
    m_bytes = 0;
    for (auto* steps : {&m_undo, &m_redo})
        for (const Step& step : *steps)
            m_bytes += step_bytes(step);
    const auto is_snapshot = [](const Step& s) { return std::holds_alternative<Snapshot>(s); };
    // The search finds a snapshot in `m_undo`, since the count only grows when one has just been
    // appended there and the redo stack emptied. With edit, snapshot, edit, snapshot and room for
    // one, the first two steps go and the last two stay.
    while (snapshots() > max_snapshots) {
        // The oldest snapshot goes with every edit before it.
        auto oldest = std::ranges::find_if(m_undo, is_snapshot);
        for (auto it = m_undo.begin(); it != oldest + 1; ++it)
            m_bytes -= step_bytes(*it);
        m_trimmed += std::size_t(oldest + 1 - m_undo.begin());
        drop(m_undo, m_undo.begin(), oldest + 1);
    }
    // The newest step stays: the editor tells of a change too large to keep before making it.
    std::size_t dropped = 0;
    // With steps of 50, 40 and 30 bytes and a limit of 60, the total falls from 120 to 70 to 30
    // and two steps go. The second test spares the last step even if it alone exceeds the limit,
    // and also covers an empty stack.
    while (m_bytes > m_limit && dropped + 1 < m_undo.size())
        m_bytes -= step_bytes(m_undo[dropped++]);
    m_trimmed += dropped;
    drop(m_undo, m_undo.begin(), m_undo.begin() + std::ptrdiff_t(dropped));
}

std::size_t History::snapshots() const {
    const auto count = [](const std::vector<Step>& steps) {
        return std::size_t(std::ranges::count_if(steps, [](const Step& s) { return std::holds_alternative<Snapshot>(s); }));
    };
    return count(m_undo) + count(m_redo);
}

// Looks only at the step that the next undo or redo would take, and changes nothing. With a
// snapshot from another base that isn't to be remade, 4 sheets now against 3 shells gives true.
bool History::crosses_saved_sheets(bool forward, const Workbook& workbook) const {
    const auto& steps = forward ? m_redo : m_undo;
    const auto* snapshot = steps.empty() ? nullptr : std::get_if<Snapshot>(&steps.back());
    return snapshot && !snapshot->remake && snapshot->base != m_base &&
           (workbook.sheets.size() > snapshot->shells.size() || !snapshot->extra.empty());
}

core::Result<std::optional<Location>> History::undo(Workbook& workbook) {
    end_run();
    m_dropped.clear();
    auto moved = travel(m_undo, m_redo, workbook, false, m_base);
    // Run after a failure as well as a success: the step may have changed size, so the total has
    // to be taken again.
    keep_within_bounds();
    return moved;
}

core::Result<std::optional<Location>> History::redo(Workbook& workbook) {
    end_run();
    m_dropped.clear();
    auto moved = travel(m_redo, m_undo, workbook, true, m_base);
    keep_within_bounds();
    return moved;
}

} // namespace app::widgets::sheet_editor::history
