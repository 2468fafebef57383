// The Review tab (proofing, tools, comments) and the View tab (layout mode,
// zoom, ruler and comments), which set the editor's view settings directly.
#include "app/editor/ribbon/ribbon.hpp"

#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/editor/ribbon/numbers.hpp"
#include "app/editor/ribbon/parts.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::ribbon {

namespace {
using parts::glyph;
using rich::ZoomFit;
} // namespace

// The spelling, dictionary, find and word count controls only push actions, so `spell` stays the
// same for the whole frame. The comments button is the exception and sets the editor at once.
void review_tab(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor, const SpellView& spell) {
    flow.group(ui, bar, "editor.group_proofing", [&] {
        row(ui, [&] {
            // Pushes the state wanted, not a bare "toggle", so the receiver needs no knowledge of
            // what was shown when the button was clicked.
            if (small(ui, "ribbon.check_spelling", glyph(0xE606), bar.t("editor.check_spelling"), spell.enabled))
                bar.push(action::ToggleSpelling{!spell.enabled});
            parts::place();
            std::string caption = bar.t("editor.spell_language");
            // The general caption stays when no language is chosen or when the chosen code is not
            // in the list.
            for (const auto& language : spell.languages)
                if (spell.current && language.code == *spell.current)
                    caption = language.name;
            ui.fonts().add_text(caption);
            ImGui::SetNextItemWidth(ui.px(150));
            const theme::ControlOutline outline(ui);
            const bool open = ImGui::BeginCombo("##ribbon-spell-language", caption.c_str());
            // A probe describes the last item, so the combo's own must be recorded before the
            // entries below are drawn and take that place.
            parts::record(ui, "ribbon.spell_language", ui::Role::Button, caption);
            if (open) {
                for (const auto& language : spell.languages) {
                    // Entries without a dictionary stay selectable and push the same action; only
                    // their text differs.
                    const std::string text =
                        language.installed ? language.name
                                           : bar.i18n.tf("editor.spell_not_installed", {{"language", language.name}});
                    ui.fonts().add_text(text);
                    const bool current = spell.current && language.code == *spell.current;
                    const std::string id = "ribbon.spell." + language.code;
                    // ImGui hides what follows "##" but still uses it for the item's identity.
                    // With the language code in it, two entries with the same visible name stay
                    // separate.
                    if (ImGui::Selectable((text + "##" + id).c_str(), current))
                        bar.push(action::SpellLanguage{language.code});
                    parts::record(ui, id, ui::Role::Button, text, current);
                }
                // ImGui wants EndCombo only after a BeginCombo that returned true, so it belongs
                // inside this branch.
                ImGui::EndCombo();
            }
        });
        row(ui, [&] {
            parts::place();
            const std::string label = glyph(0xE8F2) + "  " + bar.t("editor.dictionaries");
            ui.fonts().add_text(label);
            const theme::ControlOutline outline(ui);
            if (ImGui::Button((label + "##ribbon.dictionaries").c_str()))
                bar.push(action::Dictionaries{});
            parts::record(ui, "ribbon.dictionaries", ui::Role::Button, label);
            // Without a status there is neither text nor probe, and no place is taken in the row.
            if (auto line = spell_status_line(bar.i18n, spell.status)) {
                parts::place();
                ui.fonts().add_text(*line);
                // Plain text sits higher than a framed control; this lowers it to the baseline of
                // the button beside it.
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(line->c_str());
                parts::record(ui, "ribbon.spell_status", ui::Role::Text, *line);
            }
        });
    });
    flow.group(ui, bar, "editor.group_find", [&] {
        row(ui, [&] {
            if (bar.big_with(ui, glyph(0xE83C), "editor.find_replace", false,
                             shortcuts::screen_shortcut(ScreenAction::Replace), false))
                bar.push(action::Screen{ScreenAction::Replace});
            if (bar.big(ui, glyph(0xE2F6), "editor.word_count", false))
                bar.push(action::WordCount{});
        });
    });
    const std::size_t comments = editor.document().comments.size();
    flow.group(ui, bar, "editor.group_comments", [&] {
        // Must be matched by EndDisabled on every path, so don't return early from this lambda.
        // With no comments the button still shows its count of 0 but takes no clicks.
        ImGui::BeginDisabled(comments == 0);
        const std::string label = bar.i18n.tf("editor.comments_count", {{"count", fmt::format("{}", comments)}});
        // Needs a comment as well as the setting to look selected, so an empty document never
        // shows it pressed even while show_comments is on.
        if (big_button(ui, "ribbon.comments_count", glyph(0xE16E), label, label,
                       comments > 0 && editor.show_comments(), bar.compact, false))
            editor.set_show_comments(!editor.show_comments());
        ImGui::EndDisabled();
    });
}

