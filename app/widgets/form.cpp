/*
 * Draws the controls of a form on top of ImGui: labels, a text box, links, buttons, a divider and
 * a segmented switch. A call handles input, paints and reports the result for this frame only,
 * while lasting state such as the text, the reveal flag or the selected segment stays with the
 * caller. The controls record probes with their id and rectangle as they go. field_label works
 * through label_at, primary_wide through wide, and text_field hands its spec to keep_to_limit,
 * which ImGui calls during editing.
 */
#include "app/widgets/form.hpp"

#include <algorithm>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::form {
namespace {

constexpr ImU32 error_red = IM_COL32(0xDC, 0x26, 0x26, 255);
constexpr ImU32 button_blue = IM_COL32(0x25, 0x63, 0xEB, 255);
constexpr ImU32 white = IM_COL32(255, 255, 255, 255);

using core::text::utf8::length;

// Refuses a typed character past the limit; cuts a paste, which arrives in
// one piece, back to it inside the editor so the two never disagree.
int keep_to_limit(ImGuiInputTextCallbackData* data) {
    // text_field passes the address of its spec as user data; the callback runs inside that same
    // InputText call, so the spec is still alive.
    const auto* spec = static_cast<const TextFieldSpec*>(data->UserData);
    // Without a limit every event is accepted. In the character filter, a return of 1 drops the
    // character and 0 lets it in.
    if (!spec->max_chars)
        return 0;
    // A character filter sees no buffer: the caller's text is last frame's.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter)
        return length(spec->text) >= *spec->max_chars ? 1 : 0;
    // The edit event comes with the buffer already changed. With a limit of 10 and 8 ASCII
    // characters present, a paste of 5 passes the filter, since 8 is below 10 for each of them;
    // the buffer then holds 13, `keep` is 10 and DeleteChars(10, 3) removes the rest. `keep` is a
    // byte offset, as DeleteChars expects.
    std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (auto keep = core::text::utf8::advance(text, 0, *spec->max_chars); keep < text.size())
        data->DeleteChars(static_cast<int>(keep), static_cast<int>(text.size() - keep));
    return 0;
}

void label_at(Ui& ui, std::string_view id, std::string_view text, ui::Family family, float points, ImU32 colour) {
    ui.fonts().add_text(text);
    ImFont* font = font_at(ui, family, points);
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // The end pointer is passed because a string_view need not be null-terminated.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // item_rect must follow the text directly, as it describes the last item.
    ui.probes().record({std::string(id), ui::Role::Text, std::string(text), item_rect()});
}

} // namespace

// With an item spacing of 4 at scale 1, the step after the label is 2, which makes the 6.
void field_label(Ui& ui, std::string_view id, std::string_view text) {
    label_at(ui, id, text, ui::Family::Proportional, 13, packed(ui.visuals().strong_text));
    // The label's own spacing follows; what is left makes 6 pt.
    move_down(ui.px(6) - ImGui::GetStyle().ItemSpacing.y);
}

