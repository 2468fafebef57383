/*
 * Draws the languages page: a summary of disk use, the card of the core model, a search box and
 * one row per language pack. Each frame rebuilds the rows from the host's model state, so the
 * screen itself holds little more than the search text and the last measured free space. The
 * drawing methods share one optional action, which a clicked button fills in. `show` hands it to
 * the host after the page is complete, so the model state is not changed by the page while its
 * rows are being drawn.
 */
#include "app/screens/languages/languages_screen.hpp"

#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <imgui.h>

#include "app/files/files.hpp"
#include "app/screens/languages/tinted.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "core/disk/free_space.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::screens::languages {

namespace {

using language_rows::LanguageRow;
using language_rows::RowState;

constexpr ImU32 success_green = IM_COL32(22, 163, 74, 255);

ui::Enabled enabled_if(bool yes) { return yes ? ui::Enabled::Yes : ui::Enabled::No; }

// Right-aligned items on the current line: each is measured, then placed
// leftwards from the right edge.
float right_edge() { return ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x; }

} // namespace

// Without a model store there is no folder to measure, and the result is empty. `summary_text`
// then leaves out the part about free space.
std::optional<std::uint64_t> store_free_space(const kit::Kit& kit) {
    auto store = kit.model_store();
    if (!store)
        return std::nullopt;
    return core::disk::free_space(store->folder());
}

std::string summary_text(const i18n::I18n& i18n, std::uint64_t installed, std::optional<std::uint64_t> free) {
    std::string text = i18n.tf("languages.installed_total", {{"size", files::human_size(i18n, installed)}});
    if (free)
        text += " \u00B7 " + i18n.tf("languages.disk_free", {{"size", files::human_size(i18n, *free)}});
    return text;
}

void LanguagesScreen::show(ui::Ui& ui, LanguagesHost& host) {
    const auto now = ui.now();
    // Measuring asks the file system, so the value is kept for a while. The cast drops fractions
    // of a second: after 4.9 seconds the count is still 4, and the next measurement comes once a
    // full 5 have passed.
    if (!m_free_space || std::chrono::duration_cast<std::chrono::seconds>(now - m_measured_at).count() > 4) {
        m_free_space = host.store_free_space();
        m_measured_at = now;
    }
    const i18n::I18n& i18n = host.i18n();
    // Holds at most one request per frame. A later button would overwrite an earlier one.
    std::optional<ModelAction> action;
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, "languages.heading", widgets::glyph(0xE4A2), i18n.t("nav.languages"),
                         i18n.t("nav.languages_hint"));
        const auto& models = host.offline_models();
        const auto rows = language_rows::rows(language_rows::pack_entries(models, i18n),
                                              {host.recent_languages(), language_rows::download_in_progress(models)});
        // Sums all rows, before the search is applied, so typing in the search box does not change
        // the total.
        widgets::hint(ui, "languages.summary", summary_text(i18n, language_rows::installed_size(rows), *m_free_space));
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        const bool core_installed = core_row(ui, host, action);
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        ImGui::SetNextItemWidth(ui.px(280));
        ImGui::PushItemWidth(ui.px(280));
        const std::string search_hint = widgets::glyph(0xE30C) + "  " + std::string(i18n.t("common.search"));
        ImGui::BeginChild("languages.search-box", ImVec2(ui.px(280), ui.px(44)), false, ImGuiWindowFlags_NoScrollbar);
        widgets::form::text_field(ui, "languages.search", {.text = query, .hint = search_hint});
        ImGui::EndChild();
        ImGui::PopItemWidth();
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        for (const LanguageRow& row : language_rows::search(rows, query))
            language_row(ui, host, row, core_installed, action);
    });
    if (action)
        host.apply_model_action(std::move(*action));
}

