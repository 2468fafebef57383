// The toolbar's file commands: CSV import and export, PDF export and printing.
#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/system/print.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "core/disk/replace_file.hpp"
#include "core/document/io.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"

namespace app::widgets::sheet_editor {
namespace {

// On the job's thread: the table is built here from the job's own copy of
// the sheet, so a large sheet never holds up a frame.
core::Result<fs::path> render_pdf(const core::workbook::Sheet& sheet, const fs::path& target,
                                  const core::JobContext& job) {
    const core::document::Document document = TRY(ops::sheet_document(sheet));
    if (const fs::path folder = target.parent_path(); !folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return core::fail(core::CoreError::io(folder, error));
    }
    TRY(core::pdf_export::export_document(document, core::fonts::FontCatalog::shared(), target, job.cancel));
    return target;
}

} // namespace

void SheetEditor::replace_with(Workbook imported) {
    const std::uint64_t next = generation + 1;
    *this = over(std::move(imported));
    generation = next;
}

void SheetEditor::import_csv(const fs::path& path, AppCtx& ctx) {
    auto bytes = core::document::read_file(path);
    if (!bytes) {
        ctx.fail(bytes.error().text());
        return;
    }
    // Decoded as every other import of a CSV file is.
    auto imported = Workbook::from_csv(std::span<const std::byte>(*bytes), files::stem(path));
    if (!imported) {
        // "CSV is larger than a worksheet" says nothing of which file.
        ctx.fail(path.string() + ": " + imported.error().text());
        return;
    }
    if (has_unsaved_changes()) {
        pending_import = std::move(*imported);
        return;
    }
    replace_with(std::move(*imported));
}

void SheetEditor::answer_import(Answer answer, AppCtx& ctx, platform::FileDialogs& dialogs) {
    auto imported = std::exchange(pending_import, std::nullopt);
    if (!imported || answer == Answer::Cancel)
        return;
    if (answer == Answer::Save) {
        if (!save(ctx, dialogs))
            return;
        if (save_job) {
            import_after_save = std::move(imported);
            return;
        }
    }
    // A save that leaves changes unsaved (one sheet as CSV) keeps the workbook.
    if (has_unsaved_changes() && answer == Answer::Save)
        return;
    replace_with(std::move(*imported));
}

bool SheetEditor::export_csv(const fs::path& target, AppCtx& ctx) {
    if (!workbook)
        return false;
    const std::string text = workbook->to_csv(active, {.guard_formulas = false});
    auto written = core::disk::replace_file(target, std::as_bytes(std::span(text.data(), text.size())));
    if (!written) {
        ctx.fail(written.error().text());
        return false;
    }
    ctx.notify(context::ToastKind::Success, "office_editor.exported");
    return true;
}

std::optional<jobs::JobHandle<fs::path>> SheetEditor::start_pdf(const fs::path& target, AppCtx& ctx) {
    if (!workbook || active >= workbook->sheets.size())
        return std::nullopt;
    return ctx.jobs.spawn([sheet = workbook->sheets[active], target](core::JobContext& job) {
        return render_pdf(sheet, target, job);
    });
}

bool SheetEditor::export_pdf(const fs::path& target, AppCtx& ctx) {
    auto job = start_pdf(target, ctx);
    if (!job)
        return false;
    // The handle is kept, so the export's end is reported either way.
    export_job = std::move(job);
    ctx.notify(context::ToastKind::Info, "office_editor.exporting");
    return true;
}

bool SheetEditor::print(AppCtx& ctx) {
    if (print_job || !workbook)
        return false;
    const fs::path folder = ctx.paths.cache / "print";
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path name = source ? fs::path(files::stem(*source)) : fs::path(ctx.t("office_editor.untitled"));
    // A file of its own per job: the print program reads it after this returns.
    const fs::path target = files::output_in(folder, name.string() + ".pdf", "", "pdf");
    print_job = start_pdf(target, ctx);
    return print_job.has_value();
}

void SheetEditor::poll_jobs(AppCtx& ctx) {
    if (export_job) {
        export_job->poll();
        if (auto result = export_job->take_result()) {
            export_job.reset();
            if (*result)
                ctx.notify(context::ToastKind::Success, "office_editor.exported");
            else
                ctx.report(result->error());
        }
    }
    if (print_job) {
        print_job->poll();
        if (auto result = print_job->take_result()) {
            print_job.reset();
            if (!*result) {
                ctx.report(result->error());
            } else if (auto printed = print::print_pdf(**result); !printed) {
                ctx.fail(printed.error().text());
            }
        }
    }
}

} // namespace app::widgets::sheet_editor
