// Choosing the body for a file: slides, a workbook, the translation page,
// the rich or plain body through the open job, or another screen.
#include "app/context/app_ctx.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "core/doc_translate/import.hpp"
#include "core/document/encrypted_package.hpp"

namespace app::screens::editor {

namespace sheet = widgets::sheet_editor;
namespace slides = widgets::slide_editor;
namespace package = core::doc_translate;
using Kind = core::document::DocumentKind::Kind;

namespace {

// The one list of kinds that the rich and plain bodies take. Both opens_here and open ask it, so a
// file the first accepts never reaches the redirect in the second.
bool edited_here(core::document::DocumentKind kind) {
    return kind.kind() == Kind::Word || kind.kind() == Kind::Text || kind.kind() == Kind::LegacyWord;
}

} // namespace

bool EditorScreen::opens_here(const fs::path& path) {
    return package::deck_or_workbook(path) || edited_here(core::document::DocumentKind::detect(path));
}

// The family of decks and workbooks is settled first, and only files outside it are classed by
// DocumentKind. Each path that shows something here calls reset before install; the redirect to
// another screen returns before any reset, so the document now open stays as it is.
void EditorScreen::open(const fs::path& path, context::AppCtx& ctx) {
    const auto family = package::deck_or_workbook(path);
    const bool legacy = package::needs_import(path);
    if (family == package::format::DocFormat::Presentation) {
        reset(path, ctx);
        if (!legacy) {
            install(slides::SlideEditor::open(path, ctx));
        } else if (auto program = soffice(ctx)) {
            // The conversion runs on a job thread, so program, path and folder are captured by
            // value and nothing of the screen or ctx is touched from there.
            install(ImportingBody{ctx.jobs.spawn(gated(
                [program = *program, path, folder = ctx.paths.data / "imported"](core::JobContext& job) {
                    return package::import_legacy(program, path, folder, job);
                }))});
        } else {
            install(ToolMissingBody{context::ToolDialog::LibreOffice});
        }
        return;
    }
    if (family == package::format::DocFormat::Spreadsheet) {
        reset(path, ctx);
        // The lookup of LibreOffice is reached only for a legacy workbook; a modern one opens
        // without it.
        if (!legacy || soffice(ctx))
            install(sheet::SheetEditor::open(path, ctx));
        else
            install(ToolMissingBody{context::ToolDialog::LibreOffice});
        return;
    }
    // What is left of the family, neither presentation nor spreadsheet, goes to the translation
    // panel.
    if (family) {
        reset(path, ctx);
        if (!legacy || soffice(ctx)) {
            doc_translate::CtxPanelHost host(ctx);
            install(std::make_unique<doc_translate::DocTranslatePanel>(path, host));
        } else {
            install(ToolMissingBody{context::ToolDialog::LibreOffice});
        }
        return;
    }
    const auto kind = core::document::DocumentKind::detect(path);
    if (!edited_here(kind)) {
        // Never back to this screen: a file the editor cannot show would bounce forever.
        if (route::Route::opening(path) == route::Route::Editor)
            ctx.notify(context::ToastKind::Info, "drop.unsupported");
        else
            ctx.open_document(path);
        return;
    }
    reset(path, ctx);
    // Whatever its name or kind: no reader nor converter opens it without the password.
    if (core::document::is_encrypted_package(path)) {
        install(EmptyBody{});
        ctx.open_failed(path, files::OpenProblem::PasswordProtected);
        return;
    }
    // Looked up for each kind but required only for LegacyWord: load ignores it for the others.
    const std::optional<fs::path> program = soffice(ctx);
    if (kind.kind() == Kind::LegacyWord && !program) {
        install(ToolMissingBody{context::ToolDialog::LibreOffice});
        return;
    }
    // The empty body stands in while the job reads; its result arrives through m_opening.
    install(EmptyBody{});
    m_opening = ctx.jobs.spawn(
        gated([path, kind, program, folder = ctx.paths.data / "imported"](core::JobContext& job) {
            return load(path, kind, program, folder, job);
        }));
}

} // namespace app::screens::editor
