/*
 * Lays out a centred card from top to bottom and returns what was clicked in this frame.
 * empty_card opens a group and a card, stacks the texts, the optional status and the open button,
 * and lets recent_list add one row per path before it closes both again. A click is only
 * remembered while drawing goes on, so the card is complete and ImGui's stacks are balanced when
 * the pick is returned. Texts and recent rows are also recorded as probes.
 */
#include "app/screens/viewer/empty_card.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"

namespace app::viewer::chrome {
namespace {

constexpr std::string_view icon_pdf = "\uE702";
constexpr std::string_view icon_folder_open = "\uE256";
constexpr std::string_view icon_image = "\uEA24";
constexpr std::string_view icon_file = "\uE23A";
constexpr std::string_view icon_arrow = "\uE06C";

// In unscaled units: empty_card passes it through ui.px and narrows it to the available width if
// the window is smaller.
constexpr float card_width = 460;

// Text centred in the current column, recorded as a probe.
void centred_text(ui::Ui& ui, std::string_view id, std::string_view text, ImFont* font, ImU32 colour) {
    ui.fonts().add_text(text);
    ImVec2 size = widgets::text_size(font, text);
    float left = ImGui::GetCursorScreenPos().x;
    float width = ImGui::GetContentRegionAvail().x;
    // A text of 100 in a column of 460 starts 180 from the left. One wider than the column would
    // give a negative offset, so it starts at the left edge instead.
    ImVec2 at(left + std::max(0.0f, (width - size.x) / 2), ImGui::GetCursorScreenPos().y);
    widgets::draw_text(font, at, colour, text);
    // Takes the whole column width rather than the text's, so the text owns its line and the
    // cursor moves below it.
    ImGui::Dummy(ImVec2(width, size.y));
    ui.probes().record({std::string(id), ui::Role::Text, std::string(text),
                        widgets::rect_of(at, ImVec2(at.x + size.x, at.y + size.y))});
}

// Moves only the horizontal cursor, so it has to be called directly before the item it centres; an
// item wider than the region stays at the left.
void centre_next(float item_width) {
    float width = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - item_width) / 2));
}

ImU32 colour(ui::Premultiplied premultiplied) {
    return widgets::packed(premultiplied);
}

} // namespace

std::string_view recent_icon(const std::filesystem::path& path) {
    auto kind = files::kind_of(path);
    if (kind == files::FileKind::Pdf)
        return icon_pdf;
    if (kind == files::FileKind::Image)
        return icon_image;
    return icon_file;
}

std::optional<std::filesystem::path> recent_list(ui::Ui& ui, std::string_view title,
                                                 std::span<const std::filesystem::path> recent) {
    if (recent.empty())
        return std::nullopt;
    widgets::move_down(ui.px(12));
    // The toolkit's separator runs to the window's edge; this one stays inside the card.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, ui.px(6)));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + width, at.y), colour(ui.visuals().noninteractive.border.colour),
                                        ui.px(1));
    ImGui::Dummy(ImVec2(width, ui.px(1)));
    // ImGui adds the item spacing when an item is submitted, so the 6 px gap applies to the line's
    // Dummy alone and the rows below keep the normal spacing.
    ImGui::PopStyleVar();
    centred_text(ui, "viewer-recent-title", title, widgets::font_at(ui, ui::Family::Strong, ui::text_size::body),
                 colour(ui.visuals().strong_text));
    std::optional<std::filesystem::path> picked;
    ImFont* weak = widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body);
    for (std::size_t i = 0; i < recent.size(); ++i) {
        const auto& path = recent[i];
        std::string label = fmt::format("{}  {}", recent_icon(path), files::file_name(path));
        ui.fonts().add_text(label);
        ui.fonts().add_text(icon_arrow);
        // ImGui derives a button's identity from its label, and two recent files in different
        // folders can share a name; the index keeps their rows apart.
        ImGui::PushID(static_cast<int>(i));
        ImVec2 size(ImGui::GetContentRegionAvail().x, std::max(ui.px(34), ImGui::GetFrameHeight()));
        // Left-aligned, vertically centred label, which leaves the right end of the row for the
        // arrow.
        ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
        bool clicked = ImGui::Button(label.c_str(), size);
        ImGui::PopStyleVar();
        // These rectangles belong to the last submitted item, the button. The arrow is painted
        // over it rather than made an item, so the hover and active queries below still refer to
        // the button.
        ImVec2 max = ImGui::GetItemRectMax(), min = ImGui::GetItemRectMin();
        ImVec2 arrow = widgets::text_size(weak, icon_arrow);
        widgets::draw_text(weak,
                           ImVec2(max.x - arrow.x - ImGui::GetStyle().FramePadding.x,
                                  min.y + (max.y - min.y - arrow.y) / 2),
                           colour(ui.visuals().weak_text), icon_arrow);
        bool hovered = ImGui::IsItemHovered();
        if (hovered) {
            std::string parent = path.has_parent_path() ? path.parent_path().string() : std::string();
            // The path goes through "%s" because SetTooltip takes a format string, and a folder
            // name may contain a percent sign.
            ImGui::SetTooltip("%s", parent.c_str());
        }
        ui.probes().record({fmt::format("viewer-recent-{}", i), ui::Role::Button, label, widgets::item_rect(), true,
                            hovered, ImGui::IsItemActive()});
        ImGui::PopID();
        // The loop runs on after a click so that the remaining rows are still drawn in this frame.
        // The path is copied, since the span does not own it.
        if (clicked)
            picked = path;
    }
    return picked;
}

