/*
 * Draws the shared widgets with Dear ImGui. A text widget typically registers its text with the
 * fonts, pushes font and colours, submits the ImGui item, pops what it pushed and records a probe.
 * The probe's rectangle, hover and active state are read from ImGui's last item, so it has to be
 * recorded before another item is submitted. Premultiplied theme colours go through packed() on
 * their way to ImGui.
 */
#include "app/ui/basic_widgets.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets {
namespace {

ui::ProbeRect item_rect() {
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

std::string icon_text(std::string_view icon, std::string_view text) {
    std::string s(icon);
    s += "  ";
    s += text;
    return s;
}

// A label in an explicit font and colour, recorded as text.
void styled_label(Ui& ui, std::string_view id, std::string_view text, ui::Family family, float points, ImU32 colour) {
    ui.fonts().add_text(text);
    ImFont* font = ui.font(family, points);
    // Without a font the text is drawn in the current one, so the pop below has the same
    // condition.
    if (font) ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
    ui.probes().record({std::string(id), ui::Role::Text, std::string(text), item_rect()});
}

// The flags the next item gets (GetItemFlags gives the last item's).
bool region_disabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

} // namespace

ui::Premultiplied accent_at(const Ui& ui, int percent) {
    return theme::scaled(ui.visuals().accent, static_cast<float>(percent) / 100.0f);
}

// A colour with a channel above its alpha has no straight form, and its channels are then used as
// they are: (200, 0, 0, 100) is packed unchanged. Otherwise they are divided by alpha: 64 at alpha
// 128 becomes 128.
ImU32 packed(ui::Premultiplied colour) {
    auto straight = ui::to_straight(colour).value_or(ui::Straight{colour.r, colour.g, colour.b, colour.a});
    return straight.packed();
}

bool icon_button(Ui& ui, std::string_view id, std::string_view icon, std::string_view text) {
    return ui::button(ui, id, icon_text(icon, text));
}

namespace {
// In the current font, which must be the button's.
ImVec2 primary_size(Ui& ui, std::string_view label) {
    // Padding counts on both sides. At one pixel per point, a text 100 wide with padding 8 needs
    // 116 and gets the minimum of 120; a text 150 wide gets 166.
    ImVec2 text_size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    ImVec2 padding = ImGui::GetStyle().FramePadding;
    return {std::max(ui.px(120), text_size.x + 2 * padding.x), std::max(ui.px(36), text_size.y + 2 * padding.y)};
}
} // namespace

// Uses the same font and the same primary_size as primary_button, so a layout can reserve the
// exact room before the button is drawn.
ImVec2 primary_button_size(Ui& ui, std::string_view text) {
    ui.fonts().add_text(text);
    // Without a strong font the current one is pushed again, so that PopFont is right in both
    // cases.
    if (ImFont* font = theme::strong_font(ui, 15)) ImGui::PushFont(font);
    else ImGui::PushFont(ImGui::GetFont());
    ImVec2 size = primary_size(ui, text);
    ImGui::PopFont();
    return size;
}

bool primary_button(Ui& ui, std::string_view id, std::string_view text, Enabled enabled) {
    ui.fonts().add_text(text);
    std::string name(id), label(text);
    bool disabled = enabled == Enabled::No;
    ImGui::PushID(name.c_str());
    if (ImFont* font = theme::strong_font(ui, 15)) ImGui::PushFont(font);
    else ImGui::PushFont(ImGui::GetFont());
    const auto& v = ui.visuals();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    // Hovered and active get the same accent, so the button does not change colour under the
    // mouse. The four pushes match PopStyleColor(4).
    ImGui::PushStyleColor(ImGuiCol_Button, packed(v.accent));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, packed(v.accent));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, packed(v.accent));
    if (disabled) ImGui::BeginDisabled();
    bool clicked = ImGui::Button(label.c_str(), primary_size(ui, label));
    if (disabled) ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    // ImGui reports no hover for a disabled item unless asked, so the flag lets the probe show it.
    ui.probes().record({std::move(name), ui::Role::Button, std::move(label), item_rect(), !disabled,
                        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled), ImGui::IsItemActive()});
    ImGui::PopID();
    return clicked && !disabled;
}

