#include "app/ui/modal.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/keys.hpp"
#include "app/ui/ui.hpp"

namespace app::ui {
namespace {

constexpr ImU32 backdrop_colour = IM_COL32(0, 0, 0, 100);
// Frames after a dialog opens in which typed text waits for its field: the
// focus lands in two; the rest is slack for a window sized in its first frame.
constexpr int opening_frames = 8;

ProbeRect rect_of(ImVec2 min, ImVec2 max) { return {min.x, min.y, max.x, max.y}; }

} // namespace

void ModalStack::begin_frame(KeyEvents& keys, bool popup_open) {
    m_escape = !m_previous.empty() && !popup_open && keys.consume(Key::Escape);
    ImGuiIO& io = ImGui::GetIO();
    if (!m_held.empty()) {
        ImVector<ImWchar> typed;
        for (const std::uint32_t c : m_held)
            typed.push_back(static_cast<ImWchar>(c));
        for (const ImWchar c : io.InputQueueCharacters)
            typed.push_back(c);
        io.InputQueueCharacters.swap(typed);
        m_held.clear();
    }
    m_typed.assign(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end());
    m_field_had_keys = io.WantTextInput;
}

bool ModalStack::end_frame() {
    const bool opened = std::ranges::any_of(m_current, [this](const std::string& id) {
        return std::find(m_previous.begin(), m_previous.end(), id) == m_previous.end();
    });
    if (m_current.empty())
        m_opening_frames = 0;
    else if (opened)
        m_opening_frames = opening_frames;
    else if (m_opening_frames > 0)
        --m_opening_frames;
    m_previous = std::move(m_current);
    m_current.clear();
    if (m_opening_frames == 0 || m_field_had_keys)
        return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.InputQueueCharacters.empty())
        m_held.assign(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end()); // no field took them
    else if (GImGui->WantTextInputNextFrame == 1 && GImGui->ActiveIdSource != ImGuiInputSource_Mouse)
        m_held = m_typed; // a field was given the keyboard this frame and dropped them; a click keeps them
    return !m_held.empty();
}

void ModalStack::begin(Ui& ui, std::string_view id, float width) {
    m_open_id = id;
    // A window that sizes itself is hidden in its first frame: draw another
    // one, as a dialog opened by something other than input gets no more.
    if (std::find(m_previous.begin(), m_previous.end(), m_open_id) == m_previous.end())
        ui.platform().request_repaint();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();

    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    std::string backdrop_id = "##backdrop." + m_open_id;
    ImGui::Begin(backdrop_id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImVec2 min = viewport->Pos;
    ImVec2 max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    ImGui::GetWindowDrawList()->AddRectFilled(min, max, backdrop_colour);
    ImGui::SetCursorScreenPos(min);
    m_open_backdrop_clicked = ImGui::InvisibleButton("##backdrop", viewport->Size,
                                                     ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    ui.probes().record({m_open_id + ".backdrop", Role::Backdrop, {}, rect_of(min, max), true,
                        ImGui::IsItemHovered(), ImGui::IsItemActive()});
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    const ImGuiStyle& style = ImGui::GetStyle();
    float outer = ui.px(width) + 2 * style.WindowPadding.x;
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Never taller than the window: a long text in a short window scrolls
    // inside the dialog instead of pushing its buttons off the screen.
    const float tallest = std::max(ui.px(120), viewport->Size.y - 2 * ui.px(16));
    ImGui::SetNextWindowSizeConstraints(ImVec2(outer, 0), ImVec2(outer, tallest));
    bool opening = std::find(m_previous.begin(), m_previous.end(), m_open_id) == m_previous.end();
    if (opening) ImGui::SetNextWindowFocus();
    std::string window_id = "##modal." + m_open_id;
    ImGui::Begin(window_id.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoCollapse);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui.px(width));
}

bool ModalStack::end(Ui& ui) {
    ImGui::PopTextWrapPos();
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    ui.probes().record({m_open_id, Role::Modal, {}, rect_of(window->Pos, max)});
    ImGui::End();
    bool topmost = !m_previous.empty() && m_previous.back() == m_open_id;
    m_current.push_back(m_open_id);
    return topmost && (m_open_backdrop_clicked || m_escape);
}

} // namespace app::ui
