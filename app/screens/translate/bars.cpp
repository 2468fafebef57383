// The language bar above the panes of the text translation screen, and the
// history button with its popup in the output bar.
#include "app/screens/translate/text_translate_screen.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/script.hpp"
#include "app/widgets/text_preview.hpp"
#include "core/text/utf8.hpp"
#include "core/transliterate/transliterate.hpp"

namespace app::screens::translate {
namespace {

namespace utf8 = core::text::utf8;
using core::translate::Language;
using core::translate::Script;
using core::translate::ScriptLanguage;
using widgets::glyph;
using widgets::language_combo::OfflineMarks;

// Falls back to the code itself, so a language missing from the list, or an empty list, still
// gives a readable title.
std::string name_of(const std::vector<Language>& names, std::string_view code) {
    for (const auto& language : names)
        if (language.code == code)
            return language.name;
    return std::string(code);
}

// Presents each script variant as a Language, so the language combo can list variants without a
// type of its own. The name joins language and script with a dash.
std::vector<Language> variant_list() {
    std::vector<Language> out;
    for (const auto& variant : core::transliterate::variants())
        out.push_back(Language{std::string(variant.code),
                               std::string(variant.language) + " \u2014 " + std::string(variant.script)});
    return out;
}

// The panes' width: the page keeps a 24-point margin on the right.
float bar_width(const ui::Ui& ui) { return ImGui::GetContentRegionAvail().x - ui.px(24); }

// Draws `content` centred on the width it took last frame.
template <typename Content>
void centered_bar(ui::Ui& ui, Content content) {
    // The width lives in the window's state storage under this id. Both modes of the language bar
    // draw through here and share the entry, so a change of mode is centred on the old width for
    // one frame.
    const ImGuiID id = ImGui::GetID("centered-bar-width");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float remembered = storage->GetFloat(id, 0.0f);
    const float available = bar_width(ui);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // With 900 available and 400 remembered the offset is 250. Content wider than the bar gives a
    // negative difference, which becomes 0 and keeps the bar at the left edge. Rounding to 1/32
    // keeps the position on a fixed grid.
    const float offset = std::round(std::max((available - remembered) * 0.5f, 0.0f) * 32) / 32;
    const float height = std::max(ui.px(44), ImGui::GetFrameHeight());
    // The cursor moves down by half of what the row has over a frame's height, so the controls sit
    // in the vertical middle of the row.
    ImGui::SetCursorScreenPos(ImVec2(origin.x + offset, origin.y + (height - ImGui::GetFrameHeight()) / 2));
    ImGui::BeginGroup();
    content();
    ImGui::EndGroup();
    const float drawn = ImGui::GetItemRectSize().x;
    // The width is known only after drawing, so a change is stored and another frame requested to
    // centre on it. The half-pixel tolerance keeps tiny differences from requesting repaints
    // without end.
    if (std::fabs(drawn - remembered) > 0.5f) {
        storage->SetFloat(id, drawn);
        ui.platform().request_repaint();
    }
    // The group was drawn away from the layout position. Going back and reserving the full row
    // makes whatever follows start below the bar, however wide the content was.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(available, height));
}

// Two combos and the swap button between them on one row: the standard width
// while the row holds it, else what the row leaves, so the second never
// runs past the window's edge.
float paired_combo_width(const ui::Ui& ui) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The 34 points are the swap button, with one spacing on each side of it. At scale 1 a bar of
    // 500 with a spacing of 8 leaves (500 - 34 - 16) / 2 = 225 for each combo.
    const float room = (bar_width(ui) - ui.px(34) - 2 * spacing) / 2;
    return std::floor(std::clamp(room, ui.px(80), widgets::language_combo::combo_width(ui)));
}

} // namespace

