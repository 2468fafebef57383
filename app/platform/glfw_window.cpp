/*
 * Owns the GLFW window, its OpenGL context and the ImGui context, and runs the frame loop. GLFW
 * callbacks queue keys, characters and pointer events and set flags; the loop sleeps until a flag,
 * a deadline or an event calls for a frame, feeds one frame's share of the queues to ImGui, and
 * draws and swaps only when the result differs from the last frame. Requests made through the
 * window set a flag or deadline first and then post an empty event to wake the loop. Set-up and
 * tear-down both depend on their order.
 */
#include "app/platform/glfw_window.hpp"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include "app/platform/texture.hpp"
#include "app/ui/theme.hpp"

namespace app::platform {
namespace {

// Stands for no timed repaint; being the largest value, it loses to any real deadline in a
// comparison for the earlier one.
constexpr std::int64_t no_deadline = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t idle_frame = 16'000'000; // ns
// GLFW's error text is valid only during the callback, so a copy is kept for the message that open
// returns.
std::string last_glfw_error;

std::int64_t steady_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Needs the window's user pointer, which open sets before it installs the first callback.
GlfwWindow& owner(GLFWwindow* window) { return *static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window)); }

} // namespace

// Installed before ImGui's backend, which chains to them.
struct Callbacks {
    // Marks real input, which earns extra settling frames in wait_for_work, unlike a plain
    // repaint.
    static void input(GlfwWindow& w) { w.m_input = true; }
    static void key(GLFWwindow* w, int, int, int, int) { input(owner(w)); }
    static void character(GLFWwindow* w, unsigned) { input(owner(w)); }
    // In place of the backend's own, which the queue feeds frame by frame.
    static void queue_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
        owner(w).m_keys.push(KeyEvent{key, scancode, action, mods});
        input(owner(w));
    }
    static void queue_char(GLFWwindow* w, unsigned codepoint) {
        owner(w).m_keys.push(CharEvent{codepoint});
        input(owner(w));
    }
    static void button(GLFWwindow* w, int button, int action, int) {
        owner(w).m_pointer.push(ButtonEvent{button, action});
        input(owner(w));
    }
    static void scroll(GLFWwindow* w, double, double) { input(owner(w)); }
    static void cursor(GLFWwindow* w, double x, double y) {
        owner(w).m_pointer.push(PointerMove{x, y});
        input(owner(w));
    }
    static void enter(GLFWwindow* w, int) { input(owner(w)); }
    static void focus(GLFWwindow* w, int) { input(owner(w)); }
    static void refresh(GLFWwindow* w) {
        // The window's content was damaged, so the next frame must be drawn even if it records the
        // same as the last.
        owner(w).m_shown.forget();
        owner(w).m_repaint = true;
    }
    static void close(GLFWwindow* w) { owner(w).m_close = true; }
    static void drop(GLFWwindow* w, int count, const char** paths) {
        auto& self = owner(w);
        // The paths belong to GLFW and last only for this call, so each is copied; null and empty
        // ones are skipped.
        for (int i = 0; i < count; ++i)
            if (paths[i] && *paths[i]) self.m_drops.emplace_back(paths[i]);
        input(self);
    }
    static void scale(GLFWwindow* w, float x, float) {
        auto& self = owner(w);
        float previous = self.m_fonts.scale();
        if (x <= 0 || previous <= 0) return;
        // ScaleAllSizes multiplies the sizes as they stand, so it takes the ratio to the previous
        // scale: going from 1.5 to 2 multiplies by 1.33, not by 2.
        ImGui::GetStyle().ScaleAllSizes(x / previous);
        self.m_fonts.set_scale(x);
        self.m_repaint = true;
    }
};