// The box is reserved first as one empty item, and the input, border and reveal button are then
// laid over it. InputText edits the caller's string through spec.text, even though the spec itself
// is const.
FieldResponse text_field(Ui& ui, std::string_view id, const TextFieldSpec& spec) {
    const auto& v = ui.visuals();
    ui.fonts().add_text(spec.text);
    ui.fonts().add_text(spec.hint);
    std::string name(id);
    ImGui::PushID(name.c_str());
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 size(ImGui::GetContentRegionAvail().x, ui.px(40));
    ImGui::Dummy(size);
    // The position below the box, restored at the end so that nothing laid over it shifts the
    // layout.
    ImVec2 after = ImGui::GetCursorScreenPos();
    ImVec2 box_max(origin.x + size.x, origin.y + size.y);

    // At scale 1 a box 300 wide with a reveal button leaves 300 - 12 - 44 = 244 for the text,
    // which ends at 256; the button spans 262 to 294, so the two never overlap.
    float right_inset = ui.px(spec.reveal ? 44 : 12);
    float inner_width = std::max(1.0f, size.x - ui.px(12) - right_inset);
    ImFont* font = spec.monospace ? font_at(ui, ui::Family::Monospace, 18) : ImGui::GetFont();
    ImGui::PushFont(font);
    // ImGui makes a one-line input as tall as its font plus twice this padding. A font of 18 in a
    // box of 40 gets 11 above and below, so the click area fills the box and the text is centred.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, std::max(0.0f, (size.y - font->FontSize) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    // ImGui's own background and border are switched off here, because the border is drawn by hand
    // below.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + ui.px(12), origin.y));
    ImGui::SetNextItemWidth(inner_width);
    // Both events are needed: the filter sees single characters, the edit event sees the whole
    // buffer.
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit;
    // `reveal` is optional: without it the field shows plain text, and with it the text is masked
    // while the flag is false.
    if (spec.reveal && !*spec.reveal)
        flags |= ImGuiInputTextFlags_Password;
    FieldResponse response;
    response.changed = ImGui::InputTextWithHint("##text", std::string(spec.hint).c_str(), &spec.text, flags,
                                                keep_to_limit, const_cast<TextFieldSpec*>(&spec));
    // These queries are about the last item, so they have to be read before the reveal button
    // becomes that item.
    response.focused = ImGui::IsItemActive();
    response.lost_focus = ImGui::IsItemDeactivated();
    bool hovered = ImGui::IsItemHovered();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGui::PopFont();

    ImDrawList* list = ImGui::GetWindowDrawList();
    // The outline is moved in by half its thickness, so the thicker focused one grows inwards and
    // stays within the box.
    float stroke = ui.px(response.focused ? 2 : 1);
    ImU32 colour = response.focused ? packed(v.accent) : hovered ? packed(v.hovered.border.colour)
                                                                 : packed(v.noninteractive.border.colour);
    list->AddRect(ImVec2(origin.x + stroke / 2, origin.y + stroke / 2),
                  ImVec2(box_max.x - stroke / 2, box_max.y - stroke / 2), colour, ui.px(8), 0, stroke);
    // While the text is masked the probe gets an empty string, so the hidden content is not
    // recorded there.
    ui::Probe probe{name, ui::Role::TextField, spec.reveal && !*spec.reveal ? std::string() : spec.text,
                    rect_of(origin, box_max)};
    probe.focused = response.focused;
    probe.hovered = hovered;
    ui.probes().record(std::move(probe));

    if (spec.reveal) {
        ImVec2 min(box_max.x - ui.px(38), origin.y);
        ImVec2 max(box_max.x - ui.px(6), box_max.y);
        ImGui::SetCursorScreenPos(min);
        // The flag flips after the input has been drawn: the icon below changes at once, the
        // masking from the next frame on.
        if (ImGui::InvisibleButton("reveal", ImVec2(max.x - min.x, max.y - min.y)))
            *spec.reveal = !*spec.reveal;
        std::string icon = glyph(*spec.reveal ? 0xE224 : 0xE220);
        ui.fonts().add_text(icon);
        ImFont* icons = font_at(ui, ui::Family::Proportional, 18);
        ImVec2 g = text_size(icons, icon);
        draw_text(icons, ImVec2((min.x + max.x - g.x) / 2, (min.y + max.y - g.y) / 2), packed(v.weak_text), icon);
        ui.probes().record({name + ".reveal", ui::Role::Button, icon, rect_of(min, max)});
    }
    ImGui::SetCursorScreenPos(after);
    ImGui::PopID();
    return response;
}

void error_text(Ui& ui, std::string_view id, std::string_view message) {
    std::string text = glyph(0xE4E2) + "  " + std::string(message);
    ui::text_block(ui, id, text, {.points = ui::text_size::small, .colour = error_red});
}

