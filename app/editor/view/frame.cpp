/*
 * Works out how many page columns and what zoom a region gets, and draws the context menu and the
 * comments panel anew on each call. Both read the editor's present state, and a picked entry acts
 * on the editor at once, in the middle of drawing, so what follows in the same call already meets
 * the changed editor. Menu entries pass through one helper and comment cards through one loop;
 * both record a probe with the rectangle that was just drawn.
 */
#include "app/editor/view/frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "app/editor/page/page_grid.hpp"
#include "app/editor/view/view.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/colour.hpp"
#include "app/ui/ui.hpp"
#include "core/spell/speller.hpp"

namespace app::editor::view {
namespace {

constexpr std::string_view comments_glyph = "\uE166";

// The table commands in the menu's order, with their labels.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 9> table_items{{
    {0, "editor.row_above"},
    {1, "editor.row_below"},
    {2, "editor.column_left"},
    {3, "editor.column_right"},
    {4, "editor.delete_row"},
    {5, "editor.delete_column"},
    {7, "editor.merge_cells"},
    {8, "editor.split_cell"},
    {6, "editor.delete_table"},
}};

// Packs a theme colour for ImGui's draw list, which expects straight alpha. When to_straight gives
// nothing, the stored channels are used as they are, fully opaque.
ImU32 colour(ui::Premultiplied premultiplied) {
    const auto straight = ui::to_straight(premultiplied);
    return straight ? straight->packed() : IM_COL32(premultiplied.r, premultiplied.g, premultiplied.b, 255);
}

// One menu entry; its probe is "editor.context." + `name`.
bool item(ui::Ui& ui, std::string_view name, const std::string& label, bool enabled = true, bool strong = false) {
    if (strong)
        ImGui::PushFont(ui.font(ui::Family::Strong, 14));
    // ImGui hashes the part after ## into the id without showing it, so two entries with the same
    // label stay separate. The strong font is pushed and popped under the same flag, which keeps
    // the font stack balanced.
    const bool chosen = ImGui::Selectable(fmt::format("{}##{}", label, name).c_str(), false,
                                          enabled ? 0 : ImGuiSelectableFlags_Disabled);
    if (strong)
        ImGui::PopFont();
    // The rectangle and the hover state below are those of the last submitted item, so nothing may
    // be drawn between the Selectable and these reads.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui.probes().record({fmt::format("editor.context.{}", name), ui::Role::Button, label, {min.x, min.y, max.x, max.y},
                        enabled, ImGui::IsItemHovered()});
    return chosen && enabled;
}

} // namespace

ViewGeometry view_geometry(float width, float page_width, float zoom, rich::ZoomFit fit, bool web) {
    ViewGeometry out{1, zoom};
    const float pw = page_width * page::px_per_point;
    // Written as a negated test so that a NaN width is turned away along with zero and negative
    // ones; the code below divides by it.
    if (web || fit == rich::ZoomFit::None || !(pw > 0))
        return out;
    if (fit == rich::ZoomFit::PageWidth) {
        // For a 600 px page in a 1248 px region this is (1248 - 48) / 600 = 2 before clamping. A
        // region narrower than the borders counts as 1 px, so the quotient stays positive.
        out.zoom = clamp_zoom(std::max(width - 48, 1.0f) / pw);
        return out;
    }
    // n pages need n page widths and n + 1 gaps of 24 px, hence one gap off the width and one
    // added to each page. At 600 px a page, a 1000 px region gives 976 / 624 = 1.56, so one
    // column.
    const auto count = [&](float z) {
        // The lowered zoom makes two pages fill the width exactly: rounding must not lose the second.
        const float columns = std::floor((width - 24) / (pw * z + 24) + 1e-4f);
        // A region under 24 px makes the quotient negative, and converting a negative float to an
        // unsigned type is undefined.
        return columns > 0 ? static_cast<std::size_t>(columns) : std::size_t{0};
    };
    std::size_t columns = count(out.zoom);
    if (columns <= 1) {
        // Two pages have three gaps, 72 px. With a 1000 px region and 600 px pages the zoom
        // becomes 928 / 1200 = 0.773, a page 464 px, and the count 976 / 488 = 2. It is counted
        // again because clamping may have raised the zoom so that two no longer fit.
        out.zoom = clamp_zoom((width - 72) / (2 * pw));
        columns = count(out.zoom);
    }
    // A clamped zoom in a narrow region can count no column at all; the one page is then shown
    // wider than the region.
    out.columns = std::max<std::size_t>(columns, 1);
    return out;
}

