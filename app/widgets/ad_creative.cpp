/*
 * Draws an ad as a card and turns the frame's clicks into at most one action. ad_card() requests
 * the picture of an image ad and fits it with media_size(); without a usable picture it falls back
 * to text_media(). The rectangle that results goes to overlays(), which puts the label, the chip
 * and the options button on top, so it has to run after the card is laid out. A choice from the
 * overlays wins over a click on the card.
 */
#include "app/widgets/ad_creative.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/ad_attribution.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::ad_creative {
namespace {

constexpr ImU32 overlay_fill = IM_COL32(0, 0, 0, 153);
// Sizes from here on are in points and are scaled where they are used.
constexpr float overlay_height = 16;
constexpr float overlay_gap = 4;
constexpr float rounding = 4;
constexpr float label_points = 10;
constexpr float options_points = 12;
constexpr std::string_view options_glyph = "\uE208";

std::optional<ImVec2> natural_of(const core::account::AdInfo& ad) {
    // Both sides must be positive; a 300 × 0 ad counts as having no size, and the loaded picture's
    // own size is used instead.
    if (ad.width > 0 && ad.height > 0)
        return ImVec2(static_cast<float>(ad.width), static_cast<float>(ad.height));
    return std::nullopt;
}

// A small dark button with white strong text, as the chip and the options button are drawn.
bool overlay_button(ui::Ui& ui, std::string_view id, ImRect rect, std::string_view text, float points,
                    std::string_view label) {
    ImGui::SetCursorScreenPos(rect.Min);
    const std::string name(id);
    // The invisible button handles the click, and the look is painted by hand over it. Draw list
    // calls add no item, so callers can still ask IsItemHovered about this button after the
    // return.
    const bool clicked = ImGui::InvisibleButton(name.c_str(), rect.GetSize());
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(rect.Min, rect.Max, overlay_fill, ui.px(rounding));
    ImFont* font = ui.font(ui::Family::Strong, points);
    ui.fonts().add_text(text);
    const ImVec2 size = text_size(font, text);
    draw_text(font, ImVec2(rect.Min.x + (rect.GetWidth() - size.x) / 2, rect.Min.y + (rect.GetHeight() - size.y) / 2),
              IM_COL32_WHITE, text);
    // The probe gets the label rather than the drawn text, because the options button shows only
    // an icon.
    ui.probes().record({name, ui::Role::Button, std::string(label), rect_of(rect.Min, rect.Max)});
    return clicked;
}

} // namespace

float visible_share(ImRect card, ImRect clip) {
    // Negative sides count as zero, and an empty card returns before the division.
    const float area = std::max(0.0f, card.GetWidth()) * std::max(0.0f, card.GetHeight());
    if (area <= 0)
        return 0;
    ImRect inside = card;
    // ClipWithFull clamps both corners into the clip, so a card wholly outside shrinks to no area.
    // A 200 × 100 card with its lower half cut off gives 10000 / 20000 = 0.5.
    inside.ClipWithFull(clip);
    return std::max(0.0f, inside.GetWidth()) * std::max(0.0f, inside.GetHeight()) / area;
}

bool is_picture(const core::account::AdInfo& ad) { return ad.type == "image" && !ad.image_url.empty(); }

ImVec2 media_size(ImVec2 max, std::optional<ImVec2> natural) {
    // Without a natural size the box is 2:1, so a limit of 320 × 320 gives 320 × 160.
    ImVec2 size(1.0f, 0.5f);
    if (natural && natural->x > 0 && natural->y > 0)
        size = *natural;
    float across = max.x / size.x;
    float down = max.y / size.y;
    // std::min returns its first argument when either is NaN, so an unusable axis takes the
    // other's scale first. An infinite limit needs no such care: it is simply never the smaller
    // one.
    if (std::isnan(across))
        across = down;
    if (std::isnan(down))
        down = across;
    // The smaller scale fits both limits and keeps the proportions, enlarging small pictures too.
    // 300 × 250 within 600 × 200 gives scales 2 and 0.8, hence 240 × 200.
    const float scale = std::min(across, down);
    return ImVec2(size.x * scale, size.y * scale);
}

float pill_width(ui::Ui& ui, std::string_view text) {
    ImFont* font = ui.font(ui::Family::Strong, label_points);
    ui.fonts().add_text(text);
    // Ten points beyond the text leave five on each side once it is centred.
    return text_size(font, text).x + ui.px(10);
}

