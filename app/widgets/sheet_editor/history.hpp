// Undo and redo of the sheet editor: single cell edits kept as the cell's
// record before and after (never re-typed from its text, which would read
// "003" as a number), format changes as runs of the styles of the cells they
// touched, changes of the cells of a few ranges (paste, clear, fill) as the
// records they replaced, and any other change (shifts, sizes, sheets) as the
// records of what it changed. At most 32 of the last and 256 MiB, counted as
// the memory the steps hold, are kept, the oldest steps dropped first and
// the newest never; a run of size changes of one range folds into its first
// step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/workbook/workbook.hpp"

namespace app::widgets::sheet_editor::history {

using core::workbook::CellRange;
using core::workbook::CellRef;
using core::workbook::Position;
using core::workbook::Workbook;

inline constexpr std::size_t max_snapshots = 32;
// What the whole history may hold, as step_bytes counts it.
inline constexpr std::size_t max_bytes = std::size_t(256) << 20;

enum class SnapshotKind : std::uint8_t { ColumnWidth, RowHeight };

// Everything an edit changes of its own cell, as it was or became.
struct CellRecord {
    std::optional<core::workbook::Cell> cell;
    std::optional<std::string> formula_text;
    // The cell's entry in the sheet's marks of what a save must write.
    std::optional<core::workbook::Edit> mark;
    bool stale = false;
    bool computed = false;
    friend bool operator==(const CellRecord&, const CellRecord&) = default;
};

// A save mark the edit's recalculation set or changed on another cell.
struct Mark {
    core::workbook::Position at;
    std::optional<core::workbook::Edit> before;
    std::optional<core::workbook::Edit> after;
};

struct Edit {
    std::size_t sheet = 0;
    CellRef cell;
    // The input before (empty for a cell that did not exist) and the one committed.
    std::string before;
    std::string after;
    CellRecord was;
    CellRecord now;
    std::vector<Mark> marks;
    // The file the workbook was read from when the step was made (History::base).
    std::uint64_t base = 0;
};

// The cell's record in the workbook (empty for a missing sheet or cell).
CellRecord record_of(const Workbook& workbook, std::size_t sheet, CellRef cell);
// The entry of `at` in a map or set of cells becomes `value`; none removes it.
template <typename Map, typename Value>
void put_entry(Map& map, CellRef at, const std::optional<Value>& value) {
    if (value)
        map.insert_or_assign(at, *value);
    else
        map.erase(at);
}
template <typename Set>
void put_member(Set& set, CellRef at, bool member) {
    if (member)
        set.insert(at);
    else
        set.erase(at);
}
// The cell becomes the record: erased where it has nothing.
void put_record(Workbook& workbook, std::size_t sheet, CellRef cell, const CellRecord& record);
// Every sheet's save marks, to tell afterwards what an edit added.
using MarkMaps = std::vector<std::map<CellRef, core::workbook::Edit>>;
MarkMaps marks_of(const Workbook& workbook);
// The step of an edit just made: `was` and `marks_before` taken before it.
Edit edit_step(const Workbook& workbook, std::size_t sheet, CellRef cell, std::string before, std::string after,
               CellRecord was, const MarkMaps& marks_before);


// A change of the workbook beyond a few cells (a row or column shift, a
// size, a sheet renamed or added, a write into a shared formula): the
// records of the cells it changed other than by moving them (the formulas a
// shift rewrote, the values its recalculation changed), the cells, marks
// and heights a deletion removed, and each sheet's and the workbook's own
// fields (merges, widths, names, shifts), not a copy of the workbook.
// Travel exchanges them with the workbook's, making the shift or its
// inverse on the way, so the step always holds the other state.
struct Snapshot {
    // Everything keyed by one cell.
    struct Keyed {
        CellRecord record;
        bool restyled = false;
        bool array_cell = false;
        std::optional<std::uint32_t> shared;
        friend bool operator==(const Keyed&, const Keyed&) = default;
    };
    struct Held {
        Position at;
        Keyed keyed;
    };
    // The workbook's fields beside its sheets that such a change may set.
    struct Book {
        std::vector<std::pair<std::size_t, core::workbook::structure::Shift>> shifts;
        std::vector<std::string> relationship_ids;
        std::uint32_t max_sheet_id = 0;
        bool modified = false;
        std::optional<core::workbook::style::Styles> styles;
    };
    std::size_t sheet = 0;
    CellRange range;
    std::optional<SnapshotKind> kind;
    // The shift the change made: (sheet, shift). Redo makes it, undo its inverse.
    std::optional<std::pair<std::size_t, core::workbook::structure::Shift>> shift;
    // The held state is the one before the change.
    bool before = true;
    // Undone, a shift holds nothing of the changed state: a redo makes the
    // shift again on the state the undo put back, which is the one it was
    // first made on, and the step holds that state's records anew. So six
    // deletions undone on a long sheet of formulas do not keep each
    // formula's rewritten record twice.
    bool remake = false;
    // In the held state's positions.
    std::vector<Held> cells;
    // Row heights of the shifted sheet a shift drops (a deletion's rows).
    std::vector<std::pair<std::uint32_t, float>> heights;
    // Each sheet both states have, with its own fields and no cells.
    std::vector<core::workbook::Sheet> shells;
    // The sheets only the held state has, whole.
    std::vector<core::workbook::Sheet> extra;
    Book book;
    // Between capture and finish: the areas whose cells the change may make.
    std::vector<std::pair<std::size_t, CellRange>> areas;
    // What the step holds, counted when it is made and after each travel.
    std::size_t held = 0;
    std::uint64_t base = 0;

