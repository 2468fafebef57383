#include "app/widgets/sheet_editor/history.hpp"

#include <algorithm>
#include <utility>

namespace app::widgets::sheet_editor::history {
namespace {

using core::workbook::Position;
using core::workbook::Sheet;

// Roughly what a clone of the sheet costs: each stored cell with its key and
// its share of a row, and a hash or tree node for every keyed record (a
// formula's text with it). Counts only, so it costs nothing to ask.
std::size_t sheet_bytes(const Sheet& sheet) {
    constexpr std::size_t cell = 48;
    constexpr std::size_t node = 48;
    constexpr std::size_t formula = 32;
    std::size_t bytes = sheet.cells.size() * cell;
    bytes += (sheet.formula_text.size() + sheet.shared_member.size() + sheet.edits.size() + sheet.restyled.size() +
              sheet.computed.size() + sheet.stale_cells.size() + sheet.array_cells.size() + sheet.row_heights.size() +
              sheet.row_height_edits.size() + sheet.column_width_edits.size()) *
             node;
    return bytes + sheet.formula_text.size() * formula;
}

std::size_t workbook_bytes(const Workbook& workbook) {
    std::size_t bytes = sizeof(Workbook);
    for (const Sheet& sheet : workbook.sheets)
        bytes += sizeof(Sheet) + sheet_bytes(sheet);
    return bytes;
}

void put(Workbook& workbook, std::size_t sheet, CellRef ref, const CellRecord& record) {
    Sheet& target = workbook.sheets[sheet];
    if (record.cell)
        target.cells.insert_or_assign(ref, core::workbook::Cell(*record.cell));
    else
        target.cells.erase(ref);
    if (record.formula_text)
        target.formula_text.insert_or_assign(ref, *record.formula_text);
    else
        target.formula_text.erase(ref);
    if (record.mark)
        target.edits.insert_or_assign(ref, *record.mark);
    else
        target.edits.erase(ref);
    if (record.stale)
        target.stale_cells.insert(ref);
    else
        target.stale_cells.erase(ref);
    if (record.computed)
        target.computed.insert(ref);
    else
        target.computed.erase(ref);
}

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
core::Result<void> restore(Workbook& workbook, const Edit& edit, bool forward) {
    if (edit.sheet >= workbook.sheets.size())
        return std::unexpected(core::CoreError::convert("the edited sheet no longer exists"));
    const CellRecord& record = forward ? edit.now : edit.was;
    put(workbook, edit.sheet, edit.cell, record);
    workbook.recalculate({{edit.sheet, edit.cell}});
    // The recalculation may have re-evaluated the cell itself.
    put(workbook, edit.sheet, edit.cell, record);
    for (const Mark& mark : edit.marks)
        put_mark(workbook, mark.at, forward ? mark.after : mark.before);
    return {};
}

} // namespace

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

MarkMaps marks_of(const Workbook& workbook) {
    MarkMaps out;
    out.reserve(workbook.sheets.size());
    for (const Sheet& sheet : workbook.sheets)
        out.push_back(sheet.edits);
    return out;
}

Edit edit_step(const Workbook& workbook, std::size_t sheet, CellRef cell, std::string before, std::string after,
               CellRecord was, const MarkMaps& marks_before) {
    Edit step{sheet, cell, std::move(before), std::move(after), std::move(was), record_of(workbook, sheet, cell), {}};
    static const std::map<CellRef, core::workbook::Edit> none;
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
        const auto& old_marks = s < marks_before.size() ? marks_before[s] : none;
        const auto& new_marks = workbook.sheets[s].edits;
        // Both maps are ordered: one merge finds every entry that differs.
        auto a = old_marks.begin();
        auto b = new_marks.begin();
        while (a != old_marks.end() || b != new_marks.end()) {
            if (b == new_marks.end() || (a != old_marks.end() && a->first < b->first)) {
                step.marks.push_back({{s, a->first}, a->second, std::nullopt});
                ++a;
            } else if (a == old_marks.end() || b->first < a->first) {
                step.marks.push_back({{s, b->first}, std::nullopt, b->second});
                ++b;
            } else {
                if (a->second != b->second)
                    step.marks.push_back({{s, a->first}, a->second, b->second});
                ++a;
                ++b;
            }
        }
    }
    std::erase_if(step.marks, [&](const Mark& mark) { return mark.at == Position{sheet, cell}; });
    return step;
}