bool text_media(ui::Ui& ui, std::string_view id, const core::account::AdInfo& ad) {
    const auto name = [id](std::string_view part) { return std::string(id) + "." + std::string(part); };
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
    if (!ad.title.empty())
        ui::text_block(ui, name("title"), ad.title, {.width = width, .family = ui::Family::Strong});
    if (!ad.text.empty())
        ui::text_block(ui, name("text"), ad.text, {.width = width});
    ImGui::EndGroup();
    const ImRect group(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    bool clicked = false;
    // With neither title nor text the group is empty, and ImGui doesn't accept an invisible button
    // of zero size.
    if (group.GetHeight() > 0 && group.GetWidth() > 0) {
        // The button is laid back over the finished group, so the cursor is saved here and
        // restored afterwards; otherwise the next item would be placed by the button instead of
        // the text. The fixed button id relies on the ID that ad_card() pushes.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(group.Min);
        clicked = ImGui::InvisibleButton("ad.creative", group.GetSize());
        if (ImGui::IsItemHovered() && !ad.click_url.empty())
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ui.probes().record({name("creative"), ui::Role::Button, ad.title, rect_of(group.Min, group.Max)});
        ImGui::SetCursorScreenPos(after);
    }
    if (clicked)
        return true;
    if (!ad.cta.empty())
        clicked = ui::button(ui, name("cta"), ad.cta);
    return clicked;
}

std::optional<AdMenuAction> overlays(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, ImRect card,
                                     const core::account::AdInfo& ad) {
    const auto name = [id](std::string_view part) { return std::string(id) + "." + std::string(part); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const std::string pill_text(i18n.t("ads.label"));
    const ImVec2 pill_min(card.Min.x + ui.px(4), card.Min.y + ui.px(4));
    const ImRect pill(pill_min, ImVec2(pill_min.x + pill_width(ui, pill_text), pill_min.y + ui.px(overlay_height)));
    draw->AddRectFilled(pill.Min, pill.Max, overlay_fill, ui.px(rounding));
    ImFont* font = ui.font(ui::Family::Strong, label_points);
    const ImVec2 size = text_size(font, pill_text);
    draw_text(font, ImVec2(pill.Min.x + (pill.GetWidth() - size.x) / 2, pill.Min.y + (pill.GetHeight() - size.y) / 2),
              IM_COL32_WHITE, pill_text);
    ui.probes().record({name("pill"), ui::Role::Text, pill_text, rect_of(pill.Min, pill.Max)});

    std::vector<ad_attribution::AdMenuEntry> entries = ad_attribution::menu_entries(ad);
    const std::string& label = ad.attribution.label;
    const float options = entries.empty() ? 0 : ui.px(overlay_height);
    const float chip = label.empty() ? 0 : std::max(ui.px(overlay_height), pill_width(ui, label));
    // The gap counts only when both parts are present, so zero means there is nothing beside the
    // pill to draw.
    const float row = options + chip + (options > 0 && chip > 0 ? ui.px(overlay_gap) : 0);
    if (row == 0)
        return std::nullopt;
    const float x = card.Max.x - ui.px(overlay_gap) - row;
    // The row shares the pill's line if it keeps a gap to it, else it moves below. At 1:1, with a
    // pill from 4 to 34 and a row of 100: a 300 px card gives x = 196, which fits; a 120 px card
    // gives x = 16, less than 38, so the row starts at 4 + 16 + 4 = 24 below the card's top.
    const float y = x >= pill.Max.x + ui.px(overlay_gap) ? pill.Min.y : pill.Max.y + ui.px(overlay_gap);
    // Restored at the end, so the overlays take no space in the layout.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    std::optional<AdMenuAction> action;

    // Right to left: the options button at the right end, the chip before it.
    float right = x + row;
    if (options > 0) {
        const ImRect button(ImVec2(right - options, y), ImVec2(right, y + ui.px(overlay_height)));
        if (overlay_button(ui, name("options"), button, options_glyph, options_points, i18n.t("ads.options")))
            ImGui::OpenPopup("ad.options.menu");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("ads.options")).c_str());
        // Set after the tooltip, which is a window itself and would use up the position.
        // BeginPopup drops it when the popup is closed.
        ImGui::SetNextWindowPos(ImVec2(button.Max.x, button.Max.y + ui.px(2)), ImGuiCond_Appearing, ImVec2(1, 0));
        if (ImGui::BeginPopup("ad.options.menu")) {
            action = ad_attribution::menu_contents(ui, i18n, std::move(entries));
            ImGui::EndPopup();
        }
        right -= options + ui.px(overlay_gap);
    }
    if (chip > 0) {
        const ImRect rect(ImVec2(right - chip, y), ImVec2(right, y + ui.px(overlay_height)));
        const bool clicked = overlay_button(ui, name("chip"), rect, label, label_points, label);
        // A chip without a url is still drawn, but a click on it does nothing.
        if (!ad.attribution.url.empty()) {
            if (ImGui::IsItemHovered()) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                ImGui::SetTooltip("%s", ad.attribution.url.c_str());
            }
            if (clicked)
                action = AdMenuAction{AdMenuAction::Open{ad.attribution.url}};
        }
    }
    ImGui::SetCursorScreenPos(after);
    return action;
}

