// The ribbon's frame: the tab strip, the body with its flow of groups, the
// button shapes every tab uses and the helpers of parts.hpp.
#include "app/editor/ribbon/ribbon.hpp"

#include <algorithm>
#include <cfloat>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/ribbon/numbers.hpp"
#include "app/editor/ribbon/parts.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/wrap.hpp"
#include "app/widgets/region.hpp"

namespace app::editor::ribbon {

namespace parts {
namespace {

// One open row or column. first stays true until place() has run once inside it, which is how the
// leading item escapes a SameLine.
struct Line {
    bool horizontal = false;
    bool first = true;
};
// The rows and columns being drawn, innermost last (UI thread only).
std::vector<Line> lines;
// Space between neighbours in a row, in screen pixels. body() overwrites it with the scaled 2 px
// before it draws a tab, so a change of scale is picked up on the next frame.
float gap = 2;

// Ties an entry in lines to a C++ scope, so it is popped on an early return or an exception too.
// Copying is off because the copy's destructor would pop a second entry.
struct LineScope {
    explicit LineScope(bool horizontal) { lines.push_back({horizontal, true}); }
    ~LineScope() { lines.pop_back(); }
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;
};

} // namespace

// Call this once before each item that should join the current row or column. With three buttons
// in a row, the first call only clears first and the next two call SameLine with gap. In a column,
// or with no line open, it does nothing and ImGui's normal flow puts the item underneath.
void place() {
    if (lines.empty() || !lines.back().horizontal)
        return;
    if (!lines.back().first)
        ImGui::SameLine(0, gap);
    lines.back().first = false;
}

// Reads the flags in force for items submitted now, as set by BeginDisabled, and not those of the
// last item. Ask while still inside the same BeginDisabled block as the item.
bool disabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

// The rectangle, hover and active state are those of ImGui's last item, so call this before
// another item is submitted. For a text field, being active means being edited, hence focused; a
// button that is held down reports active but not focused.
void record(ui::Ui& ui, std::string_view id, ui::Role role, std::string label, bool selected) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui::Probe probe{std::string(id), role, std::move(label), {min.x, min.y, max.x, max.y}, !disabled(),
                    ImGui::IsItemHovered(), ImGui::IsItemActive()};
    probe.selected = selected;
    probe.focused = role == ui::Role::TextField && ImGui::IsItemActive();
    ui.probes().record(std::move(probe));
}

std::string glyph(char32_t code_point) { return widgets::glyph(code_point); }

ImU32 accent(const ui::Ui& ui, int percent) { return widgets::packed(widgets::accent_at(ui, percent)); }
ImU32 text_colour(const ui::Ui& ui) { return widgets::packed(ui.visuals().text); }
ImU32 weak_colour(const ui::Ui& ui) { return widgets::packed(ui.visuals().weak_text); }

// Imitates italics by shearing the vertices that AddText has just appended. Each one moves by a
// fifth of its height above the baseline: 10 px above goes 2 px right, 5 px below goes 1 px left.
// Starting at the old buffer size leaves shapes drawn earlier untouched.
void slanted_text(ImDrawList& list, ImFont* font, ImVec2 at, ImU32 colour, std::string_view text) {
    const int start = list.VtxBuffer.Size;
    list.AddText(font, font->FontSize, at, colour, text.data(), text.data() + text.size());
    const float baseline = at.y + font->Ascent;
    for (int i = start; i < list.VtxBuffer.Size; ++i)
        list.VtxBuffer[i].pos.x += (baseline - list.VtxBuffer[i].pos.y) * 0.2f;
}

// Returns the text unchanged when it fits, else a prefix ending on a whole UTF-8 character plus an
// ellipsis. If the prefix shrinks to nothing, the ellipsis alone comes back, even when that is
// wider than width.
std::string fit_text(ImFont* font, std::string_view text, float width) {
    const auto measure = [font](std::string_view s) {
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
    };
    if (measure(text) <= width)
        return std::string(text);
    std::string cut(text);
    while (!cut.empty()) {
        do
            cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        if (!cut.empty()) {
            // A lead byte left alone was the start of the character just dropped.
            if (static_cast<unsigned char>(cut.back()) >= 0xC0)
                cut.pop_back();
        }
        if (measure(cut + "\u2026") <= width)
            break;
    }
    return cut + "\u2026";
}

// Call it on every frame directly after the button that opens the menu, since the popup is placed
// under the last item. Pair it with end_menu() only when it returned true.
bool begin_menu(ui::Ui& ui, std::string_view id, bool clicked, float width) {
    return popup_menu(ui, id, clicked, width);
}

// The click test has to run before EndPopup(), while the popup is still the current window. The
// family picker ends its popup without this function, so a click in its search field does not
// close it.
void end_menu() {
    close_on_click();
    ImGui::EndPopup();
}

} // namespace parts

