/*
 * Paints cards, tiles and file rows straight into the window's draw list and takes clicks through
 * invisible ImGui buttons laid over the same rectangles. Text passes through clamped first, which
 * cuts and measures it, so row heights and centring come from the rows that will really be drawn.
 * Positions are in pixels, and ui.px turns the point sizes into them. Only surface carries
 * something from one frame to the next: its height, kept in ImGui's state storage. The widgets
 * also record probes with the rectangle and text they drew.
 */
#include "app/widgets/home_cards.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/wrap.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::home_cards {
namespace {

constexpr std::string_view ellipsis = "\u2026";

ImU32 colour_of(Premultiplied colour) { return packed(colour); }

void fill_rect(ImVec2 min, ImVec2 max, Premultiplied colour, float rounding) {
    ui::fill_premultiplied(*ImGui::GetWindowDrawList(), min, max, colour, rounding);
}

// One row that breaks anywhere: as many characters as fit before "…".
Clamped one_row(std::string_view text, ImFont* font, float width) {
    // Only rows and clamped are filled in here; the caller adds font, colour and size.
    Clamped out;
    auto measure = [font](std::string_view s) { return text_size(font, s).x; };
    if (measure(text) <= width) {
        out.rows.emplace_back(text);
        return out;
    }
    // Byte length of the longest prefix that still fits together with the ellipsis. It stays 0
    // when not even one character fits, and the row is then "…" alone.
    std::size_t end = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut before one would split
        // it. For "é" (C3 A9), i = 1 points at A9 and is skipped, and i = 2 is tried.
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // The ellipsis is measured as part of the string, so the finished row, not just the
        // prefix, stays within the width.
        if (measure(std::string(text.substr(0, i)) + std::string(ellipsis)) > width)
            break;
        end = i;
    }
    out.rows.push_back(std::string(text.substr(0, end)) + std::string(ellipsis));
    out.clamped = true;
    return out;
}

} // namespace

// Rows are one FontSize apart with no extra leading, the same step clamped uses for size.y.
// Changing one without the other would put centred text off its place.
void Clamped::draw(ImVec2 at) const {
    for (std::size_t i = 0; i < rows.size(); ++i)
        draw_text(font, ImVec2(at.x, at.y + font->FontSize * static_cast<float>(i)), colour, rows[i]);
}

// The resulting size is that of the text itself: size.x is the widest row, which can be well below
// the width asked for. Callers centre and stack blocks by it.
Clamped clamped(std::string_view text, ImFont* font, ImU32 colour, float width, std::size_t max_rows) {
    // A column squeezed to nothing or below still gets one pixel, so the wrapping code never sees
    // a zero or negative width.
    width = std::max(width, 1.0f);
    Clamped out;
    if (max_rows == 1) {
        out = one_row(text, font, width);
    } else {
        // Wrapping measures with the font that draws the rows later, so what fits here also fits
        // on screen.
        auto wrapped = ui::wrap_text(text, width, max_rows, [font](std::string_view s) { return text_size(font, s).x; });
        out.rows = std::move(wrapped.rows);
        out.clamped = wrapped.clamped;
    }
    out.font = font;
    out.colour = colour;
    float w = 0;
    for (const auto& row : out.rows)
        w = std::max(w, text_size(font, row).x);
    out.size = ImVec2(w, font->FontSize * static_cast<float>(out.rows.size()));
    return out;
}

// Each channel moves 30% of its distance to 255: 55 becomes 55 + 200 × 0.3 = 115, and 255 stays.
// Alpha is mixed too, so a translucent colour turns more opaque, and as all channels go through
// the same rising function none can overtake alpha, as premultiplied colours require.
Premultiplied tint(Premultiplied c, bool dark) {
    if (!dark)
        return c;
    auto mix = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(v + (255.0 - v) * 0.3));
    };
    return {mix(c.r), mix(c.g), mix(c.b), mix(c.a)};
}

