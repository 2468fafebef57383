// The desktop program's entry: the shell's run, or a test scene.
//
// Test-only variables: RAVILO_TEST_SCENE picks a test scene instead,
// RAVILO_TEST_SCREENSHOT="N:FILE.png" writes frame N as a PNG (or the first
// frame after it whose text had every glyph baked), and
// RAVILO_TEST_PROBES=FILE.json rewrites the probe registry after each frame
// and RAVILO_TEST_PROBE_LOG=FILE appends it there as one line a frame, for
// states too short for a test to sample.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "app/platform/glfw_window.hpp"
#include "app/shell/startup.hpp"
#include "app/system/zenity_dialogs.hpp"
#include "app/testing/scenes.hpp"
#include "app/ui/brand.hpp"
#include "core/platform/platform.hpp"

namespace {

using namespace app;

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
        : m_inner(inner), m_shot(std::move(shot)), m_probes(std::move(probes)) {
        if (const char* log = std::getenv("RAVILO_TEST_PROBE_LOG"))
            m_log.reset(std::fopen(log, "ab"));
    }

    void frame(ui::Ui& ui) override {
        m_inner.frame(ui);
        m_ui = &ui;
    }
    bool close_requested() override { return m_inner.close_requested(); }
    void rendered(platform::GlfwWindow& window) override {
        // A frame that met text the atlas lacked drew placeholders for it; the
        // next one, drawn at once after the rebuild, is the one to keep.
        if (m_shot && window.frames() >= m_shot->frame && m_ui && !m_ui->fonts().dirty()) {
            if (auto written = window.write_png(m_shot->file); !written)
                fmt::print(stderr, "ravilo-desktop: {}\n", written.error().text());
            m_shot.reset();
        }
        m_inner.rendered(window);
        if (!m_ui || (!m_probes && !m_log))
            return;
        const std::string json = m_ui->probes().to_json();
        if (m_probes)
            write_probes(json);
        if (m_log) {
            std::fwrite(json.data(), 1, json.size(), m_log.get());
            std::fputc('\n', m_log.get());
            std::fflush(m_log.get());
        }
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
    struct CloseFile {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, CloseFile> m_log;
    ui::Ui* m_ui = nullptr;
};

int run_program(int argc, char** argv) {
    std::optional<std::filesystem::path> probes;
    if (const char* value = std::getenv("RAVILO_TEST_PROBES")) probes = value;
    const std::optional<Screenshot> shot = parse_screenshot(std::getenv("RAVILO_TEST_SCREENSHOT"));
    system::ZenityDialogs dialogs;
    system::SystemOpener opener;

    const char* scene_name = std::getenv("RAVILO_TEST_SCENE");
    if (!scene_name) {
        const auto loop = [&](platform::GlfwWindow& window, platform::WindowHooks& hooks) {
            TestOutputs outputs(hooks, shot, probes);
            window.run(outputs);
        };
        return shell::run(std::span<const char* const>(argv + 1, argc > 1 ? argc - 1 : 0), dialogs, opener, loop);
    }
    std::unique_ptr<platform::WindowHooks> page = testing::make_scene(scene_name);
    if (!page) {
        fmt::print(stderr, "ravilo-desktop: no test scene \"{}\"\n", scene_name);
        return 2;
    }
    platform::WindowOptions options;
    options.title = "Ravilo Rovidiz";
    options.icon = brand::app_icon();
    auto window = platform::GlfwWindow::open(options, dialogs, opener);
    if (!window) {
        const std::string* detail = window.error().as_text(); // without the error kind's prefix
        fmt::print(stderr, "ravilo-desktop: {}\n", detail ? *detail : window.error().text());
        return 1;
    }
    TestOutputs hooks(*page, shot, std::move(probes));
    (*window)->run(hooks);
    // The scene's threads may still ask the window for repaints: end them first.
    page.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    core::platform::limit_kept_free_memory();
    const int status = run_program(argc, argv);
    // A job thread still running (a download inside OpenSSL) would meet the
    // libraries' at-exit cleanup freeing state it uses. Everything the
    // session keeps is written by now, so the process ends without that
    // cleanup, once what stdio holds is out.
    std::fflush(nullptr);
    std::quick_exit(status);
}
