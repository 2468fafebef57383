#include "app/screens/editor/editor_screen.hpp"

#include "app/context/app_ctx.hpp"
#include "app/widgets/file_picker.hpp"
#include "core/doc_translate/import.hpp"

namespace app::screens::editor {

namespace fs = std::filesystem;
namespace sheet = widgets::sheet_editor;
namespace slides = widgets::slide_editor;

bool is_workbook(const fs::path& path) {
    namespace format = core::doc_translate::format;
    const auto kind = core::doc_translate::deck_or_workbook(path);
    return kind && *kind == format::DocFormat::Spreadsheet;
}

bool is_deck(const fs::path& path) {
    namespace format = core::doc_translate::format;
    const auto kind = core::doc_translate::deck_or_workbook(path);
    return kind && *kind == format::DocFormat::Presentation;
}

bool EditorScreen::dirty() const {
    return (m_sheet && m_sheet->has_unsaved_changes()) || (m_slides && m_slides->has_unsaved_changes());
}

std::optional<fs::path> EditorScreen::source() const {
    if (m_slides)
        return m_slides->path;
    return m_sheet ? m_sheet->source : std::nullopt;
}

bool EditorScreen::has_unsaved_changes() const { return StandInScreen::has_unsaved_changes() || dirty(); }

void EditorScreen::open_now(const fs::path& path, context::AppCtx& ctx) {
    if (!is_deck(path)) {
        m_slides.reset();
        m_sheet = sheet::SheetEditor::open(path, ctx);
        return;
    }
    m_sheet.reset();
    m_slides.reset();
    if (!core::doc_translate::needs_import(path)) {
        m_slides = slides::SlideEditor::open(path, ctx);
        return;
    }
    std::optional<fs::path> converter = ctx.kit().soffice();
    if (!converter) {
        ctx.tool_dialog = context::ToolDialog::LibreOffice;
        return;
    }
    m_import = ctx.jobs.spawn([path, converter = std::move(*converter),
                               folder = ctx.paths.cache / "imported"](core::JobContext& job) {
        return core::doc_translate::import_legacy(converter, path, folder, job);
    });
}

void EditorScreen::open_files(std::vector<fs::path> paths, context::AppCtx& ctx) {
    std::vector<fs::path> others;
    std::optional<fs::path> book;
    for (auto& path : paths)
        if (!book && (is_workbook(path) || is_deck(path)))
            book = std::move(path);
        else
            others.push_back(std::move(path));
    if (!others.empty())
        StandInScreen::open_files(std::move(others), ctx);
    if (!book)
        return;
    if (dirty())
        m_pending = std::move(book);
    else
        open_now(*book, ctx);
}

void EditorScreen::ask(ui::Ui& ui, context::AppCtx& ctx) {
    const auto answer = sheet::ask_unsaved(ui, ctx, "editor.unsaved_prompt", source());
    if (!answer)
        return;
    auto path = std::exchange(m_pending, std::nullopt);
    if (*answer == sheet::Answer::Cancel)
        return;
    if (*answer == sheet::Answer::Save) {
        if (m_slides) {
            m_slides->save(ctx, ui.platform().dialogs());
            if (m_slides->save_job)
                m_after_save = std::move(path);
        } else if (m_sheet->save(ctx, ui.platform().dialogs())) {
            m_after_save = std::move(path);
        }
        return;
    }
    open_now(*path, ctx);
}

void EditorScreen::show_slides(ui::Ui& ui, context::AppCtx& ctx) {
    if (m_import) {
        m_import->poll();
        if (auto result = m_import->take_result()) {
            m_import.reset();
            if (*result)
                m_slides = slides::SlideEditor::imported(**result, ctx);
            else
                ctx.report(result->error());
        }
    }
    if (m_slides)
        m_slides->show(ui, ctx);
    if (m_after_save && m_slides && !m_slides->save_job) {
        auto path = std::exchange(m_after_save, std::nullopt);
        if (!m_slides->has_unsaved_changes())
            open_now(*path, ctx);
    }
    if (m_pending)
        ask(ui, ctx);
}

void EditorScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    if (m_slides || m_import) {
        show_slides(ui, ctx);
        return;
    }
    if (!m_sheet) {
        StandInScreen::show(ui, ctx);
        return;
    }
    const sheet::Request request = m_sheet->show(ui, ctx);
    if (request == sheet::Request::Home)
        ctx.navigate(route::Route::Home, {});
    else if (request == sheet::Request::Open)
        if (auto path = widgets::file_picker::pick_office_document(ui.platform().dialogs(), ctx.i18n))
            open_files({*path}, ctx);
    if (m_after_save && !m_sheet->save_job) {
        auto path = std::exchange(m_after_save, std::nullopt);
        if (!m_sheet->has_unsaved_changes())
            open_now(*path, ctx);
    }
    if (m_pending)
        ask(ui, ctx);
}

} // namespace app::screens::editor