bool sized_tool_button(Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip,
                       const ToolButtonSpec& spec) {
    ui.fonts().add_text(icon);
    ui.fonts().add_text(tooltip);
    std::string name(id);
    // Read before the button is submitted, because it looks at the flags meant for the next item.
    bool disabled = region_disabled();
    ImVec2 size(ui.px(spec.width), ui.px(spec.height));
    bool clicked = ImGui::InvisibleButton(name.c_str(), size);
    bool hovered = ImGui::IsItemHovered();
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const auto& v = ui.visuals();
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (spec.selected) list->AddRectFilled(min, max, packed(accent_at(ui, 16)), ui.px(8));
    else if (hovered && !disabled) list->AddRectFilled(min, max, packed(v.hovered.weak_fill), ui.px(8));
    // Disabled wins over selected here: a disabled selected button keeps its tinted background but
    // shows a weak glyph.
    ImU32 colour = disabled ? packed(v.weak_text) : spec.selected ? packed(v.accent) : packed(v.text);
    if (ImFont* font = ui.font(ui::Family::Proportional, spec.glyph_points)) {
        // Measured in the glyph's own font and centred: a glyph 18 wide in a button from x 10 to
        // 44 starts at (10 + 44 - 18) / 2 = 18.
        ImVec2 glyph = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, icon.data(), icon.data() + icon.size());
        ImVec2 at((min.x + max.x - glyph.x) / 2, (min.y + max.y - glyph.y) / 2);
        list->AddText(font, font->FontSize, at, colour, icon.data(), icon.data() + icon.size());
    }
    if (hovered && !disabled && !tooltip.empty()) {
        std::string tip(tooltip);
        // The text goes in as an argument, so a percent sign in a tooltip is not read as a format.
        ImGui::SetTooltip("%s", tip.c_str());
    }
    ui::Probe probe{std::move(name), ui::Role::Button, std::string(icon), item_rect(), !disabled, hovered,
                    ImGui::IsItemActive()};
    probe.selected = spec.selected;
    ui.probes().record(std::move(probe));
    return clicked && !disabled;
}

bool tool_button(Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip, bool selected) {
    return sized_tool_button(ui, id, icon, tooltip, {selected, 34, 34, 18});
}

void hint(Ui& ui, std::string_view id, std::string_view text) {
    ui::text_block(ui, id, text, {.points = ui::text_size::small, .colour = packed(ui.visuals().weak_text)});
}

void weak_status(Ui& ui, std::string_view id, std::string_view text) {
    ImGui::AlignTextToFramePadding();
    styled_label(ui, id, text, ui::Family::Proportional, ui::text_size::body, packed(ui.visuals().weak_text));
}

void section_title(Ui& ui, std::string_view id, std::string_view text) {
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    styled_label(ui, id, text, ui::Family::Strong, 16, packed(ui.visuals().text));
}

namespace {
// The label's text with the id after "##", so a relabelled item keeps its ImGui id.
std::string with_id(std::string_view label, std::string_view id) {
    std::string text(label);
    text += "##";
    text += id;
    return text;
}
} // namespace

bool check_box(Ui& ui, std::string_view id, std::string_view label, bool& value) {
    ui.fonts().add_text(label);
    // The named object lives to the end of the function; a temporary would be gone before the
    // check box is drawn.
    const theme::ControlOutline outline(ui);
    const bool changed = ImGui::Checkbox(with_id(label, id).c_str(), &value);
    // ImGui has already flipped value on a click, so the probe records the new state.
    ui.probes().record({std::string(id), ui::Role::Checkbox, std::string(label), item_rect(), !region_disabled(),
                        ImGui::IsItemHovered(), ImGui::IsItemActive(), value});
    return changed;
}

// ImGui does not change active; the choice is the caller's to update after a true result, so the
// probe of the click frame still shows the old state.
bool radio_button(Ui& ui, std::string_view id, std::string_view label, bool active) {
    ui.fonts().add_text(label);
    const theme::ControlOutline outline(ui);
    const bool clicked = ImGui::RadioButton(with_id(label, id).c_str(), active);
    ui.probes().record({std::string(id), ui::Role::Checkbox, std::string(label), item_rect(), !region_disabled(),
                        ImGui::IsItemHovered(), ImGui::IsItemActive(), active});
    return clicked;
}

