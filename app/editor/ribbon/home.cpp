// The Home tab: clipboard, font, paragraph and styles groups, with the
// family and size pickers, the colour split buttons and the style gallery.
#include "app/editor/ribbon/ribbon.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/editor/ribbon/families.hpp"
#include "app/editor/ribbon/numbers.hpp"
#include "app/editor/ribbon/parts.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "core/document/metrics.hpp"

namespace app::editor::ribbon {

namespace {

namespace command = rich::command;
namespace change = doc::edit::change;
using parts::glyph;
using Kind = doc::Role::Kind;

// Point sizes offered by the size menu. The height of that menu's list is worked out from the
// literal 17, so change both together.
constexpr std::array<float, 17> preset_sizes{8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// palette() draws five swatches to a row, so these 20 colours fill four rows and the 15 highlight
// colours below fill three. Each swatch builds its id from its colour, so a colour may appear only
// once per array.
constexpr std::array<doc::Rgb, 20> text_palette{{{0x00, 0x00, 0x00}, {0x40, 0x40, 0x40}, {0x7F, 0x7F, 0x7F},
                                                 {0xBF, 0xBF, 0xBF}, {0xFF, 0xFF, 0xFF}, {0x1F, 0x38, 0x64},
                                                 {0x2E, 0x74, 0xB5}, {0xC5, 0x5A, 0x11}, {0x53, 0x81, 0x35},
                                                 {0x7F, 0x60, 0x00}, {0xC0, 0x00, 0x00}, {0xFF, 0x00, 0x00},
                                                 {0xFF, 0xC0, 0x00}, {0xFF, 0xFF, 0x00}, {0x92, 0xD0, 0x50},
                                                 {0x00, 0xB0, 0x50}, {0x00, 0xB0, 0xF0}, {0x00, 0x70, 0xC0},
                                                 {0x00, 0x20, 0x60}, {0x70, 0x30, 0xA0}}};
constexpr std::array<doc::Rgb, 15> highlight_palette{{{0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
                                                      {0xFF, 0x00, 0xFF}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00},
                                                      {0x00, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x00, 0x80, 0x00},
                                                      {0x80, 0x00, 0x80}, {0x80, 0x00, 0x00}, {0x80, 0x80, 0x00},
                                                      {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0x00, 0x00, 0x00}}};

// The order is the layout: the first four tiles form the upper row of the full ribbon and the
// remaining three the lower one. The level matters for headings only and is 0 elsewhere.
constexpr std::array<doc::Role, 7> gallery{{{Kind::Normal, 0},
                                            {Kind::Title, 0},
                                            {Kind::Heading, 1},
                                            {Kind::Heading, 2},
                                            {Kind::Heading, 3},
                                            {Kind::Quote, 0},
                                            {Kind::Code, 0}}};

// Levels are compared for headings only, so a paragraph of another kind matches its tile whatever
// level it carries.
bool is_current(const doc::Role& entry, const doc::Role& current) {
    return entry.kind == current.kind && (entry.kind != Kind::Heading || entry.level == current.level);
}

// The same string serves as ImGui id and probe id. The level keeps the heading tiles apart: level
// 2 gives "ribbon.style_heading2".
std::string tile_id(const doc::Role& role) {
    switch (role.kind) {
    case Kind::Normal: return "ribbon.style_normal";
    case Kind::Title: return "ribbon.style_title";
    case Kind::Heading: return fmt::format("ribbon.style_heading{}", role.level);
    case Kind::Quote: return "ribbon.style_quote";
    case Kind::Code: return "ribbon.style_code";
    }
    return "ribbon.style";
}

std::string hex(doc::Rgb c) { return fmt::format("#{:02X}{:02X}{:02X}", c.red, c.green, c.blue); }

// A framed 30 px high button with a caption at the left and the caret-down glyph at the right.
bool drop_button(ui::Ui& ui, std::string_view id, const std::string& caption, float width, bool slanted,
                 const std::string& tooltip) {
    // The button joins the current row like any other item. It is drawn by hand so that the
    // caption can be shortened or slanted while the caret keeps its place at the right edge.
    parts::place();
    ui.fonts().add_text(caption);
    ui.fonts().add_text(tooltip);
    const bool clicked = ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(ui.px(width), ui.px(30)));
    const bool off = parts::disabled();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const auto& v = ui.visuals();
    if (ImGui::IsItemHovered() && !off)
        list.AddRectFilled(min, max, widgets::packed(v.hovered.weak_fill), ui.px(6));
    // Moving the frame in by half a pixel puts its 1 px stroke on pixel centres, so it stays
    // sharp.
    list.AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                 widgets::packed(v.control_border.colour), ui.px(6));
    const ImU32 colour = off ? parts::weak_colour(ui) : parts::text_colour(ui);
    ImFont* font = ui.font(ui::Family::Proportional, ui::text_size::button);
    ImFont* arrow = ui.font(ui::Family::Proportional, 11);
    const std::string caret = glyph(parts::caret_down);
    const float arrow_width = arrow->CalcTextSizeA(arrow->FontSize, FLT_MAX, 0, caret.c_str()).x;
    // The 18 px are the 8 px left margin, the 6 px right margin and 4 px between caption and
    // caret. At scale 1, a 150 px button with an 11 px caret leaves 121 px for the caption.
    const std::string shown = parts::fit_text(font, caption, max.x - min.x - ui.px(18) - arrow_width);
    const ImVec2 at(min.x + ui.px(8), std::floor((min.y + max.y - font->FontSize) / 2));
    if (slanted)
        parts::slanted_text(list, font, at, colour, shown);
    else
        list.AddText(font, font->FontSize, at, colour, shown.c_str());
    list.AddText(arrow, arrow->FontSize,
                 ImVec2(max.x - ui.px(6) - arrow_width, std::floor((min.y + max.y - arrow->FontSize) / 2)), colour,
                 caret.c_str());
    if (ImGui::IsItemHovered() && !off && !tooltip.empty())
        ImGui::SetTooltip("%s", tooltip.c_str());
    // The probe gets the full caption, even when the button shows a shortened one.
    parts::record(ui, id, ui::Role::Button, caption);
    return clicked && !off;
}

// Leaves out parts::place() because menus are opened from inside a row's contents: the row is
// still the innermost line, and place() would set the entries side by side. ImGui hides what
// follows "##" but hashes it, so entries with equal labels stay distinct.
bool menu_item(ui::Ui& ui, std::string_view id, const std::string& label, bool selected) {
    ui.fonts().add_text(label);
    const bool chosen = ImGui::Selectable((label + "##" + std::string(id)).c_str(), selected);
    parts::record(ui, id, ui::Role::Button, label, selected);
    return chosen;
}

} // namespace

