// The input and output panes of the text translation screen and the bar
// under the output: save, copy, result script, history, status, translate.
#include "app/screens/translate/text_translate_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/job_view.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/source_chip.hpp"
#include "core/convert/write_pages.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::translate {
namespace {

namespace utf8 = core::text::utf8;
using core::translate::Script;
using widgets::glyph;
using widgets::packed;

// Shared by the error text in the status and by the counter once the input is over the limit.
constexpr ImU32 error_red = IM_COL32(0xDC, 0x26, 0x26, 255);
// In points, as are the margins; callers scale them with ui.px. The panes subtract the bar and
// both vertical margins to get the height left for text.
constexpr float bar_height = 40;
constexpr float pane_margin_x = 20, pane_margin_y = 16;

std::string icon_text(char32_t icon, std::string_view text) { return glyph(icon) + "  " + std::string(text); }

// An icon button that can be greyed out. The click counts only while enabled, so callers can act
// on the result without testing the condition again.
bool tool(ui::Ui& ui, std::string_view id, char32_t icon, std::string_view tip, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = widgets::tool_button(ui, id, glyph(icon), tip, false);
    ImGui::EndDisabled();
    return clicked && enabled;
}

// A framed pane; the content is drawn inside the margins.
template <typename Content>
void pane(ui::Ui& ui, std::string_view id, float width, float height, ImU32 fill, Content content) {
    const auto& v = ui.visuals();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, fill);
    ImGui::PushStyleColor(ImGuiCol_Border, packed(v.noninteractive.border.colour));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ui.px(10));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(pane_margin_x), ui.px(pane_margin_y)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    // The child takes its colours, rounding, padding and border when it begins. They are popped
    // right after, so widgets in the content do not inherit them; the counts 3 and 2 must match
    // the pushes above.
    ImGui::BeginChild(std::string(id).c_str(), ImVec2(width, height), true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    ui.probes().record(ui::Probe{std::string(id), ui::Role::Panel, {}, widgets::rect_of(ImGui::GetWindowPos(),
                                 ImVec2(ImGui::GetWindowPos().x + width, ImGui::GetWindowPos().y + height))});
    content();
    // EndChild is needed whatever BeginChild returned, so the content must not leave the pane
    // early by other means than a return from its own callable.
    ImGui::EndChild();
}

// A multi-line editor without frame over `text`; true when the text changed.
bool editor(ui::Ui& ui, std::string_view id, std::string& text, std::string_view hint, float height, bool read_only) {
    // Text and hint are handed to the fonts before drawing, since both can hold characters from
    // any language.
    ui.fonts().add_text(text);
    ui.fonts().add_text(hint);
    ImFont* font = widgets::font_at(ui, ui::Family::Proportional, 17);
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    // Without frame padding the text starts exactly at the origin, which is where the hint is
    // drawn below. With padding the two would not line up.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, height);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_NoHorizontalScroll;
    if (read_only)
        flags |= ImGuiInputTextFlags_ReadOnly;
    const bool changed = ImGui::InputTextMultiline(std::string(id).c_str(), &text, size, flags);
    const bool active = ImGui::IsItemActive();
    // InputTextMultiline has no hint of its own, so it is painted over the empty field. Drawing
    // through the draw list adds no item, so the probe below still gets the editor's rectangle.
    if (text.empty()) {
        const std::string shown(hint);
        ImGui::GetWindowDrawList()->AddText(origin, packed(ui.visuals().weak_text), shown.c_str());
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ui::Probe probe{std::string(id), ui::Role::TextField, text, widgets::item_rect()};
    probe.focused = active;
    probe.enabled = !read_only;
    ui.probes().record(std::move(probe));
    return changed;
}

// An empty text gives the bare spinner and no probe. The narrow output bar uses this to save room.
void spinner_label(ui::Ui& ui, std::string_view id, std::string_view text) {
    ui::spinner(ui, ui.px(7), packed(ui.visuals().accent));
    if (text.empty())
        return;
    ImGui::SameLine();
    ui.fonts().add_text(text);
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ui.probes().record(ui::Probe{std::string(id), ui::Role::Text, std::string(text), widgets::item_rect()});
}

} // namespace

