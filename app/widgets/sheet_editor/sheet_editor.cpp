/*
 * Takes a workbook from file or template into the editor and back to disk. Opening and workbook
 * saves run as jobs holding their own data, and their results reach the editor only through poll,
 * so it must be called repeatedly while a job runs. Saving commits the open edit, settles the
 * target, then either writes CSV at once or starts a job on a copy. The revision taken with that
 * copy decides whether the saved state may replace the live workbook, and background reads must
 * end before any such replacement here.
 */
#include "app/widgets/sheet_editor/sheet_editor.hpp"

#include <algorithm>
#include <array>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/widgets/file_picker.hpp"
#include "core/disk/replace_file.hpp"
#include "core/doc_translate/import.hpp"

namespace app::widgets::sheet_editor {
namespace {

// Gives the extension without its dot, so "Book.XLSX" yields "xlsx" and a name without one yields
// an empty string. The unsigned char parameter matters: std::tolower is undefined for negative
// char values.
std::string lower_extension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

bool is_workbook_extension(std::string_view extension) {
    static constexpr std::array<std::string_view, 4> kept = {"xlsx", "xlsm", "xltx", "xltm"};
    return std::ranges::find(kept, extension) != kept.end();
}

// A failure here counts as nothing preserved, so it does not stop the workbook from opening.
std::vector<Preserved> preserved_of(const fs::path& path) {
    auto found = core::document::preserved::preserved_file(path);
    return found ? std::move(*found) : std::vector<Preserved>();
}

// The other sheet the book opens on: the file's active one, or the first
// when the book holds no worksheet.
std::optional<std::size_t> first_other_tab(const Workbook& workbook) {
    // The stored index is checked against the list before it is used as a tab.
    if (workbook.active_other && *workbook.active_other < workbook.other_sheets.size())
        return workbook.active_other;
    if (workbook.sheets.empty() && !workbook.other_sheets.empty())
        return 0;
    return std::nullopt;
}

// The graph is built on the parameter, which is then moved out; returning a copy would lose the
// graph.
Workbook ready_to_edit(Workbook workbook) {
    build_graph(workbook);
    return workbook;
}

} // namespace

// Passes an empty set of edits: the call is made for the graph it leaves behind, and its result is
// dropped.
void build_graph(Workbook& workbook) {
    (void)workbook.graph.after_edit(workbook.sheets, workbook.shifts.size(), {});
}

// "Book.XLSM" becomes "Book.xlsm", while "data.ods" and a bare "data" both become "data.xlsx".
fs::path workbook_output(const fs::path& path) {
    const std::string extension = lower_extension(path);
    fs::path out = path;
    out.replace_extension(is_workbook_extension(extension) ? extension : std::string("xlsx"));
    return out;
}

core::Result<Loaded> load(const fs::path& path, const std::optional<fs::path>& converter, const fs::path& import_folder,
                          const core::JobContext& context) {
    if (core::doc_translate::needs_import(path)) {
        if (!converter)
            return core::fail(core::CoreError::tool_missing("LibreOffice", ""));
        const fs::path converted = TRY(core::doc_translate::import_legacy(*converter, path, import_folder, context));
        std::vector<Preserved> preserved = preserved_of(converted);
        // No save path is handed back, so the first save asks for a target instead of writing over
        // the legacy file or its conversion in the import folder.
        return Loaded{ready_to_edit(TRY(Workbook::open(converted))), std::move(preserved), std::nullopt};
    }
    std::vector<Preserved> preserved = preserved_of(path);
    return Loaded{ready_to_edit(TRY(Workbook::open(path))), std::move(preserved), path};
}

core::Result<Workbook> template_workbook(const AppCtx& ctx, Template kind) {
    Workbook workbook = TRY(Workbook::blank());
    TRY(workbook.rename_sheet(0, ctx.t("office_editor.first_sheet")));
    using Row = std::array<std::string_view, 4>;
    // Stays empty for the kinds not handled below, which gives a blank workbook with only its
    // sheet renamed.
    std::vector<Row> rows;
    if (kind == Template::Budget)
        rows = {
            Row{"office_templates.budget_category", "office_templates.budget_planned", "office_templates.budget_actual",
                "office_templates.budget_difference"},
            Row{"office_templates.budget_rent", "3000000", "3000000", "=C2-B2"},
            Row{"office_templates.budget_salary", "12000000", "12500000", "=C3-B3"},
            Row{"office_templates.budget_marketing", "2000000", "1600000", "=C4-B4"},
            Row{"office_templates.budget_total", "=SUM(B2:B4)", "=SUM(C2:C4)", "=SUM(D2:D4)"},
        };
    else if (kind == Template::Contacts)
        rows = {Row{"office_templates.contacts_number", "office_templates.contacts_name",
                    "office_templates.contacts_phone", "office_templates.contacts_note"}};
    // Index r = 0 is sheet row 1, so the budget's formulas address rows 2 to 4. The differences
    // come to 0, 500000 and -400000, and the total in D5 to 100000. A row added to the table means
    // moving these references too.
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t c = 0; c < 4; ++c) {
            const std::string_view text = rows[r][c];
            // Texts with this prefix are translation keys; numbers and formulas go in as they
            // stand.
            const bool key = text.starts_with("office_templates.");
            TRY(workbook.set_input(0, {r, c}, key ? ctx.t(text) : std::string(text)));
        }
    return workbook;
}

