/*
 * Drives the viewer screen in a full-size ImGui window and writes a PNG of it on request.
 * ViewerScene builds a SceneHost in its first frame, opens the file, and then draws the screen and
 * its toasts; rendered() decides whether a screenshot is due. SceneHost stands in for the
 * application and hands the viewer two panel hosts that share its SceneContext and JobRunner by
 * reference. Language lists and page translations are answered on the spot, while document
 * translation builds an online client. Environment variables choose the input and the output.
 */
#include "app/testing/viewer_scene.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "app/context/notices.hpp"
#include "app/screens/viewer/viewer_screen.hpp"
#include "app/testing/fed_job.hpp"
#include "app/testing/scene_context.hpp"
#include "app/ui/ui.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/platform/temp_dir.hpp"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// getenv gives null for an unset variable, so unset and empty both come back as an empty string
// and callers need only test empty().
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The languages both translation panels offer in the scene.
template <typename Host>
class SceneLists : public Host {
public:
    explicit SceneLists(SceneContext& context) : m_context(context) {}

    // None is also what engine_key_of in list_jobs.cpp answers with offline translation off.
    std::optional<std::string> engine_key() const override { return std::nullopt; }
    // The job is finished before its handle is returned, so the list is there without a runner or
    // a wait.
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override {
        auto job = FedJob<std::vector<core::translate::Language>>::make();
        job.finish(std::vector<core::translate::Language>{
            {"eng_Latn", "English"}, {"kaa", "Qaraqalpaqsha"}, {"uzn_Latn", "O\u2018zbekcha"}});
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"en", "kaa", "uz"}; }
    std::string label(std::string_view code) const override { return std::string(code); }
    widgets::job_view::ViewContext& view_context() override { return m_context; }
    const i18n::I18n& i18n() const override { return m_context.texts; }
    widgets::language_combo::OfflineMarks offline_marks() const override { return {}; }
    void report(const jobs::JobError& error) override {
        m_context.toasts.push(widgets::toast::ToastKind::Error, m_context.error_text(error));
    }

protected:
    SceneContext& m_context;
};

// Page texts from PDFium; every translation is the text in capitals; no recognition.
class ScenePageHost final : public SceneLists<page_translate::PanelHost> {
public:
    ScenePageHost(SceneContext& context, const jobs::JobRunner& jobs) : SceneLists(context), m_jobs(jobs) {}

    std::string default_target() const override { return "kaa"; }
    // The lambda copies the document and the page number, so the job does not rely on the caller's
    // reference. The engine is given a 32-bit page index, hence the cast.
    jobs::JobHandle<std::string> start_page_text(const core::pdf::PdfDocument& document, std::uint64_t page) override {
        return m_jobs.spawn([document, page](core::JobContext&) {
            return core::pdf::PdfEngine::shared().page_text(document, static_cast<std::uint32_t>(page));
        });
    }
    // Fails inside a job rather than here, so the panel gets the error through the handle. The
    // explicit return type is needed because the body only returns a failure.
    jobs::JobHandle<std::string> start_recognition(const core::pdf::PdfDocument&, std::uint64_t) override {
        return m_jobs.spawn([](core::JobContext&) -> core::Result<std::string> {
            return core::fail(core::CoreError::ocr("not offered in this scene"));
        });
    }
    // Only the bytes a to z change: "salem" becomes "SALEM". Bytes of multi-byte UTF-8 characters
    // lie outside that range and pass through, so valid UTF-8 stays valid. The two other arguments
    // are ignored.
    jobs::JobHandle<std::string> start_translation(std::string text, std::string, std::string) override {
        for (auto& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        auto job = FedJob<std::string>::make();
        job.finish(std::move(text));
        return std::move(job.handle);
    }
    bool ocr_confirmed() const override { return false; }
    bool ocr_step(ui::Ui&, widgets::ocr_options::LanguageStep&, std::string_view) override { return false; }
    void open_ocr_screen(const fs::path&) override {}
    void notify_success(std::string_view key) override {
        m_context.toasts.push(widgets::toast::ToastKind::Success, std::string(m_context.texts.t(key)));
    }

private:
    const jobs::JobRunner& m_jobs;
};

// A kit over a temporary layout whose translation service is RAVILO_TEST_TRANSLATE_URL.
class SceneDocHost final : public SceneLists<doc_translate::PanelHost> {
public:
    SceneDocHost(SceneContext& context, const jobs::JobRunner& jobs) : SceneLists(context), m_jobs(jobs) {
        if (auto dir = core::platform::TempDir::create("ravilo-viewer-scene-"))
            m_dir.emplace(std::move(*dir));
        // If no temporary directory could be created, m_dir is empty and the layout is rooted in
        // the system's temporary directory instead.
        fs::path root = m_dir ? m_dir->path() : fs::temp_directory_path();
        m_kit.paths = core::paths::AppPaths::rooted(root / "data", root / "config", root / "cache");
        m_kit.settings = core::config::Settings::defaults();
        // Unset or empty leaves the base URL of the default settings in place.
        if (auto url = variable("RAVILO_TEST_TRANSLATE_URL"); !url.empty())
            m_kit.settings.translate.base_url = url;
    }

