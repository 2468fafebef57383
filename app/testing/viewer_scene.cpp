#include "app/testing/viewer_scene.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "app/context/notices.hpp"
#include "app/screens/viewer/viewer_screen.hpp"
#include "app/testing/scene_context.hpp"
#include "app/ui/ui.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the viewer needs of the application, over the scene's own texts and toasts.
class SceneHost final : public viewer::ViewerHost {
public:
    SceneHost(platform::Platform& platform, const ui::Clock& clock, std::string locale)
        : m_context(locale, platform, clock), m_platform(platform),
          m_jobs([&platform] { platform.request_repaint(); }) {}

    const i18n::I18n& i18n() const override { return m_context.texts; }
    const jobs::JobRunner& jobs() const override { return m_jobs; }
    viewer::OpenServices services() const override {
        return {fs::temp_directory_path() / "ravilo-viewer-scene", {},
                [] { return core::Result<core::pdf::PdfEngine*>(&core::pdf::PdfEngine::shared()); }};
    }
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
    std::string error_text(const jobs::JobError& error) const override { return m_context.error_text(error); }
    jobs::JobHandle<fs::path> convert_to_docx(const fs::path&, const fs::path&) override {
        return m_jobs.spawn([](core::JobContext&) -> core::Result<fs::path> {
            return core::fail(core::CoreError::convert("not offered in this scene"));
        });
    }
    bool tool_missing(ui::Ui&, viewer::MissingTool, const fs::path&) override { return false; }

    SceneContext& context() { return m_context; }

private:
    SceneContext m_context;
    platform::Platform& m_platform;
    jobs::JobRunner m_jobs;
};

class ViewerScene final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        if (!m_host) {
            m_host = std::make_unique<SceneHost>(ui.platform(), m_clock, variable("RAVILO_TEST_LOCALE"));
            if (auto library = variable("RAVILO_TEST_PDFIUM"); !library.empty())
                (void)core::pdf::bind_pdfium(fs::path(library).parent_path());
            m_screen.open_files({fs::path(variable("RAVILO_TEST_FILE"))}, *m_host);
        }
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
        if (window.write_png(shot))
            fs::remove(request, ec);
    }

private:
    bool pages_ready() const {
        if (!m_screen.document || !m_screen.textures)
            return false;
        if (!m_screen.textures->get(viewer::Surface::Page, m_screen.page))
            return false;
        std::size_t shown = std::min<std::size_t>(m_screen.page_count(), 3);
        for (std::size_t i = 0; i < shown; ++i)
            if (!m_screen.textures->get(viewer::Surface::Thumbnail, i))
                return false;
        return true;
    }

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