SheetEditor SheetEditor::open(fs::path path, AppCtx& ctx) {
    SheetEditor editor;
    // Copied before the path is moved into the job below.
    editor.source = path;
    // Only the converter's path is wanted of the services; the snapshot goes at once.
    std::optional<fs::path> converter = ctx.kit().soffice();
    fs::path import_folder = ctx.paths.cache / "imported";
    // The job captures its own values and nothing of the editor, which is returned from here and
    // may move while the job runs.
    editor.load_job = ctx.jobs.spawn([path = std::move(path), converter = std::move(converter),
                                      import_folder = std::move(import_folder)](core::JobContext& job) {
        return load(path, converter, import_folder, job);
    });
    return editor;
}

SheetEditor SheetEditor::from_template(Template kind, AppCtx& ctx) {
    SheetEditor editor;
    auto made = template_workbook(ctx, kind);
    if (made)
        editor.workbook = std::move(*made);
    else
        ctx.fail(made.error().text());
    return editor;
}

SheetEditor SheetEditor::over(Workbook workbook) {
    SheetEditor editor;
    // An index outside the worksheets falls back to 0. Both tab fields are read before the
    // workbook is moved from.
    editor.active = workbook.active_sheet < workbook.sheets.size() ? workbook.active_sheet : 0;
    editor.other_tab = first_other_tab(workbook);
    editor.workbook = std::move(workbook);
    return editor;
}

core::Result<std::vector<std::byte>> SheetEditor::recovery_bytes() const {
    if (!workbook)
        return core::fail(core::CoreError::convert("no workbook"));
    auto bytes = workbook->to_bytes();
#if defined(__GLIBC__)
    // The copy is made while the user rests, on a pool thread: what its
    // patching of a long sheet held goes back to the system, not to that
    // thread's heap, where it would stay as resident memory.
    malloc_trim(0);
#endif
    return bytes;
}

void SheetEditor::poll_load(AppCtx& ctx) {
    if (!load_job)
        return;
    load_job->poll();
    auto result = load_job->take_result();
    if (!result)
        return;
    load_job.reset();
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    // Reads off the interface thread may still be using the old workbook, so they must end before
    // it is overwritten.
    reads.wait();
    workbook = std::move((*result)->workbook);
    // The sheet the file was left on, as other programs open it.
    active = workbook->active_sheet < workbook->sheets.size() ? workbook->active_sheet : 0;
    other_tab = first_other_tab(*workbook);
    preserved = std::move((*result)->preserved);
    save_path = std::move((*result)->save_path);
    save_csv = false;
}

void SheetEditor::poll(AppCtx& ctx) {
    poll_load(ctx);
    poll_save(ctx);
    poll_shift(ctx);
    poll_jobs(ctx);
}

void SheetEditor::poll_save(AppCtx& ctx) {
    if (!save_job)
        return;
    save_job->job.poll();
    auto result = save_job->job.take_result();
    if (!result)
        return;
    // The target and revision are still needed below, so they are moved out before the job is
    // cleared, which lets another save start.
    Saving done = std::move(*save_job);
    save_job.reset();
    // Taken out before the result is looked at, so a failed save also drops the waiting import and
    // the current workbook stays.
    auto waiting = std::exchange(import_after_save, std::nullopt);
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    // Changes made while the job ran are not in the file: the live workbook stays, unsaved.
    if (done.revision == revision) {
        // The job's copy comes back saved and with its graph built, so it can take the live
        // workbook's place once no read uses that one.
        reads.wait();
        workbook = std::move(**result);
        history.rebase();
        dirty = false;
    }
    // Runs even when later changes kept the live workbook, since the file was written either way.
    written(done.target, false, ctx);
    // Asked again because edits made during the save may have left unsaved changes; the import is
    // then dropped, not applied over them.
    if (waiting && !has_unsaved_changes())
        replace_with(std::move(*waiting));
}

