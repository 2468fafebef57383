// The spreadsheet body of the document editor: one workbook with its
// selection, open cell edit, undo history and jobs, and every operation the
// grid, keyboard, bars and toolbar apply to it. A change of the cells of a few
// ranges keeps what they held, a format the styles it replaced; other changes
// to more than one cell copy the workbook first: a failure puts the copy or
// the cells back, a success keeps them as the undo step. UI thread only;
// opening, PDF export and printing run as jobs with their own copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/doc_translate/doc_translate_panel.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/widgets/assist_panel/assist_panel.hpp"
#include "app/widgets/sheet_editor/grid.hpp"
#include "app/widgets/sheet_editor/history.hpp"
#include "app/widgets/sheet_editor/ops.hpp"
#include "app/widgets/sheet_editor/reads.hpp"
#include "app/widgets/sheet_editor/selection.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/package/preserved.hpp"
#include "core/workbook/workbook.hpp"

namespace app::context {
class AppCtx;
}
namespace app::platform {
class FileDialogs;
}
namespace app::ui {
class Ui;
}

namespace app::widgets::sheet_editor {

namespace fs = std::filesystem;
using context::AppCtx;
using core::document::preserved::Preserved;
using core::workbook::CellRange;
using core::workbook::CellRef;
using core::workbook::Workbook;
using history::History;
using selection::Selection;

// The start page's templates, by their stored byte.
enum class Template : std::uint8_t { Blank = 0, Letter = 1, Report = 2, Budget = 3, Contacts = 4 };

// What the open job hands back.
struct Loaded {
    Workbook workbook;
    std::vector<Preserved> preserved;
    // The opened file itself; none after a legacy conversion.
    std::optional<fs::path> save_path;
};

// Runs on the job's thread: converts a legacy workbook through the office
// converter into `import_folder` first, then reads it.
core::Result<Loaded> load(const fs::path& path, const std::optional<fs::path>& converter, const fs::path& import_folder,
                          const core::JobContext& context);
core::Result<Workbook> template_workbook(const AppCtx& ctx, Template kind);
// Builds the recalculation's dependency graph, which walks every stored
// cell (milliseconds on a long sheet), so that the first commit of a cell
// does not do it in the frame that must show the value. For workbooks made
// off the frame (the open, save and shift jobs, undo snapshots); a copy does
// not keep the graph.
void build_graph(Workbook& workbook);
// The path with a workbook extension: its own when it is one, else "xlsx".
fs::path workbook_output(const fs::path& path);

// What the toolbar asks of the screen around the editor.
enum class Request : std::uint8_t { None = 0, Home = 1, Open = 2 };

enum class Axis : std::uint8_t { Rows = 0, Columns = 1 };
enum class ShiftOp : std::uint8_t { Insert = 0, Delete = 1 };

// The answer to the unsaved-changes question before a CSV import replaces the workbook.
enum class Answer : std::uint8_t { Save, Discard, Cancel };

// The unsaved-changes question about the file `source` (untitled without
// one): the answer in the frame it is given, none while it is open.
std::optional<Answer> ask_unsaved(ui::Ui& ui, AppCtx& ctx, std::string_view id, const std::optional<fs::path>& source);

class SheetEditor {
public:
    // Starts the open job; errors arrive through it.
    static SheetEditor open(fs::path path, AppCtx& ctx);
    // Over a template workbook; on failure without a workbook, the error shown.
    static SheetEditor from_template(Template kind, AppCtx& ctx);
    // Over a workbook already in memory, without a file behind it.
    static SheetEditor over(Workbook workbook);

    SheetEditor() = default;
    SheetEditor(SheetEditor&&) = default;
    SheetEditor& operator=(SheetEditor&&) = default;
    ~SheetEditor() { reads.wait(); }

    bool has_unsaved_changes() const { return dirty || (workbook && workbook->modified); }
    // The XLSX bytes for document recovery; callable off the interface
    // thread while a read of `reads` covers the call.
    core::Result<std::vector<std::byte>> recovery_bytes() const;
    // Takes the finished results of the open and print jobs.
    void poll(AppCtx& ctx);