// Both spans refer to constants with static storage, so they remain valid for the whole run.
std::span<const doc::Rgb> text_colours() { return text_palette; }
std::span<const doc::Rgb> highlight_colours() { return highlight_palette; }

// Decides what the family button shows for the selection's font. Without a font it shows the
// default caption and nothing can be missing.
FamilyLook family_look(const i18n::I18n& i18n, const std::optional<doc::Symbol>& font,
                       const std::vector<std::string>* families) {
    FamilyLook look;
    if (!font) {
        look.caption = i18n.t("editor.font_default");
        look.tooltip = i18n.t("editor.font");
        return look;
    }
    look.caption = *font->name();
    // While the scan is running families is null and no font is called missing, so the button does
    // not flash a warning at start-up. The comparison is exact, including case, and an empty list
    // marks each named font as missing.
    look.missing = families && std::find(families->begin(), families->end(), look.caption) == families->end();
    look.tooltip = look.missing ? i18n.tf("editor.font_missing", {{"font", look.caption}})
                                : std::string(i18n.t("editor.font"));
    return look;
}

std::string role_label(const i18n::I18n& i18n, doc::Role role) {
    switch (role.kind) {
    case Kind::Normal: return std::string(i18n.t("editor.normal"));
    case Kind::Title: return std::string(i18n.t("editor.style_title"));
    case Kind::Heading: return i18n.tf("editor.heading", {{"level", fmt::format("{}", role.level)}});
    case Kind::Quote: return std::string(i18n.t("editor.style_quote"));
    case Kind::Code: return std::string(i18n.t("editor.style_code"));
    }
    return std::string(i18n.t("editor.normal"));
}

