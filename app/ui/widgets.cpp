/*
 * Draws the basic widgets through Dear ImGui and records a probe for each one drawn. Text is given
 * to the font atlas before it is measured or drawn. Buttons, labels and text blocks take their
 * rectangle from ImGui's last item, so the probe must be recorded before another item is
 * submitted; floating windows take theirs from the current window.
 */
#include "app/ui/widgets.hpp"

#include <string>
#include <vector>

#include <imgui_internal.h>

#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/wrap.hpp"

namespace app::ui {
namespace {

ProbeRect item_rect() {
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

// Ids of the floating windows now open, innermost last, so that end_floating() knows which one it
// closes. Shared by the whole program, so pairs must nest strictly.
std::vector<std::string> open_floating;

} // namespace

ImVec2 button_size(Ui& ui, std::string_view label) {
    ui.fonts().add_text(label);
    // The last argument leaves out anything after "##", as ImGui::Button does when it draws a
    // label.
    ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size(), true);
    ImVec2 padding = ImGui::GetStyle().FramePadding;
    return {text.x + 2 * padding.x, text.y + 2 * padding.y};
}

bool button(Ui& ui, std::string_view id, std::string_view label, Enabled enabled) {
    ui.fonts().add_text(label);
    // PushID() and Button() need NUL-terminated strings, which a view does not promise. The pushed
    // id keeps buttons with equal labels apart.
    std::string name(id);
    ImGui::PushID(name.c_str());
    bool disabled = enabled == Enabled::No;
    if (disabled) ImGui::BeginDisabled();
    std::string text(label);
    bool clicked = false;
    {
        // Its fill is close to the panel's, on which some screens place it.
        const theme::ControlOutline outline(ui);
        clicked = ImGui::Button(text.c_str());
    }
    if (disabled) ImGui::EndDisabled();
    // Hover is reported for disabled buttons too, which ImGui would otherwise leave out.
    ui.probes().record({std::move(name), Role::Button, std::move(text), item_rect(), !disabled,
                        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled), ImGui::IsItemActive()});
    ImGui::PopID();
    return clicked && !disabled;
}

void label(Ui& ui, std::string_view id, std::string_view text) {
    ui.fonts().add_text(text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ui.probes().record({std::string(id), Role::Text, std::string(text), item_rect()});
}

float text_block(Ui& ui, std::string_view id, std::string_view text, const TextBlockSpec& spec) {
    ui.fonts().add_text(text);
    ImFont* font = ui.font(spec.family, spec.points);
    if (!font) font = ImGui::GetFont();
    float size = font->FontSize;
    // A negative width also means the available width.
    float width = spec.width > 0 ? spec.width : ImGui::GetContentRegionAvail().x;
    auto measure = [&](std::string_view s) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    };
    WrappedText wrapped = wrap_text(text, width, spec.max_rows, measure);
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float line_height = size;
    ImU32 colour = spec.colour.value_or(ImGui::GetColorU32(ImGuiCol_Text));
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < wrapped.rows.size(); ++i) {
        const std::string& row = wrapped.rows[i];
        float x = origin.x;
        if (spec.align != TextAlign::Left) {
            // In a width of 200, a row of 150 leaves 50: centred text moves by 25, right-aligned
            // text by 50.
            float slack = width - measure(row);
            x += spec.align == TextAlign::Centre ? slack / 2 : slack;
        }
        list->AddText(font, size, ImVec2(x, origin.y + line_height * static_cast<float>(i)), colour,
                      row.data(), row.data() + row.size());
    }
    float height = line_height * static_cast<float>(wrapped.rows.size());
    // Drawing into the list does not move the cursor. The dummy item reserves the space and gives
    // item_rect() the block's rectangle, at the full width even if the rows are shorter.
    ImGui::Dummy(ImVec2(width, height));
    // The probe holds the whole text, even when max_rows cut what is drawn.
    ui.probes().record({std::string(id), Role::Text, std::string(text), item_rect()});
    return height;
}

// The id doubles as the ImGui window name, so two windows open at once need different ids.
void begin_floating(Ui&, std::string_view id, ImVec2 pos, ImVec2 pivot) {
    open_floating.emplace_back(id);
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
    ImGui::Begin(open_floating.back().c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

// Needs a matching begin_floating(). The probe is recorded before the pop and End(), as it reads
// both the id on the stack and the current window.
void end_floating(Ui& ui) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    ui.probes().record({open_floating.back(), Role::Floating, {},
                        {window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}});
    open_floating.pop_back();
    ImGui::End();
}

} // namespace app::ui