// Builds the menu in sections, each present only when it applies: spelling for a misspelled
// target, link, copy, then table commands. Without a target nothing is drawn.
void context_menu(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n& i18n) {
    auto& target = editor.context();
    if (!target)
        return;
    const auto& speller = editor.speller();
    if (target->misspelled) {
        // The result is kept in the target, so the speller is asked once and not on every frame
        // the menu stays open. With no speller the list is empty, which shows the "no suggestions"
        // text.
        if (!target->suggestions)
            target->suggestions = speller ? speller->suggest(target->word) : std::vector<std::string>{};
        if (target->suggestions->empty()) {
            ImGui::TextDisabled("%s", std::string(i18n.t("editor.no_suggestions")).c_str());
        } else {
            // Copied: choosing one replaces the word and may drop the target.
            const std::vector<std::string> suggestions = *target->suggestions;
            for (const auto& suggestion : suggestions)
                ui.fonts().add_text(suggestion);
            for (std::size_t i = 0; i < suggestions.size(); ++i)
                if (item(ui, fmt::format("suggestion.{}", i), suggestions[i], true, true)) {
                    editor.choose_suggestion(suggestions[i]);
                    ImGui::CloseCurrentPopup();
                }
        }
        if (item(ui, "add_to_dictionary", std::string(i18n.t("editor.add_to_dictionary")))) {
            if (speller)
                (void)speller->add_to_user(target->word);  // a word that cannot be stored is left unchecked
            // Comes after the speller has taken the word, so a fresh check meets the updated word
            // list.
            editor.clear_spelling();
            ImGui::CloseCurrentPopup();
        }
        if (item(ui, "ignore_word", std::string(i18n.t("editor.ignore_word")))) {
            if (speller)
                speller->ignore(target->word);
            editor.clear_spelling();
            ImGui::CloseCurrentPopup();
        }
        ImGui::Separator();
    }
    // Read after the spelling entries, since choosing a suggestion may have changed the text. The
    // link, copy and table entries below all work from this one reading.
    const rich::CaretInfo caret = editor.caret();
    if (caret.link) {
        const std::string address(*caret.link->name());
        // Only a web or mail address reaches the system; a path, another
        // scheme or an anchor in the document is never handed on.
        const auto openable = openable_link(address);
        if (item(ui, "open_link", std::string(i18n.t("editor.open_link")), openable.has_value())) {
            // The dereference relies on the entry being disabled when there is no openable
            // address: item() returns true only for an enabled one.
            ui.platform().opener().open_url(*openable);
            ImGui::CloseCurrentPopup();
        }
        // Refers to the "open link" entry, so it must directly follow it. The flag lets a disabled
        // entry show its address too, which is the address as stored in the document.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", address.c_str());
        if (item(ui, "remove_link", std::string(i18n.t("editor.remove_link")))) {
            editor.apply(rich::command::RemoveLink{});
            ImGui::CloseCurrentPopup();
        }
        ImGui::Separator();
    }
    const bool copy = !caret.selected_text.empty();
    if (copy && item(ui, "copy", std::string(i18n.t("editor.copy")))) {
        ui.platform().set_clipboard(caret.selected_text);
        ImGui::CloseCurrentPopup();
    }
    if (caret.in_table && editor.editable()) {
        if (copy)
            ImGui::Separator();
        // The number in the table is what the command receives; the row's position only sets the
        // order on screen. The probe name drops the key's prefix: "editor.row_above" becomes
        // "row_above".
        for (const auto& [operation, key] : table_items)
            if (item(ui, key.substr(key.find('.') + 1), std::string(i18n.t(key)))) {
                editor.apply(rich::command::Table{operation});
                ImGui::CloseCurrentPopup();
            }
    }
}

