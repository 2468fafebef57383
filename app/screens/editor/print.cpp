// Printing the rich document: a PDF export into the cache's "print" folder,
// handed to the system's print service once written.
#include <chrono>
#include <system_error>

#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "app/system/print.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"

namespace app::screens::editor {

namespace {

fs::path print_folder(const context::AppCtx& ctx) { return ctx.paths.cache / "print"; }

// When this process began, as the file clock counts.
fs::file_time_type process_start() {
    static const fs::file_time_type start = fs::file_time_type::clock::now();
    return start;
}

} // namespace

void EditorScreen::clean_print_folder(context::AppCtx& ctx) {
    if (std::exchange(m_print_folder_cleaned, true))
        return;
    // A print handler may still read a PDF of this run; those of earlier runs
    // were printed long ago.
    const fs::file_time_type start = process_start();
    std::error_code ec;
    for (auto it = fs::directory_iterator(print_folder(ctx), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_regular_file(entry_ec) && it->path().extension() == ".pdf" &&
            it->last_write_time(entry_ec) < start && !entry_ec)
            fs::remove(it->path(), entry_ec);
    }
}

void EditorScreen::print(context::AppCtx& ctx) {
    auto* rich = std::get_if<RichBody>(&m_body);
    if (!rich || m_printing)
        return;
    std::string name = m_path ? m_path->stem().string() : std::string();
    if (name.empty())
        name = "document";
    auto job = ctx.jobs.spawn(gated([document = core::document::Document((*rich)->document()), folder = print_folder(ctx),
                                     name](core::JobContext& job) -> core::Result<fs::path> {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            return core::fail(core::CoreError::io(folder, ec));
        // A name of its own per job: the print service reads the file after
        // print_pdf returns, and a second document of the same name must not
        // overwrite it first.
        const fs::path target = files::output_in(folder, fs::path(name + ".pdf"), "", "pdf");
        if (auto exported = core::pdf_export::export_document(document, core::fonts::FontCatalog::shared(), target,
                                                              job.cancel);
            !exported) {
            fs::remove(target, ec);
            return core::fail(std::move(exported).error());
        }
        return target;
    }));
    m_printing = Printing{std::move(job)};
}

void EditorScreen::poll_print(context::AppCtx& ctx) {
    if (!m_printing)
        return;
    m_printing->job.poll();
    auto result = m_printing->job.take_result();
    if (!result)
        return;
    m_printing.reset();
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    // The PDF shows the document as it was when Print was pressed, whichever is open now.
    if (auto printed = print::print_pdf(**result); !printed)
        ctx.fail(printed.error().text());
}

} // namespace app::screens::editor