bool small_link(Ui& ui, std::string_view id, std::string_view text) {
    ui.fonts().add_text(text);
    std::string name(id);
    ImFont* font = font_at(ui, ui::Family::Proportional, ui::text_size::small);
    ImVec2 size = text_size(font, text);
    ImVec2 at = ImGui::GetCursorScreenPos();
    // ImGui asserts on an invisible button of zero width, which an empty text would ask for, hence
    // the minimum of 1. The text itself is painted over the button afterwards at the saved
    // position.
    bool clicked = ImGui::InvisibleButton(name.c_str(), ImVec2(std::max(size.x, 1.0f), size.y));
    bool hovered = ImGui::IsItemHovered();
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw_text(font, at, packed(ui.visuals().accent), text);
    ui.probes().record({std::move(name), ui::Role::Button, std::string(text), item_rect(), true, hovered});
    return clicked;
}

// The same fill is pushed for the normal, hovered and pressed states, so the button keeps its
// colour under the mouse. What is pushed here must match the pops below: four colours, one style
// variable, one font and one id.
bool wide(Ui& ui, std::string_view id, const WideButton& button, bool enabled) {
    ui.fonts().add_text(button.text);
    std::string name(id);
    ImGui::PushID(name.c_str());
    // A null font stands for the current one; it is pushed anyway so that PopFont always has its
    // partner.
    ImGui::PushFont(button.font ? button.font : ImGui::GetFont());
    ImGui::PushStyleColor(ImGuiCol_Text, button.text_colour);
    ImGui::PushStyleColor(ImGuiCol_Button, button.fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, button.fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, button.fill);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, ui.px(button.rounding));
    if (!enabled)
        ImGui::BeginDisabled();
    // `min_height` is a floor: with 44 at scale 1, a font of 16 and a padding of 6 need only 28
    // and get 44, while a larger font makes the button grow.
    float height = std::max(ui.px(button.min_height), ImGui::GetFontSize() + 2 * ImGui::GetStyle().FramePadding.y);
    bool clicked = ImGui::Button(button.text.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, height));
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    // ImGui reports a disabled item as not hovered unless asked otherwise, so the flag lets the
    // probe show the mouse over a disabled button as well.
    ui.probes().record({std::move(name), ui::Role::Button, button.text, item_rect(), enabled,
                        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled), ImGui::IsItemActive()});
    ImGui::PopID();
    return clicked && enabled;
}

// `busy` puts a glyph before the text and blocks clicks even when `enabled` is true.
bool primary_wide(Ui& ui, std::string_view id, std::string_view text, float points, bool enabled, bool busy) {
    WideButton button{busy ? glyph(0xEB44) + "  " + std::string(text) : std::string(text), theme::strong_font(ui, points),
                      button_blue, white};
    // Asks for another frame in each busy frame, so drawing goes on without any input from the
    // user.
    if (busy)
        ui.platform().request_repaint();
    return wide(ui, id, button, enabled && !busy);
}

// `width` is in unscaled units and is multiplied by the interface scale here. Only the resting
// fill is made transparent, so the theme's hover and pressed colours still show. The height of 40
// equals that of text_field.
bool outline_button(Ui& ui, std::string_view id, std::string_view text, float width) {
    ui.fonts().add_text(text);
    std::string name(id);
    const auto& v = ui.visuals();
    ImGui::PushID(name.c_str());
    ImGui::PushFont(font_at(ui, ui::Family::Proportional, ui::text_size::button));
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, packed(v.noninteractive.border.colour));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, ui.px(8));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, ui.px(std::max(1.0f, v.noninteractive.border.width)));
    std::string label(text);
    bool clicked = ImGui::Button(label.c_str(), ImVec2(ui.px(width), ui.px(40)));
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
    ImGui::PopFont();
    ui.probes().record({std::move(name), ui::Role::Button, std::move(label), item_rect(), true, ImGui::IsItemHovered(),
                        ImGui::IsItemActive()});
    ImGui::PopID();
    return clicked;
}

