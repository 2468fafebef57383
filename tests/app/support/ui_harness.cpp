/*
 * Drives interface frames by hand and records what the code under test asks of the platform. Input
 * methods set ImGui's input state and then run whole frames through frame(), which makes this
 * harness's context current, refreshes the shared atlas if needed and calls the scene. Probes left
 * by the last frame give click() its target, so a scene has to be drawn before it can be clicked
 * by id.
 */
#include "tests/app/support/ui_harness.hpp"

#include <gtest/gtest.h>

#include "app/ui/keys.hpp"

namespace app::testing {
namespace {

struct SharedFonts {
    ui::FontAtlas fonts;
    ImFontAtlas atlas;
};

// Built once per test program: FreeType baking dominates a test's time.
SharedFonts& shared() {
    // Allocated once and not deleted, so the atlas outlives each harness context that points to
    // it.
    static SharedFonts* fonts = [] {
        auto* made = new SharedFonts;
        made->fonts.build(made->atlas);
        return made;
    }();
    return *fonts;
}

} // namespace

// Compares vertices, not covered pixels: the colour must match exactly, alpha included, and a
// shape whose corners all lie outside the rectangle is not found even if it covers it. For x0 = 10
// and x1 = 50, x from 9 to 51 is accepted.
bool drawn_in(ImDrawData* data, const ui::ProbeRect& rect, ImU32 colour) {
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == colour && v.pos.x >= rect.x0 - 1 && v.pos.x <= rect.x1 + 1 && v.pos.y >= rect.y0 - 1 &&
                v.pos.y <= rect.y1 + 1)
                return true;
    return false;
}

std::vector<std::filesystem::path> FakeDialogs::next(const platform::DialogSpec& spec) {
    // The request is recorded before the queue is looked at, so shown also lists dialogs that got
    // no answer.
    shown.push_back(spec);
    if (answers.empty()) return {};
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

std::optional<std::filesystem::path> FakeDialogs::pick_file(const platform::DialogSpec& spec) {
    auto answer = next(spec);
    // An empty queue and a queued empty list both read as a cancelled dialog. Of a longer answer
    // only the first path is used.
    if (answer.empty()) return std::nullopt;
    return answer.front();
}

std::vector<std::filesystem::path> FakeDialogs::pick_files(const platform::DialogSpec& spec) { return next(spec); }

std::optional<std::filesystem::path> FakeDialogs::pick_folder(const platform::DialogSpec& spec) {
    return pick_file(spec);
}

std::optional<std::filesystem::path> FakeDialogs::save_file(const platform::DialogSpec& spec) {
    return pick_file(spec);
}

bool FakeOpener::open_path(const std::filesystem::path& path) {
    opened.push_back("open " + path.string());
    return true;
}

bool FakeOpener::open_url(std::string_view url) {
    opened.push_back("url " + std::string(url));
    return true;
}

bool FakeOpener::reveal(const std::filesystem::path& file) {
    opened.push_back("reveal " + file.string());
    return true;
}

UiHarness::UiHarness(ImVec2 display)
    : m_context(ImGui::CreateContext(&shared().atlas)), m_ui(m_platform, shared().fonts, m_clock), m_display(display) {
    // CreateContext makes the new context current only when there is none, so with a second
    // harness alive this has to be explicit.
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    // Null keeps ImGui from reading or writing its settings file, so no window state passes
    // between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    ui::install_key_map(io);
    ImGui::StyleColorsLight();
}

UiHarness::~UiHarness() { ImGui::DestroyContext(m_context); }

ui::FontAtlas& UiHarness::fonts() { return shared().fonts; }

void UiHarness::frame(const Scene& scene) {
    ImGui::SetCurrentContext(m_context);
    // The rebuild comes before NewFrame because ImGui locks the atlas during a frame.
    if (shared().fonts.dirty()) shared().fonts.build(shared().atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = m_display;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    m_ui.begin_frame();
    scene(m_ui);
    m_ui.end_frame();
    ImGui::Render();
}

void UiHarness::settle(const Scene& scene) {
    for (int i = 0; i < 3; ++i) {
        frame(scene);
        // Text drawn in this frame may have asked for new glyphs; a clean atlas means the frame
        // was drawn complete.
        if (!shared().fonts.dirty()) return;
    }
}

void UiHarness::move_mouse(ImVec2 position, const Scene& scene) {
    ImGui::SetCurrentContext(m_context);
    ImGui::GetIO().MousePos = position;
    frame(scene);
}

void UiHarness::click(std::string_view id, const Scene& scene) {
    const ui::Probe* probe = probes().find(id);
    // A fatal assertion returns from click() only; the calling test carries on after it.
    ASSERT_NE(probe, nullptr) << "no widget \"" << id << "\" in the last frame";
    click_at(ImVec2((probe->rect.x0 + probe->rect.x1) / 2, (probe->rect.y0 + probe->rect.y1) / 2), scene);
}

void UiHarness::click_at(ImVec2 position, const Scene& scene) {
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    // The first frame only hovers, so the widget under the pointer is known before the press. The
    // position stays set for later frames.
    io.MousePos = position;
    frame(scene);
    io.MouseDown[0] = true;
    frame(scene);
    io.MouseDown[0] = false;
    frame(scene);
}

void UiHarness::key(ui::Key key, ui::Mods mods, const Scene& scene) {
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    auto has = [mods](ui::Mods m) { return (static_cast<int>(mods) & static_cast<int>(m)) != 0; };
    io.KeyShift = has(ui::Mods::Shift);
    io.KeyCtrl = has(ui::Mods::Ctrl);
    io.KeyAlt = has(ui::Mods::Alt);
    io.KeySuper = has(ui::Mods::Super);
    io.KeysDown[static_cast<int>(key)] = true;
    frame(scene);
    io.KeysDown[static_cast<int>(key)] = false;
    // The modifiers are released together with the key, so they do not leak into the next input.
    io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
    frame(scene);
}

void UiHarness::type(std::string_view utf8, const Scene& scene) {
    ImGui::SetCurrentContext(m_context);
    // A string_view need not end in a null byte, which the ImGui call relies on.
    std::string text(utf8);
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame(scene);
}

} // namespace app::testing