// The card's height is known only once the content has been laid out, yet its background must lie
// beneath. The content is therefore drawn first into the upper of two draw channels, and the
// background afterwards into the lower one.
SurfaceResponse surface(Ui& ui, std::string_view id, const SurfaceStyle& style, const std::function<void()>& content) {
    std::string name(id);
    ImGui::PushID(name.c_str());
    ImGuiID key = ImGui::GetID("##surface");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Last frame's rectangle tells whether the pointer is over the card now.
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;
    // Zero until the card has been drawn once, so a new card shows no hover on its first frame.
    float last_height = storage->GetFloat(key, 0);
    // The flag lets the card count as hovered while a button inside it is held down. A popup over
    // the window still blocks the hover.
    bool hovered = last_height > 0 && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                   ImGui::IsMouseHoveringRect(origin, ImVec2(origin.x + width, origin.y + last_height));

    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + ui.px(style.left), origin.y + ui.px(style.top)));
    // The group makes everything the content submits count as one item, whose lower edge is read
    // after EndGroup.
    ImGui::BeginGroup();
    {
        // The inner braces end the edge's lifetime before the group closes, so it covers the
        // content alone.
        RightEdge edge(origin.x + width - ui.px(style.right));
        content();
    }
    ImGui::EndGroup();
    float bottom = ImGui::GetItemRectMax().y + ui.px(style.bottom);
    ImVec2 max(origin.x + width, bottom);
    // From here drawing goes beneath the content, though it is issued later.
    splitter.SetCurrentChannel(list, 0);
    const auto& stroke = hovered ? style.hover_stroke : style.stroke;
    fill_rect(origin, max, hovered ? style.hover_fill : style.fill, ui.px(12));
    if (stroke.width > 0)
        list->AddRect(origin, max, colour_of(stroke.colour), ui.px(12), 0, ui.px(stroke.width));
    // Merging puts channel 0 before channel 1 and returns the list to normal, which must happen
    // before other widgets draw into it.
    splitter.Merge(list);

    // Submitted after the content, so buttons inside keep their own clicks.
    ImGui::SetCursorScreenPos(origin);
    // ImGui asserts on an invisible button of zero size, hence the floor of one pixel for the
    // height.
    bool clicked = ImGui::InvisibleButton("##surface", ImVec2(width, std::max(1.0f, max.y - origin.y)));
    // Read back by the hover test in the next frame; a card that changes height is therefore
    // tested against its old height for one frame.
    storage->SetFloat(key, max.y - origin.y);
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui.probes().record({name, ui::Role::Card, {}, rect_of(origin, max), true, hovered});
    ImGui::PopID();
    return {hovered, clicked};
}

// The dummy reserves the square in the layout, and its item rectangle is then painted over. The
// glyph is set at half the badge's size, so a 40 pt badge carries a 20 pt glyph.
void badge(Ui& ui, std::string_view id, std::string_view glyph_text, Premultiplied glyph_colour, Premultiplied fill,
           float size) {
    ui.fonts().add_text(glyph_text);
    ImGui::Dummy(ImVec2(ui.px(size), ui.px(size)));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    fill_rect(min, max, fill, ui.px(10));
    ImFont* font = font_at(ui, ui::Family::Proportional, size / 2);
    ImVec2 g = text_size(font, glyph_text);
    draw_text(font, ImVec2((min.x + max.x - g.x) / 2, (min.y + max.y - g.y) / 2), colour_of(glyph_colour), glyph_text);
    ui.probes().record({std::string(id), ui::Role::Panel, std::string(glyph_text), rect_of(min, max)});
}

// Takes points, not pixels. 650 gives 3 columns, 150 gives 0 and is raised to 1, 1000 gives 5 and
// is lowered to 4. The lower bound matters because tile_grid divides by the result.
int tile_columns(float width) {
    int columns = width < 0 ? 0 : static_cast<int>(std::floor(width / 200.0f));
    return std::clamp(columns, 1, 4);
}

