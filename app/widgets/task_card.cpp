/*
 * Lays out and paints cards in rows of equal columns. The grid derives the column count from the
 * available width, wraps the texts of one row at a time, gives that row the height of its tallest
 * card and only then draws it. Each card is a single invisible button with everything else painted
 * over it, and its response tells the grid which index was clicked.
 */
#include "app/widgets/task_card.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::task_card {

TaskCard TaskCard::layout(Ui& ui, std::string_view icon, std::string_view title, std::string_view description,
                          float width) {
    const auto& v = ui.visuals();
    ui.fonts().add_text(icon);
    ui.fonts().add_text(title);
    ui.fonts().add_text(description);
    // 36 is the 18 point margin on both sides, 52 the icon box and 16 the gap after it: at scale 1
    // a 300 wide card leaves 196 for text. The floor of 1 keeps the wrap width positive on very
    // narrow cards.
    float text_width = std::max(width - ui.px(36 + 52 + 16), 1.0f);
    ImFont* title_font = theme::strong_font(ui, 16);
    if (!title_font)
        title_font = ImGui::GetFont();
    ImFont* body = font_at(ui, ui::Family::Proportional, 15);
    constexpr std::size_t unlimited = 0; // no row limit
    return {std::string(icon), home_cards::clamped(title, title_font, packed(v.strong_text), text_width, unlimited),
            home_cards::clamped(description, body, packed(v.weak_text), text_width, unlimited), width};
}

CardResponse TaskCard::show(const TaskCard& card, Ui& ui, std::string_view id, float height, bool selected) {
    const auto& v = ui.visuals();
    std::string name(id);
    ImGui::PushID(name.c_str());
    // The only real item of the card: it takes the clicks and the layout space. Hover state and
    // rectangle are read at once, while it is the last item; the pushed id keeps the shared
    // "##card" label distinct per card.
    bool clicked = ImGui::InvisibleButton("##card", ImVec2(card.width, height));
    bool hovered = ImGui::IsItemHovered();
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImGui::PopID();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::fill_premultiplied(*list, min, max, v.window_fill, ui.px(12));
    // Selection outranks hover, so a selected card keeps its thicker border under the mouse.
    theme::Stroke stroke = selected  ? theme::Stroke{2, v.accent}
                           : hovered ? theme::Stroke{1.5f, v.accent}
                                     : v.noninteractive.border;
    if (stroke.width > 0)
        list->AddRect(min, max, packed(stroke.colour), ui.px(12), 0, ui.px(stroke.width));

    // 26 is half the box's side, which centres the box vertically.
    ImVec2 box_min(min.x + ui.px(18), (min.y + max.y) / 2 - ui.px(26));
    ImVec2 box_max(box_min.x + ui.px(52), box_min.y + ui.px(52));
    ui::fill_premultiplied(*list, box_min, box_max, theme::scaled(v.accent, 0.12f), ui.px(10));
    ImFont* icon_font = font_at(ui, ui::Family::Proportional, 26);
    ImVec2 g = text_size(icon_font, card.icon);
    draw_text(icon_font, ImVec2((box_min.x + box_max.x - g.x) / 2, (box_min.y + box_max.y - g.y) / 2),
              packed(v.accent), card.icon);

    // Title, 4 point gap and description are centred as one block: 60 high in a 118 high card, it
    // starts 29 below the top.
    float block = card.title.size.y + ui.px(4) + card.description.size.y;
    float x = box_max.x + ui.px(16);
    float y = (min.y + max.y - block) / 2;
    card.title.draw(ImVec2(x, y));
    card.description.draw(ImVec2(x, y + card.title.size.y + ui.px(4)));
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui::Probe probe{std::move(name), ui::Role::Card,
                    card.title.rows.empty() ? std::string() : card.title.rows.front(), rect_of(min, max), true, hovered};
    probe.selected = selected;
    ui.probes().record(std::move(probe));
    return {clicked, hovered};
}

int columns_for(float width, float minimum, int maximum) {
    // Width 1000 with minimum 300 gives 3, or 2 if the maximum is 2. Comparing as double before
    // the cast keeps a huge quotient from overflowing int; a width or minimum of zero or less ends
    // as one column.
    double whole = width <= 0 || minimum <= 0 ? 0 : std::floor(static_cast<double>(width) / minimum);
    int most = std::max(maximum, 1);
    return whole >= most ? most : std::max(static_cast<int>(whole), 1);
}

std::optional<std::size_t> card_grid(Ui& ui, std::string_view id, const std::vector<CardSpec>& specs,
                                     std::optional<std::size_t> selected, float minimum_width, int maximum_columns) {
    std::string name(id);
    float gap = ui.px(12);
    float w = ImGui::GetContentRegionAvail().x;
    auto c = static_cast<std::size_t>(columns_for(w, ui.px(minimum_width), maximum_columns));
    // The gaps come off before dividing: 812 wide with three columns and a gap of 12 gives (812 -
    // 24) / 3, about 262.7 each.
    float cw = (w - static_cast<float>(c - 1) * gap) / static_cast<float>(c);
    std::optional<std::size_t> clicked;
    ImGui::PushID(name.c_str());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, ImGui::GetStyle().ItemSpacing.y));
    for (std::size_t first = 0; first < specs.size(); first += c) {
        std::size_t last = std::min(first + c, specs.size());
        std::vector<TaskCard> cards;
        float height = ui.px(118);
        // A first pass over the row, because no card can be drawn before the tallest one is known.
        // The extra 36 points leave 18 above and below the text.
        for (std::size_t i = first; i < last; ++i) {
            cards.push_back(TaskCard::layout(ui, specs[i].icon, specs[i].title, specs[i].description, cw));
            height = std::max(height, cards.back().title.size.y + ui.px(4) + cards.back().description.size.y +
                                          ui.px(36));
        }
        ImGui::BeginGroup();
        for (std::size_t i = first; i < last; ++i) {
            if (i > first)
                ImGui::SameLine();
            // The index runs through all specs, not within the row, so probe names and the
            // returned click match the caller's list. An empty selection equals no index.
            auto response = TaskCard::show(cards[i - first], ui, name + "." + std::to_string(i), height, selected == i);
            if (response.clicked)
                clicked = i;
        }
        ImGui::EndGroup();
        // ImGui has already added its item spacing after the group; only the rest of the gap is
        // left to move.
        move_down(gap - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    return clicked;
}

} // namespace app::widgets::task_card