    // The state a change is about to alter: every formula cell (a shift or
    // a rename rewrites them, a recalculation revalues them), the cells of
    // `areas`, what `shift` drops, and every sheet's own fields.
    static Snapshot capture(const Workbook& workbook, std::size_t sheet, const CellRange& range,
                            std::optional<SnapshotKind> kind,
                            std::optional<std::pair<std::size_t, core::workbook::structure::Shift>> shift,
                            const std::vector<std::pair<std::size_t, CellRange>>& areas = {});
    // After the change: keeps only the records it changed.
    void finish(const Workbook& workbook);
    // Puts the held state in and holds the workbook's. `rebased`: the
    // workbook was read from a save made after the step, so the shift is
    // made anew on the file and every cell put back is written anew.
    core::Result<void> exchange(Workbook& workbook, bool rebased);

private:
    // The redo of a shift the step holds nothing of.
    core::Result<void> make_again(Workbook& workbook);
};

// A format change of a range: the style of each cell it touched, as runs
// down a column of cells that looked alike (a whole column in one style is
// one run), and the styles model when the change added entries to it. Undo
// and redo exchange them with the workbook's, so the step always holds the
// other state.
struct Restyle {
    // What a format change sets of a cell: none for a cell without a record.
    struct Look {
        core::workbook::StyleIndex style;
        core::workbook::SharedText number_format;
        friend bool operator==(const Look&, const Look&) = default;
    };
    struct Run {
        CellRef at;
        std::uint32_t rows = 1;
        std::optional<Look> look;
        // The cells are in the sheet's list of restyled cells.
        bool restyled = false;
    };
    std::size_t sheet = 0;
    CellRange range;
    std::vector<Run> runs;
    std::optional<core::workbook::style::Styles> styles;
    // The sheet's column styles set since load, when the change gave columns theirs.
    std::optional<std::map<std::uint32_t, std::optional<std::uint32_t>>> column_styles;
    // The style each column of the range showed, for a replay over a file
    // saved since, whose columns the map above no longer describes.
    std::vector<std::optional<std::uint32_t>> shown_columns;
    bool modified = false;
    std::uint64_t base = 0;

    // The state of the range before a format change of it.
    static Restyle before(const Workbook& workbook, std::size_t sheet, const CellRange& range);
    // After the change: adds the cells it made, and lets go of the styles
    // copy when the change added nothing to them.
    void finish(const Workbook& workbook);
    // Exchanges the held state with the workbook's; `rebased`: the workbook
    // was read from a save made after the step, so every cell and column the
    // step gives back is marked for the next save to write.
    void exchange(Workbook& workbook, bool rebased = false);
};

// A change of the cells of a few ranges and of nothing else (a paste, a
// clear, a fill, a cut's emptied source): the records of the cells it
// replaced or made, the save marks its recalculation changed elsewhere, and
// the styles model when it added entries to it. Travel exchanges the records
// with the workbook's, so the step always holds the other state.
struct Region {
    struct Held {
        Position at;
        CellRecord record;
    };
    using Area = std::pair<std::size_t, CellRange>;
    // Where travel selects.
    std::size_t sheet = 0;
    CellRange range;
    std::vector<Area> areas;
    std::vector<Held> cells;
    std::vector<Mark> marks;
    std::optional<core::workbook::style::Styles> styles;
    bool modified = false;
    std::uint64_t base = 0;

