// The formula bar (name box and formula field) and the sheet tabs.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/sheet_editor/canvas.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {
namespace {

using ui::Key;

bool enter_pressed(ui::Ui& ui) { return ui.keys().pressed(Key::Enter) || ui.keys().pressed(Key::KeypadEnter); }

// Empty for text of blanks only; otherwise drops the blanks at both ends, so " B2 " gives "B2".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// Shows the selected range until the user types; name_draft then holds the typing between frames.
// Leaving the field drops the draft, and only Enter goes to the range, so Tab or a click elsewhere
// leaves the selection alone.
void SheetEditor::name_box(ui::Ui& ui, AppCtx& ctx) {
    std::string text = name_draft ? *name_draft : selection.range().a1();
    ui.fonts().add_text(text);
    ImGui::PushFont(font_at(ui, ui::Family::Monospace, ui::text_size::monospace));
    ImGui::SetNextItemWidth(ui.px(72));
    const bool changed = ImGui::InputText("##name-box", &text);
    // ImGui's item queries speak of the last item submitted, so this is asked before anything else
    // is drawn.
    const bool lost = ImGui::IsItemDeactivated();
    ImGui::PopFont();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", ctx.t("sheet_editor.name_box").c_str());
    ui.probes().record({"sheet.name_box", ui::Role::TextField, text, item_rect(), true, false, false, false,
                        ImGui::IsItemActive()});
    if (changed)
        name_draft = text;
    if (!lost)
        return;
    name_draft.reset();
    if (!enter_pressed(ui))
        return;
    // Marks this Enter as used before the text is parsed, so it counts even when the text names no
    // range.
    enter_taken = true;
    if (auto range = CellRange::parse(trimmed(text))) {
        // An edit still open belongs to the old selection, so it is committed before the selection
        // moves.
        commit(ctx);
        selection = {range->start, range->end};
        reveal = true;
    }
}

// Edits the same draft as the in-cell field. Without a draft it shows the anchor cell's input,
// working on a copy, so focus alone starts no edit; the first change fills editing.
void SheetEditor::formula_bar(ui::Ui& ui, AppCtx& ctx) {
    name_box(ui, ctx);
    ImGui::SameLine();
    const std::string mark = glyph(0xEBE4);
    ui.fonts().add_text(mark);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    ImGui::TextUnformatted(mark.c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
    std::string text;
    if (editing)
        text = *editing;
    else if (workbook)
        text = workbook->input(active, selection.anchor);
    // The note is about the stored value, so it is left out while a draft is shown instead.
    if (!editing && workbook && active < workbook->sheets.size() &&
        workbook->sheets[active].stale_cells.contains(selection.anchor)) {
        // The value shown is the one the file held, or one computed from it.
        const std::string note = ctx.t("sheet_editor.not_computed");
        ui.fonts().add_text(note);
        ImGui::PushStyleColor(ImGuiCol_Text, packed(grid::stale_mark));
        ImGui::TextUnformatted(note.c_str());
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("sheet_editor.not_computed_hint").c_str());
        ui.probes().record({"sheet.not_computed", ui::Role::Text, note, item_rect()});
        ImGui::SameLine();
    }
    ui.fonts().add_text(text);
    ImGui::SetNextItemWidth(-1);
    const bool changed = ImGui::InputText("##formula-bar", &text);
    const bool lost = ImGui::IsItemDeactivated();
    ui.probes().record({"sheet.formula_bar", ui::Role::TextField, text, item_rect(), true, false, false, false,
                        ImGui::IsItemActive()});
    if (changed) {
        editing = text;
        // The edit now lives in the bar rather than in the cell.
        in_cell = false;
    }
    // The grid then reads the same Enter and moves on, as after an in-cell edit.
    if (lost && enter_pressed(ui))
        commit(ctx);
}

// Draws one item per tab: a text field for the sheet being renamed, otherwise a selectable with
// its label drawn by hand. A tab stands for a worksheet through sheet, or for another kind of
// sheet through other; a click on the latter leaves active as it was.
void SheetEditor::sheet_tabs(const std::vector<Tab>& tabs, ui::Ui& ui, AppCtx& ctx) {
    for (std::size_t t = 0; t < tabs.size(); ++t) {
        const Tab& tab = tabs[t];
        ImGui::PushID(int(t));
        if (tab.sheet && renaming && renaming->first == *tab.sheet && renaming->second) {
            const std::size_t i = *tab.sheet;
            // InputText ends on Escape as well, so the key is noted here to tell giving up from
            // the other ways of leaving the field.
            const bool escape = ui.keys().pressed(Key::Escape);
            // Taken inside PushID, so it equals the id InputText forms from the same label; the
            // check below compares it with ImGui's active item.
            const ImGuiID id = ImGui::GetID("##rename");
            // Until it ends, the typing stays in the field.
            if (GImGui->ActiveId != id && GImGui->ActiveIdPreviousFrame != id)
                ImGui::SetKeyboardFocusHere();
            ImGui::SetNextItemWidth(ui.px(120));
            ImGui::AlignTextToFramePadding();
            ui.fonts().add_text(*renaming->second);
            ImGui::InputText("##rename", &*renaming->second);
            const bool lost = ImGui::IsItemDeactivated();
            ui.probes().record({"sheet.tab_rename", ui::Role::TextField, *renaming->second, item_rect(), true, false,
                                false, false, ImGui::IsItemActive()});
            if (lost) {
                // The name is moved out before renaming is reset, which destroys the string.
                const std::string name = std::move(*renaming->second);
                renaming.reset();
                if (enter_pressed(ui))
                    enter_taken = true;
                // Escape keeps the old name; Enter, Tab and a click elsewhere apply the typed one.
                if (!escape)
                    rename_sheet(i, name, ctx);
            }
        } else {
            const bool selected = tab.other ? other_tab == tab.other : !other_tab && tab.sheet == active;
            ui.fonts().add_text(tab.name);
            const ImVec2 text = ImGui::CalcTextSize(tab.name.c_str());
            const ImVec2 size{text.x + ui.px(16), ui.px(34)};
            // A label after ## stays hidden, so the name is drawn separately below and can take
            // its own colour. AllowDoubleClick makes the second press report too, which renaming
            // needs.
            const bool clicked = ImGui::Selectable(("##tab" + std::to_string(t)).c_str(), selected,
                                                   ImGuiSelectableFlags_AllowDoubleClick, size);
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            ImDrawList& list = *ImGui::GetWindowDrawList();
            if (selected)
                list.AddRect(min, max, packed(ui.visuals().accent), ui.px(4));
            // A sheet that is no worksheet reads weaker, as it is not edited here.
            const auto colour = selected ? ui.visuals().accent : tab.other ? ui.visuals().weak_text : ui.visuals().text;
            list.AddText({min.x + ui.px(8), (min.y + max.y - text.y) / 2}, packed(colour), tab.name.c_str());
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", ctx.t(tab.other ? "sheet_editor.other_tab_hint" : "office_editor.rename_hint").c_str());
            ui.probes().record({"sheet.tab." + std::to_string(t), ui::Role::Button, tab.name, item_rect(), true,
                                ImGui::IsItemHovered(), false, selected});
            if (clicked) {
                // Committed while active and selection still point at the edited cell; after the
                // switch the text would be meant for another place.
                commit(ctx);
                if (tab.sheet)
                    active = *tab.sheet;
                other_tab = tab.other;
                selection = {};
                // A pending cut does not outlive the click; a copy does.
                if (clip && clip->cut)
                    clip.reset();
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                    // Renaming starts from the current name; the field appears in the next frame,
                    // as this tab is already drawn.
                    if (tab.sheet)
                        renaming = std::make_pair(*tab.sheet, std::optional<std::string>(tab.name));
                    else
                        ctx.fail(ctx.i18n.tf("sheet_editor.other_not_renamed", {{"name", tab.name}}));
                }
            }
        }
        ImGui::PopID();
        ImGui::SameLine();
    }
    if (sized_tool_button(ui, "sheet.add_sheet", glyph(0xE3D4), ctx.t("office_editor.add_sheet"), {false, 34, 34, 18}))
        add_sheet(ctx);
    ImGui::NewLine();
}

} // namespace app::widgets::sheet_editor
