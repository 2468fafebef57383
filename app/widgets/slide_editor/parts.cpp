/*
 * Draws the pieces into the current ImGui row; tools and separators end with SameLine, so whatever
 * is drawn next continues that row.
 */
#include "app/widgets/slide_editor/parts.hpp"

#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::slide_editor::parts {

// A disabled tool is still drawn and probed, which keeps the layout of the bar steady.
bool tool(ui::Ui& ui, std::string_view id, char32_t icon, const std::string& tooltip, bool enabled, bool selected) {
    if (!enabled)
        ImGui::BeginDisabled();
    const bool clicked = sized_tool_button(ui, id, glyph(icon), tooltip, {selected, 34, 34, 18});
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::SameLine(0, ui.px(2));
    return clicked && enabled;
}

void separator(ui::Ui& ui, std::string_view id) {
    const float y = ImGui::GetCursorPosY();
    // The line sits slightly lower than the row. The old height is restored after SameLine, or the
    // items that follow would inherit the shift.
    ImGui::SetCursorPosY(y + ui.px(5));
    toolbar_separator(ui, id);
    ImGui::SameLine(0, ui.px(2));
    ImGui::SetCursorPosY(y);
}

void weak(ui::Ui& ui, std::string_view id, const std::string& text) {
    ui.fonts().add_text(text);
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    ui.probes().record({std::string(id), ui::Role::Text, text, item_rect()});
}

ImU32 selection_colour(const ui::Ui& ui) {
    return ui.visuals().dark ? IM_COL32(0x60, 0x9C, 0xFA, 255) : IM_COL32(0x25, 0x63, 0xEB, 255);
}

} // namespace app::widgets::slide_editor::parts
