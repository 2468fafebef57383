// The desktop program's entry: opens the window and runs its loop. Until the
// shell and its screens exist, the window shows a start page.
//
// Test-only variables: RAVILO_TEST_SCENE picks a test scene instead,
// RAVILO_TEST_SCREENSHOT="N:FILE.png" writes frame N as a PNG, and
// RAVILO_TEST_PROBES=FILE.json rewrites the probe registry after each frame.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "app/i18n/i18n.hpp"
#include "app/platform/glfw_window.hpp"
#include "app/state/ui_state.hpp"
#include "app/system/zenity_dialogs.hpp"
#include "app/testing/scenes.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/brand.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "core/paths/app_paths.hpp"
#include "core/platform/platform.hpp"

namespace {

using namespace app;

class StartPage final : public platform::WindowHooks {
public:
    // The dark-mode flag lives in the UI state file of `state_dir`, when there is one.
    explicit StartPage(std::optional<std::filesystem::path> state_dir) : m_state_dir(std::move(state_dir)) {
        if (m_state_dir) m_state = ui_state::UiState::load(*m_state_dir);
    }

    void frame(ui::Ui& ui) override {
        // As the frame loop will: the theme follows the dark-mode flag.
        if (m_applied != m_state.dark_mode) {
            theme::apply(ui, m_state.dark_mode);
            m_applied = m_state.dark_mode;
        }
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImRect area(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
        const auto& v = ui.visuals();
        ui::begin_panel(ui, "start", area, {widgets::packed(v.panel_fill), 0, 0, 48});
        ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::heading));
        ui::label(ui, "start.title", "Ravilo Rovidiz");
        ImGui::PopFont();
        ImGui::Spacing();
        ui::text_block(ui, "start.body",
                       "The desktop screens are still being built. Until they arrive, every tool of the "
                       "program runs through ravilo-cli; \"ravilo-cli help\" lists its commands.",
                       {.width = ui.px(560)});
        // The rail's theme toggle, until the rail exists.
        ImGui::SetCursorScreenPos(ImVec2(area.Max.x - ui.px(48 + 34), area.Min.y + ui.px(48)));
        bool dark = ui.visuals().dark;
        if (widgets::tool_button(ui, "start.theme", dark ? "\uE472" : "\uE330",
                                 m_texts.t(dark ? "app.light_mode" : "app.dark_mode"), false))
            toggle_theme();
        ui::end_panel();
    }
    bool close_requested() override { return true; }

private:
    // The next frame applies it, as the rail's toggle does.
    void toggle_theme() {
        m_state.dark_mode = !m_state.dark_mode;
        if (!m_state_dir) return;
        if (auto saved = m_state.save(*m_state_dir); !saved)
            fmt::print(stderr, "ravilo-desktop: {}\n", saved.error().text());
    }

    i18n::I18n m_texts{"en"}; // the page's own texts are English
    std::optional<std::filesystem::path> m_state_dir;
    ui_state::UiState m_state;
    std::optional<bool> m_applied;
};

struct Screenshot {
    std::uint64_t frame = 0;
    std::filesystem::path file;
};

std::optional<Screenshot> parse_screenshot(const char* value) {
    if (!value) return std::nullopt;
    std::string_view text(value);
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    Screenshot shot;
    auto [end, ec] = std::from_chars(text.data(), text.data() + colon, shot.frame);
    if (ec != std::errc() || end != text.data() + colon || shot.frame == 0) return std::nullopt;
    shot.file = std::string(text.substr(colon + 1));
    return shot;
}

// Wraps the page shown with the test-only outputs.
class TestOutputs final : public platform::WindowHooks {
public:
    TestOutputs(platform::WindowHooks& inner, std::optional<Screenshot> shot, std::optional<std::filesystem::path> probes)
        : m_inner(inner), m_shot(std::move(shot)), m_probes(std::move(probes)) {}

    void frame(ui::Ui& ui) override {
        m_inner.frame(ui);
        m_ui = &ui;
    }
    bool close_requested() override { return m_inner.close_requested(); }
    void rendered(platform::GlfwWindow& window) override {
        if (m_shot && window.frames() == m_shot->frame) {
            if (auto written = window.write_png(m_shot->file); !written)
                fmt::print(stderr, "ravilo-desktop: {}\n", written.error().text());
        }
        m_inner.rendered(window);
        if (m_probes && m_ui) write_probes(m_ui->probes().to_json());
    }

private:
    void write_probes(const std::string& json) const {
        auto temporary = m_probes->string() + ".part";
        if (std::FILE* f = std::fopen(temporary.c_str(), "wb")) {
            bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
            ok = std::fclose(f) == 0 && ok;
            std::error_code ec;
            if (ok) std::filesystem::rename(temporary, *m_probes, ec);
        }
    }

    platform::WindowHooks& m_inner;
    std::optional<Screenshot> m_shot;
    std::optional<std::filesystem::path> m_probes;
    ui::Ui* m_ui = nullptr;
};

} // namespace

int main() {
    const char* scene_name = std::getenv("RAVILO_TEST_SCENE");
    std::unique_ptr<platform::WindowHooks> page;
    if (scene_name) {
        page = testing::make_scene(scene_name);
        if (!page) {
            fmt::print(stderr, "ravilo-desktop: no test scene \"{}\"\n", scene_name);
            return 2;
        }
    }

    platform::WindowOptions options;
    options.title = "Ravilo Rovidiz";
    options.icon = brand::app_icon();
    if (!scene_name) {
        std::optional<std::filesystem::path> config;
        if (auto paths = core::paths::AppPaths::discover(); paths && core::platform::create_private_dirs(paths->config)) {
            options.ini_file = paths->config / "imgui.ini";
            config = paths->config;
        }
        page = std::make_unique<StartPage>(std::move(config));
    }
    system::ZenityDialogs dialogs;
    system::SystemOpener opener;
    auto window = platform::GlfwWindow::open(options, dialogs, opener);
    if (!window) {
        const std::string* detail = window.error().as_text(); // without the error kind's prefix
        fmt::print(stderr, "ravilo-desktop: {}\n", detail ? *detail : window.error().text());
        return 1;
    }
    std::optional<std::filesystem::path> probes;
    if (const char* value = std::getenv("RAVILO_TEST_PROBES")) probes = value;
    TestOutputs hooks(*page, parse_screenshot(std::getenv("RAVILO_TEST_SCREENSHOT")), std::move(probes));
    (*window)->run(hooks);
    // The page's threads may still ask the window for repaints: end them first.
    page.reset();
    return 0;
}