// A translation is titled from its source and target codes, with "auto" taken from the catalog
// because it is not a language in the list. The other alternative of the variant is a
// transliteration, so std::get below relies on there being just these two.
std::string direction_title(const i18n::I18n& i18n, const std::vector<Language>& names,
                            const history::Direction& direction) {
    const std::string arrow = " " + glyph(0xE06C) + " ";
    if (const auto* translate = std::get_if<history::TranslateDirection>(&direction)) {
        const std::string source = translate->source == "auto" ? std::string(i18n.t("text_translate.auto"))
                                                               : name_of(names, translate->source);
        return source + arrow + name_of(names, translate->target);
    }
    const auto& transliteration = std::get<core::translate::Transliteration>(direction);
    return widgets::script::direction_label(i18n, transliteration.language, transliteration.from);
}

// Folds the text to one line. The history list puts it under the title, where a line break of its
// own would make the entry taller.
std::string preview(std::string_view text) { return widgets::one_line(text, 80); }

void TextTranslateScreen::language_bar(ui::Ui& ui, TextHost& host, Instant now) {
    // The pair is remembered before anything can change it. One comparison at the end then covers
    // both combos, the swap button and the defaults filled in below, and invalidates once.
    const auto before = std::pair(m_source, m_target);
    if (m_transliterate) {
        // Automatic detection has no meaning between two scripts, so "auto" and empty codes are
        // replaced by a concrete variant before the combos are drawn.
        if (m_source.empty() || m_source == "auto")
            m_source = "uz_latin";
        if (m_target.empty() || m_target == "auto")
            m_target = "uz_cyrillic";
        const float width = paired_combo_width(ui);
        centered_bar(ui, [&] { variant_bar(ui, host, width); });
    } else {
        const auto* languages = m_languages.ready(ui, host);
        // Without a list there is nothing to choose from. The codes are still untouched here, so
        // leaving skips no invalidation.
        if (!languages)
            return;
        if (m_target.empty())
            m_target = host.default_target();
        // Only the source list gets the automatic entry; the target combo uses the plain list.
        const auto sources = widgets::language_combo::source_options(*languages, host.i18n().t("text_translate.auto"));
        const float width = paired_combo_width(ui);
        centered_bar(ui, [&] { translate_bar(ui, host, sources, *languages, width); });
    }
    if (before != std::pair(m_source, m_target))
        invalidate(now);
}

void TextTranslateScreen::translate_bar(ui::Ui& ui, TextHost& host, const std::vector<Language>& sources,
                                        const std::vector<Language>& targets, float width) {
    using widgets::language_combo::Unlisted;
    const OfflineMarks marks = host.offline_marks();
    widgets::language_combo::language_combo(
        ui, host.i18n(), {"text-translate-source", sources, marks, m_source, m_source_query, Unlisted::First, width});
    ImGui::SameLine();
    // The swapped pair is computed after the source combo has run, so it includes a choice made in
    // this frame. It is only applied if the button is clicked.
    swap_button(ui, host, swap_languages(m_source, m_target, host.default_source()));
    ImGui::SameLine();
    widgets::language_combo::language_combo(
        ui, host.i18n(), {"text-translate-target", targets, marks, m_target, m_target_query, Unlisted::First, width});
}

void TextTranslateScreen::variant_bar(ui::Ui& ui, TextHost& host, float width) {
    using widgets::language_combo::Unlisted;
    // Built on the first call and kept for the life of the program, so the combos get the same
    // list every frame.
    static const std::vector<Language> variants = variant_list();
    OfflineMarks none;
    // Transliteration is no online service, so the combos get marks with online turned off.
    none.online = false;
    widgets::language_combo::language_combo(
        ui, host.i18n(), {"translit-source", variants, none, m_source, m_source_query, Unlisted::First, width});
    ImGui::SameLine();
    swap_button(ui, host, {m_target, m_source});
    ImGui::SameLine();
    widgets::language_combo::language_combo(
        ui, host.i18n(), {"translit-target", variants, none, m_target, m_target_query, Unlisted::First, width});
}