// Draws one style as a tile in a font that hints at the style itself. The size is fixed at 100 by
// 30 px, so tiles line up across rows and in the popup, and a long label is shortened instead of
// widening the tile.
bool style_tile(ui::Ui& ui, const i18n::I18n& i18n, doc::Role role, bool selected) {
    parts::place();
    const std::string id = tile_id(role);
    const std::string label = role_label(i18n, role);
    ui.fonts().add_text(label);
    const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(ui.px(100), ui.px(30)));
    const bool off = parts::disabled();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const auto& v = ui.visuals();
    // A selected tile keeps its accent fill under the mouse; the hover fill is for the others.
    if (selected) {
        list.AddRectFilled(min, max, parts::accent(ui, 16), ui.px(6));
        list.AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), parts::accent(ui),
                     ui.px(6));
    } else {
        if (ImGui::IsItemHovered() && !off)
            list.AddRectFilled(min, max, widgets::packed(v.hovered.weak_fill), ui.px(6));
        list.AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                     widgets::packed(v.noninteractive.border.colour), ui.px(6));
    }
    // Squeezes document sizes into the tile's height: 11 pt gives 12.5, 16 pt gives 14, and 26 pt
    // would give 17 but is held at 16. Sizes below 11 pt stay at 12.5.
    const float points = std::clamp((doc::role_size(role) - 11.0f) * 0.3f + 12.5f, 12.5f, 16.0f);
    ImFont* font = role.kind == Kind::Title || role.kind == Kind::Heading ? theme::strong_font(ui, points)
                   : role.kind == Kind::Code ? ui.font(ui::Family::Monospace, points)
                                              : ui.font(ui::Family::Proportional, points);
    // The 12 px are the 6 px margins on both sides of the label.
    const std::string shown = parts::fit_text(font, label, ui.px(100 - 12));
    const ImVec2 at(min.x + ui.px(6), std::floor((min.y + max.y - font->FontSize) / 2));
    const ImU32 colour = off ? parts::weak_colour(ui) : parts::text_colour(ui);
    if (role.kind == Kind::Quote)
        parts::slanted_text(list, font, at, colour, shown);
    else
        list.AddText(font, font->FontSize, at, colour, shown.c_str());
    parts::record(ui, id, ui::Role::Button, label, selected);
    return clicked && !off;
}

// Shows the gallery as two rows of tiles, or in the compact ribbon as one button whose popup holds
// the same tiles. Either way a click queues SetRole for the caller of body().
void styles(ui::Ui& ui, Bar& bar, doc::Role current) {
    const auto tiles = [&](std::span<const doc::Role> entries, bool in_popup) {
        for (const doc::Role& entry : entries)
            if (style_tile(ui, bar.i18n, entry, is_current(entry, current))) {
                bar.push(command::SetRole{entry});
                // Only the popup case has something to close: the tiles are InvisibleButtons,
                // which leave an open popup alone.
                if (in_popup)
                    ImGui::CloseCurrentPopup();
            }
    };
    if (!bar.compact) {
        const std::span<const doc::Role> all(gallery);
        row(ui, [&] { tiles(all.first(4), false); });
        row(ui, [&] { tiles(all.subspan(4), false); });
        return;
    }
    const bool clicked = drop_button(ui, "ribbon.styles", role_label(bar.i18n, current), 112, false, "");
    if (parts::begin_menu(ui, "ribbon.styles_menu", clicked)) {
        // The innermost line here is the group's column, so place() adds no SameLine and the tiles
        // stack in the popup.
        tiles(gallery, true);
        parts::end_menu();
    }
}