    // The state of the areas before the change (the marks: marks_of).
    static Region before(const Workbook& workbook, std::size_t sheet, const CellRange& range, std::vector<Area> areas);
    // After the change: keeps the records of the cells it changed or made
    // and the marks it changed elsewhere.
    void finish(const Workbook& workbook, const MarkMaps& marks_before);
    // Puts the held state in, recalculates, and holds the workbook's.
    core::Result<void> exchange(Workbook& workbook, bool forward, bool rebased);
    // An upper bound of what the step of a change of these areas holds.
    static std::size_t estimate(const Workbook& workbook, const std::vector<Area>& areas);
};

using Step = std::variant<Edit, Snapshot, Restyle, Region>;

// The memory a step holds: its records and, for a snapshot, the heap blocks
// of the workbook copy (the package bytes that every copy shares not counted).
std::size_t step_bytes(const Step& step);
// The same for a whole workbook, and for one sheet.
std::size_t workbook_bytes(const Workbook& workbook);
std::size_t sheet_bytes(const core::workbook::Sheet& sheet);
std::size_t styles_bytes(const core::workbook::style::Styles& styles);
std::size_t record_bytes(const CellRecord& record);



// Where an undone or redone step took place.
struct Location {
    std::size_t sheet = 0;
    CellRange range;
};

// Takes the last step of `from`, applies it to `workbook` and moves it to `to`.
// A failed edit replay stays in `from`. `base` is the file the workbook was
// read from; a snapshot exchanges it with its own.
core::Result<std::optional<Location>> travel(std::vector<Step>& from, std::vector<Step>& to, Workbook& workbook,
                                              bool forward, std::uint64_t& base);

class History {
public:
    void record(Edit step);
    void restyle(Restyle step);
    void region(Region step);
    // Lets go of every step: a change the history cannot hold was made.
    void clear();
    // How many steps the memory bound let go of since last asked.
    std::size_t take_trimmed() { return std::exchange(m_trimmed, 0); }
    void snapshot(Snapshot step);
    // Whether a snapshot of these values would fold into the current run.
    bool continues(std::size_t sheet, const CellRange& range, std::optional<SnapshotKind> kind) const;
    std::size_t snapshots() const;
    // The memory every step kept holds, and what it may (max_bytes unless set).
    std::size_t bytes() const { return m_bytes; }
    std::size_t limit() const { return m_limit; }
    void set_limit(std::size_t bytes) { m_limit = bytes; }
    void end_run() { m_key.kind.reset(); }

    // The next undo (or redo) would take out (or put back) a sheet the last
    // save wrote the other way, which a save cannot do: it is refused.
    bool crosses_saved_sheets(bool forward, const Workbook& workbook) const;

    core::Result<std::optional<Location>> undo(Workbook& workbook);
    core::Result<std::optional<Location>> redo(Workbook& workbook);

    // The workbook was replaced by the one read back from its save: the
    // steps made before mark what they give back as changed, since the
    // file now holds the other state.
    void rebase() { m_base = ++m_bases; }
    std::uint64_t base() const { return m_base; }

    const std::vector<Step>& undo_steps() const { return m_undo; }
    const std::vector<Step>& redo_steps() const { return m_redo; }
    // The steps the last change let go of (the redo steps a new step
    // cleared, the oldest over the bounds), for the caller to free where it
    // likes: a snapshot of a long sheet takes tens of milliseconds. Those
    // not taken are freed by the next change.
    std::vector<Step> take_dropped() { return std::exchange(m_dropped, {}); }

private:
    // Moves the steps of `steps` from `first` to `last` to the dropped ones.
    void drop(std::vector<Step>& steps, std::vector<Step>::iterator first, std::vector<Step>::iterator last);
    void keep_within_bounds();
    // A new step: ends the run, clears redo and keeps within the bounds.
    void push(Step step);
    struct Key {
        std::size_t sheet = 0;
        CellRange range;
        std::optional<SnapshotKind> kind;
    };
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    std::vector<Step> m_dropped;
    Key m_key;
    std::size_t m_bytes = 0;
    std::size_t m_limit = max_bytes;
    std::size_t m_trimmed = 0;
    // Which file the live workbook was read from: the one opened, or a save.
    std::uint64_t m_base = 0;
    std::uint64_t m_bases = 0;
};

} // namespace app::widgets::sheet_editor::history