// On failure nothing stays open: a failed glfwInit cleans up after itself, and a failed window
// creation terminates GLFW here. The rest runs in a fixed order: context, user pointer, own
// callbacks, ImGui, backends, then fonts and the Ui that uses them.
core::Result<std::unique_ptr<GlfwWindow>> GlfwWindow::open(const WindowOptions& options, FileDialogs& dialogs,
                                                         Opener& opener) {
    glfwSetErrorCallback([](int, const char* text) { last_glfw_error = text ? text : ""; });
    if (!glfwInit()) return core::fail(core::CoreError::config("cannot open a window: " + last_glfw_error));
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return core::fail(core::CoreError::config("cannot open a window: " + last_glfw_error));
    }
    float scale = 1.0f;
    glfwGetWindowContentScale(window, &scale, nullptr);
    if (scale <= 0) scale = 1.0f;
    // The minimum is given unscaled, so 800 at a content scale of 1.5 becomes 1200.
    glfwSetWindowSizeLimits(window, static_cast<int>(options.min_width * scale),
                            static_cast<int>(options.min_height * scale), GLFW_DONT_CARE, GLFW_DONT_CARE);
    // The icon is used only if its buffer holds four bytes for each pixel, since GLFW reads that
    // much without checking.
    if (options.icon.width > 0 && options.icon.height > 0 &&
        options.icon.rgba.size() >= static_cast<std::size_t>(options.icon.width) * options.icon.height * 4) {
        // GLFWimage wants a mutable pointer, but GLFW only copies the pixels during the call.
        GLFWimage image{options.icon.width, options.icon.height,
                        const_cast<unsigned char*>(options.icon.rgba.data())};
        glfwSetWindowIcon(window, 1, &image);
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    std::unique_ptr<GlfwWindow> self(new GlfwWindow(window, dialogs, opener, scale));
    glfwSetWindowUserPointer(window, self.get());
    glfwSetKeyCallback(window, Callbacks::key);
    glfwSetCharCallback(window, Callbacks::character);
    glfwSetMouseButtonCallback(window, Callbacks::button);
    glfwSetScrollCallback(window, Callbacks::scroll);
    glfwSetCursorPosCallback(window, Callbacks::cursor);
    glfwSetCursorEnterCallback(window, Callbacks::enter);
    glfwSetWindowFocusCallback(window, Callbacks::focus);
    glfwSetWindowRefreshCallback(window, Callbacks::refresh);
    glfwSetWindowCloseCallback(window, Callbacks::close);
    glfwSetDropCallback(window, Callbacks::drop);
    glfwSetWindowContentScaleCallback(window, Callbacks::scale);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    if (options.ini_file) {
        // ImGui keeps the pointer and not the text, so the string has to live in the window object
        // as long as the context does.
        self->m_ini_file = options.ini_file->string();
        io.IniFilename = self->m_ini_file.c_str();
        io.IniSavingRate = 30.0f;
    } else {
        io.IniFilename = nullptr;
    }
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    // Set after the backend has installed its own, so these replace them; keys and characters then
    // reach ImGui only through feed_keys.
    glfwSetKeyCallback(window, Callbacks::queue_key);
    glfwSetCharCallback(window, Callbacks::queue_char);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    self->m_clear_colour = options.clear_colour;
    self->m_fonts.build(*io.Fonts); // the backend uploads it with its first frame
    self->m_ui = std::make_unique<ui::Ui>(*self, self->m_fonts, self->m_clock);
    theme::apply(*self->m_ui, false);
    return self;
}

GlfwWindow::GlfwWindow(GLFWwindow* window, FileDialogs& dialogs, Opener& opener, float scale)
    : m_window(window), m_dialogs(dialogs), m_opener(opener), m_fonts(scale), m_deadline(no_deadline) {}

// Tears down in reverse: the Ui first, then the backends while both the ImGui and GL contexts
// still exist, then ImGui, and the window last. The ini path is a member and so outlives
// DestroyContext, which may still save the settings.
GlfwWindow::~GlfwWindow() {
    m_ui.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(m_window);
    glfwTerminate();
}

void GlfwWindow::run(WindowHooks& hooks) {
    while (true) {
        wait_for_work();
        // The request is taken even when the hooks turn it down, so a refused close is not asked
        // about again on the next frame.
        if (take_close_request() && hooks.close_requested()) return;
        if (m_focus.exchange(false)) glfwFocusWindow(m_window);
        // Must come before the new frame, because ImGui does not allow its font atlas to change
        // while a frame is being built.
        rebuild_fonts_if_needed();
        feed_keys();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        // Has to sit between the two calls: the backend's NewFrame reads the current pointer,
        // which this overwrites with the queued state, and ImGui::NewFrame then works from the
        // result.
        feed_pointer();
        ImGui::NewFrame();
        m_ui->begin_frame();
        hooks.frame(*m_ui);
        m_ui->end_frame();
        ImGui::Render();

        int width = 0, height = 0;
        glfwGetFramebufferSize(m_window, &width, &height);
        m_unshown = m_shown.same_as_last(*ImGui::GetDrawData(), width, height, m_clear_colour, texture_uploads());
        if (!m_unshown)
            draw();
        m_frame_ended = steady_now();
        ++m_frames;
        // Runs before the swap because write_png reads the back buffer, whose contents are
        // undefined once it has been swapped.
        hooks.rendered(*this);
        if (!m_unshown)
            glfwSwapBuffers(m_window);
        // Text met this frame that the atlas lacks is baked before the next one.
        if (m_fonts.dirty()) m_repaint = true;
    }
}

