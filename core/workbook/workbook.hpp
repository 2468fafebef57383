// The editable model of one XLSX workbook: the package bytes as read, the
// worksheets with their cells, the styles model and the changes made since
// load. This header is the one contract between the model (input, formats,
// CSV, copy and fill, shifts) and the engine that loads, recalculates and
// saves it by patching: both sides code against these records and calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/workbook/cell.hpp"
#include "core/workbook/cell_map.hpp"
#include "core/workbook/style.hpp"

namespace core::workbook {

namespace package {

// Where a rewritten part differs from the part as loaded: the bytes
// [from, to) were replaced, the part growing by `growth` bytes.
struct Changed {
    std::size_t from = 0;
    std::size_t to = 0;
    std::ptrdiff_t growth = 0;
};

// The loaded zip archive, immutable and shared by every copy of a workbook.
class Package {
public:
    Package() = default;
    // Opens the archive once to check it: "workbook package: {}".
    static Result<Package> open(std::vector<std::byte> bytes);

    std::span<const std::byte> bytes() const {
        return m_bytes ? std::span<const std::byte>(*m_bytes) : std::span<const std::byte>();
    }
    // None when there is no entry of exactly that name.
    Result<std::optional<std::vector<std::byte>>> read(std::string_view part) const;
    // Entry names in central-directory order.
    Result<std::vector<std::string>> names() const;
    bool contains(std::string_view part) const;
    // The entry's own name for a part name in any ASCII letter case, the
    // exact spelling first; part names are case-insensitive.
    Result<std::optional<std::string>> stored_name(std::string_view part) const;
    // As read, without the copy into bytes. Safe from several threads at once.
    Result<std::optional<std::string>> read_text(std::string_view part) const;
    // Every entry's name and stated size in central-directory order, from one
    // reading of the directory.
    Result<std::vector<std::pair<std::string, std::uint64_t>>> stated_sizes() const;
    // A new archive in the loaded entry order: `removed` left out, `replaced`
    // written anew with the entry's method, time and mode, every other entry
    // copied raw; then `added`, deflated. A large replaced part `changed`
    // names keeps the deflated blocks away from its change.
    Result<std::vector<std::byte>> rewrite(const std::unordered_map<std::string, std::string>& replaced,
                                           const std::unordered_set<std::string>& removed,
                                           const std::vector<std::pair<std::string, std::string>>& added,
                                           const std::unordered_map<std::string, Changed>& changed = {}) const;

private:
    explicit Package(std::shared_ptr<const std::vector<std::byte>> bytes) : m_bytes(std::move(bytes)) {}
    std::shared_ptr<const std::vector<std::byte>> m_bytes;
};

// A new archive of (part name, bytes) entries in that order.
Result<std::vector<std::byte>> build(const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace package

namespace structure {

// One insertion or deletion of rows or columns.
struct Shift {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    bool columns = false;
    bool remove = false; // deletion; insertion when false
    friend bool operator==(const Shift&, const Shift&) = default;
};

// Why a shift cannot be done; the text form is the enumerator's name.
enum class ShiftBlocker : std::uint8_t {
    Table, Drawing, Comments, PivotTable, Chart, ArrayFormula, DataTable, Extension, Overflow,
    UnreadableFormula,
};
std::string_view blocker_name(ShiftBlocker blocker);

// The shifted sheet's name and its shift.
struct Target {
    std::string_view sheet;
    Shift shift;

    // The formula (storage form) rewritten for the shift; `own` when it lies on
    // the shifted sheet.
    std::variant<std::string, ShiftBlocker> formula(std::string_view text, bool own) const;
    bool mentions(std::string_view text) const;
};

// A range mapped through a shift on its axis; none when it vanishes.
std::optional<CellRange> range(const CellRange& range, const Shift& shift);

} // namespace structure

namespace scan {
struct SheetLayout;
} // namespace scan

// A column-width entry of the file: 0-based inclusive span, character units.
struct ColumnWidth {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    float width = 0;
    friend bool operator==(const ColumnWidth&, const ColumnWidth&) = default;
};

// A column-style entry of the file: 0-based inclusive span, cell-format index.
struct ColumnStyle {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t style = 0;
    friend bool operator==(const ColumnStyle&, const ColumnStyle&) = default;
};

// A sheet read from the file.
struct ExistingSheet {
    std::size_t index = 0; // among the sheet entries of the workbook part
    std::string part;
    std::string loaded_name;
    friend bool operator==(const ExistingSheet&, const ExistingSheet&) = default;
};

// A sheet added since load; it has no part in the package yet.
struct AddedSheet {
    std::uint32_t sheet_id = 0;
    std::string part;
    std::string relationship_id;
    friend bool operator==(const AddedSheet&, const AddedSheet&) = default;
};

// Where a sheet's part comes from.
struct Origin {
    using Existing = ExistingSheet;
    using Added = AddedSheet;
    std::variant<Existing, Added> value;

    const std::string& part() const;
    bool is_added() const { return std::holds_alternative<Added>(value); }
    friend bool operator==(const Origin&, const Origin&) = default;
};

// What the writer renders for a touched cell.
enum class Edit : std::uint8_t {
    Content = 0, // the content was written: the whole cell anew
    Value = 1,   // only the value changed through recalculation
};

// A defined name of the workbook part with the formula it stands for.
struct DefinedName {
    // As written; formulas match it ignoring letter case.
    std::string name;
    // The sheet it belongs to (an index into the sheets); none for the whole workbook.
    std::optional<std::size_t> sheet;
    // Storage form, without "=".
    std::string formula;
    friend bool operator==(const DefinedName&, const DefinedName&) = default;
};
using DefinedNames = std::vector<DefinedName>;

// What a sheet entry of the workbook part holds when its part is no worksheet.
enum class SheetKind : std::uint8_t { Chart, Dialog, Macro, Other };

// A sheet entry whose part is no worksheet: not modelled and never edited,
// its part kept by every save, its name taken.
struct OtherSheet {
    std::string name;
    SheetKind kind = SheetKind::Other;
    // Among the sheet entries of the workbook part.
    std::size_t index = 0;
    bool hidden = false;
    // Its part in the package; empty when the entry's relationship is missing.
    std::string part;
    friend bool operator==(const OtherSheet&, const OtherSheet&) = default;
};

struct Sheet {
    // Matched case-insensitively (Unicode) by sheet references.
    std::string name;
    CellMap cells;
    // Storage form of every formula cell's formula, as the file holds it.
    std::unordered_map<CellRef, std::string> formula_text;
    std::unordered_map<CellRef, std::uint32_t> shared_member;
    std::unordered_map<std::uint32_t, std::vector<CellRef>> shared_groups;
    // Areas that cannot be edited: array formulas, data tables, unexpanded
    // shared formulas.
    std::vector<CellRange> array_ranges;
    // Their formula cells; the engine never evaluates them, and marks an
    // array formula stale, with the cells of its range, when an input changes.
    std::unordered_set<CellRef> array_cells;
    // Merged areas; their top left cell shows for the whole area.
    std::vector<CellRange> merged;
    std::vector<ColumnWidth> column_widths;
    float default_column_width = 8.43F;
    std::map<std::uint32_t, float> row_heights;
    float default_row_height = 15.0F;
    // Set since load; the writer splices them in.
    std::map<std::uint32_t, float> column_width_edits;
    std::map<std::uint32_t, float> row_height_edits;
    // A column's own style, which its cells without a record show and a new
    // cell takes; the edits (none: the style removed) are spliced in on save.
    std::vector<ColumnStyle> column_styles;
    std::map<std::uint32_t, std::optional<std::uint32_t>> column_style_edits;
    bool hidden = false;
    Origin origin;
    std::map<CellRef, Edit> edits;
    std::set<CellRef> restyled;
    // Cells whose value the evaluation at load produced.
    std::set<CellRef> computed;
    // Formula cells whose value the last recalculation reaching them did not
    // derive from their formula, and the other cells of a stale array
    // formula's range; kept by eval::recalc, formulas saved without a value.
    std::unordered_set<CellRef> stale_cells;
    // Rows or columns of the sheet were inserted or deleted.
    bool shifted = false;
    // The workbook's date system (workbookPr date1904), on every sheet alike
    // so formulas and display texts see it.
    bool date1904 = false;
    // The workbook's defined names, the same table on every sheet, so the
    // formulas of a sheet resolve them; none when there are none.
    std::shared_ptr<const DefinedNames> defined_names;
    // Where the loaded part's rows stand, so a save patches the rows it
    // reaches without reading the whole part again; none when not known.
    std::shared_ptr<const scan::SheetLayout> layout;
    // Read in part (Workbook::read_cells): `cells` holds those of `area`
    // alone, and the others, which no edit may reach, span `rest`.
    struct Partial {
        CellRange area;
        std::optional<CellRange> rest;
    };
    std::optional<Partial> partial;

    static Sheet empty(std::string name, Origin origin);
    const std::string& path() const { return origin.part(); }
    const Cell* cell(CellRef ref) const;
    // The cell's grid text in the workbook's date system; empty without a cell.
    std::string display(CellRef ref) const;
    std::optional<float> row_height(std::uint32_t row) const;
    std::optional<float> column_width(std::uint32_t column) const;
    std::optional<std::uint32_t> column_style(std::uint32_t column) const;
    bool is_editable(CellRef ref) const;
    // The merged area that hides the cell: one whose top left cell it is not.
    std::optional<CellRange> merge_covering(CellRef ref) const;
    // (rows, columns) of the used area; cells with only a style do not count.
    std::pair<std::uint32_t, std::uint32_t> used_range() const;
    // Gives the cell a cell-format index (none: no style) and its number-format
    // code, and records it in `restyled`.
    void restyle(std::uint32_t row, std::uint32_t column, std::optional<std::uint32_t> style,
                 std::optional<std::string> number_format);
    // Turns the cell's shared-formula group into ordinary formula cells.
    void detach_shared(CellRef ref);
    // Writes value and formula (display form), keeping the cell's style.
    void set_cell(CellRef ref, CellValue value, std::optional<std::string> formula);
    // Moves every position-keyed record for a row or column shift.
    void reshape(const structure::Shift& shift);
};

// Gives every sheet the same table of defined names.
void share_defined_names(std::vector<Sheet>& sheets, DefinedNames names);

// One typed text after parsing.
struct Input {
    // The text was empty: the cell loses its value and formula.
    struct Clear {
        friend bool operator==(const Clear&, const Clear&) = default;
    };
    // The normalised formula, display form, without "=".
    struct Formula {
        std::string text;
        friend bool operator==(const Formula&, const Formula&) = default;
    };
    std::variant<CellValue, Clear, Formula> value;
    friend bool operator==(const Input&, const Input&) = default;
};

// What one cell holds when it is copied or filled elsewhere.
struct Content {
    // Display form, already moved by the copy's offset.
    std::optional<std::string> formula;
    std::optional<std::uint32_t> style;
    CellValue value;
    friend bool operator==(const Content&, const Content&) = default;
};

// How a sheet is written as delimited text.
struct TextExport {
    // Text cells starting with "=", "+", "-", "@", tab or CR get a leading
    // apostrophe, so the program that opens the export does not run them.
    bool guard_formulas = true;
    // A UTF-8 byte-order mark first (only to_csv), for programs that read
    // unmarked files in the ANSI code page.
    bool byte_order_mark = false;
};

// A position in a workbook: sheet index and cell.
struct Position {
    std::size_t sheet = 0;
    CellRef cell;
    friend auto operator<=>(const Position&, const Position&) = default;
};

namespace eval {
struct DependencyGraph;
// The formulas' dependencies kept between recalculations, so that an edit
// costs its dependents only: updated for the cells an edit writes, built
// anew after a shift or a change of the sheet list. A copy starts without
// one and builds it when it is first recalculated.
class KeptGraph {
public:
    KeptGraph();
    ~KeptGraph();
    KeptGraph(const KeptGraph&);
    KeptGraph& operator=(const KeptGraph&);
    KeptGraph(KeptGraph&&) noexcept;
    KeptGraph& operator=(KeptGraph&&) noexcept;

    // The graph with the written positions' formulas in place.
    const DependencyGraph& after_edit(const std::vector<Sheet>& sheets, std::size_t shifts,
                                      const std::vector<Position>& written);
    // The heap memory of the graph; 0 without one.
    std::size_t bytes() const;

private:
    std::unique_ptr<DependencyGraph> m_graph;
};
} // namespace eval

struct Workbook {
    package::Package package;
    std::string workbook_part;
    std::string workbook_rels;
    std::vector<std::string> relationship_ids;
    std::optional<std::string> shared_strings_part;
    std::unordered_map<std::string, std::size_t> shared_index;
    std::uint64_t shared_count = 0;
    // (part name, relationship Id)
    std::optional<std::pair<std::string, std::string>> calc_chain;
    style::Styles styles;
    std::optional<std::string> styles_part;
    std::vector<std::pair<std::size_t, structure::Shift>> shifts;
    std::vector<Sheet> sheets;
    std::vector<OtherSheet> other_sheets;
    std::uint32_t max_sheet_id = 0;
    // The sheet shown first, by index into `sheets`: the file's activeTab
    // when it names a worksheet. A save writes it when it is not the one
    // loaded (`loaded_active_sheet`), and marks that sheet's tab alone selected.
    std::size_t active_sheet = 0;
    std::size_t loaded_active_sheet = 0;
    // The same when the sheet shown first is one of `other_sheets`, by index
    // there; it stands before `active_sheet`.
    std::optional<std::size_t> active_other;
    std::optional<std::size_t> loaded_active_other;
    // Serial day 0 is 1904-01-01 (workbookPr date1904); kept by every save,
    // which leaves workbookPr as it stands.
    bool date1904 = false;
    bool modified = false;
    eval::KeptGraph graph;

    // --- provided by the engine (loading and saving by patching) ---
    static Result<Workbook> from_bytes(std::vector<std::byte> bytes);
    // The workbook-level parts read as from_bytes reads them, each worksheet
    // listed (its part must exist) but not read: no cells, no widths. Such a
    // workbook can only be saved unchanged, which copies every entry as it is.
    static Result<Workbook> with_sheets_unread(std::vector<std::byte> bytes);
    // Reads the cells of `area` of a sheet not read yet, and only those, so
    // an edit of a few cells of a large sheet neither builds nor checks the
    // rest: the save patches them in and reads back only the rows it wrote,
    // and leaves the workbook with its sheets unread. False, with nothing
    // read, when some sheet holds a formula an edit could reach, or the
    // sheet's rows are not laid out in order.
    Result<bool> read_cells(std::size_t sheet, const CellRange& area);
    Result<std::vector<std::byte>> to_bytes() const;
    // The same, and true when every entry was copied as loaded.
    // `layouts`, when given, gets the layout of each sheet part the save
    // patched through its loaded layout, by part name.
    Result<std::pair<std::vector<std::byte>, bool>> written(
        std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>>* layouts = nullptr) const;
    // The rewritten parts (by name) a shift on the sheet touches, or its blocker.
    Result<std::variant<std::unordered_map<std::string, std::string>, structure::ShiftBlocker>>
    structure_parts(std::size_t sheet, const structure::Target& target) const;
    // Its blocker alone: the parts are walked, not held rewritten, which on a
    // long sheet would be the size of its part several times over.
    Result<std::optional<structure::ShiftBlocker>> structure_blocker(std::size_t sheet,
                                                                     const structure::Target& target) const;

    // --- provided by the model ---
    static Result<Workbook> open(const std::filesystem::path& path);
    // The file through with_sheets_unread.
    static Result<Workbook> open_sheets_unread(const std::filesystem::path& path);
    static Result<Workbook> blank();
    Result<void> save(const std::filesystem::path& target);
    Result<std::size_t> add_sheet();
    Result<void> rename_sheet(std::size_t sheet, std::string_view name);
    // Seeds eval::recalc with every formula cell without a value that is not
    // an array cell, and records what it computed in `computed`.
    static void fill_missing_values(std::vector<Sheet>& sheets);
    // Recalculates after an edit; recomputed cells without an edit get Value.
    void recalculate(const std::vector<Position>& changed);
    // Heights in points (clamped to 0..409), widths in characters (0..255),
    // for the inclusive span.
    Result<void> set_row_height(std::size_t sheet, std::uint32_t first, std::uint32_t last, float height);
    Result<void> set_column_width(std::size_t sheet, std::uint32_t first, std::uint32_t last, float width);
    // The names of the worksheets and the other sheets, folded.
    std::vector<std::string> all_names() const;
    // The other sheet of that name (matched as sheet references match), if any.
    const OtherSheet* other_sheet(std::string_view name) const;

    // --- typed input ---
    Result<Input> parse_input(std::string_view text) const;
    Result<void> ensure_editable(std::size_t sheet, const std::vector<CellRef>& cells) const;
    // Content (not a clearing) may go to none of the cells hidden by a merge.
    Result<void> ensure_visible(std::size_t sheet, CellRef ref) const;
    // All or nothing; `grouped` reads "1,250" and "12.5%" as numbers.
    Result<void> write_inputs(std::size_t sheet, const std::vector<std::pair<CellRef, std::string>>& items,
                              bool grouped);
    // A leading apostrophe makes the rest text and gives the cell the quote
    // prefix; a cell formatted as text ("@") takes any other input as text.
    Result<void> set_input(std::size_t sheet, CellRef ref, std::string_view text);
    // The text the user edits: Cell::input, with the apostrophe of a text
    // cell that has the quote prefix; empty without a cell.
    std::string input(std::size_t sheet, CellRef ref) const;
    Result<void> set_inputs(std::size_t sheet, const std::vector<std::pair<CellRef, std::string>>& items);
    // The text is stored as text even when it starts with "=".
    Result<void> set_text(std::size_t sheet, CellRef ref, std::string_view text);
    // The cell as copying it by the offsets would place it.
    Content content(std::size_t sheet, CellRef ref, std::int64_t rows, std::int64_t columns) const;

    // --- ranges and the clipboard ---
    Result<void> place(std::size_t sheet, std::vector<std::pair<CellRef, Content>> contents);
    Result<void> copy_cells(std::size_t from_sheet, const CellRange& from, std::size_t to_sheet, std::uint32_t row,
                            std::uint32_t column);
    Result<void> fill_down(std::size_t sheet, const CellRange& range);
    Result<void> clear_range(std::size_t sheet, const CellRange& range);
    // The cells' display texts, tab-separated; empty for an unusable range.
    std::string copy_tsv(std::size_t sheet, const CellRange& range, const TextExport& options = {}) const;
    Result<CellRange> paste_tsv(std::size_t sheet, CellRef at, std::string_view text);

    // --- formats ---
    // Derives and interns one new cell format per distinct (format, edit) and
    // restyles the range; no rollback on failure.
    Result<void> apply_format(std::size_t sheet, const CellRange& range, const style::FormatChange& change);
    // Gives whole columns the change as their own style (borders excepted),
    // which their cells past the used area show and new cells there take.
    Result<void> format_columns(std::size_t sheet, std::uint32_t first, std::uint32_t last,
                                const style::FormatChange& change);
    const style::CellFormat& format_at(std::size_t sheet, CellRef ref) const;

    // --- CSV ---
    // A one-sheet workbook of the records; never formulas, never recalculated.
    static Result<Workbook> from_csv(std::string_view text, std::string_view sheet_name);
    // A file's bytes: decoded first as csv::decode tells its encoding, so every
    // import of a file reads windows-1251 and UTF-16 exports alike.
    static Result<Workbook> from_csv(std::span<const std::byte> file, std::string_view sheet_name);
    // The package from_csv's workbook saves as, its rows written as they are
    // read: neither the records nor the cells are ever held whole.
    static Result<std::vector<std::byte>> csv_package(std::string_view text, std::string_view sheet_name);
    // The used area from A1 as comma-separated display texts; empty for a bad index.
    std::string to_csv(std::size_t sheet, const TextExport& options = {}) const;

    // --- rows and columns ---
    std::optional<structure::ShiftBlocker> shift_blocker(std::size_t sheet, const structure::Shift& shift) const;
    Result<void> shift(std::size_t sheet, const structure::Shift& shift);
    // The same without asking shift_blocker, whose reading of every sheet
    // part takes seconds on a large file: for a shift made again on the very
    // state on which nothing blocked it (a redo).
    Result<void> shift_unblocked(std::size_t sheet, const structure::Shift& shift);
};

namespace eval {
// Re-evaluates the formulas depending on the seeds in dependency order and
// gives the positions whose stored value changed, or whose kept value the
// evaluation could not derive (stale), in storing order.
std::vector<Position> recalc(std::vector<Sheet>& sheets, const std::vector<Position>& seeds);
// The same over a graph built before.
std::vector<Position> recalc(std::vector<Sheet>& sheets, const std::vector<Position>& seeds,
                             const DependencyGraph& graph);
} // namespace eval

namespace scan {
// One tag event of a streaming walk. For a start or empty-element tag `tag` is
// the whole tag text; for an end tag its local name. Offsets are bytes.
struct Event {
    bool end = false;
    bool empty = false;
    std::size_t start = 0;
    std::size_t after = 0;
    std::size_t depth = 0;
    std::string_view tag;
};
// Stops at the first XML error with "malformed workbook xml: {}".
Result<void> walk(std::string_view xml, const std::function<void(const Event&)>& handler);
// The same walk through the general XML reader alone, which walk leaves
// parts of the plain form writers use to a faster one; the two agree.
Result<void> walk_general(std::string_view xml, const std::function<void(const Event&)>& handler);
// The first unprefixed attribute of that name, references resolved.
std::optional<std::string> attr(std::string_view tag, std::string_view name);
std::optional<std::uint32_t> number(std::optional<std::string_view> text);
// The tag name's prefix with its ":", or empty.
std::string_view prefix_of(std::string_view tag);
} // namespace scan

namespace patch {
struct Replacement {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;
};
using AttributeEdits = std::vector<std::pair<std::string, std::optional<std::string>>>;
enum class TagForm : std::uint8_t { Open, Empty };
// The start tag with attributes replaced, dropped (no value) or appended.
Result<std::string> rebuild_tag(std::string_view tag, const AttributeEdits& edits, TagForm form);
// Replacements ordered by start, then end; an overlapping one is dropped.
std::string splice(std::string_view part, std::vector<Replacement> replacements);
} // namespace patch

namespace template_parts {
// The six (part name, text) entries of the built-in blank workbook.
std::vector<std::pair<std::string, std::string>> blank_entries();
} // namespace template_parts

namespace xmltext {
// "\r\n" and "\r" become "\n"; characters XML 1.0 cannot carry are removed.
std::string sanitize(std::string_view text);
} // namespace xmltext

} // namespace core::workbook