namespace {

using parts::glyph;

struct Scope {
    explicit Scope(bool horizontal) : line(horizontal) {}
    parts::LineScope line;
};

} // namespace

// A Command takes its number from rich::tag; the other alternatives get 31 plus their index, so
// the one at index 1 becomes 32. Reordering the variant therefore changes these numbers.
std::uint8_t tag(const RibbonAction& action) {
    if (const auto* command = std::get_if<Command>(&action))
        return rich::tag(*command);
    return static_cast<std::uint8_t>(31 + action.index());
}

// Swaps the part before the first dot for "ribbon": "editor.tab_home" becomes "ribbon.tab_home". A
// key without a dot is kept whole. Two keys that differ only in that first part would get the same
// id.
std::string control_id(std::string_view key) {
    const auto dot = key.find('.');
    return "ribbon." + std::string(dot == std::string_view::npos ? key : key.substr(dot + 1));
}

// Index 0 names the Command alternative outright, so no converting constructor has to choose
// between the variant's types.
void Bar::push_command(Command command) {
    actions.emplace_back(std::in_place_index<0>, std::move(command));
}

void Bar::push_action(RibbonAction action) { actions.push_back(std::move(action)); }

std::string Bar::t(std::string_view key) const { return std::string(i18n.t(key)); }

// Without a combination the result equals t(key). big_button compares the two to decide whether a
// tooltip would add anything to the label.
std::string Bar::tip(const i18n::I18n& i18n, std::string_view key,
                     const std::optional<shortcuts::Combination>& combination) {
    std::string text(i18n.t(key));
    if (combination)
        text += " (" + shortcuts::text(*combination) + ")";
    return text;
}

// Draws an icon button and, when it is clicked, only queues the command; nothing is carried out
// while the ribbon is being drawn. The shortcut is looked up from the command itself, which must
// happen before the command is moved into the queue.
void Bar::command(ui::Ui& ui, std::string_view icon, std::string_view key, bool selected, Command command) {
    parts::place();
    const std::string tooltip = tip(i18n, key, shortcuts::shortcut_for(command));
    if (widgets::sized_tool_button(ui, control_id(key), icon, tooltip, {selected, 30, 30, 17}))
        push(std::move(command));
}

bool Bar::big(ui::Ui& ui, std::string_view icon, std::string_view key, bool selected) {
    return big_with(ui, icon, key, selected, std::nullopt, false);
}

bool Bar::big_menu(ui::Ui& ui, std::string_view icon, std::string_view key) {
    return big_with(ui, icon, key, false, std::nullopt, true);
}

bool Bar::big_with(ui::Ui& ui, std::string_view icon, std::string_view key, bool selected,
                   const std::optional<shortcuts::Combination>& combination, bool menu) {
    return big_button(ui, control_id(key), icon, t(key), tip(i18n, key, combination), selected, compact, menu);
}

