/*
 * Maps a scene name to its window hooks and defines two small scenes itself. One draws sample
 * lines, icons and colour swatches at fixed sizes; the other counts clicks and close requests and
 * lets a worker thread ask for a repaint. The sample tables are also handed out as spans, so a
 * caller can go through the same data that the first scene draws. Settings for the other scenes
 * are read from the environment at the moment a scene is made.
 */
#include "app/testing/scenes.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "app/platform/texture.hpp"
#include "app/testing/editor_scene.hpp"
#include "app/testing/plain_scene.hpp"
#include "app/testing/gallery.hpp"
#include "app/testing/kit_gallery.hpp"
#include "app/testing/ocr_scene.hpp"
#include "app/testing/packs_scene.hpp"
#include "app/testing/translate_scene.hpp"
#include "app/testing/viewer_scene.hpp"
#include "app/ui/colour.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"

namespace app::testing {
namespace {

constexpr std::array<std::string_view, 5> lines{
    "O\u02BBzbekiston, g\u02BBalla, O\u2018zbekcha",
    "\u040E\u0437\u0431\u0435\u043A\u0438\u0441\u0442\u043E\u043D, \u049A\u045E\u049B\u043E\u043D, "
    "\u0493\u0430\u043B\u043B\u0430, \u04B3\u0430\u0432\u043E",
    "Qaraqalpaqsha \u00C1\u00E1 \u01F4\u01F5 \u0143\u0144 \u0131",
    "\u0420\u0443\u0441\u0441\u043A\u0438\u0439 \u044F\u0437\u044B\u043A: \u0441\u044A\u0435\u0448\u044C "
    "\u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 \u043C\u044F\u0433\u043A\u0438\u0445 "
    "\u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445 \u0431\u0443\u043B\u043E\u043A",
    "PDF \u2192 DOCX",
};
constexpr std::array<char32_t, 10> icons{0xE2C2, 0xE270, 0xE4A2, 0xEBB6, 0xE20C,
                                         0xE0A0, 0xE61E, 0xE4E2, 0xE224, 0xE220};
constexpr std::array<float, 3> sizes{12.5f, 15.0f, 22.0f};

// Encodes one code point of up to 0xFFFF, which covers the whole icon table. Those icons take the
// three-byte branch: 0xE2C2 becomes EE 8B 82.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The far corner is position plus size, so the rectangle stays right when the viewport does not
// start at the origin.
ImRect whole_window() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
}

const ui::PanelFrame page_frame{IM_COL32(255, 255, 255, 255), 0, 0, 24};

// A square of `size` points drawn by `paint`, recorded as a probe.
template <typename Paint>
void swatch(ui::Ui& ui, std::string_view id, float size, Paint paint) {
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImVec2 max(min.x + ui.px(size), min.y + ui.px(size));
    paint(*ImGui::GetWindowDrawList(), min, max);
    // Drawing into the draw list does not move the layout cursor. The dummy item claims the space,
    // so that SameLine and later widgets are placed after the square.
    ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
    ui.probes().record({std::string(id), ui::Role::Text, {}, {min.x, min.y, max.x, max.y}});
}

class Specimen final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        ui::begin_panel(ui, "specimen", whole_window(), page_frame);
        std::string icon_row;
        for (char32_t c : icons) icon_row += utf8(c) + "  ";
        // Runs on across the sizes, which keeps the ids unique: with five lines per size, the
        // third line at the second size is line.7.
        int n = 0;
        for (float size : sizes) {
            ImGui::PushFont(ui.font(ui::Family::Proportional, size));
            for (std::string_view line : lines) ui::label(ui, fmt::format("line.{}", n++), line);
            ui::label(ui, fmt::format("icons.{}", size), icon_row);
            ImGui::PopFont();
            ImGui::Spacing();
        }
        // Colours over the white page: one with a straight form, one that
        // needs the premultiplied blend, and an uploaded texture.
        swatch(ui, "swatch.straight", 40, [](ImDrawList& list, ImVec2 min, ImVec2 max) {
            // No colour channel exceeds the alpha of 115, so a straight colour exists: 106 * 255 /
            // 115 is about 235.
            ui::fill_premultiplied(list, min, max, {17, 45, 106, 115});
        });
        ImGui::SameLine();
        swatch(ui, "swatch.premultiplied", 40, [](ImDrawList& list, ImVec2 min, ImVec2 max) {
            // Red is 180 over an alpha of 96. Its straight value would be 180 * 255 / 96, about
            // 478, which no 8-bit channel can hold.
            ui::fill_premultiplied(list, min, max, {180, 140, 0, 96});
        });
        ImGui::SameLine();
        // Uploaded during the first frame and kept in the member, so later frames reuse it. The
        // buffer is 16 * 16 pixels of four bytes, 1024 in all, in the order red, green, blue,
        // alpha.
        if (!m_texture) {
            std::vector<std::uint8_t> green(16 * 16 * 4);
            for (std::size_t i = 0; i < green.size(); i += 4) {
                green[i] = 22;
                green[i + 1] = 163;
                green[i + 2] = 74;
                green[i + 3] = 255;
            }
            m_texture = platform::Texture::upload_rgba(16, 16, green);
        }
        swatch(ui, "swatch.texture", 40, [&](ImDrawList& list, ImVec2 min, ImVec2 max) {
            list.AddImage(m_texture.id(), min, max);
        });
        ui::end_panel();
    }
    bool close_requested() override { return true; }