void TextTranslateScreen::panes(ui::Ui& ui, TextHost& host) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The page's own margins: 24 points right, 8 below.
    const float w = available.x - ui.px(24), h = available.y - ui.px(8);
    const float gap = ui.px(12);
    // Below 760 points the panes are stacked, otherwise they stand side by side. Stacked with h at
    // 600 and a gap of 12, each is 294 high; with h at 400 the share of 194 is raised to 220, and
    // the page grows taller than the space it has.
    if (w < ui.px(760)) {
        const float height = std::max((h - gap) / 2, ui.px(220));
        input_pane(ui, host, w, height);
        ImGui::Dummy(ImVec2(0, gap));
        output_pane(ui, host, w, height);
        return;
    }
    // Both panes get the same size: a w of 1012 with a gap of 12 gives 500 each.
    const float width = (w - gap) / 2, height = std::max(h, ui.px(220));
    input_pane(ui, host, width, height);
    ImGui::SameLine(0, gap);
    output_pane(ui, host, width, height);
}

void TextTranslateScreen::input_pane(ui::Ui& ui, TextHost& host, float width, float height) {
    const auto& i18n = host.i18n();
    pane(ui, "text-translate.input-pane", width, height, packed(ui.visuals().window_fill), [&] {
        // The text gets what the bar and the margins leave. At scale 1 a pane of 400 keeps 400 -
        // 40 - 32 = 328.
        float text_height = height - ui.px(bar_height + 2 * pane_margin_y);
        if (m_document) {
            const std::string name = icon_text(0xE23A, files::file_name(*m_document));
            ui.fonts().add_text(name);
            ImGui::AlignTextToFramePadding();
            ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 15));
            ImGui::TextUnformatted(name.c_str());
            ImGui::PopFont();
            ui.probes().record(ui::Probe{"text-translate.document", ui::Role::Text, name, widgets::item_rect()});
            ImGui::SameLine();
            if (tool(ui, "text-translate.close-document", 0xE4F6, i18n.t("text_translate.close_document")))
                clear_input();
            // The last item is the close button, whose height stands for the name row. The row and
            // the spacing below it come off the text, so the bar stays at the bottom of the pane.
            text_height -= ImGui::GetItemRectSize().y + ImGui::GetStyle().ItemSpacing.y;
        }
        // Keeps the editor usable in a low pane and its height from going to zero or below.
        text_height = std::max(text_height, ui.px(40));
        // While a document is being read, its progress takes the place of the editor in the same
        // height. Before the first progress report the line names the file instead.
        if (m_document_job) {
            const auto& progress = m_document_job->job.progress();
            const std::string line = progress ? widgets::job_view::progress_text(i18n, *progress)
                                              : i18n.tf("text_translate.reading",
                                                        {{"name", files::file_name(m_document_job->path)}});
            ImGui::BeginChild("reading", ImVec2(0, text_height));
            spinner_label(ui, "text-translate.reading", line);
            ImGui::EndChild();
        } else {
            // A text replaced from outside (history, swap, a document) reaches
            // an editor being typed in only once it lets go of its own copy.
            if (m_input != m_editor_text && ImGui::GetActiveID() == ImGui::GetID("##input")) {
                // Dropping the active id makes the editor take the new text. The focus request
                // below puts the cursor back, so the user can go on typing.
                ImGui::ClearActiveID();
                m_focus_input = true;
            }
            if (m_focus_input) {
                // The request is reset before it is used, so the focus is taken once and not again
                // in each frame.
                m_focus_input = false;
                ImGui::SetKeyboardFocusHere();
            }
            // Only typing is reported here. Each other place that changes the input must set
            // m_edited itself if the change is to count as an edit.
            if (editor(ui, "##input", m_input, i18n.t("text_translate.input_hint"), text_height, false))
                m_edited = ui.now();
            // Remembers what the editor last showed. A difference at the start of the next frame
            // then means that the text was changed from outside.
            m_editor_text = m_input;
        }
        ImGui::BeginChild("input-bar", ImVec2(0, ui.px(bar_height)));
        if (tool(ui, "text-translate.open", 0xE61E, i18n.t("text_translate.open_file")))
            browse(ui, host);
        ImGui::SameLine(0, ui.px(6));
        if (tool(ui, "text-translate.paste", 0xE198, i18n.t("text_translate.paste"))) {
            // The clipboard is added at the end of the text, not at the cursor. This happens after
            // the editor was drawn, so the next frame finds the texts differing and refreshes an
            // active editor.
            m_input += ui.platform().clipboard();
            m_focus_input = true;
            m_edited = ui.now();
        }
        ImGui::SameLine(0, ui.px(6));
        // An open document can be closed this way even when its text is empty.
        if (tool(ui, "text-translate.clear", 0xE4F6, i18n.t("text_translate.clear"), !m_input.empty() || m_document)) {
            clear_input();
            m_focus_input = true;
        }
        // Counts characters and not bytes, so a Cyrillic letter of two bytes counts once. The same
        // measure is used in offers_translate_button, which keeps the red counter and the button
        // in agreement.
        const std::size_t count = utf8::length(m_input);
        const std::string counter = fmt::format("{} / {}", count, auto_limit);
        const float counter_width = ImGui::CalcTextSize(counter.c_str()).x;
        // Right-aligns the counter. If it does not fit, the offset is 0, which SameLine takes as
        // directly after the previous item.
        ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - counter_width));
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, count > auto_limit ? error_red : packed(ui.visuals().weak_text));
        ImGui::TextUnformatted(counter.c_str());
        ImGui::PopStyleColor();
        ui::Probe probe{"text-translate.counter", ui::Role::Text, counter, widgets::item_rect()};
        // The selected flag carries the over-limit state, as the colour is not part of the probe.
        probe.selected = count > auto_limit;
        ui.probes().record(std::move(probe));
        ImGui::EndChild();
    });
}

