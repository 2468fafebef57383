// The drawing of the document translation panel: mode row and language
// pair, selection row, footer with the run button, progress or result, and
// the selection tree of sections and segments.
#include "app/doc_translate/doc_translate_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/files/files.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/script.hpp"
#include "app/widgets/source_chip.hpp"
#include "app/widgets/text_preview.hpp"
#include "core/doc_translate/import.hpp"
#include "core/text/utf8.hpp"

namespace app::doc_translate {
namespace {

using widgets::glyph;
using widgets::packed;
using doc::format::DocFormat;

// Red marks what the user should notice before or after a run: unsaved edits, a signed package and
// a signature that the run has invalidated. Green is used for the name of the finished file.
constexpr ImU32 warning_red = IM_COL32(220, 38, 38, 255);
constexpr ImU32 success_green = IM_COL32(22, 163, 74, 255);

// Joins icon and text with two spaces into one string, so the pair can be measured and drawn as a
// single label; page_ui sizes its buttons from the same strings it later draws.
std::string icon_text(char32_t icon, std::string_view text) { return glyph(icon) + "  " + std::string(text); }

void small(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 colour) {
    ui::text_block(ui, id, text, {.points = ui::text_size::small, .colour = colour});
}

// The page card and the result card: the window fill inside the widgets' outline.
ui::CardStyle card_style(const ui::Ui& ui) {
    ui::CardStyle style;
    style.fill = packed(ui.visuals().window_fill);
    style.stroke = packed(ui.visuals().noninteractive.border.colour);
    return style;
}

// The switch has no default, so a compiler that checks enum switches can point at a format added
// later. Odf breaks out and shares the fallback icon with values outside the enum; format_key
// follows the same pattern, and the two should be extended together.
char32_t format_icon(DocFormat format) {
    switch (format) {
    case DocFormat::Word: return 0xEB1E;
    case DocFormat::Presentation: return 0xEB20;
    case DocFormat::Spreadsheet: return 0xEB22;
    case DocFormat::Odf: break;
    }
    return 0xE23A;
}

std::string_view format_key(DocFormat format) {
    switch (format) {
    case DocFormat::Word: return "office.word";
    case DocFormat::Presentation: return "office.powerpoint";
    case DocFormat::Spreadsheet: return "office.excel";
    case DocFormat::Odf: break;
    }
    return "office.opendocument";
}

} // namespace

// Draws the panel form, with title and close button, and returns false in the frame where close is
// pressed. The rest of the frame is still drawn after that press, so every begun ImGui scope is
// ended; dropping the panel is left to the caller.
bool DocTranslatePanel::ui(ui::Ui& ui, PanelHost& host, bool unsaved) {
    // Polling comes before any drawing, so the members that the rest of the frame tests, such as
    // the extraction, the job and the result, are read after the update and not halfway through
    // it.
    poll(host);
    const auto& i18n = host.i18n();
    bool keep_open = true;
    const std::string title = icon_text(0xE4A2, i18n.t("doc_translate.title"));
    ui.fonts().add_text(title);
    ImGui::AlignTextToFramePadding();
    ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 16));
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopFont();
    // Puts the close button 34 scaled pixels before the right edge: with the edge at 300 and a
    // scale of 1 it starts at 266. In a very narrow window the value stops at 0, which SameLine
    // takes as directly after the title.
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - ui.px(34)));
    if (widgets::tool_button(ui, "doc-translate.close", glyph(0xE4F6), i18n.t("common.close"), false))
        keep_open = false;
    small(ui, "doc-translate.hint", i18n.t("doc_translate.hint"), packed(ui.visuals().weak_text));
    if (unsaved)
        small(ui, "doc-translate.unsaved", i18n.t("doc_translate.unsaved"), warning_red);
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    body(ui, host);
    return keep_open;
}

