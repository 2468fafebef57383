/*
 * Lays out the panel from top to bottom in one pass: a header row, then the ad or what stands in
 * for it, then a fixed gap. countdown_text decides the header, as Close is drawn only when it
 * returns nothing. The view is only read; a click is handed back as the action for the caller to
 * carry out.
 */
#include "app/widgets/interstitial.hpp"

#include <cmath>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::interstitial {
namespace {

// Half the creative's height, to the nearest 1/32 point.
float half_space(float max_height) { return std::round(max_height / 2 * 32) / 32; }

} // namespace

// No text means the time is up, which interstitial takes as the sign to offer Close.
std::optional<std::string> countdown_text(const i18n::I18n& i18n, const ads::InterstitialView& view, ads::Instant now) {
    const ads::Duration left = view.remaining(now);
    if (left <= ads::Duration::zero())
        return std::nullopt;
    // Rounding up keeps the count from showing 0 while time is left: 4.2 s reads as 5 and 0.1 s as
    // 1.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    return i18n.tf("ads.closes_in", {{"seconds", std::to_string(seconds)}});
}

std::optional<InterstitialAction> interstitial(ui::Ui& ui, const i18n::I18n& i18n, const ads::InterstitialView& view,
                                               float max_height, ads::Instant now,
                                               ad_creative::PictureSource pictures) {
    std::optional<InterstitialAction> action;
    const float width = ImGui::GetContentRegionAvail().x;
    const float row = ImGui::GetFrameHeight();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (const std::optional<std::string> countdown = countdown_text(i18n, view, now)) {
        ImFont* font = ui.font(ui::Family::Strong, ui::text_size::body);
        ui.fonts().add_text(*countdown);
        const ImVec2 size = text_size(font, *countdown);
        const ImVec2 at(top.x + width - size.x, top.y + (row - size.y) / 2);
        draw_text(font, at, ImGui::GetColorU32(ImGuiCol_Text), *countdown);
        ui.probes().record({"interstitial.countdown", ui::Role::Text, *countdown,
                            rect_of(at, ImVec2(at.x + size.x, at.y + size.y))});
        // Text drawn directly doesn't move the cursor, so the row's height is reserved here.
        ImGui::Dummy(ImVec2(width, row));
    } else {
        const std::string close(i18n.t("common.close"));
        // The button's size is asked for beforehand, because its left edge must be known to align
        // it right.
        ImGui::SetCursorScreenPos(ImVec2(top.x + width - ui::button_size(ui, close).x, top.y));
        if (ui::button(ui, "interstitial.close", close))
            action = InterstitialAction{InterstitialAction::Close{}};
        ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + row));
    }
    ImGui::Dummy(ImVec2(0, ui.px(6)));

    // The hidden note and the spinner get this space above and below, so they sit near the middle
    // of about the height a full creative would take.
    const float space = ui.px(half_space(max_height));
    // An ad wins over the hidden note, and that over the spinner. With none of the three, only the
    // gaps are laid out.
    if (view.ad) {
        const float available = width / ui.px(1);
        const ImVec2 before = ImGui::GetCursorScreenPos();
        // Centred across: the card's width is known only after drawing, so it is
        // placed from the size it will take.
        float card_width = available;
        // Only a picture with known positive dimensions can be scaled to a width; other cards get
        // the full width.
        if (ad_creative::is_picture(*view.ad) && view.ad->width > 0 && view.ad->height > 0)
            card_width = ad_creative::media_size(ImVec2(available, max_height),
                                                 ImVec2(static_cast<float>(view.ad->width),
                                                        static_cast<float>(view.ad->height)))
                             .x;
        // Half of the leftover goes on each side: a 400 px card in 600 px starts 100 px in.
        ImGui::SetCursorScreenPos(ImVec2(before.x + (width - ui.px(card_width)) / 2, before.y));
        if (auto card = ad_creative::ad_card(ui, "interstitial.ad", i18n, *view.ad, card_width, max_height, pictures)) {
            if (auto* open = std::get_if<ad_creative::AdCardAction::Open>(&card->value))
                action = InterstitialAction{InterstitialAction::OpenAd{open->url}};
            else
                action = InterstitialAction{
                    InterstitialAction::Menu{std::get<ad_creative::AdCardAction::Menu>(card->value).action}};
        }
        // Keeps the height the card reached but returns to the left edge, undoing the centring for
        // what follows.
        ImGui::SetCursorScreenPos(ImVec2(before.x, ImGui::GetCursorScreenPos().y));
    } else if (view.dismissed) {
        ImGui::Dummy(ImVec2(0, space));
        hint(ui, "interstitial.hidden", i18n.t("ads.hidden"));
        ImGui::Dummy(ImVec2(0, space));
    } else if (view.job) {
        ImGui::Dummy(ImVec2(0, space));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Starting 10 pt left of the middle centres a spinner 20 pt across.
        ImGui::SetCursorScreenPos(ImVec2(at.x + width / 2 - ui.px(10), at.y));
        ui::spinner(ui, 10, ImGui::GetColorU32(ImGuiCol_Text));
        ui.probes().record({"interstitial.spinner", ui::Role::Text, {}, item_rect()});
        ImGui::SetCursorScreenPos(ImVec2(at.x, ImGui::GetCursorScreenPos().y));
        ImGui::Dummy(ImVec2(0, space));
    }
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    return action;
}

} // namespace app::widgets::interstitial