    // --- saving ---
    // Each is true when the write was done or, for a workbook, its job started.
    bool save(AppCtx& ctx, platform::FileDialogs& dialogs);
    bool save_as(AppCtx& ctx, platform::FileDialogs& dialogs);
    // The active sheet as CSV at once, or the whole workbook as XLSX in a job
    // over a copy (false while another save runs); shows its own notices.
    bool write(const fs::path& target, bool as_csv, AppCtx& ctx);
    // The Save as target that changed its extension exists: write over it or not.
    void confirm_overwrite(bool replace, AppCtx& ctx);

    // --- cell edits and structure ---
    void begin_edit(std::optional<std::string> initial);
    void commit(AppCtx& ctx);
    void format(const core::workbook::style::FormatChange& change, AppCtx& ctx);
    void shift(Axis axis, ShiftOp operation, AppCtx& ctx);
    void fill_down(AppCtx& ctx);
    void add_sheet(AppCtx& ctx);
    void rename_sheet(std::size_t sheet, std::string_view name, AppCtx& ctx);
    // The frame of every change beyond the cells of a few ranges: `apply`
    // runs on the live workbook, the step holding what it changed (the
    // cells of `areas`, every formula, what `shift` drops, each sheet's own
    // fields); on failure that is put back and the error shown.
    bool change(AppCtx& ctx, std::optional<history::SnapshotKind> kind,
                const std::function<core::Result<void>(Workbook&)>& apply,
                const std::vector<history::Region::Area>& areas = {},
                std::optional<std::pair<std::size_t, core::workbook::structure::Shift>> shift = std::nullopt);
    // A change of the cells of `areas` and nothing else: the step holds
    // what they held, not a copy of the workbook.
    bool change_cells(AppCtx& ctx, std::vector<history::Region::Area> areas,
                      const std::function<core::Result<void>(Workbook&)>& apply);

    // --- undo ---
    void travel(bool forward, AppCtx& ctx);
    void undo(AppCtx& ctx) { travel(false, ctx); }
    void redo(AppCtx& ctx) { travel(true, ctx); }

    // --- toolbar commands ---
    // A CSV file read as a new workbook; asks first when there are unsaved changes.
    void import_csv(const fs::path& path, AppCtx& ctx);
    void answer_import(Answer answer, AppCtx& ctx, platform::FileDialogs& dialogs);
    bool export_csv(const fs::path& target, AppCtx& ctx);
    // Starts the PDF job of the active sheet; false without a workbook.
    bool export_pdf(const fs::path& target, AppCtx& ctx);
    bool print(AppCtx& ctx);

    // --- drawing ---
    Request show(ui::Ui& ui, AppCtx& ctx);
    void toolbar(ui::Ui& ui, AppCtx& ctx, Request& request);
    void format_bar(AppCtx& ctx, const core::workbook::style::CellFormat& current, ui::Ui& ui);
    void formula_bar(ui::Ui& ui, AppCtx& ctx);
    // One tab: a worksheet (an index into the workbook's sheets) or one of
    // its other sheets (an index into other_sheets), in the book's order.
    struct Tab {
        std::string name;
        std::optional<std::size_t> sheet;
        std::optional<std::size_t> other;
    };
    void sheet_tabs(const std::vector<Tab>& tabs, ui::Ui& ui, AppCtx& ctx);
    // The tabs of the workbook in the order of its sheet entries, the added sheets last.
    std::vector<Tab> tabs() const;
    // The page a sheet that is no worksheet shows in the grid's place.
    void other_page(const core::workbook::OtherSheet& other, ui::Ui& ui, AppCtx& ctx);
    // The scrolled grid with its pointer handling and the in-cell field.
    void grid(ui::Ui& ui, AppCtx& ctx);
    // This frame's keys on the grid: undo, shortcuts, clipboard, moves, edits.
    void handle_keys(ui::Ui& ui, AppCtx& ctx);