std::size_t step_bytes(const Step& step) {
    if (const auto* snapshot = std::get_if<Snapshot>(&step))
        return sizeof(Step) + (snapshot->workbook ? workbook_bytes(*snapshot->workbook) : 0);
    const auto& edit = std::get<Edit>(step);
    const auto text = [](const CellRecord& record) {
        return record.formula_text ? record.formula_text->capacity() : 0;
    };
    return sizeof(Step) + edit.before.capacity() + edit.after.capacity() + text(edit.was) + text(edit.now) +
           edit.marks.capacity() * sizeof(Mark);
}

core::Result<std::optional<Location>> travel(std::vector<Step>& from, std::vector<Step>& to, Workbook& workbook,
                                              bool forward) {
    if (from.empty())
        return std::optional<Location>();
    Step step = std::move(from.back());
    from.pop_back();
    Location location;
    if (auto* snapshot = std::get_if<Snapshot>(&step)) {
        std::swap(*snapshot->workbook, workbook);
        // A kept step needs no dependency graph; the live workbook builds its own.
        snapshot->workbook->graph = {};
        location = {snapshot->sheet, snapshot->range};
    } else {
        auto& edit = std::get<Edit>(step);
        auto written = restore(workbook, edit, forward);
        if (!written) {
            from.push_back(std::move(step));
            return std::unexpected(std::move(written).error());
        }
        location = {edit.sheet, CellRange{edit.cell, edit.cell}};
    }
    to.push_back(std::move(step));
    return std::optional<Location>(location);
}

void History::record(Edit step) {
    if (step.before == step.after)
        return;
    end_run();
    m_dropped.clear();
    m_undo.emplace_back(std::move(step));
    drop(m_redo, m_redo.begin(), m_redo.end());
    keep_within_bounds();
}

void History::drop(std::vector<Step>& steps, std::vector<Step>::iterator first, std::vector<Step>::iterator last) {
    m_dropped.insert(m_dropped.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    steps.erase(first, last);
}

bool History::continues(std::size_t sheet, const CellRange& range, std::optional<SnapshotKind> kind) const {
    return kind && m_key.kind && m_key.sheet == sheet && m_key.range == range && *m_key.kind == *kind;
}

void History::snapshot(SheetSnapshot request) {
    if (continues(request.sheet, request.range, request.kind))
        return;
    m_key = {request.sheet, request.range, request.kind};
    m_dropped.clear();
    m_undo.emplace_back(Snapshot{std::make_unique<Workbook>(std::move(request.workbook)), request.sheet, request.range,
                                 request.kind});
    drop(m_redo, m_redo.begin(), m_redo.end());
    keep_within_bounds();
}

// Only `undo` is trimmed, from its oldest end: the steps that just cleared
// `redo` and appended to `undo` are the newest. A step older than one that
// is gone could only be replayed onto a state that no longer exists, so the
// oldest go first; a single step larger than the whole allowance goes too.
void History::keep_within_bounds() {
    m_bytes = 0;
    for (const auto* steps : {&m_undo, &m_redo})
        for (const Step& step : *steps)
            m_bytes += step_bytes(step);
    const auto is_snapshot = [](const Step& s) { return std::holds_alternative<Snapshot>(s); };
    while (snapshots() > max_snapshots) {
        // The oldest snapshot goes with every edit before it.
        auto oldest = std::ranges::find_if(m_undo, is_snapshot);
        for (auto it = m_undo.begin(); it != oldest + 1; ++it)
            m_bytes -= step_bytes(*it);
        drop(m_undo, m_undo.begin(), oldest + 1);
    }
    std::size_t dropped = 0;
    while (m_bytes > max_bytes && dropped < m_undo.size())
        m_bytes -= step_bytes(m_undo[dropped++]);
    drop(m_undo, m_undo.begin(), m_undo.begin() + std::ptrdiff_t(dropped));
}

std::size_t History::snapshots() const {
    const auto count = [](const std::vector<Step>& steps) {
        return std::size_t(std::ranges::count_if(steps, [](const Step& s) { return std::holds_alternative<Snapshot>(s); }));
    };
    return count(m_undo) + count(m_redo);
}

core::Result<std::optional<Location>> History::undo(Workbook& workbook) {
    end_run();
    m_dropped.clear();
    auto moved = travel(m_undo, m_redo, workbook, false);
    keep_within_bounds();
    return moved;
}

core::Result<std::optional<Location>> History::redo(Workbook& workbook) {
    end_run();
    m_dropped.clear();
    auto moved = travel(m_redo, m_undo, workbook, true);
    keep_within_bounds();
    return moved;
}

} // namespace app::widgets::sheet_editor::history