// Takes the pair to apply from the caller, because translation and transliteration swap by
// different rules. Runs between the two combos, so the target combo already shows the swapped
// language in the same frame.
void TextTranslateScreen::swap_button(ui::Ui& ui, TextHost& host, std::pair<std::string, std::string> swapped) {
    if (!widgets::tool_button(ui, "text-translate.swap", glyph(0xE0A0), host.i18n().t("translate.swap"), false))
        return;
    m_source = std::move(swapped.first);
    m_target = std::move(swapped.second);
    // The result becomes the new input and the output is emptied. With no output the typed text
    // stays. The document is let go because the input is no longer its text, and save_output would
    // otherwise propose a name made from it.
    if (!m_output.empty()) {
        m_input = std::exchange(m_output, {});
        m_document.reset();
    }
}

void TextTranslateScreen::history_button(ui::Ui& ui, TextHost& host, bool narrow) {
    const auto& i18n = host.i18n();
    const std::string icon = glyph(0xE1A0);
    const bool clicked = narrow ? widgets::tool_button(ui, "text-translate.history", icon,
                                                       i18n.t("text_translate.history"), false)
                                : ui::button(ui, "text-translate.history",
                                             icon + "  " + std::string(i18n.t("text_translate.history")));
    if (clicked)
        ImGui::OpenPopup("history-popup");
    const auto entries = loaded_history(host).entries();
    const auto names = m_languages.shown();
    // Clicks are only noted while the popup is drawn. The history is cleared and an entry restored
    // after EndPopup, so the list does not change under the loop.
    bool clear = false;
    std::optional<std::size_t> chosen;
    ImGui::SetNextWindowSize(ImVec2(ui.px(440), 0));
    if (ImGui::BeginPopup("history-popup")) {
        ImGui::AlignTextToFramePadding();
        ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 15));
        ui::label(ui, "text-translate.history.title", i18n.t("text_translate.history"));
        ImGui::PopFont();
        if (!entries.empty()) {
            const std::string clear_text(i18n.t("text_translate.history_clear"));
            // Puts the clear button at the right edge by subtracting its text width and both frame
            // paddings from the content's right end.
            ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(clear_text.c_str()).x -
                            ImGui::GetStyle().FramePadding.x * 2);
            clear = ImGui::SmallButton(clear_text.c_str());
            ui.probes().record(ui::Probe{"text-translate.history.clear", ui::Role::Button, clear_text,
                                         widgets::item_rect()});
        }
        if (entries.empty()) {
            widgets::hint(ui, "text-translate.history.empty", i18n.t("text_translate.history_empty"));
        } else {
            // The list grows by 52 points per entry up to 380 and then scrolls: five entries take
            // 260, while eight would need 416 and are held at 380.
            ImGui::BeginChild("entries", ImVec2(0, std::min(ui.px(380), entries.size() * ui.px(52))));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::string label = direction_title(i18n, names, entries[i].direction) + "\n" +
                                          preview(entries[i].input);
                // The index keeps the ids apart when two entries have the same direction and the
                // same text.
                ImGui::PushID(static_cast<int>(i));
                if (ui::button(ui, "text-translate.history." + std::to_string(i), label))
                    chosen = i;
                ImGui::PopID();
            }
            ImGui::EndChild();
        }
        if (chosen)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    // Clearing takes effect in memory first. If saving fails the user is told, but the list stays
    // empty for this session.
    if (clear) {
        auto& history = loaded_history(host);
        history.clear();
        if (auto saved = history.save(host.data_dir()); !saved)
            host.fail(system_text(saved.error()));
    }
    if (chosen && *chosen < entries.size())
        restore(entries[*chosen]);
}

void TextTranslateScreen::restore(const history::HistoryEntry& entry) {
    if (const auto* translate = std::get_if<history::TranslateDirection>(&entry.direction)) {
        m_transliterate = false;
        m_source = translate->source;
        m_target = translate->target;
    } else {
        m_transliterate = true;
    }
    // A run still under way is cancelled and its handle dropped, so its late result cannot replace
    // the restored output.
    if (m_request) {
        m_request->job.cancel();
        m_request.reset();
    }
    m_document.reset();
    // The restored text is also recorded as the last input, so the two match. language_bar does
    // not see this change of languages either, since it compares only what changes during its own
    // call.
    m_last_input = entry.input;
    m_input = entry.input;
    m_output = entry.output;
    m_error.reset();
}

} // namespace app::screens::translate