std::optional<EmptyPick> empty_card(ui::Ui& ui, const i18n::I18n& i18n, const CardTexts& texts,
                                    std::span<const std::filesystem::path> recent,
                                    const std::optional<CardStatus>& status) {
    // The gap above the card is 12% of the free height, at least 24 scaled pixels, rounded to 1/32
    // of a pixel: a free height of 805 gives 96.6, which becomes 3091 / 32 = 96.59375.
    float space = std::round(std::max(0.12f * ImGui::GetContentRegionAvail().y, ui.px(24)) * 32) / 32;
    widgets::move_down(space);
    float width = std::min(ImGui::GetContentRegionAvail().x, ui.px(card_width));
    centre_next(width);
    ImGui::BeginGroup();
    // Computed after centre_next has moved the cursor, so the edge lies exactly one card width
    // from the card's left side. The object is named to keep it alive until the function returns.
    widgets::RightEdge edge(ImGui::GetCursorScreenPos().x + width);
    const auto& visuals = ui.visuals();
    ui::CardStyle style;
    style.fill = colour(visuals.window_fill);
    style.stroke = colour(visuals.noninteractive.border.colour);
    ui::begin_card(ui, "viewer-empty-card", style);
    std::optional<EmptyPick> pick;
    centred_text(ui, "viewer-empty-icon", texts.icon, widgets::font_at(ui, ui::Family::Proportional, 52),
                 colour(visuals.accent));
    centred_text(ui, "viewer-empty-title", texts.title, widgets::font_at(ui, ui::Family::Strong, 19),
                 colour(visuals.strong_text));
    centred_text(ui, "viewer-empty-hint", texts.hint, widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body),
                 colour(visuals.weak_text));
    widgets::move_down(ui.px(12));
    if (status) {
        centred_text(ui, "viewer-empty-name", status->name,
                     widgets::font_at(ui, ui::Family::Strong, ui::text_size::body), colour(visuals.strong_text));
        // The callback is optional: calling an empty std::function throws, so a status without one
        // shows just the name.
        if (status->line)
            status->line(ui);
        widgets::move_down(ui.px(12));
    }
    std::string open = fmt::format("{}  {}", icon_folder_open, texts.open);
    ImVec2 padding = ImGui::GetStyle().FramePadding;
    ui.fonts().add_text(open);
    ImFont* strong = widgets::font_at(ui, ui::Family::Strong, 15);
    // The width is worked out before the button exists, from its label and the padding on both
    // sides, with a minimum of 120. At scale 1 and a padding of 8, a label of 90 gives 106 and is
    // centred as 120, while one of 130 is centred as 146.
    centre_next(std::max(ui.px(120), widgets::text_size(strong, open).x + 2 * padding.x));
    if (widgets::primary_button(ui, "viewer-empty-open", open))
        pick = PickOpen{};
    centred_text(ui, "viewer-empty-drop", i18n.t("files.or_drop"),
                 widgets::font_at(ui, ui::Family::Proportional, ui::text_size::small), colour(visuals.weak_text));
    // Runs after the button's check, so this assignment replaces a PickOpen set above.
    if (auto chosen = recent_list(ui, texts.recent, recent))
        pick = PickRecent{std::move(*chosen)};
    // Closed in the reverse order of opening: the card lies inside the group.
    ui::end_card(ui);
    ImGui::EndGroup();
    return pick;
}

} // namespace app::viewer::chrome