void TextTranslateScreen::output_pane(ui::Ui& ui, TextHost& host, float width, float height) {
    const auto& i18n = host.i18n();
    pane(ui, "text-translate.output-pane", width, height,
         packed(ui.visuals().faint_background), [&] {
             const float text_height = std::max(height - ui.px(bar_height + 2 * pane_margin_y), ui.px(40));
             // The drop zone shows only while there is nothing to lose from view: no output, an
             // input of nothing but white space and no document being read.
             const bool drop_zone =
                 m_output.empty() && utf8::trim_white_space(m_input).empty() && !m_document_job;
             if (drop_zone) {
                 const ImVec2 at = ImGui::GetCursorScreenPos();
                 const ImVec2 size(ImGui::GetContentRegionAvail().x, text_height);
                 // One invisible button covers the whole area, so a click anywhere in it opens the
                 // file dialog. Icon and texts are painted on top and take no clicks.
                 const bool clicked = ImGui::InvisibleButton("drop-zone", size);
                 // Files dragged over the window light the zone too, wherever the pointer is.
                 const bool lit = ImGui::IsItemHovered() || ui.platform().files_hovering();
                 if (ImGui::IsItemHovered())
                     ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                 ui.probes().record(ui::Probe{"text-translate.drop-zone", ui::Role::Button,
                                              std::string(i18n.t("text_translate.drop_title")), widgets::item_rect()});
                 auto colour = lit ? ui.visuals().accent : theme::scaled(ui.visuals().accent, 0.8f);
                 auto* list = ImGui::GetWindowDrawList();
                 const ImVec2 centre(at.x + size.x / 2, at.y + size.y / 2);
                 // Centres a text across the zone, with its middle dy points below the zone's
                 // centre; a negative dy is above it. The text is measured with the given font, as
                 // the current font may be another size.
                 auto centred = [&](ImFont* font, std::string_view text, float dy, ImU32 c) {
                     ui.fonts().add_text(text);
                     const ImVec2 t = widgets::text_size(font, text);
                     widgets::draw_text(font, ImVec2(centre.x - t.x / 2, centre.y + ui.px(dy) - t.y / 2), c, text);
                 };
                 centred(widgets::font_at(ui, ui::Family::Proportional, 46), glyph(0xE1AE), -27.6f, packed(colour));
                 centred(widgets::font_at(ui, ui::Family::Proportional, 16), i18n.t("text_translate.drop_title"), 12,
                         packed(ui.visuals().text));
                 centred(widgets::font_at(ui, ui::Family::Proportional, 12.5f), i18n.t("text_translate.drop_formats"),
                         36, packed(ui.visuals().weak_text));
                 list->AddRect(at, ImVec2(at.x + size.x, at.y + size.y),
                               packed(theme::scaled(ui.visuals().weak_text, 0.6f)), ui.px(8), 0, ui.px(1.5f));
                 if (clicked)
                     browse(ui, host);
             } else {
                 // Read-only, but the text can still be selected.
                 editor(ui, "##output", m_output, i18n.t("text_translate.output_hint"), text_height, true);
             }
             output_bar(ui, host);
         });
}

