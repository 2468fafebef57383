// Undo and redo of the sheet editor: single cell edits kept as their input
// text before and after, and whole-workbook snapshots taken before any
// change that touches more than one cell. At most 32 snapshots are kept;
// a run of size changes of one range folds into its first snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/workbook/workbook.hpp"

namespace app::widgets::sheet_editor::history {

using core::workbook::CellRange;
using core::workbook::CellRef;
using core::workbook::Workbook;

inline constexpr std::size_t max_snapshots = 32;

enum class SnapshotKind : std::uint8_t { ColumnWidth, RowHeight };

struct Edit {
    std::size_t sheet = 0;
    CellRef cell;
    // The input before (empty for a cell that did not exist) and the one committed.
    std::string before;
    std::string after;
};

struct Snapshot {
    std::unique_ptr<Workbook> workbook;
    std::size_t sheet = 0;
    CellRange range;
    std::optional<SnapshotKind> kind;
};

using Step = std::variant<Edit, Snapshot>;

// The workbook as it was before a change, with where the change was made.
struct SheetSnapshot {
    Workbook workbook;
    std::size_t sheet = 0;
    CellRange range;
    std::optional<SnapshotKind> kind;
};

// Where an undone or redone step took place.
struct Location {
    std::size_t sheet = 0;
    CellRange range;
};

// Takes the last step of `from`, applies it to `workbook` and moves it to `to`.
// A failed edit replay stays in `from`.
core::Result<std::optional<Location>> travel(std::vector<Step>& from, std::vector<Step>& to, Workbook& workbook,
                                              bool forward);

class History {
public:
    void record(Edit step);
    void snapshot(SheetSnapshot request);
    // Whether a snapshot of these values would fold into the current run.
    bool continues(std::size_t sheet, const CellRange& range, std::optional<SnapshotKind> kind) const;
    std::size_t snapshots() const;
    void end_run() { m_key.kind.reset(); }

    core::Result<std::optional<Location>> undo(Workbook& workbook);
    core::Result<std::optional<Location>> redo(Workbook& workbook);

    const std::vector<Step>& undo_steps() const { return m_undo; }
    const std::vector<Step>& redo_steps() const { return m_redo; }

private:
    struct Key {
        std::size_t sheet = 0;
        CellRange range;
        std::optional<SnapshotKind> kind;
    };
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    Key m_key;
};

} // namespace app::widgets::sheet_editor::history
