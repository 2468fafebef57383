/*
 * Draws the two ends of a wizard page with ImGui and records probes for the markers and titles.
 * The step row reserves its space with dummy items and paints circles and connectors over them
 * through the window's draw list, while the footer uses ordinary buttons and returns which one was
 * clicked. Steps count from 0 in code and probe names, but from 1 on screen.
 */
#include "app/widgets/stepper.hpp"

#include <string>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::stepper {

void stepper(Ui& ui, const i18n::I18n& catalog, std::span<const std::string_view> keys, std::size_t current) {
    const auto& v = ui.visuals();
    ImU32 accent = packed(v.accent);
    ImU32 border = packed(v.noninteractive.border.colour);
    // The theme may have no strong font to give; the current font then stands in, since the
    // measuring and drawing below need one.
    ImFont* number_font = theme::strong_font(ui, 11);
    if (!number_font)
        number_font = ImGui::GetFont();
    ImFont* strong = theme::strong_font(ui, 12.5f);
    if (!strong)
        strong = ImGui::GetFont();
    ImFont* weak = font_at(ui, ui::Family::Proportional, 12.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(6), ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginGroup();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // With three steps and current = 1, steps 0 and 1 are filled and the connector into step 2
        // keeps the border colour. If current is past the end, all steps are reached and no title
        // is strong.
        bool reached = i <= current;
        if (i > 0) {
            ImGui::SameLine();
            // As tall as a marker, so its middle line meets the circles at their centres.
            ImGui::Dummy(ImVec2(ui.px(22), ui.px(18)));
            ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            float y = (min.y + max.y) / 2;
            ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), reached ? accent : border,
                                                ui.px(1.5f));
            ImGui::SameLine();
        }
        ImGui::Dummy(ImVec2(ui.px(18), ui.px(18)));
        ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // Draw-list order is paint order: fill, then outline, then the number on top.
        if (reached)
            list->AddCircleFilled(centre, ui.px(9), accent);
        list->AddCircle(centre, ui.px(9), reached ? accent : border, 0, ui.px(1.5f));
        std::string number = std::to_string(i + 1);
        ImVec2 size = text_size(number_font, number);
        draw_text(number_font, ImVec2(centre.x - size.x / 2, centre.y - size.y / 2),
                  reached ? IM_COL32(255, 255, 255, 255) : packed(v.weak_text), number);
        ui::Probe marker{"stepper." + std::to_string(i), ui::Role::Panel, number, rect_of(min, max)};
        marker.selected = reached;
        ui.probes().record(std::move(marker));

        ImGui::SameLine();
        std::string_view title = catalog.t(keys[i]);
        ui.fonts().add_text(title);
        bool is_current = i == current;
        ImFont* font = is_current ? strong : weak;
        ImGui::PushFont(font);
        ImGui::PushStyleColor(ImGuiCol_Text, packed(is_current ? v.strong_text : v.weak_text));
        ImGui::TextUnformatted(title.data(), title.data() + title.size());
        ImGui::PopStyleColor();
        ImGui::PopFont();
        // item_rect is read right after the title text, while that is still the last item.
        ui::Probe label{"stepper." + std::to_string(i) + ".title", ui::Role::Text, std::string(title), item_rect()};
        label.selected = is_current;
        ui.probes().record(std::move(label));
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, ui.px(12)));
}

FooterAction footer(Ui& ui, const i18n::I18n& catalog, bool show_back, std::string_view primary_key, bool enabled) {
    FooterAction action = FooterAction::None;
    ImGui::Dummy(ImVec2(0, ui.px(24)));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    // Row and right end are taken before Back is drawn, so the primary button lands in the same
    // place with or without it.
    ImVec2 row = ImGui::GetCursorScreenPos();
    float right = row.x + ImGui::GetContentRegionAvail().x;
    if (show_back) {
        if (icon_button(ui, "wizard.back", glyph(0xE058), catalog.t("wizard.back")))
            action = FooterAction::Back;
        ImGui::SameLine();
    }
    std::string_view text = catalog.t(primary_key);
    ImGui::SetCursorScreenPos(ImVec2(right - primary_button_size(ui, text).x, row.y));
    // Checked after Back, so Primary wins if both report in one frame.
    if (primary_button(ui, "wizard.primary", text, enabled ? Enabled::Yes : Enabled::No) && enabled)
        action = FooterAction::Primary;
    return action;
}

} // namespace app::widgets::stepper