// Works on the editor alone and pushes no action. The controls read the editor again one by one,
// so one drawn later in the frame already sees what an earlier click set.
void view_tab(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor) {
    flow.group(ui, bar, "editor.group_views", [&] {
        row(ui, [&] {
            // Both buttons show one flag from opposite sides, so exactly one setting holds, and
            // clicking the selected one changes nothing.
            if (bar.big(ui, glyph(0xE23A), "editor.view_page", !editor.web_layout()))
                editor.set_web_layout(false);
            if (bar.big(ui, glyph(0xE0F4), "editor.view_web", editor.web_layout()))
                editor.set_web_layout(true);
        });
    });
    flow.group(ui, bar, "editor.group_zoom", [&] {
        row(ui, [&] {
            // A fitted page can happen to come out at 100 percent, so the fit mode must be off
            // too. The tolerance absorbs rounding left by steps such as 1.0 to 1.1 and back.
            const bool at_100 = editor.zoom_fit() == ZoomFit::None && std::fabs(editor.zoom() - 1.0f) < 1.1920929e-7f;
            if (bar.big(ui, glyph(0xE30C), "editor.zoom_100", at_100))
                editor.set_zoom(1.0f);
            if (bar.big(ui, glyph(0xE534), "editor.zoom_fit_width", editor.zoom_fit() == ZoomFit::PageWidth)) {
                // A second click on the active fit turns it off, and a click while the other fit
                // is active switches straight over. Page layout is set in either case, also when
                // the fit is being turned off.
                editor.set_zoom_fit(editor.zoom_fit() == ZoomFit::PageWidth ? ZoomFit::None : ZoomFit::PageWidth);
                editor.set_web_layout(false);
            }
            if (bar.big(ui, glyph(0xE546), "editor.zoom_multi_page", editor.zoom_fit() == ZoomFit::MultiPage)) {
                editor.set_zoom_fit(editor.zoom_fit() == ZoomFit::MultiPage ? ZoomFit::None : ZoomFit::MultiPage);
                editor.set_web_layout(false);
            }
            column(ui, [&] {
                // Steps from the editor's current zoom, so 1.0 becomes 1.1. The limits are kept by
                // zoom_in and zoom_out, so at 3.0 a further step in asks for 3.0 again.
                if (small(ui, "ribbon.zoom_in", glyph(0xE310), bar.t("viewer.zoom_in"), false))
                    editor.set_zoom(zoom_in(editor.zoom()));
                if (small(ui, "ribbon.zoom_out", glyph(0xE30E), bar.t("viewer.zoom_out"), false))
                    editor.set_zoom(zoom_out(editor.zoom()));
            });
        });
    });
    flow.group(ui, bar, "editor.group_show", [&] {
        // The box works on a local copy, and the editor is told only when the box reports a click.
        bool ruler = editor.show_ruler();
        if (widgets::check_box(ui, "ribbon.ruler", bar.t("editor.ruler"), ruler))
            editor.set_show_ruler(ruler);
        const bool comments = !editor.document().comments.empty();
        ImGui::BeginDisabled(!comments);
        // The same setting as the Review tab's comments button. Here the stored value is shown as
        // it is, so the box can be ticked while disabled in a document without comments.
        bool shown = editor.show_comments();
        if (widgets::check_box(ui, "ribbon.comments", bar.t("editor.comments"), shown))
            editor.set_show_comments(shown);
        ImGui::EndDisabled();
    });
}

} // namespace app::editor::ribbon