// Works row by row in two passes: the first clamps all texts of the row to find its tallest tile,
// the second places and paints the tiles at that common height.
std::optional<std::size_t> tile_grid(Ui& ui, std::string_view id, const std::vector<Tile>& tiles) {
    const auto& v = ui.visuals();
    std::string name(id);
    float gap = ui.px(12);
    float w = ImGui::GetContentRegionAvail().x;
    // Dividing by the pixels in one point turns the width back into points for tile_columns.
    auto c = static_cast<std::size_t>(tile_columns(w / ui.px(1)));
    // The gaps lie only between columns: 624 px with three columns and 12 px gaps leaves (624 -
    // 24) / 3 = 200 px for each tile.
    float tw = (w - static_cast<float>(c - 1) * gap) / static_cast<float>(c);
    // 28 is the 14 pt padding on both sides, 38 the icon box and 12 the gap before the text. These
    // must match the offsets used for painting below.
    float text_width = std::max(tw - ui.px(28 + 38 + 12), 1.0f);
    ImFont* title_font = theme::strong_font(ui, ui::text_size::button);
    if (!title_font)
        title_font = ImGui::GetFont();
    ImFont* hint_font = font_at(ui, ui::Family::Proportional, ui::text_size::small);
    ImFont* icon_font = font_at(ui, ui::Family::Proportional, 20);
    std::optional<std::size_t> result;
    ImGui::PushID(name.c_str());
    for (std::size_t first = 0; first < tiles.size(); first += c) {
        // The last row may hold fewer tiles; they keep the column width and are not stretched.
        std::size_t last = std::min(first + c, tiles.size());
        std::vector<std::pair<Clamped, Clamped>> texts;
        // A row is at least 78 pt high and grows only when the texts with their 28 pt of padding
        // need more.
        float height = ui.px(78);
        for (std::size_t i = first; i < last; ++i) {
            ui.fonts().add_text(tiles[i].title);
            ui.fonts().add_text(tiles[i].hint);
            ui.fonts().add_text(tiles[i].icon);
            texts.emplace_back(clamped(tiles[i].title, title_font, packed(v.strong_text), text_width, 2),
                               clamped(tiles[i].hint, hint_font, packed(v.weak_text), text_width, 2));
            const auto& [title, hint] = texts.back();
            height = std::max(height, title.size.y + ui.px(2) + hint.size.y + ui.px(28));
        }
        ImVec2 row_origin = ImGui::GetCursorScreenPos();
        for (std::size_t i = first; i < last; ++i) {
            const Tile& tile = tiles[i];
            ImVec2 min(row_origin.x + static_cast<float>(i - first) * (tw + gap), row_origin.y);
            ImVec2 max(min.x + tw, min.y + height);
            ImGui::SetCursorScreenPos(min);
            ImGui::PushID(static_cast<int>(i));
            // Submitted before painting because the colours depend on the hover state. Being
            // invisible, it doesn't matter that the tile is drawn over it.
            bool clicked = ImGui::InvisibleButton("##tile", ImVec2(tw, height));
            bool hovered = ImGui::IsItemHovered();
            ImGui::PopID();
            ImDrawList* list = ImGui::GetWindowDrawList();
            fill_rect(min, max, v.window_fill, ui.px(10));
            ImU32 stroke = hovered ? colour_of(theme::scaled(tile.color, 0.8f)) : colour_of(v.noninteractive.border.colour);
            list->AddRect(min, max, stroke, ui.px(10), 0, ui.px(1));
            ImVec2 box_min(min.x + ui.px(14), (min.y + max.y) / 2 - ui.px(19));
            ImVec2 box_max(box_min.x + ui.px(38), box_min.y + ui.px(38));
            fill_rect(box_min, box_max, theme::scaled(tile.color, hovered ? 0.224f : 0.14f), ui.px(10));
            ImVec2 g = text_size(icon_font, tile.icon);
            draw_text(icon_font, ImVec2((box_min.x + box_max.x - g.x) / 2, (box_min.y + box_max.y - g.y) / 2),
                      colour_of(tile.color), tile.icon);
            // texts restarts with each row, so it is indexed from the row's first tile.
            const auto& [title, hint] = texts[i - first];
            float block = title.size.y + ui.px(2) + hint.size.y;
            float text_x = box_max.x + ui.px(12);
            float text_y = (min.y + max.y - block) / 2;
            title.draw(ImVec2(text_x, text_y));
            hint.draw(ImVec2(text_x, text_y + title.size.y + ui.px(2)));
            if (hovered)
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (clicked)
                result = i;
            ui::Probe probe{name + "." + std::to_string(i), ui::Role::Button, tile.title, rect_of(min, max), true, hovered};
            ui.probes().record(std::move(probe));
            // The last row is recorded, as that is where the "…" of a cut text stands.
            ui.probes().record({name + "." + std::to_string(i) + ".hint", ui::Role::Text,
                                hint.rows.empty() ? std::string() : hint.rows.back(), {}});
            ui.probes().record({name + "." + std::to_string(i) + ".title", ui::Role::Text,
                                title.rows.empty() ? std::string() : title.rows.back(), {}});
        }
        // Rows 12 pt apart whatever the item spacing.
        ImGui::SetCursorScreenPos(row_origin);
        // One item covering the whole row, so the layout advances by the row's height however many
        // tiles it holds.
        ImGui::Dummy(ImVec2(w, height));
        // ImGui has already added its item spacing after the dummy, so only the difference is
        // moved: with a 12 px gap and 8 px spacing, 4 px.
        move_down(gap - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::PopID();
    return result;
}

// The row is always 60 pt high. Its right side is laid out first, buttons then meta text, and the
// name and folder share what is left.
RowResponse list_row(Ui& ui, std::string_view id, const ListRow& row, const std::vector<RowButton>& buttons) {
    const auto& v = ui.visuals();
    std::string name(id);
    ImGui::PushID(name.c_str());
    ImVec2 min = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;
    ImVec2 max(min.x + width, min.y + ui.px(60));
    // Tested by rectangle, not by item, so the highlight stays while the pointer is over one of
    // the row's own buttons.
    bool inside = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                  ImGui::IsMouseHoveringRect(min, max);
    if (inside)
        fill_rect(min, max, v.hovered.weak_fill, ui.px(8));
    Premultiplied icon_colour = row.enabled ? row.color : v.weak_text;
    ImVec2 box_min(min.x + ui.px(10), min.y + ui.px(14));
    ImVec2 box_max(box_min.x + ui.px(32), box_min.y + ui.px(32));
    fill_rect(box_min, box_max, theme::scaled(icon_colour, 0.14f), ui.px(10));
    ui.fonts().add_text(row.icon);
    ImFont* icon_font = font_at(ui, ui::Family::Proportional, 18);
    ImVec2 g = text_size(icon_font, row.icon);
    draw_text(icon_font, ImVec2((box_min.x + box_max.x - g.x) / 2, (box_min.y + box_max.y - g.y) / 2),
              colour_of(icon_colour), row.icon);

    RowResponse response;
    float x = max.x - ui.px(10);
    float half_spacing = ImGui::GetStyle().ItemSpacing.x / 2;
    // Goes from right to left, so buttons[0] is the rightmost.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        x -= ui.px(34);
        ImGui::SetCursorScreenPos(ImVec2(x, (min.y + max.y) / 2 - ui.px(17)));
        ImGui::PushID(static_cast<int>(i));
        if (!buttons[i].enabled)
            ImGui::BeginDisabled();
        if (sized_tool_button(ui, name + ".button." + std::to_string(i), buttons[i].icon, buttons[i].label,
                              {false, 34, 34, 18}))
            response.button = i;
        if (!buttons[i].enabled)
            ImGui::EndDisabled();
        ImGui::PopID();
        x -= half_spacing;
    }
    // The loop leaves x half a spacing beyond the last button, which is added back here. With
    // max.x 500, one pixel per point and spacing 8, two buttons take x through 490, 456, 452, 418
    // and 414, and leftmost is 418.
    float leftmost = buttons.empty() ? max.x - ui.px(10) : x + half_spacing;

    ui.fonts().add_text(row.meta);
    ui.fonts().add_text(row.name);
    ui.fonts().add_text(row.folder);
    ImFont* small = font_at(ui, ui::Family::Proportional, ui::text_size::small);
    ImVec2 meta = text_size(small, row.meta);
    // Right-aligned against the buttons and never shortened; a long meta text takes its room from
    // the name.
    float meta_x = leftmost - ui.px(8) - meta.x;
    draw_text(small, ImVec2(meta_x, (min.y + max.y - meta.y) / 2), packed(v.weak_text), row.meta);
    // 54 is the 10 pt margin, the 32 pt icon box and a 12 pt gap.
    float text_left = min.x + ui.px(54);
    float text_width = std::max(meta_x - ui.px(16) - text_left, 1.0f);
    auto title = clamped(row.name, font_at(ui, ui::Family::Proportional, ui::text_size::button),
                         packed(row.enabled ? v.strong_text : v.weak_text), text_width, 1);
    auto folder = clamped(row.folder, small, packed(v.weak_text), text_width, 1);
    float block = title.size.y + ui.px(2) + folder.size.y;
    float top = (min.y + max.y - block) / 2;
    title.draw(ImVec2(text_left, top));
    folder.draw(ImVec2(text_left, top + title.size.y + ui.px(2)));

    // Last, so the buttons above keep their clicks.
    ImGui::SetCursorScreenPos(min);
    if (row.enabled) {
        response.clicked = ImGui::InvisibleButton("##row", ImVec2(width, max.y - min.y));
        if (ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else {
        // Takes the same room without sensing clicks, so clicked stays false. The buttons follow
        // their own enabled flags and may still work on a disabled row.
        ImGui::Dummy(ImVec2(width, max.y - min.y));
    }
    ui.probes().record({name, ui::Role::Card, row.name, rect_of(min, max), row.enabled, inside});
    ui.probes().record({name + ".name", ui::Role::Text, title.rows.empty() ? std::string() : title.rows.front(),
                        {text_left, top, text_left + title.size.x, top + title.size.y}});
    ImGui::PopID();
    return response;
}

// Divisions round down, and a month counts as 30 days and a year as 365. So 5400 seconds is 1
// hour, and 364 days is 12 months, as the year begins only at 31536000 seconds.
Age Age::of(std::uint64_t s) {
    if (s < 60)
        return {Unit::Now, 0};
    if (s < 3600)
        return {Unit::Minutes, s / 60};
    if (s < 86400)
        return {Unit::Hours, s / 3600};
    if (s < 2592000)
        return {Unit::Days, s / 86400};
    if (s < 31536000)
        return {Unit::Months, s / 2592000};
    return {Unit::Years, s / 31536000};
}

std::string Age::text(const i18n::I18n& i18n) const {
    auto count = fmt::format("{}", n);
    switch (unit) {
    case Unit::Now: return std::string(i18n.t("home.age_now"));
    case Unit::Minutes: return i18n.tf("home.age_minutes", {{"n", count}});
    case Unit::Hours: return i18n.tf("home.age_hours", {{"n", count}});
    case Unit::Days: return i18n.tf("home.age_days", {{"n", count}});
    case Unit::Months: return i18n.tf("home.age_months", {{"n", count}});
    case Unit::Years: return i18n.tf("home.age_years", {{"n", count}});
    }
    // Reached only by a unit value outside the enumeration.
    return {};
}

} // namespace app::widgets::home_cards