// Draws the heading and notice, then a scrolling child with the cards. The card's index in the
// document's list serves as its ImGui id, its probe name and the argument to reveal_comment, so
// cards must stay in list order.
void comments_panel(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n& i18n) {
    const auto& comments = editor.document().comments;
    const theme::Visuals& look = ui.visuals();
    ImGui::Dummy(ImVec2(0, 8));
    ui.fonts().add_text(comments_glyph);
    ImGui::PushFont(ui.font(ui::Family::Proportional, 16));
    ImGui::TextUnformatted(comments_glyph.data(), comments_glyph.data() + comments_glyph.size());
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::PushFont(ui.font(ui::Family::Strong, 14));
    ImGui::TextUnformatted(std::string(i18n.t("editor.comments")).c_str());
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::TextDisabled("%zu", comments.size());
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", std::string(i18n.t("editor.comments_read_only")).c_str());
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImGui::BeginChild("comments-scroll", ImVec2(0, 0), false);
    const float width = ImGui::GetContentRegionAvail().x;
    // Taken inside the child, because the child window has a draw list of its own that clips and
    // scrolls with it.
    ImDrawList& list = *ImGui::GetWindowDrawList();
    for (std::size_t index = 0; index < comments.size(); ++index) {
        const auto& comment = comments[index];
        ui.fonts().add_text(comment.author);
        ui.fonts().add_text(comment.text);
        ImGui::PushID(static_cast<int>(index));
        // A card's height is known only after its text is laid out, yet its background must lie
        // beneath. The text goes to channel 1, the background later to channel 0, and the merge
        // puts channel 0 first.
        list.ChannelsSplit(2);
        list.ChannelsSetCurrent(1);
        const ImVec2 top = ImGui::GetCursorScreenPos();
        ImGui::BeginGroup();
        ImGui::Dummy(ImVec2(width, 6));
        ImGui::Indent(6);
        ImGui::PushFont(ui.font(ui::Family::Strong, 14));
        ImGui::TextUnformatted(comment.author.c_str());
        ImGui::PopFont();
        ImGui::SameLine();
        ImGui::TextDisabled("%s", std::string(date_only(comment.date.value_or(""))).c_str());
        // The wrap position is relative to the window while `top` is in screen coordinates, so the
        // window's x is taken off.
        ImGui::PushTextWrapPos(top.x + width - 6 - ImGui::GetWindowPos().x);
        ImGui::TextUnformatted(comment.text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Unindent(6);
        // ImGui has already added the item spacing after the text, so only the rest is filled:
        // with a spacing of 4, a 2 px dummy leaves 6 px below the text.
        ImGui::Dummy(ImVec2(width, 6 - ImGui::GetStyle().ItemSpacing.y));
        ImGui::EndGroup();
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // Asked straight after the group ends, so it covers the whole card and not just its last
        // text.
        const bool hovered = ImGui::IsItemHovered();
        list.ChannelsSetCurrent(0);
        list.AddRectFilled(min, max, colour(hovered ? look.hovered.weak_fill : look.faint_background), 8);
        list.ChannelsMerge();
        // A group does not report clicks as a button does, so the press is read from the mouse
        // while the card is hovered.
        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            editor.reveal_comment(index);
        ui.probes().record({fmt::format("editor.comment.{}", index), ui::Role::Card, comment.author,
                            {min.x, min.y, max.x, max.y}, true, hovered});
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    }
    ImGui::EndChild();
}

} // namespace app::editor::view
