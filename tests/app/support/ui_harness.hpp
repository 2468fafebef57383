// Frames of the interface without a window or GL: a Dear ImGui context over
// the real font atlas (built once per test program), a fake clock, fakes for
// every platform service, and scripted input that goes through ImGui's own
// input path (hover, press and release frames for a click).
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/platform/platform.hpp"
#include "app/ui/ui.hpp"

namespace app::testing {

class FakeClock final : public ui::Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return m_now; }
    void advance(std::chrono::milliseconds step) { m_now += step; }

private:
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
};

// Answers queued by the test, one per dialog shown; none when the queue is empty.
class FakeDialogs final : public platform::FileDialogs {
public:
    std::optional<std::filesystem::path> pick_file(const platform::DialogSpec& spec) override;
    std::vector<std::filesystem::path> pick_files(const platform::DialogSpec& spec) override;
    std::optional<std::filesystem::path> pick_folder(const platform::DialogSpec& spec) override;
    std::optional<std::filesystem::path> save_file(const platform::DialogSpec& spec) override;

    std::deque<std::vector<std::filesystem::path>> answers;
    std::vector<platform::DialogSpec> shown;

private:
    std::vector<std::filesystem::path> next(const platform::DialogSpec& spec);
};

class FakeOpener final : public platform::Opener {
public:
    bool open_path(const std::filesystem::path& path) override;
    bool open_url(std::string_view url) override;
    bool reveal(const std::filesystem::path& file) override;

    std::vector<std::string> opened; // "open PATH", "url URL", "reveal PATH"
};

class FakePlatform final : public platform::Platform {
public:
    void request_repaint() override { ++repaints; }
    void request_repaint_after(std::chrono::milliseconds delay) override { delayed_repaints.push_back(delay); }
    void request_focus() override { ++focus_requests; }
    void request_close() override { ++close_requests; }
    std::vector<std::filesystem::path> take_drops() override { return std::exchange(drops, {}); }
    bool files_hovering() const override { return hovering; }
    void set_clipboard(std::string_view text) override { clipboard_text = text; }
    std::string clipboard() const override { return clipboard_text; }
    float content_scale() const override { return 1.0f; }
    platform::FileDialogs& dialogs() override { return file_dialogs; }
    platform::Opener& opener() override { return file_opener; }

    int repaints = 0;
    std::vector<std::chrono::milliseconds> delayed_repaints;
    int focus_requests = 0;
    int close_requests = 0;
    std::vector<std::filesystem::path> drops; // handed out by the next take_drops
    bool hovering = false;
    std::string clipboard_text;
    FakeDialogs file_dialogs;
    FakeOpener file_opener;
};

// Whether the last frame drew a vertex of this colour inside the rectangle
// (with a pixel of slack).
bool drawn_in(ImDrawData* data, const ui::ProbeRect& rect, ImU32 colour);

class UiHarness {
public:
    using Scene = std::function<void(ui::Ui&)>;

    explicit UiHarness(ImVec2 display = ImVec2(1240, 820));
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;
    ~UiHarness();

    // One frame of `scene`; the atlas is rebuilt first when text drawn
    // earlier needs glyphs it lacks.
    void frame(const Scene& scene);
    // Frames until the atlas has everything the scene draws (at most 3).
    void settle(const Scene& scene);
    // Hover, press and release frames at the centre of the probe `id` as
    // drawn in the last frame; fails the test when there is none.
    void click(std::string_view id, const Scene& scene);
    // The same three frames at a point.
    void click_at(ImVec2 position, const Scene& scene);
    void move_mouse(ImVec2 position, const Scene& scene);
    // A press frame and a release frame.
    void key(ui::Key key, ui::Mods mods, const Scene& scene);
    void type(std::string_view utf8, const Scene& scene);

    ui::Ui& ui() { return m_ui; }
    ui::FontAtlas& fonts();
    const ui::ProbeRegistry& probes() const { return m_ui.probes(); }
    FakePlatform& platform() { return m_platform; }
    FakeClock& clock() { return m_clock; }
    ImDrawData* draw_data() { return ImGui::GetDrawData(); }

private:
    FakePlatform m_platform;
    FakeClock m_clock;
    ImGuiContext* m_context;
    ui::Ui m_ui;
    ImVec2 m_display;
};

} // namespace app::testing
