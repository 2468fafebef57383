#include "app/shell/side_panel.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::shell {
namespace {

constexpr std::string_view collapse_glyph = "\uE13A";
constexpr std::string_view expand_glyph = "\uE138";

void caption(ui::Ui& ui, std::string_view id, std::string_view text) {
    ui::text_block(ui, id, text, {.points = ui::text_size::small, .colour = widgets::packed(ui.visuals().weak_text)});
}

} // namespace

std::optional<PanelAction> side_panel(ui::Ui& ui, context::AppCtx& ctx) {
    std::optional<PanelAction> action;
    const float pad = ui.px(16);
    ImGui::BeginChild("side_panel.scroll", ImVec2(0, 0), false, ImGuiWindowFlags_None);
    const float width = ImGui::GetContentRegionAvail().x - 2 * pad;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + pad, origin.y + pad));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(origin.x + pad + width);
    if (ctx.ad_mode() == context::AdMode::None) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + pad + width - ui.px(34), ImGui::GetCursorScreenPos().y));
        if (widgets::tool_button(ui, "panel.collapse", collapse_glyph, ctx.i18n.t("panel.collapse"), false))
            action = PanelAction{PanelAction::Kind::Collapse, {}};
        ImGui::SetCursorScreenPos(ImVec2(origin.x + pad, ImGui::GetCursorScreenPos().y));
    }
    const auto& list = ctx.notifications.list;
    if (!list.empty()) {
        caption(ui, "panel.notifications", ctx.i18n.t("notifications.title"));
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        const std::size_t shown = std::min(list.size(), ctx.settings.panel.notifications);
        for (std::size_t n = 0; n < shown; ++n) {
            const std::string id = "panel.notification." + std::to_string(n);
            ImGui::PushID(id.c_str());
            if (ImGui::Selectable(list[n].title.c_str(), false))
                action = PanelAction{PanelAction::Kind::OpenNotifications, {}};
            ImGui::PopID();
            ui.probes().record({id, ui::Role::Button, list[n].title, widgets::item_rect()});
        }
        ImGui::Dummy(ImVec2(0, ui.px(16)));
    }
    if (const auto& report = ctx.updates.report; report && report->program) {
        caption(ui, "panel.whats_new", ctx.i18n.tf("panel.whats_new", {{"version", report->program->version}}));
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        if (const auto message = ctx.update_message())
            ui::text_block(ui, "panel.notes", *message);
        ImGui::Dummy(ImVec2(0, ui.px(16)));
    }
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    ImGui::EndChild();
    return action;
}

bool collapsed_panel(ui::Ui& ui, context::AppCtx& ctx) {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(at.x + std::max(0.0f, (width - ui.px(24)) / 2), at.y + ui.px(8)));
    return widgets::sized_tool_button(ui, "panel.expand", expand_glyph, ctx.i18n.t("panel.expand"),
                                      {.width = 24, .height = 24, .glyph_points = 16});
}

} // namespace app::shell