// The clickable square is 20 px wide and the colour is drawn 1 px inside it, which leaves room for
// the thicker accent outline of a selected or hovered swatch. The hex text is both the tooltip and
// the probe's label.
bool swatch(ui::Ui& ui, std::string_view id, doc::Rgb colour, bool selected) {
    const bool clicked = ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(ui.px(20), ui.px(20)));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const ImVec2 a(min.x + ui.px(1), min.y + ui.px(1)), b(max.x - ui.px(1), max.y - ui.px(1));
    list.AddRectFilled(a, b, IM_COL32(colour.red, colour.green, colour.blue, 255), ui.px(3));
    if (selected || hovered)
        list.AddRect(a, b, parts::accent(ui), ui.px(3), 0, ui.px(2));
    else
        list.AddRect(a, b, widgets::packed(ui.visuals().noninteractive.border.colour), ui.px(3));
    const std::string text = hex(colour);
    if (hovered)
        ImGui::SetTooltip("%s", text.c_str());
    parts::record(ui, id, ui::Role::Button, text, selected);
    return clicked;
}

// Returns the colour clicked in this frame, or nothing. The loop goes on after a hit so that the
// remaining swatches are still drawn in that frame.
std::optional<doc::Rgb> palette(ui::Ui& ui, std::span<const doc::Rgb> colours, const std::optional<doc::Rgb>& current) {
    std::optional<doc::Rgb> picked;
    ImGui::PushID("palette");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(2), ui.px(2)));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Indexes 0, 5, 10 and so on have remainder 0 and start a new row; the others continue the
        // current one.
        if (i % 5)
            ImGui::SameLine(0, ui.px(2));
        const doc::Rgb c = colours[i];
        if (swatch(ui, fmt::format("ribbon.swatch.{:02X}{:02X}{:02X}", c.red, c.green, c.blue), c, current == c))
            picked = c;
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    return picked;
}

// A split button: the main part applies the remembered colour at once, the narrow arrow opens the
// palette. Text and highlight share this code and differ in key, glyph, palette and the member
// that remembers the colour.
void Ribbon::color_split(ui::Ui& ui, Bar& bar, ColorKind kind, const std::optional<doc::Rgb>& current) {
    const bool text = kind == ColorKind::Text;
    const std::string_view key = text ? "editor.text_color" : "editor.highlight";
    // A reference to the member, so a pick in the palette below also becomes the colour of the
    // main button for later frames. Choosing automatic or no colour leaves it as it was.
    doc::Rgb& remembered = text ? text_color : highlight_color;
    // An empty optional travels inside the change and stands for automatic text colour or no
    // highlight.
    const auto change_to = [text](std::optional<doc::Rgb> colour) -> Command {
        if (text)
            return command::Style{change::Color{colour}};
        return command::Style{change::Highlight{colour}};
    };
    const std::string id = control_id(key);
    const std::string tip = bar.t(key);
    parts::place();
    if (widgets::sized_tool_button(ui, id, glyph(text ? 0xED34 : 0xEC76), tip, {false, 30, 30, 17}))
        bar.push(change_to(remembered));
    {
        // Reads the main button's rectangle, so it must come before the arrow is submitted. The
        // bar shows the remembered colour: on a 30 px high button at scale 1 it is 16 px wide and
        // runs from 24.25 to 27.75 px below the top.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        const float cx = (min.x + max.x) / 2, cy = max.y - ui.px(4);
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(cx - ui.px(8), cy - ui.px(1.75f)),
                                                  ImVec2(cx + ui.px(8), cy + ui.px(1.75f)),
                                                  IM_COL32(remembered.red, remembered.green, remembered.blue, 255),
                                                  ui.px(1));
    }
    // Joins the arrow to the main part without a gap. parts::place() would put the row's normal
    // gap between the two halves.
    ImGui::SameLine(0, 0);
    const bool arrow = widgets::sized_tool_button(ui, id + "_menu", glyph(parts::caret_down), tip, {false, 14, 30, 11});
    if (parts::begin_menu(ui, id + "_popup", arrow)) {
        const std::string none = glyph(0xE3DE) + "  " + bar.t(text ? "editor.color_automatic" : "editor.no_color");
        if (menu_item(ui, id + "_none", none, false))
            bar.push(change_to(std::nullopt));
        if (auto picked = palette(ui, text ? text_colours() : highlight_colours(), current)) {
            remembered = *picked;
            bar.push(change_to(*picked));
            // A swatch is an InvisibleButton and, unlike a Selectable, does not close the popup it
            // sits in.
            ImGui::CloseCurrentPopup();
        }
        parts::end_menu();
    }
}