// Returns when a frame is needed, and otherwise goes back to sleep. An empty event on its own
// wakes the wait but does not cause a frame; it only makes the loop look at the flags and the
// deadline again.
void GlfwWindow::wait_for_work() {
    while (true) {
        m_input = false;
        // Read before sleeping and kept, so that work already known leads to a frame whichever way
        // the wait ends.
        bool pending = m_settle_frames > 0 || m_repaint.load() || m_close.load() || m_focus.load();
        std::int64_t deadline = m_deadline.load();
        std::int64_t now = steady_now();
        // Frames that show nothing new come at most at the display's rate, as presented ones do.
        if ((pending || deadline <= now) && m_unshown && now < m_frame_ended + idle_frame)
            glfwWaitEventsTimeout(static_cast<double>(m_frame_ended + idle_frame - now) / 1e9);
        else if (pending || deadline <= now)
            glfwPollEvents();
        else if (deadline == no_deadline)
            glfwWaitEvents();
        else
            glfwWaitEventsTimeout(static_cast<double>(deadline - now) / 1e9);

        now = steady_now();
        // Read again, since an earlier deadline may have been set during the wait.
        deadline = m_deadline.load();
        bool due = false;
        // Claims a deadline that has passed by swapping in no_deadline, so it fires once. If the
        // exchange fails, the current value is loaded and tested again, so a deadline changed
        // meanwhile is not wiped out.
        while (deadline <= now && !(due = m_deadline.compare_exchange_weak(deadline, no_deadline))) {
        }
        bool repaint = m_repaint.exchange(false);
        if (m_input) m_settle_frames = 3; // this frame and two more
        if (m_input || repaint || due || pending || m_close.load() || glfwWindowShouldClose(m_window)) {
            // Input sets 3 and this frame takes one, leaving 2, which keeps pending true for
            // exactly two more frames if no further input comes.
            if (m_settle_frames > 0) --m_settle_frames;
            return;
        }
    }
}

// Hands the backend one frame's share of the queue, in order. The backend's callbacks chain to the
// window's first ones, which set m_input again; wait_for_work clears it on entry, so replayed keys
// do not start another round of settling.
void GlfwWindow::feed_keys() {
    for (const InputEvent& event : m_keys.take_frame()) {
        if (const auto* key = std::get_if<KeyEvent>(&event))
            ImGui_ImplGlfw_KeyCallback(m_window, key->key, key->scancode, key->action, key->mods);
        else
            ImGui_ImplGlfw_CharCallback(m_window, std::get<CharEvent>(event).codepoint);
    }
    // What is left over needs a frame of its own, and no new event may come to cause it.
    if (!m_keys.empty())
        m_repaint = true;
}

// Replays one frame's share of pointer events on top of the state kept from earlier frames. Only
// the last position in the share counts, while button changes apply in order.
void GlfwWindow::feed_pointer() {
    const std::vector<PointerEvent> events = m_pointer.take_frame();
    if (events.empty())
        return; // nothing held back: the backend read the pointer as it is
    bool moved = false;
    for (const PointerEvent& event : events) {
        if (const auto* move = std::get_if<PointerMove>(&event)) {
            m_pointer_at = ImVec2(static_cast<float>(move->x), static_cast<float>(move->y));
            // Remembered because a move proves the pointer is here even if the backend reported
            // none.
            moved = true;
        } else if (const auto* button = std::get_if<ButtonEvent>(&event);
                   button->button >= 0 && button->button < static_cast<int>(m_buttons_down.size())) {
            m_buttons_down[static_cast<std::size_t>(button->button)] = button->action == GLFW_PRESS;
        }
    }
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t i = 0; i < m_buttons_down.size(); ++i)
        io.MouseDown[i] = m_buttons_down[i];
    // ImGui marks an absent pointer with -FLT_MAX. Without a move in this share that mark is kept,
    // so a button event alone does not bring back an old position.
    if (m_pointer_at && (moved || io.MousePos.x > -FLT_MAX))
        io.MousePos = *m_pointer_at;
    if (!m_pointer.empty())
        m_repaint = true;
}

