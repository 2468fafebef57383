/*
 * Runs the real OCR screen on a context built from environment variables. The first frame calls
 * start, which prepares folders, settings and the job runner before it creates the context and
 * opens the given file. Each frame then shows the screen and records two probes, through which a
 * test follows the unsaved state and the refused closes.
 */
#include "app/testing/ocr_scene.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/context/app_ctx.hpp"
#include "app/screens/ocr/ocr_screen.hpp"
#include "app/ui/layout.hpp"
#include "core/secrets/secret_store.hpp"

namespace app::testing {
namespace {

// The fallback stands in only for an unset variable; one set to nothing gives an empty string. The
// callers for the URL and the file test for empty, so there both cases mean the same.
std::string variable(const char* name, std::string_view fallback = {}) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string(fallback);
}

// The OCR screen over a real context whose folders lie under
// RAVILO_TEST_DATA, in RAVILO_TEST_LOCALE, handed RAVILO_TEST_OCR_FILE.
// Model downloads go to RAVILO_TEST_MODELS_URL when it is set. A close
// request is refused while the screen holds unsaved text, and the probe
// "scene.close_refused" counts the refusals.
class OcrScene final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        // If start gives up, m_ctx stays empty: this frame shows a blank panel, still records its
        // probes, and the next frame tries again.
        if (!m_ctx)
            start(ui.platform());
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImRect area(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
        ui::begin_panel(ui, "ocr-scene", area, {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        if (m_ctx) {
            m_screen.show(ui, *m_ctx);
            m_ctx->toasts.show(ui);
        }
        ui::end_panel();
        ui.probes().record({"scene.close_refused", ui::Role::Text, std::to_string(m_refused), {}});
        ui.probes().record({"scene.unsaved", ui::Role::Text, m_screen.has_unsaved_changes() ? "1" : "0", {}});
    }

    bool close_requested() override {
        if (m_screen.has_unsaved_changes()) {
            // The new count reaches the probe with the next frame.
            ++m_refused;
            return false;
        }
        return true;
    }

private:
    void start(platform::Platform& platform) {
        std::filesystem::path root = variable("RAVILO_TEST_DATA", "/tmp/ravilo-ocr-scene");
        auto paths = core::paths::AppPaths::rooted(root / "data", root / "config", root / "cache");
        if (!paths.ensure())
            return;
        auto settings = core::config::Settings::defaults();
        settings.ui_language = variable("RAVILO_TEST_LOCALE", "uz");
        // No service is reachable from a test.
        settings.account.api_base_url = "http://127.0.0.1:9";
        // Replaces the whole list of sources, so the defaults are not used. {code} is plain text
        // here, since the string is joined and not formatted.
        if (auto url = variable("RAVILO_TEST_MODELS_URL"); !url.empty())
            settings.models.sources = {{"test", "best", url + "/best/{code}.traineddata"}};
        // The callback holds the platform by reference, so the platform has to outlive the runner.
        // The repaint request brings on a frame in which a job's news can be shown.
        auto runner = jobs::JobRunner::create([&platform] { platform.request_repaint(); });
        if (!runner)
            return;
        m_ctx.emplace(context::AppCtx::create(std::move(paths), std::move(settings), std::move(*runner),
                                              core::secrets::MemoryStore::shared()));
        if (auto file = variable("RAVILO_TEST_OCR_FILE"); !file.empty())
            m_screen.open_files({file}, *m_ctx);
    }

    std::optional<context::AppCtx> m_ctx;
    // Declared after m_ctx, so it is destroyed first, while the context still exists.
    screens::ocr::OcrScreen m_screen;
    int m_refused = 0;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_ocr_scene() { return std::make_unique<OcrScene>(); }

} // namespace app::testing
