/*
 * Draws one frame of the find strip and turns its input into calls on an EditorBody. The bar keeps
 * just the texts and switches; the hit position and count are asked of the body again in each
 * frame, so a switch flipped in one frame reaches the search in the next. The helpers each leave
 * the cursor on the same row, and FindBar::ui ends that row itself. Typing, Enter and the buttons
 * are handled in drawing order, which matters because ImGui's item queries and focus calls refer
 * to the neighbouring widget.
 */
#include "app/editor/find/find_bar.hpp"

#include <string>
#include <tuple>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/keys.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"

namespace app::editor::find {
namespace {

// In points; field() converts it with ui.px before ImGui sees it.
constexpr float field_points = 200;

bool tool(ui::Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip, bool selected = false,
          bool enabled = true) {
    if (!enabled)
        ImGui::BeginDisabled();
    const bool clicked = widgets::tool_button(ui, id, icon, tooltip, selected);
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::SameLine();
    return clicked;
}

void weak_text(ui::Ui& ui, std::string_view id, std::string_view text) {
    widgets::weak_status(ui, id, text);
    ImGui::SameLine();
}

// A single-line field with a hint; whether its text changed, and whether Enter left it.
struct FieldResult {
    bool changed = false;
    bool entered = false;
};
FieldResult field(ui::Ui& ui, std::string_view id, std::string_view hint, std::string& text) {
    // Copied because a string_view need not end in a null, which the hint argument of ImGui
    // requires.
    const std::string hint_text(hint);
    ui.fonts().add_text(hint_text);
    ui.fonts().add_text(text);
    ImGui::SetNextItemWidth(ui.px(field_points));
    FieldResult out;
    {
        // The inner block ends the outline's lifetime right after the input is drawn.
        const theme::ControlOutline outline(ui);
        out.changed = ImGui::InputTextWithHint(("##" + std::string(id)).c_str(), hint_text.c_str(), &text);
    }
    // Enter takes the focus from a single-line input, so a deactivation in a frame where either
    // Enter key is pressed counts as entered, while clicking elsewhere does not. Both this and the
    // probe below query the last item, so no widget may be drawn between them and the input.
    out.entered = ImGui::IsItemDeactivated() &&
                  (ImGui::IsKeyPressed(int(ui::Key::Enter)) || ImGui::IsKeyPressed(int(ui::Key::KeypadEnter)));
    ui.probes().record(
        {std::string(id), ui::Role::TextField, text, widgets::item_rect(), true, false, false, false, ImGui::IsItemActive()});
    ImGui::SameLine();
    return out;
}

} // namespace

void FindBar::open_with(bool replace) {
    open = true;
    focus_request = true;
    if (replace)
        show_replace = true;
}

void FindBar::close(EditorBody& body) {
    open = false;
    body.clear_search();
}

std::optional<std::size_t> FindBar::ui(ui::Ui& ui, const i18n::I18n& i18n, EditorBody& body) {
    std::optional<std::size_t> replaced;
    if (!open)
        return replaced;
    // Runs before the field is drawn, so the counter and buttons have values even when nothing is
    // typed in this frame.
    auto [current, total] = body.search(query, options());
    if (focus_request) {
        // Cleared on first use; left set, it would pull the keyboard back to the query in every
        // frame.
        focus_request = false;
        ImGui::SetKeyboardFocusHere();
    }
    const FieldResult typed = field(ui, "editor-find-field", i18n.t("editor.find"), query);
    if (typed.changed) {
        std::tie(current, total) = body.search(query, options());
        // The first hit of a new query shows without pressing Enter.
        if (total > 0)
            body.reveal_current();
    }
    if (typed.entered) {
        // The field takes the keyboard back at once, so Enter can be pressed again.
        ImGui::SetKeyboardFocusHere(-1);
        // Shift with Enter steps backwards. The search is then asked again so that the counter
        // below shows the new position in this frame.
        body.step_search(!ImGui::GetIO().KeyShift);
        std::tie(current, total) = body.search(query, options());
    }
    if (!query.empty()) {
        // The body counts hits from zero, so hit 0 of 7 is shown as 1 of 7.
        const std::string counter =
            total > 0 ? i18n.tf("viewer.match_of",
                                {{"current", std::to_string(current + 1)}, {"total", std::to_string(total)}})
                      : std::string(i18n.t("viewer.no_matches"));
        weak_text(ui, "editor-find-counter", counter);
    }
    const bool any = total > 0;
    if (tool(ui, "editor-find-previous", "\uE13C", i18n.t("viewer.search_prev"), false, any))
        body.step_search(false);
    if (tool(ui, "editor-find-next", "\uE136", i18n.t("viewer.search_next"), false, any))
        body.step_search(true);
    if (tool(ui, "editor-find-match-case", "\uE6EE", i18n.t("editor.match_case"), match_case))
        match_case = !match_case;
    if (tool(ui, "editor-find-whole-word", "\uE48A", i18n.t("editor.whole_word"), whole_word))
        whole_word = !whole_word;
    if (tool(ui, "editor-find-regex", "\uE0AA", i18n.t("editor.regex"), regex))
        regex = !regex;
    // Checked after the switches, so turning regex on reports a bad pattern in the same frame.
    if (regex && !core::document::edit::is_valid_pattern(query, options()))
        weak_text(ui, "editor-find-invalid", i18n.t("editor.regex_invalid"));
    if (!body.read_only()) {
        if (tool(ui, "editor-find-replace-toggle", "\uE83C", i18n.t("editor.replace"), show_replace))
            show_replace = !show_replace;
        // Opening the row with the toggle above draws it in this same frame.
        if (show_replace) {
            widgets::toolbar_separator(ui, "editor-find-separator");
            ImGui::SameLine();
            field(ui, "editor-replace-field", i18n.t("editor.replace_with"), replacement);
            const auto enabled = any ? ui::Enabled::Yes : ui::Enabled::No;
            if (ui::button(ui, "editor-replace", i18n.t("editor.replace"), enabled))
                body.replace_current(replacement);
            ImGui::SameLine();
            if (ui::button(ui, "editor-replace-all", i18n.t("editor.replace_all"), enabled))
                replaced = body.replace_all(replacement);
            ImGui::SameLine();
        }
    }
    if (tool(ui, "editor-find-close", "\uE4F6", i18n.t("viewer.search_close")))
        close(body);
    // Ends the row that the trailing SameLine calls have kept open.
    ImGui::NewLine();
    return replaced;
}

} // namespace app::editor::find
