#include "app/widgets/sheet_editor/history.hpp"

#include <algorithm>
#include <utility>

namespace app::widgets::sheet_editor::history {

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
        auto written = workbook.set_input(edit.sheet, edit.cell, forward ? edit.after : edit.before);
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
    m_undo.emplace_back(std::move(step));
    m_redo.clear();
}

bool History::continues(std::size_t sheet, const CellRange& range, std::optional<SnapshotKind> kind) const {
    return kind && m_key.kind && m_key.sheet == sheet && m_key.range == range && *m_key.kind == *kind;
}

void History::snapshot(SheetSnapshot request) {
    if (continues(request.sheet, request.range, request.kind))
        return;
    m_key = {request.sheet, request.range, request.kind};
    m_undo.emplace_back(Snapshot{std::make_unique<Workbook>(std::move(request.workbook)), request.sheet, request.range,
                                 request.kind});
    m_redo.clear();
    while (snapshots() > max_snapshots) {
        // The oldest snapshot goes with every edit before it: those edits were
        // made on a state that no longer exists once it is gone.
        auto oldest = std::ranges::find_if(m_undo, [](const Step& s) { return std::holds_alternative<Snapshot>(s); });
        m_undo.erase(m_undo.begin(), oldest + 1);
    }
}

std::size_t History::snapshots() const {
    const auto count = [](const std::vector<Step>& steps) {
        return std::size_t(std::ranges::count_if(steps, [](const Step& s) { return std::holds_alternative<Snapshot>(s); }));
    };
    return count(m_undo) + count(m_redo);
}

core::Result<std::optional<Location>> History::undo(Workbook& workbook) {
    end_run();
    return travel(m_undo, m_redo, workbook, false);
}

core::Result<std::optional<Location>> History::redo(Workbook& workbook) {
    end_run();
    return travel(m_redo, m_undo, workbook, true);
}

} // namespace app::widgets::sheet_editor::history