std::optional<AdCardAction> ad_card(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n,
                                    const core::account::AdInfo& ad, float max_width, float max_height,
                                    PictureSource source) {
    const std::string scope(id);
    // Keeps the fixed ids below, such as "ad.picture" and "ad.options.menu", apart between cards.
    ImGui::PushID(scope.c_str());
    bool clicked = false;
    ImRect card;
    std::optional<pictures::Picture> picture;
    if (is_picture(ad))
        picture = source.pictures.request(source.runner, source.account, ad.image_url);
    if (picture && picture->state != pictures::Picture::State::Failed) {
        // The ad's declared size comes first, so the box already has its final shape while the
        // picture loads.
        std::optional<ImVec2> natural = natural_of(ad);
        if (!natural && picture->state == pictures::Picture::State::Ready)
            natural = ImVec2(static_cast<float>(picture->width), static_cast<float>(picture->height));
        // Sizes are in points; the box is drawn in pixels.
        const ImVec2 points = media_size(ImVec2(max_width, max_height), natural);
        const ImVec2 size(ui.px(points.x), ui.px(points.y));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Under one pixel a Dummy stands in for the button, so the hover test below still refers
        // to an item of this card.
        if (size.x >= 1 && size.y >= 1) {
            clicked = ImGui::InvisibleButton("ad.picture", size);
            // The chip and the options button drawn over the picture take the pointer from it.
            ImGui::SetItemAllowOverlap();
        } else
            ImGui::Dummy(ImVec2(0, 0));
        if (ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        card = ImRect(at, ImVec2(at.x + size.x, at.y + size.y));
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (const platform::Texture* texture = source.pictures.texture(ad.image_url)) {
            draw->AddImageRounded(texture->id(), card.Min, card.Max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                                  ui.px(rounding));
        } else {
            draw->AddRectFilled(card.Min, card.Max, packed(ui.visuals().hovered.weak_fill), ui.px(rounding));
            if (picture->state == pictures::Picture::State::Loading) {
                // The spinner is placed by moving the cursor, which is put back so that the layout
                // continues below the card.
                const ImVec2 back = ImGui::GetCursorScreenPos();
                ImGui::SetCursorScreenPos(ImVec2(card.GetCenter().x - ui.px(10), card.GetCenter().y - ui.px(10)));
                ui::spinner(ui, 10, packed(ui.visuals().weak_text));
                ImGui::SetCursorScreenPos(back);
            }
        }
        ui.probes().record({scope + ".picture", ui::Role::Button, ad.image_url, rect_of(card.Min, card.Max)});
    } else {
        ImGui::BeginGroup();
        ImGui::PushItemWidth(ui.px(max_width));
        // Keeps the top 24 points free for the pill, which covers 4 to 20, and gives a card
        // without any text a size.
        ImGui::Dummy(ImVec2(ui.px(max_width), ui.px(24)));
        if (!ad.title.empty() || !ad.text.empty() || !ad.cta.empty()) {
            // Has to be a named object: a temporary would end before text_media() reads the
            // available width.
            const RightEdge edge(ImGui::GetCursorScreenPos().x + ui.px(max_width));
            clicked = text_media(ui, scope, ad);
        }
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        card = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
    ui.probes().record({scope, ui::Role::Card, ad.ad_key, rect_of(card.Min, card.Max)});
    const std::optional<AdMenuAction> menu = overlays(ui, scope, i18n, card, ad);
    ImGui::PopID();
    if (menu)
        return AdCardAction{AdCardAction::Menu{*menu}};
    // A click on an ad without a click_url is dropped.
    if (clicked && !ad.click_url.empty())
        return AdCardAction{AdCardAction::Open{ad.click_url}};
    return std::nullopt;
}

} // namespace app::widgets::ad_creative
