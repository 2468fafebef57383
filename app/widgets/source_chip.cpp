/*
 * Shows where an answer came from as a small rounded chip with an icon and a text. The wording is
 * chosen apart from the drawing, and an offline source names its model when it has one. The
 * compact form draws the icon alone and moves the words to a tooltip.
 */
#include "app/widgets/source_chip.hpp"

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets {

std::string source_text(const i18n::I18n& i18n, const core::hybrid::Source& source) {
    const auto* offline = std::get_if<core::hybrid::Offline>(&source);
    if (!offline)
        return std::string(i18n.t("hybrid.online"));
    if (offline->release)
        return i18n.tf("hybrid.offline_model", {{"model", *offline->release}});
    return std::string(i18n.t("hybrid.offline"));
}

void source_chip(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const core::hybrid::Source& source,
                 bool compact) {
    const std::string icon = glyph(std::holds_alternative<core::hybrid::Offline>(source) ? 0xE586 : 0xE1AA);
    const std::string text = source_text(i18n, source);
    const std::string shown = compact ? icon : icon + "  " + text;
    ui.fonts().add_text(shown);
    ImFont* font = font_at(ui, ui::Family::Proportional, 12.5f);
    const ImVec2 size = text_size(font, shown);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 box(size.x + ui.px(16), size.y + ui.px(2));
    // Reserves the space and becomes the item that the hover test and the probe's rectangle refer
    // to; the drawing below goes straight to the draw list and creates none.
    ImGui::Dummy(box);
    auto* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(at, ImVec2(at.x + box.x, at.y + box.y), packed(accent_at(ui, 14)), ui.px(10));
    draw_text(font, ImVec2(at.x + ui.px(8), at.y + ui.px(1)), packed(ui.visuals().accent), shown);
    if (compact && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", text.c_str());
    // The compact chip still records its words, though only the icon is visible.
    ui.probes().record(ui::Probe{std::string(id), ui::Role::Text, compact ? text : shown, item_rect()});
}

} // namespace app::widgets