// The button is for input that needs a manual start: after an error or above the automatic limit.
// It also needs a text, two different languages and no run under way. Transliteration tests the
// source code for emptiness, translation the target.
bool TextTranslateScreen::offers_translate_button() const {
    return (m_error || utf8::length(m_input) > auto_limit) && !translating() &&
           !(m_transliterate ? m_source : m_target).empty() && m_source != m_target &&
           !utf8::trim_white_space(m_input).empty();
}

void TextTranslateScreen::output_bar(ui::Ui& ui, TextHost& host) {
    const ImGuiID fit_id = ImGui::GetID("output-bar-fit");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The width that the full bar needed when it was last drawn in full. It is 0 at first, so the
    // first frame tries the full form.
    const float fit = storage->GetFloat(fit_id, 0.0f);
    const float width = ImGui::GetContentRegionAvail().x;
    const bool narrow = fit > width;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float row = ui.px(bar_height);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(6), ImGui::GetStyle().ItemSpacing.y));

    // The right group is laid out from its measured width, so it ends at the bar's right edge.
    const float right_width = right_group_width(ui, host, narrow);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - right_width, origin.y + (row - ui.px(34)) / 2));
    ImGui::BeginGroup();
    bar_actions(ui, host, narrow);
    ImGui::EndGroup();

    // The left group ends 16 points before the right one: a width of 600 with a right group of 200
    // gives 384. In a very narrow bar the end stays at the origin.
    const float left_end = origin.x + std::max(0.0f, width - right_width - ui.px(16));
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + (row - ImGui::GetFrameHeight()) / 2));
    // Cuts off a long error text or source chip, which would otherwise run into the buttons on the
    // right.
    ImGui::PushClipRect(origin, ImVec2(left_end, origin.y + row), true);
    ImGui::BeginGroup();
    history_button(ui, host, narrow);
    ImGui::SameLine();
    status(ui, host, narrow);
    if (offers_translate_button()) {
        ImGui::SameLine();
        const bool clicked = narrow ? widgets::tool_button(ui, "text-translate.translate", glyph(0xE4A2),
                                                           host.i18n().t("text_translate.translate"), false)
                                    : ui::button(ui, "text-translate.translate",
                                                 icon_text(0xE4A2, host.i18n().t("text_translate.translate")));
        // A click starts the run directly, without waiting for an edit to settle.
        if (clicked)
            start(host);
    }
    ImGui::EndGroup();
    // The group's size counts everything laid out, including what the clip hides, so it tells what
    // the left side really needs.
    const float left_width = ImGui::GetItemRectSize().x;
    ImGui::PopClipRect();
    ImGui::PopStyleVar();

    // Measured only in the full form. If the narrow form were measured too, its smaller need would
    // fit, the bar would turn full, not fit and turn narrow again in alternate frames. With 620
    // needed and 500 available it stays narrow until 620 are there.
    if (!narrow) {
        const float needed = left_width + ui.px(16) + right_width;
        if (std::fabs(needed - fit) > 0.5f) {
            storage->SetFloat(fit_id, needed);
            ui.platform().request_repaint();
        }
    }
    // The groups were placed by hand, so the row is reserved as a whole for the layout.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, row));
}