    // --- the writing assistant ---
    // The selection as the assistant gets it: one cell's displayed text, a
    // larger range as tab-separated rows; built again only when the
    // workbook, the sheet or the selection changed.
    const std::string& assist_selection();
    // Writes the assistant's text into the start cell (Replace) or the first
    // free cell below it, as one undo step.
    void apply_assist(const assist_panel::AssistApply& apply, AppCtx& ctx);
    void toggle_assist();
    // Opens the document translation panel over the saved XLSX file, only
    // when it holds every change; closes an open one.
    void toggle_translate(AppCtx& ctx);

    // --- clipboard (the text goes to and comes from the system clipboard) ---
    void copy(ui::Ui& ui, bool cut);
    void paste(std::string_view text, AppCtx& ctx);
    // Empties the selection's cells, as one undo step.
    void clear(AppCtx& ctx);
    // Commits, then the whole-column or whole-row resize the release asks for.
    void resize(const selection::Drag& drag, float scale, AppCtx& ctx);

    // First, so that a move waits for them before the workbook moves; every
    // change of the workbook or the history waits for them too.
    Reads reads;
    std::optional<Workbook> workbook;
    std::size_t active = 0;
    // The tab shown is one of the workbook's other sheets (by index there),
    // not the worksheet `active`.
    std::optional<std::size_t> other_tab;
    Selection selection;
    std::optional<std::string> editing;
    bool in_cell = false;
    bool focus_pending = false;
    // Unsaved changes the workbook's own flag does not show (undo and redo).
    bool dirty = false;
    bool reveal = false;
    // One-shot, for undo and redo: scroll the least that brings this area
    // into view, not at all along an axis where it is too large to fit and
    // some of it shows already, so a step over whole columns is shown where
    // it was made, not at the far corner of the selection.
    std::optional<CellRange> reveal_area;
    History history;
    std::optional<ops::Clip> clip;
    std::optional<std::string> name_draft;
    std::optional<std::pair<std::size_t, std::optional<std::string>>> renaming;
    std::optional<selection::Drag> drag;
    std::optional<fs::path> source;
    std::optional<fs::path> save_path;
    bool save_csv = false;
    std::vector<Preserved> preserved;
    std::optional<jobs::JobHandle<Loaded>> load_job;
    std::optional<jobs::JobHandle<fs::path>> print_job;
    std::optional<jobs::JobHandle<fs::path>> export_job;
    // The workbook save in progress: the copy it writes was taken at `revision`.
    struct Saving {
        jobs::JobHandle<Workbook> job;
        fs::path target;
        std::uint64_t revision = 0;
    };
    std::optional<Saving> save_job;
    // A row or column shift of a large workbook, made on a copy in a job
    // while the frame goes on drawing the workbook as it was, its input held
    // off; the result replaces the workbook, and the step holds what the
    // shift changed.
    struct Reshaped {
        Workbook workbook;
        history::Snapshot step;
    };
    using Shifted = std::variant<Reshaped, core::workbook::structure::ShiftBlocker>;
    struct Shifting {
        jobs::JobHandle<Shifted> job;
        std::size_t sheet = 0;
        CellRange range;
    };
    std::optional<Shifting> shift_job;
    // Counts the changes made to the workbook; a finished save installs the
    // saved state only when none came after its copy.
    std::uint64_t revision = 0;
    // A CSV workbook waiting for the answer about unsaved changes.
    std::optional<Workbook> pending_import;
    // The CSV workbook that replaces this one once the save asked for ends clean.
    std::optional<Workbook> import_after_save;
    // A Save as target whose extension was changed onto an existing file.
    std::optional<fs::path> pending_overwrite;
    // Counts the times the editor replaced its whole state (CSV import), so
    // the screen drops what it keeps for the old document, its recovery key first.
    std::uint64_t generation = 0;
    grid::AxesCache axes_cache;
    // The used area of the sheet the grid laid out last, as of `revision`:
    // a cell commit moves it on from the cell alone, so a long sheet is not
    // walked again for every edit.
    struct UsedArea {
        const void* sheet = nullptr;
        std::size_t active = 0;
        std::uint64_t generation = 0;
        std::uint64_t revision = 0;
        grid::Used used;
    };
    std::optional<UsedArea> used_area;
    // The used area for the grid: the kept one while it holds, else read anew.
    grid::Used used_now();
    // The Enter of this frame ended the name box or a tab's name field.
    bool enter_taken = false;
    // Undo and redo read at the start of the frame, applied by the grid's keys.
    bool want_undo = false;
    bool want_redo = false;
    // The width or height field holds the history's open resize key.
    bool size_field_open = false;
    // The in-cell field takes its caret to the end once it is active.
    bool caret_to_end = false;
    // Where the in-cell field was drawn last frame: a press there is the field's.
    std::optional<grid::Rect> cell_field;
    // The in-cell field's widget id, to know before the grid is drawn whether it holds the keyboard.
    std::uint32_t cell_field_id = 0;
    // CPU time of the last frame of show, in microseconds (a probe reports it).
    std::uint64_t frame_micros = 0;
    std::optional<assist_panel::AssistPanel> assist;
    std::unique_ptr<doc_translate::DocTranslatePanel> translate;
    struct AssistText {
        std::uint64_t revision = 0;
        std::size_t active = 0;
        Selection selection;
        std::string text;
        std::uint64_t serial = 0; // changes with the text
    };
    std::optional<AssistText> assist_text;

private:
    void body(ui::Ui& ui, AppCtx& ctx);
    // The body with the assistant's side panel beside it when that is open.
    void body_and_assist(ui::Ui& ui, AppCtx& ctx);
    void name_box(ui::Ui& ui, AppCtx& ctx);
    void pointer(ui::Ui& ui, AppCtx& ctx, const grid::Geometry& geometry, bool hovered, bool clicked);
    void cell_editor(ui::Ui& ui, AppCtx& ctx, const grid::Geometry& geometry);
    void shortcuts(ui::Ui& ui, AppCtx& ctx);
    void clipboard(ui::Ui& ui, AppCtx& ctx);
    void navigation(ui::Ui& ui);
    void number_format_combo(AppCtx& ctx, const core::workbook::style::CellFormat& current, ui::Ui& ui);
    void borders_menu(AppCtx& ctx, ui::Ui& ui);
    void structure_buttons(AppCtx& ctx, ui::Ui& ui);
    void size_fields(AppCtx& ctx, ui::Ui& ui);

    // Whether the history can keep a step of that many bytes; when not,
    // tells the user, before the change is made, that it cannot be undone,
    // and lets go of the steps before it, which could no longer be replayed.
    bool keeps(std::size_t bytes, AppCtx& ctx);
    // Builds the live workbook's dependency graph on the blocking pool, after
    // a travel that changed its structure left it without one.
    void prepare_graph(AppCtx& ctx);
    // Tells the user when the memory bound let go of older steps.
    void tell_trimmed(AppCtx& ctx);
    // Frees what the history let go of on the blocking pool; after a
    // replay (`replayed`) gives the freed memory back to the system too.
    void free_dropped(AppCtx& ctx, bool replayed = false);
    void replace_with(Workbook imported);
    void poll_load(AppCtx& ctx);
    void poll_jobs(AppCtx& ctx);
    void poll_save(AppCtx& ctx);
    void poll_shift(AppCtx& ctx);
    // After a commit of the cell, before the revision moves on.
    void keep_used_area(CellRef cell);
    void written(const fs::path& target, bool as_csv, AppCtx& ctx);
    std::optional<jobs::JobHandle<fs::path>> start_pdf(const fs::path& target, AppCtx& ctx);
};

} // namespace app::widgets::sheet_editor