// Draws a tall button by hand over an InvisibleButton: the icon with the wrapped label below it,
// or the icon alone when compact. It asks parts::disabled() itself, because hand-drawn shapes
// choose their own colours and do not follow the item's state.
bool big_button(ui::Ui& ui, std::string_view id, std::string_view icon, std::string_view label,
                std::string_view tooltip, bool selected, bool compact, bool menu) {
    parts::place();
    std::string text(label);
    if (menu)
        text += " " + glyph(parts::caret_down);
    ui.fonts().add_text(text);
    ui.fonts().add_text(icon);
    ui.fonts().add_text(tooltip);
    ImFont* font = ui.font(ui::Family::Proportional, 11.5f);
    const auto measure = [font](std::string_view s) {
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
    };
    std::vector<std::string> rows;
    float widest = 0;
    if (!compact) {
        rows = ui::wrap_text(text, ui.px(92), 0, measure).rows;
        for (const auto& r : rows)
            widest = std::max(widest, measure(r));
    }
    // At scale 1, a widest row of 30 px gives 42, raised to 50, and a row of 92 px gives exactly
    // the upper bound of 104. Compact buttons measure no rows and have a fixed width.
    const float width = compact ? ui.px(40) : std::clamp(widest + ui.px(12), ui.px(50), ui.px(104));
    const bool clicked = ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(width, ui.px(62)));
    const bool off = parts::disabled();
    const bool hovered = ImGui::IsItemHovered() && !off;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    if (selected)
        list.AddRectFilled(min, max, parts::accent(ui, 16), ui.px(8));
    else if (hovered)
        list.AddRectFilled(min, max, widgets::packed(ui.visuals().hovered.weak_fill), ui.px(8));
    // Disabled is tested before selected, so a selected button that is switched off still looks
    // weak.
    const ImU32 colour = off ? parts::weak_colour(ui) : selected ? parts::accent(ui) : parts::text_colour(ui);
    if (ImFont* icons = ui.font(ui::Family::Proportional, 22)) {
        const ImVec2 size = icons->CalcTextSizeA(icons->FontSize, FLT_MAX, 0, icon.data(), icon.data() + icon.size());
        // Without rows the icon is centred in the whole button. Otherwise its centre sits 16 px
        // below the top, which leaves the space from 30 px down to the label.
        const float centre_y = compact ? (min.y + max.y) / 2 : min.y + ui.px(16);
        list.AddText(icons, icons->FontSize, ImVec2(std::floor((min.x + max.x - size.x) / 2), std::floor(centre_y - size.y / 2)),
                     colour, icon.data(), icon.data() + icon.size());
    }
    float y = min.y + ui.px(30);
    for (const auto& r : rows) {
        const float w = measure(r);
        list.AddText(font, font->FontSize, ImVec2(std::floor((min.x + max.x - w) / 2), y), colour, r.c_str());
        y += font->FontSize;
    }
    // A full-size button already shows its label, so the tooltip appears only if it says more,
    // such as a shortcut. A compact button has no visible label and gets the tooltip each time it
    // is hovered.
    if (hovered && (compact || tooltip != label)) {
        const std::string tip(tooltip);
        ImGui::SetTooltip("%s", tip.c_str());
    }
    parts::record(ui, id, ui::Role::Button, std::string(label), selected);
    return clicked && !off;
}

bool small(ui::Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip, bool selected) {
    parts::place();
    return widgets::sized_tool_button(ui, id, icon, tooltip, {selected, 30, 30, 17});
}

// Returns true on each frame the popup is open, and the caller must then call EndPopup(). The
// position comes from the last item's rectangle, so the opening button has to be that item. With
// width 0 ImGui sizes the popup to its contents; with a positive width only the height is
// automatic.
bool popup_menu(ui::Ui& ui, std::string_view id, bool clicked, float width) {
    const std::string name(id);
    if (clicked)
        ImGui::OpenPopup(name.c_str());
    // Leaving here keeps the position and size below from being set for a popup that is not open.
    if (!ImGui::IsPopupOpen(name.c_str()))
        return false;
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
    if (width > 0)
        ImGui::SetNextWindowSize(ImVec2(ui.px(width), 0));
    return ImGui::BeginPopup(name.c_str());
}

void close_on_click() {
    // On the release, the item that was pressed can still be active, and that would normally block
    // the hover test; the second flag lifts this. ChildWindows makes a release inside a scrolling
    // list count as well. Any left release over the popup closes it, whether or not it hit an
    // entry.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        ImGui::CloseCurrentPopup();
}

void row(ui::Ui&, const std::function<void()>& contents) {
    // place() comes before the new scope, so the whole group joins the enclosing row or column as
    // one item. Inside the scope, place() works on the new row, which ends before EndGroup() turns
    // it into that single item.
    parts::place();
    ImGui::BeginGroup();
    {
        Scope scope(true);
        contents();
    }
    ImGui::EndGroup();
}