private:
    platform::Texture m_texture;
};

// The worker thread holds a pointer to this object, so the object must not go away before the
// thread ends.
class Input final : public platform::WindowHooks {
public:
    ~Input() override {
        // Destroying a std::thread that is still joinable ends the program. Closing within the 1.5
        // seconds of the sleep therefore waits here for the rest of it.
        if (m_worker.joinable()) m_worker.join();
    }

    void frame(ui::Ui& ui) override {
        ui::begin_panel(ui, "input", whole_window(), page_frame);
        if (ui::button(ui, "press", "Press me")) ++m_clicks;
        ui::label(ui, "clicks", fmt::format("clicks: {}", m_clicks));
        ui::label(ui, "closes", fmt::format("close requests: {}", m_closes));
        // The button call stands first so that the button is drawn on each frame; with the test
        // for the thread first, it would vanish after the click. The thread is joined only in the
        // destructor, so it stays joinable and further clicks start no second one.
        if (ui::button(ui, "later", "Repaint from a thread") && !m_worker.joinable()) {
            auto& platform = ui.platform();
            // Captures the platform by reference rather than the ui, which is just a parameter of
            // this frame. The platform has to live until the join.
            m_worker = std::thread([this, &platform] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                // Set before the repaint is requested, so that the frame it brings about already
                // reads "done".
                m_background_done = true;
                platform.request_repaint();
            });
        }
        ui::label(ui, "background", m_background_done ? "background: done" : "background: waiting");
        ui::end_panel();
    }

    // The first close request is refused, the next one allowed.
    bool close_requested() override { return ++m_closes > 1; }

private:
    int m_clicks = 0;
    int m_closes = 0;
    // Written by the worker and read by frame() on another thread, hence atomic.
    std::atomic<bool> m_background_done{false};
    std::thread m_worker;
};

} // namespace

// The spans point into constexpr arrays of static storage, so they stay valid for the whole run.
std::span<const std::string_view> specimen_lines() { return lines; }
std::span<const char32_t> specimen_icons() { return icons; }
std::span<const float> specimen_sizes() { return sizes; }

// Names are compared exactly, and an unknown one gives null, which the caller has to check.
std::unique_ptr<platform::WindowHooks> make_scene(std::string_view name) {
    if (name == "specimen") return std::make_unique<Specimen>();
    if (name == "input") return std::make_unique<Input>();
    if (name == "gallery") {
        const char* locale = std::getenv("RAVILO_TEST_LOCALE");
        const char* dark = std::getenv("RAVILO_TEST_DARK");
        // An unset locale falls back to "uz", while one set to an empty string is passed on as it
        // is. The null test on dark must come first, because a string_view must not be built from
        // null; values other than "1" mean light.
        return make_gallery(locale ? locale : "uz", dark && std::string_view(dark) == "1");
    }
    if (name == "viewer") return make_viewer_scene();
    if (name == "editor") return make_editor_scene();
    if (name == "plain") return make_plain_scene();
    if (name == "packs") {
        const char* locale = std::getenv("RAVILO_TEST_LOCALE");
        return make_packs_scene(locale ? locale : "uz");
    }
    if (name == "ocr") return make_ocr_scene();
    if (name == "kit") {
        const char* locale = std::getenv("RAVILO_TEST_LOCALE");
        return make_kit_gallery(locale ? locale : "uz");
    }
    if (name == "text_translate" || name == "transliterate") {
        const char* locale = std::getenv("RAVILO_TEST_LOCALE");
        // Both names share one scene; the flag is true only for "transliterate".
        return make_translate_scene(locale ? locale : "uz", name == "transliterate");
    }
    return nullptr;
}

} // namespace app::testing