// The word is centred between two lines. Over a width of 300 starting at 0, a word 40 wide gives a
// gap of 20 + 12 = 32 to each side of 150, so the lines run from 0 to 118 and from 182 to 300.
void divider(Ui& ui, std::string_view id, std::string_view word) {
    ui.fonts().add_text(word);
    const auto& v = ui.visuals();
    ImFont* font = font_at(ui, ui::Family::Proportional, ui::text_size::small);
    ImVec2 size = text_size(font, word);
    // The font size is the minimum height, so the divider keeps its height with an empty word; a
    // gap of 12 to each side of the centre then remains.
    ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, std::max(size.y, font->FontSize)));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    float centre_x = (min.x + max.x) / 2, centre_y = (min.y + max.y) / 2;
    float gap = size.x / 2 + ui.px(12);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImU32 line = packed(v.noninteractive.border.colour);
    list->AddLine(ImVec2(min.x, centre_y), ImVec2(centre_x - gap, centre_y), line, ui.px(1));
    list->AddLine(ImVec2(centre_x + gap, centre_y), ImVec2(max.x, centre_y), line, ui.px(1));
    if (!word.empty())
        draw_text(font, ImVec2(centre_x - size.x / 2, centre_y - size.y / 2), packed(v.weak_text), word);
    std::string name(id);
    ui.probes().record({name, ui::Role::Panel, std::string(word), item_rect()});
    // A second probe covers just the opening between the lines, over the full height of the item.
    ui.probes().record({name + ".gap", ui::Role::Panel, {}, {centre_x - gap, min.y, centre_x + gap, max.y}});
}

// Only reports the click; the highlight moves once the caller passes the new index as `selected`.
// A click on the segment already selected is reported too.
std::optional<std::size_t> segmented(Ui& ui, std::string_view id, const std::vector<std::string>& labels,
                                     std::size_t selected) {
    const auto& v = ui.visuals();
    std::string name(id);
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 size(ImGui::GetContentRegionAvail().x, ui.px(36));
    ImGui::Dummy(size);
    ImVec2 after = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), packed(v.inactive.weak_fill), ui.px(10));
    ui.probes().record({name, ui::Role::Panel, {}, rect_of(origin, ImVec2(origin.x + size.x, origin.y + size.y))});
    std::optional<std::size_t> clicked;
    // Leaves before the division by the number of labels. The empty track is already drawn, the
    // layout has moved past it, and no id has been pushed that would need a pop.
    if (labels.empty())
        return clicked;
    // A margin of 3 on either side is taken off first: 306 wide with three labels gives 100 each,
    // and the second segment starts at 103. Vertically, 3 + 30 + 3 fills the track's 36.
    float width = (size.x - ui.px(6)) / static_cast<float>(labels.size());
    ImGui::PushID(name.c_str());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        ui.fonts().add_text(labels[i]);
        ImVec2 min(origin.x + ui.px(3) + static_cast<float>(i) * width, origin.y + ui.px(3));
        ImVec2 max(min.x + width, min.y + ui.px(30));
        ImGui::SetCursorScreenPos(min);
        ImGui::PushID("segment");
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("##s", ImVec2(std::max(width, 1.0f), max.y - min.y)))
            clicked = i;
        bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        ImGui::PopID();
        if (hovered)
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // An index past the end matches no segment, so nothing is highlighted.
        bool is_selected = i == selected;
        if (is_selected) {
            list->AddRectFilled(min, max, packed(v.window_fill), ui.px(8));
            list->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                          packed(v.noninteractive.border.colour), ui.px(8), 0, ui.px(1));
        }
        // The font is chosen before measuring, since the strong one has other widths and the label
        // is centred by its measured size.
        ImFont* font = is_selected ? theme::strong_font(ui, 13) : font_at(ui, ui::Family::Proportional, 13);
        if (!font)
            font = ImGui::GetFont();
        ImU32 colour = is_selected || hovered ? packed(v.strong_text) : packed(v.weak_text);
        ImVec2 t = text_size(font, labels[i]);
        draw_text(font, ImVec2((min.x + max.x - t.x) / 2, (min.y + max.y - t.y) / 2), colour, labels[i]);
        ui::Probe probe{name + ".segment." + std::to_string(i), ui::Role::Button, labels[i], rect_of(min, max), true,
                        hovered};
        probe.selected = is_selected;
        ui.probes().record(std::move(probe));
    }
    ImGui::PopID();
    // Each segment moved the cursor to its own place; this returns it to just below the track.
    ImGui::SetCursorScreenPos(after);
    return clicked;
}

} // namespace app::widgets::form