void heading(Ui& ui, std::string_view id, std::string_view icon, std::string_view title, std::string_view subtitle) {
    std::string base(id);
    const auto& v = ui.visuals();
    // The outer group makes the whole heading one item. The inner one starts to the right of the
    // glyph, so the subtitle lines up under the title and not at the window's left edge.
    ImGui::BeginGroup();
    styled_label(ui, base + ".icon", icon, ui::Family::Proportional, 26, packed(v.accent));
    ImGui::SameLine();
    ImGui::BeginGroup();
    styled_label(ui, base + ".title", title, ui::Family::Strong, ui::text_size::heading, packed(v.strong_text));
    // A long subtitle wraps in the room beside the glyph.
    if (!subtitle.empty())
        ui::text_block(ui, base + ".subtitle", subtitle, {.colour = packed(v.weak_text)});
    ImGui::EndGroup();
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, ui.px(12)));
}

std::optional<std::size_t> tab_bar(Ui& ui, std::string_view id, const std::vector<Tab>& tabs, std::size_t current) {
    std::optional<std::size_t> chosen;
    const auto& v = ui.visuals();
    std::string base(id);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(4), ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginGroup();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        std::string label = icon_text(tabs[i].icon, tabs[i].label);
        ui.fonts().add_text(label);
        bool is_current = i == current;
        ImGui::PushStyleColor(ImGuiCol_Text, is_current ? packed(v.accent) : packed(v.text));
        ImGui::PushStyleColor(ImGuiCol_Button, is_current ? packed(accent_at(ui, 12)) : IM_COL32(0, 0, 0, 0));
        // The index is part of the id, so tabs with the same label stay apart: with the base
        // "tabs" the second one is "tabs.1".
        std::string name = base + "." + std::to_string(i);
        ImGui::PushID(name.c_str());
        ImVec2 text = ImGui::CalcTextSize(label.c_str());
        ImVec2 padding = ImGui::GetStyle().FramePadding;
        bool clicked = ImGui::Button(label.c_str(), ImVec2(0, std::max(ui.px(32), text.y + 2 * padding.y)));
        ui::Probe probe{name, ui::Role::Button, label, item_rect(), true, ImGui::IsItemHovered(), ImGui::IsItemActive()};
        probe.selected = is_current;
        ui.probes().record(std::move(probe));
        ImGui::PopID();
        ImGui::PopStyleColor(2);
        if (clicked && !is_current) chosen = i;
        else if (clicked) chosen.reset();
    }
    if (tabs.empty()) ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    return chosen;
}

void usage_bar(Ui& ui, std::string_view id, float width, float fraction, ui::Premultiplied fill) {
    std::string name(id);
    ImVec2 size(ui.px(width), ui.px(8));
    ImGui::Dummy(size);
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(min, max, packed(ui.visuals().inactive.weak_fill), ui.px(4));
    // Starts with no width, so at fraction 0 the fill probe is still recorded, as an empty
    // rectangle.
    ui::ProbeRect filled{min.x, min.y, min.x, max.y};
    if (fraction > 0) {
        // At one pixel per point, a width of 200 and a fraction of 0.01 give 2, which is raised to
        // 8 so that both rounded ends of radius 4 fit.
        float w = std::max(fraction * size.x, ui.px(8));
        filled.x1 = min.x + w;
        list->AddRectFilled(min, ImVec2(min.x + w, max.y), packed(fill), ui.px(4));
    }
    ui.probes().record({name, ui::Role::Panel, {}, item_rect()});
    ui.probes().record({name + ".fill", ui::Role::Panel, {}, filled});
}

void toolbar_separator(Ui& ui, std::string_view id) {
    ImGui::Dummy(ImVec2(ui.px(9), ui.px(24)));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const auto& border = ui.visuals().noninteractive.border;
    // Rounding down keeps the line at the same place within a pixel wherever the area starts: 10
    // to 19 gives 14.5, and so does 10.4 to 19.4.
    float x = std::floor((min.x + max.x) / 2) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), packed(border.colour), ui.px(border.width));
    ui.probes().record({std::string(id), ui::Role::Panel, {}, item_rect()});
}

} // namespace app::widgets