    const jobs::JobRunner& runner() const override { return m_jobs; }
    kit::Kit kit() const override { return m_kit; }
    // The builder captures its own copy of the translate settings, so it does not depend on this
    // host. TRY hands a client error back early; on success the probe is marked Online before it
    // is paired with the client.
    doc_translate::TranslatorBuilder translator() const override {
        return [settings = m_kit.settings.translate](const core::JobContext&)
                   -> core::Result<std::pair<core::translate::TranslateClient, core::hybrid::SourceProbe>> {
            auto client = TRY(core::translate::TranslateClient::online(settings));
            core::hybrid::SourceProbe probe;
            probe.record(core::hybrid::Online{});
            return std::pair(std::move(client), probe);
        };
    }
    std::shared_ptr<const void> begin_document_translation() override { return std::make_shared<int>(0); }
    void count_transliteration() override {}

private:
    const jobs::JobRunner& m_jobs;
    std::optional<core::platform::TempDir> m_dir;
    kit::Kit m_kit;
};

// What the viewer needs of the application, over the scene's own texts and toasts.
class SceneHost final : public viewer::ViewerHost {
public:
    SceneHost(platform::Platform& platform, const ui::Clock& clock, std::string locale)
        : m_context(locale, platform, clock), m_platform(platform),
          m_jobs([&platform] { platform.request_repaint(); }), m_page(m_context, m_jobs), m_doc(m_context, m_jobs) {}

    const i18n::I18n& i18n() const override { return m_context.texts; }
    const jobs::JobRunner& jobs() const override { return m_jobs; }
    viewer::OpenServices services() const override {
        return {fs::temp_directory_path() / "ravilo-viewer-scene", {},
                [] { return core::Result<core::pdf::PdfEngine*>(&core::pdf::PdfEngine::shared()); }};
    }
    // The function captures this, so it must not be called once the host is gone.
    jobs::Repaint repaint() const override {
        return std::make_shared<const std::function<void()>>([this] { m_platform.request_repaint(); });
    }
    void remember(const fs::path&) override {}
    std::vector<fs::path> recent_files() const override { return {}; }
    void open_document(const fs::path&) override {}
    void navigate(viewer::ActionRoute, const fs::path&, const viewer::ActionIntent&) override {}
    void open_path(const fs::path& path) override { m_context.open_path(path); }
    void reveal_path(const fs::path& path) override { m_context.reveal_path(path); }
    void notify(widgets::toast::ToastKind kind, std::string_view key) override {
        m_context.toasts.push(kind, std::string(m_context.texts.t(key)));
    }
    void report(const jobs::JobError& error) override {
        m_context.toasts.push(widgets::toast::ToastKind::Error, m_context.error_text(error));
    }
    void open_failed(const fs::path& path, files::OpenProblem problem) override {
        m_context.toasts.push(widgets::toast::ToastKind::Error,
                              m_context.texts.tf(files::problem_key(problem), {{"name", files::file_name(path)}}));
    }
    std::string error_text(const jobs::JobError& error) const override { return m_context.error_text(error); }
    jobs::JobHandle<fs::path> convert_to_docx(const fs::path&, const fs::path&) override {
        return m_jobs.spawn([](core::JobContext&) -> core::Result<fs::path> {
            return core::fail(core::CoreError::convert("not offered in this scene"));
        });
    }
    bool tool_missing(ui::Ui&, viewer::MissingTool, const fs::path&) override { return false; }
    page_translate::PanelHost& page_panel() override { return m_page; }
    doc_translate::PanelHost& doc_panel() override { return m_doc; }