// Works like row(), but its scope makes place() do nothing, so the contents stack. A row inside it
// starts on a new line of the column.
void column(ui::Ui&, const std::function<void()>& contents) {
    parts::place();
    ImGui::BeginGroup();
    {
        Scope scope(false);
        contents();
    }
    ImGui::EndGroup();
}

// Lays out one titled group and wraps it when the row is full. A group's width is known only after
// it is drawn, so the wrap test uses the width stored on an earlier frame. The caller's contents
// run inside a column scope.
void Flow::group(ui::Ui& ui, Bar& bar, std::string_view title_key, const std::function<void()>& contents) {
    const std::string title = bar.t(title_key);
    ImGui::PushID("ribbon-group");
    const ImGuiID id = ImGui::GetID(title.c_str());
    ImGui::PopID();
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    // -1 means this title has not been drawn yet. Such a group stays on the current row, and the
    // width stored at the end lets the next frame decide.
    const float remembered = storage.GetFloat(id, -1.0f);
    const float height = ui.px(compact ? 62 : 78);
    const float spacing = ui.px(6);
    if (!first) {
        const float left = last_right + spacing;
        // Example at scale 1: with last_right 700 and right 900, 194 px remain after the spacing.
        // A group remembered as 200 px needs 209 with the divider, so it wraps; one of 150 px
        // needs 159 and stays.
        if (remembered >= 0 && remembered + ui.px(9) > right - left) {
            first = true;  // the row ends: the group begins the next one
        } else {
            ImGui::SameLine(0, spacing);
            ImGui::Dummy(ImVec2(ui.px(9), height));
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            const auto& stroke = ui.visuals().noninteractive.border;
            // The half pixel puts the line on pixel centres, which keeps a 1 px divider sharp.
            const float x = std::floor((min.x + max.x) / 2) + 0.5f;
            ImGui::GetWindowDrawList()->AddLine(ImVec2(x, min.y + ui.px(6)), ImVec2(x, max.y - ui.px(6)),
                                                widgets::packed(stroke.colour), std::max(stroke.width, 1.0f));
            ImGui::SameLine(0, spacing);
        }
    }
    first = false;

    ImFont* title_font = ui.font(ui::Family::Proportional, 11);
    ui.fonts().add_text(title);
    const float title_width =
        compact ? 0 : title_font->CalcTextSizeA(title_font->FontSize, FLT_MAX, 0, title.c_str()).x;
    // A group narrower than its title is widened to hold it with 8 px to spare; compact groups
    // show no title and need no minimum.
    const float min_width = compact ? 0 : title_width + ui.px(8);
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(2), ui.px(2)));
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    {
        Scope scope(false);
        contents();
    }
    ImGui::EndGroup();
    const ImVec2 drawn = ImGui::GetItemRectSize();
    const float width = std::max(drawn.x, min_width);
    // The contents' room: at least 62 px tall and the title's width.
    ImGui::SetCursorScreenPos(top);
    // The cursor has gone back to the top, so this empty item lies over the contents and reserves
    // their space. The title then starts at the same height in groups whose contents are at most
    // 62 px tall.
    ImGui::Dummy(ImVec2(width, std::max(drawn.y, ui.px(62))));
    if (!compact) {
        ImGui::Dummy(ImVec2(width, ui.px(16)));
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddText(
            title_font, title_font->FontSize,
            ImVec2(std::floor((min.x + max.x - title_width) / 2), std::floor((min.y + max.y - title_font->FontSize) / 2)),
            parts::weak_colour(ui), title.c_str());
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // Measured on the outer group, so the title and minimum width are included. The next frame's
    // wrap test reads this value, and last_right is where the next group's divider starts from.
    storage.SetFloat(id, max.x - min.x);
    last_right = max.x;
    ui.probes().record({control_id(title_key), ui::Role::Panel, title,
                        {min.x, min.y, max.x, max.y}});
}