// Draws the card of the core model and returns whether it is installed, which the language rows
// need to enable their download buttons. An installed model takes its size from the status, an
// offered one from the manifest. With neither, a hint replaces the card and the method returns
// before any style is pushed.
bool LanguagesScreen::core_row(ui::Ui& ui, LanguagesHost& host, std::optional<ModelAction>& action) {
    const i18n::I18n& i18n = host.i18n();
    const auto& models = host.offline_models();
    std::uint64_t size = 0;
    bool installed = false;
    if (models.status) {
        size = models.status->core_size;
        installed = true;
    } else if (models.remote && models.remote->manifest.core()) {
        size = models.remote->manifest.core()->size;
    } else {
        widgets::hint(ui, "languages.no-manifest", i18n.t("languages.no_manifest"));
        return false;
    }
    const auto& visuals = ui.visuals();
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ui.px(10));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(18), ui.px(18)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, widgets::packed(visuals.panel_fill));
    ImGui::BeginChild("languages.core", ImVec2(0, ui.px(88)), true, ImGuiWindowFlags_NoScrollbar);
    ImGui::PushFont(ui.font(ui::Family::Proportional, 18));
    ui::label(ui, "languages.core.icon", widgets::glyph(0xE610));
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
    ui::label(ui, "languages.core.title", i18n.tf("languages.core", {{"size", files::human_size(i18n, size)}}));
    ImGui::PopFont();
    widgets::hint(ui, "languages.core.hint", i18n.t("languages.core_hint"));
    ImGui::EndGroup();
    const bool idle = !models.installing();
    ImGui::SameLine();
    // An installed core without an update gets a plain label. Otherwise a button appears, and
    // updating and first download request the same action, differing only in the caption.
    if (installed && !models.update_available()) {
        const std::string_view text = i18n.t("languages.installed");
        // The start is the right edge minus the text's width. The end pointer is passed because a
        // `string_view` need not be null-terminated.
        ImGui::SetCursorPosX(right_edge() - ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
        coloured_label(ui, "languages.core.installed", text, success_green);
    } else {
        const std::string_view text = installed ? i18n.t("languages.update") : i18n.t("languages.download_core");
        ImGui::SetCursorPosX(right_edge() - std::max(ui.px(120), ui::button_size(ui, text).x));
        if (widgets::primary_button(ui, "languages.core.download", text, enabled_if(idle)))
            action = ModelAction{ModelAction::Download{}};
    }
    // `EndChild` must be called whatever `BeginChild` returned. The pops below match the one
    // colour and two style variables pushed above.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    return installed;
}

void LanguagesScreen::language_row(ui::Ui& ui, LanguagesHost& host, const LanguageRow& row, bool core_installed,
                                   std::optional<ModelAction>& action) {
    const std::string id = "languages.row." + row.code;
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorPosY();
    // Centres the label in a row 44 scaled pixels high. At scale 1, a line height of 16 starts 14
    // below the top.
    ImGui::SetCursorPosY(top + (ui.px(44) - ImGui::GetTextLineHeight()) / 2);
    ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
    ui::label(ui, id + ".label", row.label);
    ImGui::PopFont();
    // Refers to the last item, so it has to stay directly behind the label and ahead of the native
    // name.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", row.code.c_str());
    // The native name is left out when it would only repeat the label.
    if (const auto native = core::translate::native_name(row.code); native && *native != row.label) {
        ImGui::SameLine();
        weak_label(ui, id + ".native", *native);
    }
    ImGui::SameLine();
    // `row_controls` derives the row's centre from the cursor, so the offset given to the label
    // must be undone first.
    ImGui::SetCursorPosY(top);
    row_controls(ui, host, row, core_installed, action);
    // Ends the row at its fixed height whatever the controls left behind. The empty item makes the
    // group reach that far.
    ImGui::SetCursorPosY(top + ui.px(44));
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndGroup();
    ImGui::Separator();
}