// Adds up what bar_actions draws: two buttons of 34 points with a spacing, and for each script
// label its width and another spacing. A change to the buttons there has to be made here as well.
// The 6 points are the item spacing that output_bar pushes.
float TextTranslateScreen::right_group_width(ui::Ui& ui, TextHost& host, bool narrow) const {
    const float spacing = ui.px(6);
    float width = 2 * ui.px(34) + spacing;
    if (script_buttons_shown())
        for (const bool latin : {true, false})
            width += script_label_width(ui, host.i18n(), latin, narrow) + spacing;
    return width;
}

// The choice of script applies to translations into a language that script_language_of_code knows.
// Transliteration already names its script in the target.
bool TextTranslateScreen::script_buttons_shown() const {
    return !m_transliterate && core::translate::script_language_of_code(m_target).has_value();
}

// Used both for measuring the group and for drawing the label, so the two cannot drift apart.
float TextTranslateScreen::script_label_width(ui::Ui& ui, const i18n::I18n& i18n, bool latin, bool narrow) {
    const std::string label = script_label(i18n, latin, narrow);
    ui.fonts().add_text(label);
    return ImGui::CalcTextSize(label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
}

std::string TextTranslateScreen::script_label(const i18n::I18n& i18n, bool latin, bool narrow) {
    if (latin)
        return std::string(i18n.t(narrow ? "script.latin_short" : "script.latin"));
    return std::string(i18n.t(narrow ? "script.cyrillic_short" : "script.cyrillic"));
}

void TextTranslateScreen::bar_actions(ui::Ui& ui, TextHost& host, bool narrow) {
    const auto& i18n = host.i18n();
    if (script_buttons_shown()) {
        // Falls back to Latin when no script can be told, so one of the two labels is always shown
        // as selected.
        const Script current = output_script(m_target, host.result_case()).value_or(Script::Latin);
        Script picked = current;
        for (const bool latin : {true, false}) {
            // True for the Latin label when Latin is current and for the Cyrillic one when it is
            // not.
            const bool selected = (current == Script::Latin) == latin;
            const std::string label = script_label(i18n, latin, narrow);
            const float label_width = script_label_width(ui, i18n, latin, narrow);
            ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
            ImGui::PushStyleColor(ImGuiCol_Header, packed(widgets::accent_at(ui, 16)));
            // The part after ## is not shown but gives each label an id of its own, even if a
            // catalog has the same text for both.
            if (ImGui::Selectable((label + (latin ? "##latin" : "##cyrillic")).c_str(), selected, 0,
                                  ImVec2(label_width, ui.px(34))))
                picked = latin ? Script::Latin : Script::Cyrillic;
            ImGui::PopStyleColor();
            ImGui::PopStyleVar();
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", std::string(i18n.t(latin ? "script.latin" : "script.cyrillic")).c_str());
            ui::Probe probe{latin ? "text-translate.latin" : "text-translate.cyrillic", ui::Role::Button, label,
                            widgets::item_rect()};
            probe.selected = selected;
            ui.probes().record(std::move(probe));
            ImGui::SameLine();
        }
        // A click on the selected script changes nothing. Another choice is stored first and then
        // invalidates the result, so the next run reads the new setting.
        if (picked != current) {
            host.set_result_case(picked == Script::Cyrillic ? "cyrill" : "latin");
            invalidate(ui.now());
        }
    }
    if (tool(ui, "text-translate.copy", 0xE1CA, i18n.t("text_translate.copy"), !m_output.empty())) {
        ui.platform().set_clipboard(m_output);
        host.notify(NoticeKind::Success, "text_translate.copied");
    }
    ImGui::SameLine();
    if (tool(ui, "text-translate.save", 0xE20C, i18n.t("text_translate.save"), !m_output.empty()))
        save_output(ui, host);
}

// Shows one thing at a time: a run under way comes before an error, and an error before the source
// of the result. The chip also needs an output, so it goes away with the text.
void TextTranslateScreen::status(ui::Ui& ui, TextHost& host, bool narrow) {
    const auto& i18n = host.i18n();
    if (translating()) {
        spinner_label(ui, "text-translate.translating", narrow ? "" : i18n.t("text_translate.translating"));
    } else if (m_error) {
        ui.fonts().add_text(*m_error);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, error_red);
        ImGui::TextUnformatted(m_error->c_str());
        ImGui::PopStyleColor();
        // The bar may clip the message, so the tooltip gives it in full. It goes through "%s"
        // because the text could contain percent signs.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", m_error->c_str());
        ui.probes().record(ui::Probe{"text-translate.error", ui::Role::Text, *m_error, widgets::item_rect()});
    } else if (m_served_by && !m_output.empty()) {
        widgets::source_chip(ui, "text-translate.source-chip", i18n, *m_served_by, narrow);
    }
}