// Draws the full-page form: a card with the file and its two buttons, then the same body as the
// panel. It reports the pressed button as an action and changes nothing itself, so the caller
// decides what leaving the file involves.
PageAction DocTranslatePanel::page_ui(ui::Ui& ui, PanelHost& host) {
    poll(host);
    const auto& i18n = host.i18n();
    const auto& visuals = ui.visuals();
    // The extraction knows the format it was read as, so it wins over the guess from the path.
    // Before it exists the path decides, and when that gives no format either, the icon and the
    // kind line are left out.
    const auto format = m_extraction ? std::optional<DocFormat>(m_extraction->format) : format_of(m_path);
    PageAction action = PageAction::None;
    ui::begin_card(ui, "doc-translate.card", card_style(ui));
    // Remembered so that the buttons, drawn after the name block, can be placed vertically against
    // the start of this row.
    const float row_top = ImGui::GetCursorPosY();
    if (format) {
        ImGui::PushFont(widgets::font_at(ui, ui::Family::Proportional, 34));
        ImGui::PushStyleColor(ImGuiCol_Text, packed(visuals.accent));
        ui::label(ui, "doc-translate.format-icon", glyph(format_icon(*format)));
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::SameLine();
    }
    // Has to be read here, while the icon is still the last item. EndGroup makes the whole name
    // block the last item, and the later height calculation takes the larger of the two.
    const float row_height = ImGui::GetItemRectSize().y;
    ImGui::BeginGroup();
    const std::string name = files::file_name(m_path);
    ui.fonts().add_text(name);
    ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 18));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(visuals.strong_text));
    ui::label(ui, "doc-translate.file", name);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // The kind line starts with the format's name alone and gains the unit count once the
    // extraction is there, since the parts are counted from it.
    if (format) {
        std::string kind(i18n.t(format_key(*format)));
        if (m_extraction)
            kind += " \u00B7 " + unit_count(i18n, *format, m_parts);
        ui.fonts().add_text(kind);
        ImGui::PushStyleColor(ImGuiCol_Text, packed(visuals.weak_text));
        ui::label(ui, "doc-translate.kind", kind);
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    // The two buttons at the right end of the row, centred on it.
    const std::string close = icon_text(0xE4F6, i18n.t("common.close"));
    const std::string another = icon_text(0xE256, i18n.t("office.another"));
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Both widths are needed before either button is drawn, because the first button's position
    // depends on the room that the pair takes together.
    const float buttons = ui::button_size(ui, another).x + spacing + ui::button_size(ui, close).x;
    const float height = std::max(row_height, ImGui::GetItemRectSize().y);
    const auto enabled = m_job ? ui::Enabled::No : ui::Enabled::Yes;
    // Right-aligns the pair: with a content edge at 600 and 220 for both buttons, the first one
    // starts at 380.
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - buttons));
    // Centres a button of frame height in the row. A row 50 high with a frame height of 24 moves
    // the buttons down by 13; a row lower than the frame gives 0 and keeps them at its top.
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (height - ImGui::GetFrameHeight()) / 2));
    // While a translation runs both buttons are drawn disabled, and the extra test on the job
    // keeps a press from producing an action regardless of what the widget returns. The
    // preparation job does not block them.
    if (ui::button(ui, "doc-translate.another", another, enabled) && !m_job)
        action = PageAction::Another;
    ImGui::SameLine();
    if (ui::button(ui, "doc-translate.card-close", close, enabled) && !m_job)
        action = PageAction::Close;
    // Setting the cursor by hand for the centred buttons also moved where the next line would
    // begin. This brings it below the whole row, so the hint cannot overlap a tall icon or name.
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), row_top + height + ImGui::GetStyle().ItemSpacing.y));
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    small(ui, "doc-translate.page-hint", i18n.t("office.hint"), packed(visuals.weak_text));
    if (core::doc_translate::needs_import(m_path))
        small(ui, "doc-translate.legacy", i18n.t("office.legacy"), packed(visuals.weak_text));
    ui::end_card(ui);
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    body(ui, host);
    return action;
}

// Shared by the panel and the page. The pushed ID scopes the plain ImGui names used below, such as
// the filter and the popup, and has to be popped on both ways out.
void DocTranslatePanel::body(ui::Ui& ui, PanelHost& host) {
    const auto& i18n = host.i18n();
    ImGui::PushID("doc-translate");
    mode_row(ui, host);
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    // Everything after this block dereferences the extraction without testing it, so the selection
    // row, footer and tree may only be reached once it exists. Until then the mode and languages
    // can already be chosen while the preparation shows its progress.
    if (!m_extraction) {
        if (m_prepare_job)
            widgets::job_view::progress(ui, "doc-translate.preparing", i18n, *m_prepare_job);
        ImGui::PopID();
        return;
    }
    if (m_extraction->signed_package)
        small(ui, "doc-translate.signed", icon_text(0xE60C, i18n.t("doc_translate.signed")), warning_red);
    selection_row(ui, host);
    small(ui, "doc-translate.count",
          i18n.tf("doc_translate.selected", {{"count", fmt::format("{}", m_selected.size())},
                                             {"total", fmt::format("{}", m_extraction->segments.size())}}),
          packed(ui.visuals().weak_text));
    footer(ui, host);
    ImGui::Separator();
    tree(ui, host);
    ImGui::PopID();
}

