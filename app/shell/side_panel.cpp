/*
 * Draws the side panel from top to bottom in one scrolling child window and returns what the user
 * clicked as an optional PanelAction. The sections follow ImGui's cursor, so their order in the
 * code is their order on screen. ad_slot draws inside the card that side_panel has opened and
 * reports back through the shared AdCenter: the slot's width, whether the ad is in view and
 * whether a replacement may be swapped in. One frame yields at most one action, because a later
 * click overwrites an earlier one. collapsed_panel stands alone and reports its click as a bool.
 */
#include "app/shell/side_panel.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/ad_creative.hpp"
#include "app/widgets/region.hpp"
#include "core/ad_rotation/ad_rotation.hpp"

namespace app::shell {
namespace {

// Both glyphs are code points of Unicode's private use area, so they need a font that defines
// them.
constexpr std::string_view collapse_glyph = "\uE13A";
constexpr std::string_view expand_glyph = "\uE138";

void caption(ui::Ui& ui, std::string_view id, std::string_view text) {
    ui::text_block(ui, id, text, {.points = ui::text_size::small, .colour = widgets::packed(ui.visuals().weak_text)});
}

} // namespace

std::optional<PanelAction> side_panel(ui::Ui& ui, context::AppCtx& ctx) {
    std::optional<PanelAction> action;
    const float pad = ui.px(16);
    // The size (0, 0) takes all the space left in the parent. The result is ignored because ImGui
    // wants EndChild whatever BeginChild returned.
    ImGui::BeginChild("side_panel.scroll", ImVec2(0, 0), false, ImGuiWindowFlags_None);
    // The padding comes off both sides: with 300 pixels available and a pad of 16, the content is
    // 268 wide.
    const float width = ImGui::GetContentRegionAvail().x - 2 * pad;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + pad, origin.y + pad));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(origin.x + pad + width);
    // The panel can be collapsed only while no ads are shown; in the other ad modes the button is
    // left out.
    if (ctx.ad_mode() == context::AdMode::None) {
        // Puts the button 34 points in from the right edge of the padded column, at the current
        // height.
        ImGui::SetCursorScreenPos(ImVec2(origin.x + pad + width - ui.px(34), ImGui::GetCursorScreenPos().y));
        if (widgets::tool_button(ui, "panel.collapse", collapse_glyph, ctx.i18n.t("panel.collapse"), false))
            action = PanelAction{PanelAction::Kind::Collapse, {}};
        // Back to the left edge of the padded column for the sections that follow.
        ImGui::SetCursorScreenPos(ImVec2(origin.x + pad, ImGui::GetCursorScreenPos().y));
    }
    const auto& list = ctx.notifications.list;
    if (!list.empty()) {
        caption(ui, "panel.notifications", ctx.i18n.t("notifications.title"));
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        // The setting is an upper limit: with 2 notifications and a limit of 5 both are shown, and
        // a limit of 0 leaves just the caption.
        const std::size_t shown = std::min(list.size(), ctx.settings.panel.notifications);
        for (std::size_t n = 0; n < shown; ++n) {
            // Built from the position, not the title, so two notifications with the same title
            // still get different ImGui ids.
            const std::string id = "panel.notification." + std::to_string(n);
            ImGui::PushID(id.c_str());
            if (ImGui::Selectable(list[n].title.c_str(), false))
                action = PanelAction{PanelAction::Kind::OpenNotifications, {}};
            ImGui::PopID();
            ui.probes().record({id, ui::Role::Button, list[n].title, widgets::item_rect()});
        }
        ImGui::Dummy(ImVec2(0, ui.px(16)));
    }
    if (ctx.ad_mode() != context::AdMode::None) {
        // The panel's standard box: 10 points inside, corners of 12, the theme's fill and outline.
        const theme::Visuals& v = ui.visuals();
        // Lives until the end of this block, so it spans the card and everything ad_slot draws in
        // it.
        const widgets::RightEdge edge(origin.x + pad + width);
        ui::begin_card(ui, "panel.ad_box",
                       {.margin = 10, .rounding = 12, .fill = widgets::packed(v.window_fill),
                        .stroke = widgets::packed(v.window_border.colour), .stroke_width = v.window_border.width});
        ad_slot(ui, ctx, action);
        ui::end_card(ui);
        ImGui::Dummy(ImVec2(0, ui.px(16)));
    }
    if (const auto& release = ctx.updates.report.app) {
        caption(ui, "panel.whats_new", ctx.i18n.tf("panel.whats_new", {{"version", release->version}}));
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

void ad_slot(ui::Ui& ui, context::AppCtx& ctx, std::optional<PanelAction>& action) {
    ads::AdCenter& centre = ctx.ads;
    // Pixels divided by the size of one point give points: 240 pixels at 1.5 pixels a point are
    // 160. The centre and the card both get the width in this unit.
    const float width = ImGui::GetContentRegionAvail().x / ui.px(1);
    centre.slot_width = width;
    const widgets::ad_creative::PictureSource pictures{centre.pictures, ctx.jobs, ctx.settings.account};
    if (centre.sidebar.ad) {
        // A copy, so the card, its rectangle and the timers below all deal with the same ad.
        const core::account::AdInfo ad = *centre.sidebar.ad;
        // The group turns the whole card into one item, so the item rectangle read after EndGroup
        // covers all its parts.
        ImGui::BeginGroup();
        const auto card = widgets::ad_creative::ad_card(ui, "panel.ad", ctx.i18n, ad, width, 3 * width, pictures);
        ImGui::EndGroup();
        const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        if (card) {
            if (const auto* open = std::get_if<widgets::ad_creative::AdCardAction::Open>(&card->value))
                action = PanelAction{PanelAction::Kind::OpenAd, open->url, std::nullopt};
            else
                action = PanelAction{PanelAction::Kind::AdMenu, {},
                                     std::get<widgets::ad_creative::AdCardAction::Menu>(card->value).action};
        }
        // Clipping first keeps a card that is scrolled out of sight from counting as hovered: its
        // rectangle shrinks to no width or height. The hover test then needs no clipping of its
        // own, hence the false.
        ImRect visible = rect;
        visible.ClipWithFull(ImGui::GetCurrentWindow()->ClipRect);
        const bool hovered = visible.GetWidth() > 0 && visible.GetHeight() > 0 &&
                             ImGui::IsMouseHoveringRect(visible.Min, visible.Max, false);
        const bool popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        const float share = widgets::ad_creative::visible_share(rect, ImGui::GetCurrentWindow()->ClipRect);
        // Exactly half visible is enough. A pointer over the card or any open popup takes the ad
        // out of view, even when it is fully visible.
        centre.in_view = share >= 0.5f && !hovered && !popup;
        // Timers advance only with frames: one comes when the impression is due.
        if (!centre.sidebar.exposure.counted)
            ui.platform().request_repaint_after(std::chrono::milliseconds(
                static_cast<std::int64_t>(std::min<std::uint64_t>(ctx.settings.ads.impression_visible_ms, 3'600'000))));
        // Both delays are capped at 3,600,000 ms, one hour, before the cast, so a huge setting
        // cannot turn into a negative duration.
        if (core::ad_rotation::refresh_interval(ad.refresh_seconds))
            ui.platform().request_repaint_after(std::chrono::milliseconds(
                static_cast<std::int64_t>(std::min<std::uint64_t>(ctx.settings.ads.rotation_step_ms, 3'600'000))));
    }
    // A replacement is shown only once its picture is loaded, so the swap never shows an empty box.
    if (const auto& next = centre.sidebar.pending) {
        // An ad without a picture has nothing to wait for. For the others the request is repeated
        // in each frame until the picture is Ready. The flag is only ever raised here, and this
        // runs even when no ad is showing.
        if (!widgets::ad_creative::is_picture(*next))
            centre.swap_ready = true;
        else if (centre.pictures.request(ctx.jobs, ctx.settings.account, next->image_url).state ==
                 pictures::Picture::State::Ready)
            centre.swap_ready = true;
    }
    ImGui::Dummy(ImVec2(0, ui.px(6)));
}

bool collapsed_panel(ui::Ui& ui, context::AppCtx& ctx) {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the 24-point button: in a strip of 40 pixels at one pixel a point it starts 8 pixels
    // in. A strip narrower than the button gives 0 rather than a negative offset.
    ImGui::SetCursorScreenPos(ImVec2(at.x + std::max(0.0f, (width - ui.px(24)) / 2), at.y + ui.px(8)));
    return widgets::sized_tool_button(ui, "panel.expand", expand_glyph, ctx.i18n.t("panel.expand"),
                                      {.width = 24, .height = 24, .glyph_points = 16});
}

} // namespace app::shell
