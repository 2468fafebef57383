// The program's one window: GLFW 3.3 with an OpenGL 3.3 core context,
// Dear ImGui's GLFW and OpenGL 3 backends, and the interface fonts. The loop
// sleeps while nothing happens: it draws on input, on a repaint request
// (now or at a deadline, from any thread) and on close and focus requests.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/platform/frame_record.hpp"
#include "app/platform/key_queue.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/font_atlas.hpp"
#include "app/ui/ui.hpp"
#include "core/error/core_error.hpp"

struct GLFWwindow;

namespace app::platform {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, top row first; empty: no icon
};

struct WindowOptions {
    std::string title;
    std::string app_id = "ravilo-desktop"; // the X11 class
    int width = 1240, height = 820;        // inner size in points
    int min_width = 960, min_height = 640;
    WindowIcon icon;
    // Where ImGui keeps its own memory (window positions, scroll states),
    // saved every 30 seconds; none keeps nothing.
    std::optional<std::filesystem::path> ini_file;
    // Straight-alpha clear colour.
    ImVec4 clear_colour{8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 180 / 255.0f};
};

class GlfwWindow;

class WindowHooks {
public:
    virtual ~WindowHooks() = default;
    virtual void frame(ui::Ui& ui) = 0;
    // Every close request, the window manager's or the program's, lands
    // here first; false keeps the window open.
    virtual bool close_requested() = 0;
    // The frame is rendered but not yet shown: screenshots read it here.
    virtual void rendered(GlfwWindow& window) { (void)window; }
};

class GlfwWindow final : public Platform {
public:
    static core::Result<std::unique_ptr<GlfwWindow>> open(const WindowOptions& options, FileDialogs& dialogs,
                                                         Opener& opener);
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;
    ~GlfwWindow() override;

    // Runs frames until a close request is allowed.
    void run(WindowHooks& hooks);

    std::uint64_t frames() const { return m_frames; }
    ui::FontAtlas& fonts() { return m_fonts; }
    // Writes the frame just rendered as a PNG (from WindowHooks::rendered).
    core::Result<void> write_png(const std::filesystem::path& file) const;

    void request_repaint() override;
    void request_repaint_after(std::chrono::milliseconds delay) override;
    void request_focus() override;
    void request_close() override;
    std::vector<std::filesystem::path> take_drops() override;
    bool files_hovering() const override { return false; }
    void set_clipboard(std::string_view text) override;
    std::string clipboard() const override;
    float content_scale() const override;
    FileDialogs& dialogs() override { return m_dialogs; }
    Opener& opener() override { return m_opener; }

private:
    GlfwWindow(GLFWwindow* window, FileDialogs& dialogs, Opener& opener, float scale);
    void wait_for_work();
    bool take_close_request();
    void rebuild_fonts_if_needed();
    // Hands the toolkit this frame's share of the queued key events.
    void feed_keys();
    // After the backend read the pointer: this frame's share of the queued pointer events.
    void feed_pointer();
    // The toolkit's draw data of this frame into the back buffer.
    void draw() const;
    friend struct Callbacks;

    GLFWwindow* m_window;
    FileDialogs& m_dialogs;
    Opener& m_opener;
    ui::FontAtlas m_fonts;
    ui::SteadyClock m_clock;
    std::unique_ptr<ui::Ui> m_ui;
    std::string m_ini_file;
    ImVec4 m_clear_colour;
    std::uint64_t m_frames = 0;
    // The frame last presented, and whether this one was left undrawn for showing the same.
    FrameRecord m_shown;
    bool m_unshown = false;
    std::int64_t m_frame_ended = 0; // steady-clock nanoseconds
    int m_settle_frames = 3; // extra frames after input (and at start), so states settle

    std::atomic<bool> m_repaint{true};
    std::atomic<bool> m_focus{false};
    std::atomic<bool> m_close{false};
    // Earliest timed repaint, as steady-clock nanoseconds; max when none.
    std::atomic<std::int64_t> m_deadline;
    bool m_input = false; // set by input callbacks during event processing
    std::vector<std::filesystem::path> m_drops;
    KeyQueue m_keys;
    PointerQueue m_pointer;
    // The pointer as the frames fed so far left it.
    std::optional<ImVec2> m_pointer_at;
    std::array<bool, 3> m_buttons_down{};
};

} // namespace app::platform