void spacing_menu(ui::Ui& ui, Bar& bar, const doc::ParagraphFormat& format) {
    const std::string heading = bar.t("editor.line_spacing");
    ui.fonts().add_text(heading);
    ImGui::TextDisabled("%s", heading.c_str());
    // A paragraph without its own line spacing is treated as 1.15, so that entry is the one
    // marked.
    const float factor = format.line_spacing.value_or(1.15f);
    for (const float choice : {1.0f, 1.15f, 1.5f, 2.0f, 2.5f, 3.0f}) {
        const std::string label = format_number(choice);
        // The tolerance absorbs rounding in the stored factor and is far below the smallest step
        // between choices, 0.15, so two entries cannot be marked together.
        if (menu_item(ui, "ribbon.spacing_" + label, label, std::fabs(factor - choice) < 0.01f))
            bar.push(command::LineSpacing{choice});
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    // Unset and zero both count as no space. A paragraph with 6 pt before it is offered removal
    // and gets 0; one with none is offered 12. The space after works the same way.
    const bool before = format.space_before && *format.space_before > 0;
    if (menu_item(ui, "ribbon.space_before", bar.t(before ? "editor.remove_space_before" : "editor.add_space_before"),
                  false))
        bar.push(command::SpaceBefore{before ? 0.0f : 12.0f});
    const bool after = format.space_after && *format.space_after > 0;
    if (menu_item(ui, "ribbon.space_after", bar.t(after ? "editor.remove_space_after" : "editor.add_space_after"),
                  false))
        bar.push(command::SpaceAfter{after ? 0.0f : 12.0f});
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    if (menu_item(ui, "ribbon.spacing_paragraph", bar.t("editor.paragraph_settings"), false))
        bar.push(action::ParagraphDialog{});
}

// The picker runs on each frame, not only after a click, because ImGui popups must be submitted
// for as long as they are open. It follows the button directly since the popup is placed under the
// last item. A missing font is shown slanted.
void Ribbon::family_button(ui::Ui& ui, Bar& bar, const doc::RunStyle& style) {
    const FamilyLook look = family_look(bar.i18n, style.font, font_families());
    const bool clicked = drop_button(ui, "ribbon.font_family", look.caption, bar.compact ? 112 : 150, look.missing,
                                     look.tooltip);
    family_picker(ui, bar, style, clicked);
}

// Uses popup_menu() without end_menu(), because clicks in the search field or on the scroll bar
// must leave the popup open. Each path after the first test therefore has to call EndPopup()
// itself.
void Ribbon::family_picker(ui::Ui& ui, Bar& bar, const doc::RunStyle& style, bool opened) {
    if (!popup_menu(ui, "ribbon.family_menu", opened, 240))
        return;
    const std::string hint = bar.t("common.search");
    ui.fonts().add_text(hint);
    ui.fonts().add_text(font_search);
    // Focus is requested only on the opening frame, so typing can start at once. Asking on every
    // frame would pull the focus back from whatever else the user picks.
    if (opened)
        ImGui::SetKeyboardFocusHere();
    // A tiny negative width tells ImGui to stretch the field to the right edge of the popup.
    ImGui::SetNextItemWidth(-FLT_MIN);
    {
        const theme::ControlOutline outline(ui);
        ImGui::InputTextWithHint("##ribbon.font_search", hint.c_str(), &font_search);
    }
    parts::record(ui, "ribbon.font_search", ui::Role::TextField, font_search);
    if (menu_item(ui, "ribbon.font_default", bar.t("editor.font_default"), !style.font))
        bar.push(command::Style{change::Font{std::nullopt}});
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    const std::vector<std::string>* families = font_families();
    // The scan's thread does not wake the UI when it finishes, so the popup asks for a repaint
    // every 150 ms. That also keeps the spinner turning, and the list appears on the first frame
    // after it is stored.
    if (!families) {
        ui::spinner(ui, 7, parts::accent(ui));
        ImGui::SameLine();
        const std::string loading = bar.t("editor.fonts_loading");
        ui.fonts().add_text(loading);
        ImGui::TextUnformatted(loading.c_str());
        ui.platform().request_repaint_after(std::chrono::milliseconds(150));
        ImGui::EndPopup();
        return;
    }
    // filter_families() lowers the family names but not the query, so the query must be lowered
    // here.
    const std::vector<std::string_view> shown = filter_families(lower(font_search), *families);
    const std::string current = style.font ? *style.font->name() : std::string();
    // Distance from one entry to the next. The list's height and the clipper both use it, so it
    // has to match the 24 px Selectables plus the item spacing.
    const float pitch = ui.px(24) + ImGui::GetStyle().ItemSpacing.y;
    // The list grows with its matches up to 320 px and scrolls beyond that. With the group's 2 px
    // spacing at scale 1, 5 matches need 134 px, while 13 would need 342 and are capped.
    ImGui::BeginChild("ribbon.family_list", ImVec2(0, std::min(ui.px(320), pitch * float(shown.size()) + ui.px(4))));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()), pitch);
    // The clipper builds only the entries in view, which keeps a long font list cheap. Entries
    // scrolled out of view therefore record no probe.
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::string name(shown[static_cast<std::size_t>(i)]);
            ui.fonts().add_text(name);
            const std::string id = "ribbon.family." + name;
            if (ImGui::Selectable((name + "##" + id).c_str(), name == current, 0, ImVec2(0, ui.px(24)))) {
                bar.push(command::Style{change::Font{doc::Symbol(name)}});
                // The entries sit in a child window, where Selectable does not close the
                // surrounding popup by itself.
                ImGui::CloseCurrentPopup();
            }
            parts::record(ui, id, ui::Role::Button, name, name == current);
        }
    ImGui::EndChild();
    ImGui::EndPopup();
}

