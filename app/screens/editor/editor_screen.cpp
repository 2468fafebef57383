#include "app/screens/editor/editor_screen.hpp"

#include "app/context/app_ctx.hpp"
#include "app/widgets/file_picker.hpp"
#include "core/doc_translate/import.hpp"

namespace app::screens::editor {

namespace fs = std::filesystem;
namespace sheet = widgets::sheet_editor;

bool is_workbook(const fs::path& path) {
    namespace format = core::doc_translate::format;
    const auto kind = core::doc_translate::deck_or_workbook(path);
    return kind && *kind == format::DocFormat::Spreadsheet;
}

bool EditorScreen::has_unsaved_changes() const {
    return StandInScreen::has_unsaved_changes() || (m_sheet && m_sheet->has_unsaved_changes());
}

void EditorScreen::open_now(const fs::path& path, context::AppCtx& ctx) {
    m_sheet = sheet::SheetEditor::open(path, ctx);
}

void EditorScreen::open_files(std::vector<fs::path> paths, context::AppCtx& ctx) {
    std::vector<fs::path> others;
    std::optional<fs::path> book;
    for (auto& path : paths)
        if (!book && is_workbook(path))
            book = std::move(path);
        else
            others.push_back(std::move(path));
    if (!others.empty())
        StandInScreen::open_files(std::move(others), ctx);
    if (!book)
        return;
    if (m_sheet && m_sheet->has_unsaved_changes())
        m_pending = std::move(book);
    else
        open_now(*book, ctx);
}

void EditorScreen::ask(ui::Ui& ui, context::AppCtx& ctx) {
    const auto answer = sheet::ask_unsaved(ui, ctx, "editor.unsaved_prompt", m_sheet->source);
    if (!answer)
        return;
    auto path = std::exchange(m_pending, std::nullopt);
    if (*answer == sheet::Answer::Cancel)
        return;
    if (*answer == sheet::Answer::Save) {
        if (m_sheet->save(ctx, ui.platform().dialogs()))
            m_after_save = std::move(path);
        return;
    }
    open_now(*path, ctx);
}

void EditorScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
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
