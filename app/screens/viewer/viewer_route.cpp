/*
 * Links the viewer screen to the application context. Each call from the shell wraps the context
 * in a short-lived host, passes it to the screen and drops it when the call returns. The host
 * turns the viewer's own route, tool and intent types into those of the application. A job started
 * through it must therefore not refer to the host; it holds its own copy of the kit or a share in
 * one. What has to last from frame to frame lives in the screen, which the route object owns.
 */
#include "app/screens/viewer/viewer_route.hpp"

#include "app/context/view_over_ctx.hpp"
#include "app/dialogs/tool_missing.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/page_translate/ctx_host.hpp"

namespace app::viewer {
namespace {

route::Route route_of(ActionRoute route) {
    switch (route) {
    case ActionRoute::Ocr:
        return route::Route::Ocr;
    case ActionRoute::Convert:
        return route::Route::Convert;
    case ActionRoute::Tools:
        return route::Route::Tools;
    case ActionRoute::TextTranslate:
        return route::Route::TextTranslate;
    case ActionRoute::Ask:
        break;
    }
    // Ask gets here through its break, so a value outside the enumerators also ends in a valid
    // route.
    return route::Route::Ask;
}

// Every tool but LibreOffice maps to DjVuLibre, here and in the download choice of tool_missing; a
// third MissingTool needs a case in both places.
context::ToolDialog dialog_of(MissingTool tool) {
    return tool == MissingTool::LibreOffice ? context::ToolDialog::LibreOffice : context::ToolDialog::DjVuLibre;
}

// The application context as the viewer's host, for one frame or one call.
class ContextHost final : public context::ViewOverCtx<ViewerHost> {
public:
    explicit ContextHost(context::AppCtx& ctx) : ViewOverCtx(ctx), m_page(ctx), m_doc(ctx) {}

    const jobs::JobRunner& jobs() const override { return m_ctx.jobs; }
    OpenServices services() const override {
        // The returned closure is copied into jobs. Its copies share this one kit and keep it
        // alive after the host is gone.
        auto kit = std::make_shared<const kit::Kit>(m_ctx.kit());
        return {kit->paths.cache, kit->settings.tools, [kit] { return kit->pdf(); }};
    }
    jobs::Repaint repaint() const override { return m_ctx.jobs.repaint(); }
    void remember(const std::filesystem::path& path) override { m_ctx.remember(path); }
    std::vector<std::filesystem::path> recent_files() const override { return m_ctx.ui.recent; }
    void open_document(const std::filesystem::path& path) override { m_ctx.open_document(path); }
    void navigate(ActionRoute route, const std::filesystem::path& file, const ActionIntent& intent) override {
        // An intent that holds neither a tool nor a convert target sends the file with no
        // preselection.
        if (const auto* tool = std::get_if<ToolIntent>(&intent))
            m_ctx.navigate_with(route_of(route), {file}, context::Intent{context::Intent::Tools{tool->mode}});
        else if (const auto* target = std::get_if<ConvertIntent>(&intent))
            m_ctx.navigate_with(route_of(route), {file},
                                context::Intent{context::Intent::Convert{static_cast<std::uint8_t>(target->format)}});
        else
            m_ctx.navigate(route_of(route), {file});
    }
    void notify(widgets::toast::ToastKind kind, std::string_view key) override { m_ctx.notify(kind, key); }
    void open_failed(const std::filesystem::path& path, files::OpenProblem problem) override {
        m_ctx.open_failed(path, problem);
    }
    void report(const jobs::JobError& error) override { m_ctx.report(error); }
    jobs::JobHandle<std::filesystem::path> convert_to_docx(const std::filesystem::path& file,
                                                           const std::filesystem::path& folder) override {
        // The kit and the OCR choice are taken when the job starts and held by it, because the
        // host does not outlive this frame.
        return m_ctx.jobs.spawn_async([kit = m_ctx.kit(), file, folder,
                                       choice = m_ctx.ocr_choice()](core::JobContext job) {
            return kit.convert(file, folder, kit::Format::Docx, choice, std::move(job));
        });
    }
    bool tool_missing(ui::Ui& ui, MissingTool tool, const std::filesystem::path& path) override {
        auto choice = dialogs::tool_missing(ui, m_ctx.i18n, dialog_of(tool), path);
        // Pressing download opens the page and leaves the notice up; check_again alone goes back
        // to the viewer, which then opens the path anew.
        if (choice.download)
            m_ctx.open_url(tool == MissingTool::LibreOffice ? m_ctx.settings.tools.libreoffice_download
                                                            : m_ctx.settings.tools.djvulibre_download);
        return choice.check_again;
    }
    page_translate::PanelHost& page_panel() override { return m_page; }
    doc_translate::PanelHost& doc_panel() override { return m_doc; }

private:
    page_translate::CtxPageHost m_page;
    doc_translate::CtxPanelHost m_doc;
};

} // namespace

void ViewerRoute::show(ui::Ui& ui, context::AppCtx& ctx) {
    ContextHost host(ctx);
    m_screen.show(ui, host);
}

void ViewerRoute::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    ContextHost host(ctx);
    m_screen.open_files(std::move(paths), host);
}

} // namespace app::viewer