bool SheetEditor::save(AppCtx& ctx, platform::FileDialogs& dialogs) {
    // Puts the open cell edit into the workbook first, so that the file includes it.
    commit(ctx);
    if (!save_path)
        return save_as(ctx, dialogs);
    return write(*save_path, save_csv, ctx);
}

bool SheetEditor::save_as(AppCtx& ctx, platform::FileDialogs& dialogs) {
    commit(ctx);
    const fs::path suggestion = source ? workbook_output(*source) : fs::path(ctx.t("office_editor.untitled") + ".xlsx");
    // The dialog offers the one workbook extension the file keeps, so the
    // name it confirms is the name written.
    const std::string kept = lower_extension(suggestion);
    platform::DialogSpec spec;
    spec.filters = {{ctx.t("office.excel"), {kept}}, {ctx.t("office_editor.csv"), {"csv"}}};
    const auto chosen = file_picker::save_dialog(dialogs, std::move(spec), suggestion);
    if (!chosen)
        return false;
    if (lower_extension(*chosen) == "csv")
        return write(*chosen, true, ctx);
    fs::path target = *chosen;
    // An editor with a source keeps that file's workbook extension: from "a.xlsm", a chosen
    // "b.xlsx" is written as "b.xlsm". An untitled one keeps a chosen workbook extension, and any
    // other becomes "xlsx".
    target.replace_extension(source ? kept : lower_extension(workbook_output(*chosen)));
    std::error_code error;
    if (target != *chosen && fs::exists(target, error)) {
        // The dialog confirmed another name; this one is asked about first.
        pending_overwrite = target;
        // Nothing is written yet; confirm_overwrite goes on from the pending target.
        return false;
    }
    return write(target, false, ctx);
}

void SheetEditor::confirm_overwrite(bool replace, AppCtx& ctx) {
    // Cleared whatever the answer, so a refused target cannot be written by a later confirmation.
    auto target = std::exchange(pending_overwrite, std::nullopt);
    if (target && replace)
        (void)write(*target, false, ctx);
}

bool SheetEditor::write(const fs::path& target, bool as_csv, AppCtx& ctx) {
    // One save at a time: save_job has room for a single job with its target and revision.
    if (!workbook || save_job)
        return false;
    if (!as_csv) {
        // Serialising, reading back and syncing take seconds on a large
        // workbook: the job writes a copy and the frame goes on.
        Workbook copy = *workbook;
        // The shown tab is kept in the editor, so it is put into the copy for the file to open on
        // it.
        copy.active_sheet = active;
        copy.active_other = other_tab;
        // The revision is stored in the same call that takes the copy, so no edit can fall between
        // them. If the save fails, TRY returns the error before the graph is built.
        save_job = Saving{ctx.jobs.spawn([copy = std::move(copy), target](core::JobContext&) mutable -> core::Result<Workbook> {
                              TRY(copy.save(target));
                              return ready_to_edit(std::move(copy));
                          }),
                          target, revision};
        // The job has only started: dirty is cleared in poll_save, once the result is in.
        return true;
    }
    // Values go out as they are: readers of the file rely on the data.
    const std::string text = workbook->to_csv(active, {.guard_formulas = false});
    // CSV is written on the calling thread, so success or failure is known on return and no
    // revision check is needed.
    auto done = core::disk::replace_file(target, std::as_bytes(std::span(text.data(), text.size())));
    if (!done) {
        ctx.fail(done.error().text());
        return false;
    }
    dirty = false;
    written(target, true, ctx);
    return true;
}

void SheetEditor::written(const fs::path& target, bool as_csv, AppCtx& ctx) {
    // Path and format are kept together, so the next plain save repeats both without a dialog.
    // With source moved along, Save as after writing "x.csv" suggests "x.xlsx".
    save_path = target;
    save_csv = as_csv;
    source = target;
    ctx.remember(target);
    ctx.notify(context::ToastKind::Success, "office_editor.saved");
}

} // namespace app::widgets::sheet_editor