// Keeps a DOCX or text name and gives any other a .txt ending: "notes.docx" stays, "notes.pdf" and
// "notes" become "notes.txt". The file's name thus agrees with the format written.
std::filesystem::path save_path(std::filesystem::path chosen) {
    if (core::convert::Format::from_path(chosen) == core::convert::Format::Docx ||
        files::kind_of(chosen) == files::FileKind::Text)
        return chosen;
    chosen.replace_extension(".txt");
    return chosen;
}

void TextTranslateScreen::save_output(ui::Ui& ui, TextHost& host) {
    const auto& i18n = host.i18n();
    // An open document lends its name and folder to the proposal; typed text gets a name from the
    // catalog.
    const std::filesystem::path proposed =
        m_document ? files::sibling_output(*m_document, "_translation", "txt")
                   : std::filesystem::path(std::string(i18n.t("text_translate.file_name")) + ".txt");
    // Only what the writer can make: plain text under a text name, DOCX under its own.
    const std::array kinds{files::FileKind::Text};
    auto spec = widgets::file_picker::dialog(i18n, kinds);
    spec.filters.push_back(platform::FileFilter{std::string(i18n.t("format.docx")), {"docx"}});
    const auto chosen = widgets::file_picker::save_dialog(ui.platform().dialogs(), std::move(spec), proposed);
    // No path means there is nothing to write, and no notice is shown.
    if (!chosen)
        return;
    // The format is taken from the corrected path, not from the chosen one, so that name and
    // content agree.
    const std::filesystem::path path = save_path(*chosen);
    const bool docx = core::convert::Format::from_path(path) == core::convert::Format::Docx;
    // The writer takes pages, so the whole output goes in as one.
    const std::array pages{m_output};
    auto written = core::convert::write_pages(pages, docx ? core::convert::Format::Docx : core::convert::Format::Txt,
                                              path);
    if (written)
        host.notify(NoticeKind::Success, "common.saved");
    else
        host.fail(written.error().text());
}

} // namespace app::screens::translate