// Edits a copy of the size. While the field is active, size_text carries the typed text from frame
// to frame, so the selection's size does not overwrite it. Enter applies the text; leaving the
// field in another way drops it.
void Ribbon::size_box(ui::Ui& ui, Bar& bar, float shown) {
    parts::place();
    std::string text = size_text.value_or(format_size(shown));
    ui.fonts().add_text(text);
    ImGui::SetNextItemWidth(ui.px(38));
    const theme::ControlOutline outline(ui);
    ImGui::InputText("##ribbon.font_size", &text);
    const std::string tip = bar.t("editor.font_size");
    if (ImGui::IsItemHovered() && !parts::disabled())
        ImGui::SetTooltip("%s", tip.c_str());
    // Starts as soon as the field is active, even before the first key, and freezes the displayed
    // text until editing ends.
    if (ImGui::IsItemActive())
        size_text = text;
    if (ImGui::IsItemDeactivated()) {
        const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
        // Cleared whether or not the text is used, so the next frame shows the real size again.
        // Text that parse_size() rejects changes nothing: typing "abc" and pressing Enter would
        // queue no command if it yields no size.
        size_text.reset();
        if (enter)
            if (auto size = parse_size(text))
                bar.push(command::Style{change::Size{*size}});
    }
    parts::record(ui, "ribbon.font_size", ui::Role::TextField, text);
}