// Collects the controls of the row's state as pairs of width and drawing function, rightmost
// first. Nothing is drawn until all widths are known, since each start depends on the items to its
// right.
void LanguagesScreen::row_controls(ui::Ui& ui, LanguagesHost& host, const LanguageRow& row, bool core_installed,
                                   std::optional<ModelAction>& action) {
    const i18n::I18n& i18n = host.i18n();
    const auto& models = host.offline_models();
    const std::string id = "languages.row." + row.code;
    const float centre = ImGui::GetCursorPosY() + ui.px(44) / 2;
    const auto place = [&](float width, float height) {
        ImGui::SetCursorPosY(centre - height / 2);
        return width;
    };
    // Laid out left to right so the first item ends at the right edge.
    std::vector<std::pair<float, std::function<void()>>> items; // rightmost first
    const float button_h = ImGui::GetFrameHeight();
    const float text_h = ImGui::GetTextLineHeight();
    switch (row.state) {
    case RowState::Installing: {
        const std::string cancel(i18n.t("job.cancel"));
        // Unknown progress is shown as 0%. A fraction of 0.426 gives 42.6 and is rounded to 43%.
        const std::string percent = fmt::format("{}%", static_cast<int>(std::lround(100.0f * row.fraction.value_or(0))));
        // The caption is captured by copy because it belongs to this case block and is gone when
        // the function runs below. The values captured by reference live until the method ends.
        items.push_back({ui::button_size(ui, cancel).x, [&, cancel] {
                             place(0, button_h);
                             if (ui::button(ui, id + ".cancel", cancel, enabled_if(!models.is_cancelling())))
                                 action = ModelAction{ModelAction::Cancel{}};
                         }});
        items.push_back({ImGui::CalcTextSize(percent.c_str()).x, [&, percent] {
                             place(0, text_h);
                             weak_label(ui, id + ".percent", percent);
                         }});
        items.push_back({ui.px(140), [&] {
                             place(0, ui.px(8));
                             widgets::usage_bar(ui, id + ".bar", ui.px(140), row.fraction.value_or(0),
                                                theme::accent(ui.visuals().dark));
                         }});
        break;
    }
    case RowState::Installed: {
        const std::string remove(i18n.t("languages.remove"));
        const std::string installed(i18n.t("languages.installed"));
        // Removing a pack the running install may be writing is refused.
        items.push_back({ui::button_size(ui, remove).x, [&, remove] {
                             place(0, button_h);
                             if (ui::button(ui, id + ".remove", remove, enabled_if(!models.installing())))
                                 action = ModelAction{ModelAction::RemoveLanguage{row.code}};
                         }});
        items.push_back({ImGui::CalcTextSize(installed.c_str()).x, [&, installed] {
                             place(0, text_h);
                             coloured_label(ui, id + ".installed", installed, success_green);
                         }});
        break;
    }
    case RowState::Available: {
        const std::string download = i18n.tf("languages.download", {{"size", files::human_size(i18n, row.size)}});
        // Enabled only with the core installed and no install running, so a second install cannot
        // be requested from here meanwhile.
        items.push_back({ui::button_size(ui, download).x, [&, download] {
                             place(0, button_h);
                             if (ui::button(ui, id + ".download", download,
                                            enabled_if(core_installed && !models.installing())))
                                 action = ModelAction{ModelAction::AddLanguage{row.code}};
                         }});
        break;
    }
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    float x = right_edge();
    std::vector<float> starts;
    // With the right edge at 500, a spacing of 8 and widths of 60, 30 and 140, the items start at
    // 440, 402 and 254.
    for (const auto& [width, draw] : items) {
        x -= width;
        starts.push_back(x);
        x -= spacing;
    }
    // Goes through the items backwards, so they are drawn from left to right. The test runs before
    // the decrement, which lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = items.size(); i-- > 0;) {
        ImGui::SameLine();
        ImGui::SetCursorPosX(starts[i]);
        items[i].second();
    }
}

} // namespace app::screens::languages