// The optional transliteration is the mode switch: empty means translation with a language pair,
// set means conversion in the chosen script direction. The footer reads the same member to decide
// whether a target language is required.
void DocTranslatePanel::mode_row(ui::Ui& ui, PanelHost& host) {
    const auto& i18n = host.i18n();
    const std::string translate(i18n.t("doc_translate.translate"));
    ui.fonts().add_text(translate);
    const bool translating_mode = !transliteration;
    // The explicit width keeps the selectable as wide as its text. Its default is the whole
    // remaining width, which would leave no room for the menu button on the same line.
    if (ImGui::Selectable((translate + "##mode").c_str(), translating_mode, 0,
                          ImVec2(ImGui::CalcTextSize(translate.c_str()).x, 0)))
        transliteration.reset();
    // The last value is read again instead of reusing translating_mode, because a click just above
    // may have reset the transliteration. The probe thus reports the mode after the click.
    ui.probes().record(ui::Probe{"doc-translate.mode-translate", ui::Role::Button, translate, widgets::item_rect(),
                                 true, false, false, !transliteration});
    ImGui::SameLine();
    const std::string menu = icon_text(0xE6EE, i18n.t("ocr.transliterate"));
    ui.fonts().add_text(menu);
    ImGui::PushStyleColor(ImGuiCol_Text, transliteration ? packed(ui.visuals().accent) : packed(ui.visuals().text));
    const bool open = ImGui::Button((menu + "##menu").c_str());
    ImGui::PopStyleColor();
    ui.probes().record(ui::Probe{"doc-translate.mode-menu", ui::Role::Button, menu, widgets::item_rect()});
    if (open)
        ImGui::OpenPopup("transliterations");
    // OpenPopup and BeginPopup must run under the same ID stack, as the popup's name is hashed
    // with it. Wrapping only one of them in another PushID would keep the popup from appearing.
    if (ImGui::BeginPopup("transliterations")) {
        int index = 0;
        for (const auto& direction : widgets::script::transliteration_choices({})) {
            const std::string label = widgets::script::direction_label(i18n, direction.language, direction.from);
            ui.fonts().add_text(label);
            // The number after ## is not displayed but keeps two directions with equal labels
            // apart. The probe uses the same number and only then raises it, so the first entry is
            // 0 in both.
            if (ImGui::Button((label + "##" + std::to_string(index)).c_str())) {
                transliteration = direction;
                ImGui::CloseCurrentPopup();
            }
            ui.probes().record(ui::Probe{"doc-translate.direction." + std::to_string(index++), ui::Role::Button, label,
                                         widgets::item_rect()});
        }
        ImGui::EndPopup();
    }
    // Tested after the popup, so a direction picked in this frame is shown at once. The return
    // also skips loading the languages, which this mode does not need.
    if (transliteration) {
        const std::string label =
            widgets::script::direction_label(i18n, transliteration->language, transliteration->from);
        ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 15));
        ui::label(ui, "doc-translate.direction", label);
        ImGui::PopFont();
        return;
    }
    languages.load(host, ui.now());
    // A null list ends the row here: the pickers are left out for this frame and the call is
    // repeated in the next one.
    const auto* shown = languages.ready(ui, host);
    if (!shown)
        return;
    // Only the source picker gets the list with the automatic entry. The target picker further
    // down uses the plain list, since a target has to be named.
    const auto sources = widgets::language_combo::source_options(*shown, i18n.t("text_translate.auto"));
    const auto marks = host.offline_marks();
    widgets::language_combo::language_combo(ui, i18n, {"doc-translate-source", sources, marks, source, source_query});
    // One row that wraps when the panel is too narrow for both pickers.
    const std::string arrow = glyph(0xE06C);
    widgets::same_line_or_wrap(ImGui::CalcTextSize(arrow.c_str()).x);
    ui::label(ui, "doc-translate.arrow", arrow);
    widgets::same_line_or_wrap(widgets::language_combo::combo_width(ui));
    widgets::language_combo::language_combo(ui, i18n, {"doc-translate-target", *shown, marks, target, target_query});
}