    SceneContext& context() { return m_context; }

private:
    // The order matters: m_page and m_doc keep references to m_context and m_jobs, so those two
    // are declared first. They are then built before the panels and destroyed after them.
    SceneContext m_context;
    platform::Platform& m_platform;
    jobs::JobRunner m_jobs;
    ScenePageHost m_page;
    SceneDocHost m_doc;
};

class ViewerScene final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        // The host needs the platform, which arrives with ui, so it is built in the first frame
        // and not in a constructor. PDFium is bound before open_files, as opening the document
        // needs the library.
        if (!m_host) {
            m_host = std::make_unique<SceneHost>(ui.platform(), m_clock, variable("RAVILO_TEST_LOCALE"));
            // Binding takes the directory: /opt/pdfium/libpdfium.so gives /opt/pdfium. The result
            // is dropped, so a failure here does not stop the frame.
            if (auto library = variable("RAVILO_TEST_PDFIUM"); !library.empty())
                (void)core::pdf::bind_pdfium(fs::path(library).parent_path());
            m_screen.open_files({fs::path(variable("RAVILO_TEST_FILE"))}, *m_host);
        }
        // Waits until a document is open, then sets the zoom once; m_sized keeps later frames from
        // overriding a zoom changed in the screen.
        if (m_screen.document && !m_sized && variable("RAVILO_TEST_ACTUAL_SIZE") == "1") {
            m_screen.fit_width = false;
            m_screen.zoom = 1.0f;
            m_sized = true;
        }
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("viewer-scene", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        m_screen.show(ui, *m_host);
        ImGui::End();
        // Comes after the screen, so that a toast it pushes can show in the same frame.
        m_host->context().toasts.show(ui);
        // Keeps polling for a screenshot request and for renders still under way.
        ui.platform().request_repaint_after(std::chrono::milliseconds(100));
    }

    bool close_requested() override { return true; }

    void rendered(platform::GlfwWindow& window) override {
        auto shot = variable("RAVILO_TEST_VIEWER_SHOT");
        if (shot.empty() || !pages_ready())
            return;
        // Two frames with everything in place, so nothing drawn is a frame old.
        if (++m_ready_frames < 3)
            return;
        fs::path request = shot + ".request";
        std::error_code ec;
        if (!fs::exists(request, ec))
            return;
        // The request is removed only after the PNG is written. Its disappearance tells the test
        // that the picture is there; after a failed write it stays, so a later frame tries again.
        if (window.write_png(shot))
            fs::remove(request, ec);
    }

private:
    bool pages_ready() const {
        if (!m_screen.document || !m_screen.textures)
            return false;
        if (!m_screen.textures->get(viewer::Surface::Page, m_screen.page))
            return false;
        // At most the first three pages count: a document with 2 pages checks thumbnails 0 and 1,
        // one with 10 checks 0 to 2. A missing texture holds the screenshot back.
        std::size_t shown = std::min<std::size_t>(m_screen.page_count(), 3);
        for (std::size_t i = 0; i < shown; ++i)
            if (!m_screen.textures->get(viewer::Surface::Thumbnail, i))
                return false;
        return true;
    }

    // Members are destroyed from the last to the first: the screen goes before the host, and the
    // host before the clock its context was given.
    ui::SteadyClock m_clock;
    std::unique_ptr<SceneHost> m_host;
    viewer::ViewerScreen m_screen;
    bool m_sized = false;
    int m_ready_frames = 0;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_viewer_scene() {
    return std::make_unique<ViewerScene>();
}

} // namespace app::testing