// Draws the groups in their order on screen. State is read from the editor once at the top, and
// clicks go into bar, so the buttons of one frame all reflect the same selection.
void Ribbon::home(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor) {
    const doc::RunStyle style = editor.selection_style();
    const doc::ParagraphFormat& format = editor.ribbon_format();
    const bool editable = editor.takes_edits();
    flow.group(ui, bar, "editor.group_clipboard", [&] {
        row(ui, [&] {
            // Undo and redo have their own conditions and do not depend on editable. The format
            // painter in the row below is not disabled here at all; only clearing the formatting
            // needs an editable document.
            ImGui::BeginDisabled(editor.history().undo_depth() == 0 || editor.side_by_side());
            bar.command(ui, glyph(0xE038), "editor.undo", false, command::Undo{});
            ImGui::EndDisabled();
            ImGui::BeginDisabled(editor.history().redo_depth() == 0 || editor.side_by_side());
            bar.command(ui, glyph(0xE036), "editor.redo", false, command::Redo{});
            ImGui::EndDisabled();
        });
        row(ui, [&] {
            bar.command(ui, glyph(0xE6F0), "editor.format_painter", editor.painter().has_value(),
                        command::FormatPainter{});
            ImGui::BeginDisabled(!editable);
            bar.command(ui, glyph(0xE21E), "editor.clear_formatting", false, command::Style{change::Clear{}});
            ImGui::EndDisabled();
        });
    });
    // Covers the font, paragraph and styles groups up to the EndDisabled() at the end. The
    // hand-drawn buttons see it through parts::disabled().
    ImGui::BeginDisabled(!editable);
    flow.group(ui, bar, "editor.group_font", [&] {
        row(ui, [&] {
            family_button(ui, bar, style);
            // The size box and the mark in the preset menu both use this value, so they agree.
            const float shown = doc::run_size(format, style);
            size_box(ui, bar, shown);
            // Attaches the arrow to the size box without a gap, as in the colour buttons.
            ImGui::SameLine(0, 0);
            const std::string tip = bar.t("editor.font_size");
            const bool sizes = widgets::sized_tool_button(ui, "ribbon.font_size_menu", glyph(parts::caret_down), tip,
                                                          {false, 14, 30, 11});
            if (parts::begin_menu(ui, "ribbon.size_popup", sizes)) {
                // 17 entries at 28 px come to 476 px at scale 1, so the 320 px cap applies and the
                // list scrolls.
                ImGui::BeginChild("ribbon.size_list", ImVec2(ui.px(72), std::min(ui.px(320), 17 * ui.px(28))));
                for (const float preset : preset_sizes) {
                    const std::string label = format_size(preset);
                    // Practically an exact match: a size of 10.5 marks the 10.5 entry, and 10.4
                    // marks none.
                    if (menu_item(ui, "ribbon.size_" + label, label, std::fabs(preset - shown) < 1.1920929e-7f))
                        bar.push(command::Style{change::Size{preset}});
                }
                ImGui::EndChild();
                parts::end_menu();
            }
            bar.command(ui, glyph(0xE6EE), "editor.grow_font", false, command::FontStep{true});
            parts::place();
            // Grow and shrink share one glyph, and the smaller icon size, 13 instead of 17, tells
            // them apart. Bar::command() fixes that size, so this button is put together by hand
            // with its own place(), tooltip and push.
            const Command shrink = command::FontStep{false};
            if (widgets::sized_tool_button(ui, "ribbon.shrink_font", glyph(0xE6EE),
                                           Bar::tip(bar.i18n, "editor.shrink_font", shortcuts::shortcut_for(shrink)),
                                           {false, 30, 30, 13}))
                bar.push(shrink);
        });
        row(ui, [&] {
            bar.command(ui, glyph(0xE5BE), "editor.bold", style.bold, command::ToggleBold{});
            bar.command(ui, glyph(0xE5C0), "editor.italic", style.italic, command::ToggleItalic{});
            bar.command(ui, glyph(0xE5C4), "editor.underline", style.underline, command::ToggleUnderline{});
            bar.command(ui, glyph(0xE5C2), "editor.strike", style.strike, command::ToggleStrike{});
            // The number that marks the button is also the one its command carries: 1 for
            // superscript, 2 for subscript.
            bar.command(ui, glyph(0xEC9A), "editor.superscript", style.vertical == 1,
                        command::Style{change::Vertical{1}});
            bar.command(ui, glyph(0xEC98), "editor.subscript", style.vertical == 2,
                        command::Style{change::Vertical{2}});
            color_split(ui, bar, ColorKind::Text, style.color);
            color_split(ui, bar, ColorKind::Highlight, style.highlight);
        });
    });
    flow.group(ui, bar, "editor.group_paragraph", [&] {
        // Reduces the paragraph's list to its kind. Outside a list it is empty and compares
        // unequal to both kinds, so neither button is marked.
        const std::optional<doc::ListKind> list =
            format.list ? std::optional(format.list->kind) : std::optional<doc::ListKind>();
        row(ui, [&] {
            const bool bullets = list == doc::ListKind::Bullet, numbers = list == doc::ListKind::Numbered;
            // Clicking the marked kind sends an empty optional, which asks for no list. In a
            // numbered paragraph bullets is false, so the bullet button sends Bullet and switches
            // the kind directly.
            bar.command(ui, glyph(0xE2F2), "editor.bullets", bullets,
                        command::SetList{bullets ? std::nullopt : std::optional(doc::ListKind::Bullet)});
            bar.command(ui, glyph(0xE2F6), "editor.numbering", numbers,
                        command::SetList{numbers ? std::nullopt : std::optional(doc::ListKind::Numbered)});
            // The same two buttons serve lists and plain text: inside a list they shift its level,
            // elsewhere they change the paragraph's indent, by -1 or 1.
            const auto indent = [&](std::int8_t step) -> Command {
                if (list)
                    return command::ShiftLevel{step};
                return command::IndentStep{step};
            };
            bar.command(ui, glyph(0xEA1C), "editor.decrease_indent", false, indent(-1));
            bar.command(ui, glyph(0xEA1E), "editor.increase_indent", false, indent(1));
            // This button opens a menu instead of queueing a command, so it uses small(). Its
            // popup must follow at once, before the row's next item moves the anchor.
            const bool spacing = small(ui, "ribbon.line_spacing", glyph(0xE536), bar.t("editor.line_spacing"), false);
            if (parts::begin_menu(ui, "ribbon.spacing_popup", spacing)) {
                spacing_menu(ui, bar, format);
                parts::end_menu();
            }
        });
        row(ui, [&] {
            bar.command(ui, glyph(0xE484), "editor.align_left", format.align == doc::Align::Left,
                        command::Align{doc::Align::Left});
            bar.command(ui, glyph(0xE480), "editor.align_center", format.align == doc::Align::Center,
                        command::Align{doc::Align::Center});
            bar.command(ui, glyph(0xE486), "editor.align_right", format.align == doc::Align::Right,
                        command::Align{doc::Align::Right});
            bar.command(ui, glyph(0xE482), "editor.align_justify", format.align == doc::Align::Justify,
                        command::Align{doc::Align::Justify});
            if (small(ui, "ribbon.paragraph_settings", glyph(0xE960), bar.t("editor.paragraph_settings"), false))
                bar.push(action::ParagraphDialog{});
        });
    });
    // No row() is needed around this call: styles() makes its own rows in the full ribbon, and the
    // compact one needs a single button.
    flow.group(ui, bar, "editor.group_styles", [&] { styles(ui, bar, format.role); });
    ImGui::EndDisabled();
}

} // namespace app::editor::ribbon