void DocTranslatePanel::selection_row(ui::Ui& ui, PanelHost& host) {
    const auto& i18n = host.i18n();
    const std::string hint(i18n.t("common.search"));
    ui.fonts().add_text(hint);
    ui.fonts().add_text(filter);
    ImGui::SetNextItemWidth(ui.px(180));
    {
        // The braces end the outline's lifetime right after the text field, so that its styling
        // does not reach the buttons that follow.
        const theme::ControlOutline outline(ui);
        ImGui::InputTextWithHint("##filter", hint.c_str(), &filter);
    }
    ui.probes().record(ui::Probe{"doc-translate.filter", ui::Role::TextField, filter, widgets::item_rect()});
    const std::string all(i18n.t("doc_translate.all")), none(i18n.t("doc_translate.none"));
    // The row wraps in a narrow panel, so neither button is cut off at its edge.
    const auto small_width = [](const std::string& text) {
        // Computes what SmallButton will occupy: it drops the vertical frame padding but keeps the
        // horizontal one on both sides. A text 40 wide with a padding of 4 needs 48.
        return ImGui::CalcTextSize(text.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
    };
    widgets::same_line_or_wrap(small_width(all));
    if (ImGui::SmallButton((all + "##all").c_str()))
        select_all();
    ui.probes().record(ui::Probe{"doc-translate.all", ui::Role::Button, all, widgets::item_rect()});
    widgets::same_line_or_wrap(small_width(none));
    // Clears the whole selection, including segments that the current filter hides, unlike a
    // section's check box in the tree, which touches only the rows shown.
    if (ImGui::SmallButton((none + "##none").c_str()))
        m_selected.clear();
    ui.probes().record(ui::Probe{"doc-translate.none", ui::Role::Button, none, widgets::item_rect()});
}

// Shows either the running job or the run button with the last result. Because of the early return
// a second run cannot be started from here during a job, and an earlier result stays hidden until
// the job has gone.
void DocTranslatePanel::footer(ui::Ui& ui, PanelHost& host) {
    const auto& i18n = host.i18n();
    if (m_job) {
        const auto& progress = m_job->progress();
        // The label must stay a local string until the call below is over, since only a view of it
        // is passed on. Without progress, or without a unit text for it, the view is left empty as
        // well.
        const auto label = progress ? unit_progress(i18n, m_extraction->format, *progress) : std::nullopt;
        widgets::job_view::progress_labeled(ui, "doc-translate.job", i18n, *m_job,
                                            label ? std::optional<std::string_view>(*label) : std::nullopt);
        return;
    }
    // A run needs at least one selected segment and, when translating, a target language; a
    // transliteration carries its own direction. The source may stay empty, so it is not tested.
    const bool enabled = !m_selected.empty() && (transliteration || !target.empty());
    if (widgets::primary_button(ui, "doc-translate.run", icon_text(0xE4A2, i18n.t("doc_translate.run")),
                                enabled ? ui::Enabled::Yes : ui::Enabled::No) &&
        enabled)
        start(host);
    if (m_result) {
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        result_card(ui, host, *m_result);
    }
}

void DocTranslatePanel::result_card(ui::Ui& ui, PanelHost& host, const Finished& result) {
    const auto& i18n = host.i18n();
    ui::begin_card(ui, "doc-translate.result-card", card_style(ui));
    const std::string name = icon_text(0xE184, files::file_name(result.output));
    ui.fonts().add_text(name);
    ImGui::PushStyleColor(ImGuiCol_Text, success_green);
    ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 15));
    ui::label(ui, "doc-translate.result", name);
    ImGui::PopFont();
    ImGui::PopStyleColor();
    small(ui, "doc-translate.report",
          i18n.tf("doc_translate.report", {{"translated", fmt::format("{}", result.report.translated)},
                                           {"simplified", fmt::format("{}", result.report.simplified)},
                                           {"skipped", fmt::format("{}", result.report.skipped)}}),
          packed(ui.visuals().text));
    // The source is optional, so the chip is drawn only when the result carries one.
    if (result.source)
        widgets::source_chip(ui, "doc-translate.source-chip", i18n, *result.source, false);
    if (result.report.simplified != 0)
        small(ui, "doc-translate.simplified", i18n.t("doc_translate.simplified_hint"), packed(ui.visuals().weak_text));
    if (result.report.signature_invalidated)
        small(ui, "doc-translate.signature", i18n.t("doc_translate.signature_invalidated"), warning_red);
    if (ui::button(ui, "doc-translate.open", icon_text(0xE256, i18n.t("doc_translate.open_result"))))
        host.view_context().open_path(result.output);
    ImGui::SameLine();
    if (ui::button(ui, "doc-translate.reveal", icon_text(0xE24A, i18n.t("doc_translate.reveal"))))
        host.view_context().reveal_path(result.output);
    ui::end_card(ui);
}