// The position in keys is cast straight to RibbonTab, so both must keep the same order. Table has
// to stay last, because leaving a table only shortens the loop from 6 to 5.
void Ribbon::tabs(ui::Ui& ui, const i18n::I18n& i18n, bool in_table) {
    static constexpr std::array<std::string_view, 6> keys{"editor.tab_home",   "editor.tab_insert", "editor.tab_layout",
                                                          "editor.tab_review", "editor.tab_view",   "editor.tab_table"};
    // When the caret has left the table, its tab is no longer drawn, so the selection falls back
    // to Home before anything uses it.
    if (!in_table && tab == RibbonTab::Table)
        tab = RibbonTab::Home;
    const std::size_t count = in_table ? 6 : 5;
    // A click changes tab in the middle of the loop. Comparing with this copy keeps the highlight
    // on one tab for the whole frame; the new tab is marked on the next one.
    const RibbonTab shown = tab;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            ImGui::SameLine(0, ui.px(2));
        const std::string label(i18n.t(keys[i]));
        ui.fonts().add_text(label);
        const bool selected = shown == static_cast<RibbonTab>(i);
        ImFont* font = selected ? theme::strong_font(ui, ui::text_size::button)
                                : ui.font(ui::Family::Proportional, ui::text_size::button);
        const ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, label.c_str());
        const ImVec2 size(text.x + ui.px(16), std::max(ui.px(26), text.y + ui.px(8)));
        const std::string id = control_id(keys[i]);
        if (ImGui::InvisibleButton(id.c_str(), size))
            tab = static_cast<RibbonTab>(i);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImDrawList& list = *ImGui::GetWindowDrawList();
        if (ImGui::IsItemActive())
            list.AddRectFilled(min, max, widgets::packed(ui.visuals().active.weak_fill), ui.px(6));
        else if (ImGui::IsItemHovered())
            list.AddRectFilled(min, max, widgets::packed(ui.visuals().hovered.weak_fill), ui.px(6));
        // The table tab has the accent colour even when it is not selected, which makes it stand
        // out while it is offered.
        const bool accented = selected || i == static_cast<std::size_t>(RibbonTab::Table);
        list.AddText(font, font->FontSize,
                     ImVec2(std::floor(min.x + (size.x - text.x) / 2), std::floor(min.y + (size.y - text.y) / 2)),
                     accented ? parts::accent(ui) : parts::text_colour(ui), label.c_str());
        if (selected)
            list.AddLine(ImVec2(min.x + ui.px(6), max.y - ui.px(2)), ImVec2(max.x - ui.px(6), max.y - ui.px(2)),
                         parts::accent(ui), ui.px(2));
        parts::record(ui, id, ui::Role::Button, label, selected);
    }
}

// Draws the selected tab and hands back what the user asked for. The tab functions only queue
// actions in bar, and the caller gets the queue once all widgets are submitted.
std::vector<RibbonAction> Ribbon::body(ui::Ui& ui, const i18n::I18n& i18n, rich::RichEditor& editor,
                                       const SpellView& spell) {
    const float available = ImGui::GetContentRegionAvail().x;
    compact = is_compact(available);
    Bar bar{{}, i18n, compact};
    Flow flow;
    flow.compact = compact;
    // Screen x of the right edge. Flow compares it with item rectangles, which are in screen
    // coordinates too.
    flow.right = ImGui::GetCursorScreenPos().x + available;
    parts::gap = ui.px(2);
    // Pads framed widgets to the 30 px height of the tool buttons: a 14 px font gets 8 px above
    // and below. A font taller than 30 px gets no padding instead of a negative one.
    const float pad_y = std::max(0.0f, (ui.px(30) - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(6), ui.px(6)));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ui.px(8), pad_y));
    ImGui::BeginGroup();
    switch (tab) {
    case RibbonTab::Home: home(ui, bar, flow, editor); break;
    case RibbonTab::Insert: insert(ui, bar, flow, editor); break;
    case RibbonTab::Review: review_tab(ui, bar, flow, editor, spell); break;
    case RibbonTab::View: view_tab(ui, bar, flow, editor); break;
    case RibbonTab::Layout: layout_tab(ui, bar, flow, editor); break;
    case RibbonTab::Table: table_tab(ui, bar, flow, editor); break;
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar(2);
    // A member of a local is not moved implicitly on return, so without std::move the whole vector
    // would be copied.
    return std::move(bar.actions);
}

} // namespace app::editor::ribbon