// Joins the two sources, the flag and GLFW's own mark. The mark must be reset, or wait_for_work
// would return at once for it on each pass.
bool GlfwWindow::take_close_request() {
    bool requested = m_close.exchange(false);
    if (glfwWindowShouldClose(m_window)) {
        requested = true;
        glfwSetWindowShouldClose(m_window, GLFW_FALSE);
    }
    return requested;
}

void GlfwWindow::rebuild_fonts_if_needed() {
    if (!m_fonts.dirty()) return;
    m_fonts.build(*ImGui::GetIO().Fonts);
    // Before the first frame the backend has made no texture yet and makes
    // its own; afterwards the old one is replaced.
    if (m_frames > 0) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    // The new atlas may leave the draw lists unchanged, so the upload count is what tells the
    // frame record that the pixels differ.
    note_texture_upload();
}

// Uses ImGui's current draw data, so it is valid only between Render and the next NewFrame.
void GlfwWindow::draw() const {
    int width = 0, height = 0;
    glfwGetFramebufferSize(m_window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(m_clear_colour.x, m_clear_colour.y, m_clear_colour.z, m_clear_colour.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

core::Result<void> GlfwWindow::write_png(const std::filesystem::path& file) const {
    // A frame not drawn again (it shows what the screen does) is drawn for the picture.
    if (m_unshown)
        draw();
    int width = 0, height = 0;
    glfwGetFramebufferSize(m_window, &width, &height);
    if (width <= 0 || height <= 0) return core::fail(core::CoreError::config("the window has no pixels"));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom-up; a PNG's top-down.
    std::vector<unsigned char> flipped(pixels.size());
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Row y is copied from row height - 1 - y: with three rows, the top one comes from row 2 and
    // the middle one stays in place.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                    flipped.data() + static_cast<std::size_t>(y) * stride);
    // The window is opaque on screen whatever alpha the clear colour left.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    std::string name = file.string();
    if (!stbi_write_png(name.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride)))
        return core::fail(core::CoreError::io(file, std::make_error_code(std::errc::io_error)));
    return {};
}

void GlfwWindow::request_repaint() {
    // The flag is set before the event is posted, so the loop finds it when it wakes.
    m_repaint = true;
    glfwPostEmptyEvent();
}

void GlfwWindow::request_repaint_after(std::chrono::milliseconds delay) {
    std::int64_t at = steady_now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
    std::int64_t current = m_deadline.load();
    // Keeps the earliest deadline: with one due in 500 ms, a request for 200 ms replaces it and
    // one for 800 ms changes nothing. A failed exchange reloads current, and the comparison is
    // made again.
    while (at < current && !m_deadline.compare_exchange_weak(current, at)) {
    }
    // The loop may be asleep with the old deadline or with none, and has to wake to work out its
    // wait anew.
    glfwPostEmptyEvent();
}

void GlfwWindow::request_focus() {
    m_focus = true;
    glfwPostEmptyEvent();
}

void GlfwWindow::request_close() {
    m_close = true;
    glfwPostEmptyEvent();
}

// Hands over the paths gathered so far and leaves the list empty, so each drop is delivered once.
std::vector<std::filesystem::path> GlfwWindow::take_drops() { return std::exchange(m_drops, {}); }

void GlfwWindow::set_clipboard(std::string_view text) {
    // A string_view need not end in a null character, which GLFW requires.
    std::string copy(text);
    glfwSetClipboardString(m_window, copy.c_str());
}

std::string GlfwWindow::clipboard() const {
    // GLFW returns null when the clipboard is empty or holds no text, and it keeps ownership of
    // the string, so the caller gets a copy.
    const char* text = glfwGetClipboardString(m_window);
    return text ? text : "";
}

float GlfwWindow::content_scale() const { return m_fonts.scale(); }

} // namespace app::platform