// Rebuilds the visible list of each section in every frame from the extraction, the filter and the
// selection. The selection is kept by segment id, so filtering or collapsing a section never loses
// a tick.
void DocTranslatePanel::tree(ui::Ui& ui, PanelHost& host) {
    // Takes the height left in the window but at least 64 scaled pixels, so the list stays usable
    // when the rows above have used up the space. EndChild is required whatever BeginChild
    // returns.
    ImGui::BeginChild("doc-tree", ImVec2(0, std::max(ui.px(64), ImGui::GetContentRegionAvail().y)));
    // An empty filter, or one that is empty after trimming, matches every segment. The search runs
    // in m_lowered, which is indexed in step with the segments, so the filter goes through
    // lower_text first.
    const std::string wanted = widgets::lower_text(core::text::utf8::trim_white_space(filter));
    std::vector<const doc::DocSegment*> shown;
    for (std::size_t i = 0; i < m_extraction->groups.size(); ++i) {
        const auto& group = m_extraction->groups[i];
        shown.clear();
        // An id doubles as an index into the segments. The bounds check and the comparison of the
        // stored id skip entries that do not lead back to their own segment. The collected
        // pointers are valid only while the extraction is unchanged, which holds within this
        // frame.
        for (const auto id : group.ids)
            if (id.value < m_extraction->segments.size() && m_extraction->segments[id.value].id == id &&
                (wanted.empty() || m_lowered[id.value].find(wanted) != std::string::npos))
                shown.push_back(&m_extraction->segments[id.value]);
        if (shown.empty())
            continue;
        // The section counts as ticked when all of its shown rows are selected; hidden ones do not
        // matter. If 3 of 10 segments match the filter and those 3 are selected, the box is
        // ticked.
        bool all_selected = !m_selected.empty() && std::all_of(shown.begin(), shown.end(), [&](const auto* segment) {
            return m_selected.contains(segment->id);
        });
        const std::string label =
            section_label(host.i18n(), group.section) + "  (" + std::to_string(shown.size()) + ")";
        // The index counts hidden sections too, so a section keeps its ID, and with it its open or
        // closed state, while the filter hides others before it.
        ImGui::PushID(static_cast<int>(i));
        // The node has an empty label because the check box drawn on the same line serves as one.
        // The overlap flag lets that check box take clicks that would otherwise go to the node
        // underneath.
        const bool open = ImGui::TreeNodeEx("doc-group", ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap,
                                            "%s", "");
        ImGui::SameLine(0, 0);
        ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 15));
        if (widgets::check_box(ui, "doc-translate.group." + std::to_string(i), label, all_selected))
            for (const auto* segment : shown) {
                // The check box has already flipped the flag, so it holds the wanted state here.
                // Only shown rows follow it, which lets a filter be used to select matching
                // segments alone.
                if (all_selected)
                    m_selected.insert(segment->id);
                else
                    m_selected.erase(segment->id);
            }
        ImGui::PopFont();
        if (open) {
            // The clipper runs the loop only for rows in view, which keeps long documents cheap to
            // draw. It derives positions from a single row height, so every row has to be equally
            // high.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(shown.size()));
            while (clipper.Step())
                for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                    const auto* segment = shown[static_cast<std::size_t>(row)];
                    bool checked = m_selected.contains(segment->id);
                    if (widgets::check_box(ui, "doc-translate.segment." + std::to_string(segment->id.value),
                                           segment_preview(segment->plain), checked)) {
                        if (checked)
                            m_selected.insert(segment->id);
                        else
                            m_selected.erase(segment->id);
                    }
                    if (ImGui::IsItemHovered()) {
                        ui.fonts().add_text(segment->plain);
                        // The text goes through a %s format because it comes from the document: a
                        // percent sign in it would otherwise be read as a format directive.
                        ImGui::SetTooltip("%s", segment->plain.c_str());
                    }
                }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

} // namespace app::doc_translate
