// The viewer's toolbar row: navigation, zoom and rotation, copy text, the
// search bar and the view-only badge on the left, the action bar on the right.
#include "app/screens/viewer/viewer_screen.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/screens/viewer/chrome.hpp"
#include "app/screens/viewer/page_field.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"
#include "core/doc_translate/import.hpp"

namespace app::viewer {
namespace {

// Ends with `SameLine`, so controls chain along the row and each caller finds the cursor one
// spacing past the button. A disabled button reports no click.
bool tool(ui::Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip, bool selected = false,
          bool enabled = true) {
    if (!enabled)
        ImGui::BeginDisabled();
    bool clicked = widgets::sized_tool_button(ui, id, icon, tooltip, {selected, 34, 34, 18});
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::SameLine();
    return clicked;
}

void separator(ui::Ui& ui, std::string_view id) {
    // The separator is drawn 5 scaled pixels lower, then the saved height is restored so the next
    // control lines up with the row.
    float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + ui.px(5));
    widgets::toolbar_separator(ui, id);
    ImGui::SameLine();
    ImGui::SetCursorPosY(y);
}

void weak_text(ui::Ui& ui, std::string_view id, const std::string& text, float points = ui::text_size::body) {
    ui.fonts().add_text(text);
    ImFont* font = widgets::font_at(ui, ui::Family::Proportional, points);
    ImGui::PushFont(font);
    // Lowers the text to the baseline of framed controls such as the buttons beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, widgets::packed(ui.visuals().weak_text));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ui.probes().record({std::string(id), ui::Role::Text, text, widgets::item_rect()});
    ImGui::SameLine();
}

} // namespace

// `page` counts from 0 while the field and label count from 1. The `count > 0` tests keep an empty
// document from being navigated.
void ViewerScreen::page_controls(ui::Ui& ui, ViewerHost& host) {
    const auto& i18n = host.i18n();
    std::size_t count = page_count();
    if (tool(ui, "viewer-previous", "\uE13C", i18n.t("viewer.previous"), false, page > 0) && count > 0)
        go_to(page > 0 ? page - 1 : 0);
    ImGuiID field = ImGui::GetID("viewer-page-field");
    if (ImGui::GetActiveID() != field)
        page_input = std::to_string(page + 1);
    ImGui::SetNextItemWidth(ui.px(44));
    ImGui::PushID("viewer-page-field");
    {
        const theme::ControlOutline outline(ui);
        ImGui::InputText("##page", &page_input, ImGuiInputTextFlags_AutoSelectAll);
    }
    ImGui::PopID();
    // Item queries refer to the last submitted item, so the state is read here, before the page
    // count label becomes that item.
    bool lost = ImGui::IsItemDeactivated();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(i18n.t("viewer.page_field")).c_str());
    ui.probes().record({"viewer-page-field", ui::Role::TextField, page_input, widgets::item_rect()});
    ImGui::SameLine();
    if (lost && count > 0) {
        // Text that `parse_page` turns down gives no target, and the current page stays.
        if (auto target = parse_page(page_input, count))
            go_to(*target);
    }
    weak_text(ui, "viewer-of-pages", i18n.tf("viewer.of_pages", {{"count", std::to_string(count)}}));
    // On the last of 5 pages `page` is 4, and 4 + 1 < 5 is false, so the button is disabled.
    // Adding to `page` rather than subtracting from `count` avoids unsigned wrapping at a count of
    // 0.
    if (tool(ui, "viewer-next", "\uE136", i18n.t("viewer.next"), false, page + 1 < count) && count > 0)
        go_to(page + 1);
}

// Draws the left part of the row. It returns false in the frame where the open button is clicked,
// whether or not a document was chosen, and the rest of the row is then skipped. `below` is passed
// on to the search bar as its place on the second row.
bool ViewerScreen::navigation(ui::Ui& ui, ViewerHost& host, std::optional<ImVec2> below) {
    const auto& i18n = host.i18n();
    if (tool(ui, "viewer-thumbnails", "\uEAB6", i18n.t("viewer.thumbnails"), thumbnails))
        thumbnails = !thumbnails;
    if (tool(ui, "viewer-open", "\uE256", i18n.t("viewer.open"))) {
        if (auto chosen = widgets::file_picker::pick_document(ui.platform().dialogs(), i18n))
            host.open_document(*chosen);
        return false;
    }
    separator(ui, "viewer-separator-1");
    page_controls(ui, host);
    separator(ui, "viewer-separator-2");
    // Divides by the same factor that zooming in multiplies by, so the two steps are inverse.
    if (tool(ui, "viewer-zoom-out", "\uE30E", i18n.t("viewer.zoom_out")))
        zoom_by(1.0f / zoom_step);
    std::string percent = chrome::zoom_label(zoom);
    ui.fonts().add_text(percent);
    bool reset = false;
    {
        const theme::ControlOutline outline(ui);
        // At least 52 scaled pixels wide, so short percentages share one width and the buttons
        // after it stay put. At a scale of 1, a text 48 wide gives max(52, 48 + 12) = 60.
        reset = ImGui::Button(fmt::format("{}##viewer-zoom-reset", percent).c_str(),
                              ImVec2(std::max(ui.px(52), ImGui::CalcTextSize(percent.c_str()).x + ui.px(12)), ui.px(34)));
    }
    // A chosen zoom and fit to width exclude each other, so the flag goes off. Pages change height
    // with the zoom, hence the scroll back to the current one.
    if (reset) {
        fit_width = false;
        zoom = 1.0f;
        scroll_to = page;
    }
    // The text goes through "%s" so that a percent sign in a translation is not read as a format.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(i18n.t("viewer.zoom_reset")).c_str());
    ui.probes().record({"viewer-zoom-reset", ui::Role::Button, percent, widgets::item_rect()});
    ImGui::SameLine();
    if (tool(ui, "viewer-zoom-in", "\uE310", i18n.t("viewer.zoom_in")))
        zoom_by(zoom_step);
    if (tool(ui, "viewer-fit-width", "\uE534", i18n.t("viewer.fit_width"), fit_width)) {
        fit_width = !fit_width;
        scroll_to = page;
    }
    separator(ui, "viewer-separator-3");
    if (tool(ui, "viewer-rotate", "\uE036", i18n.t("viewer.rotate")))
        rotate();
    if (tool(ui, "viewer-copy-text", "\uE1CA", i18n.t("viewer.copy_text")))
        copy_page_text(host);
    // Search is offered for PDF sources only. For others the width is zeroed, because `toolbar`
    // uses it for its layout.
    if (document && document->source.pdf()) {
        separator(ui, "viewer-separator-4");
        search_bar(ui, host, below);
    } else {
        search_width = 0;
    }
    if (view_only) {
        separator(ui, "viewer-separator-5");
        weak_text(ui, "viewer-view-only", fmt::format("\uE220  {}", i18n.t("viewer.view_only")), ui::text_size::small);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("viewer.view_only_hint")).c_str());
        // `translate_document_button` dereferences `path` without a test of its own, so this check
        // has to come first.
        if (path && core::doc_translate::supports(*path))
            translate_document_button(ui, host);
    }
    return true;
}

// Toggles the translation panel: a click discards an existing one or creates one for the current
// path. The caller must make sure `path` is set.
void ViewerScreen::translate_document_button(ui::Ui& ui, ViewerHost& host) {
    std::string text = fmt::format("\uE4A2  {}", host.i18n().t("doc_translate.title"));
    ui.fonts().add_text(text);
    // Taken once before drawing, so the style push and pop stay paired and the probe reports the
    // state that was drawn.
    bool selected = doc_translate.has_value();
    if (selected)
        ImGui::PushStyleColor(ImGuiCol_Button, widgets::packed(widgets::accent_at(ui, 16)));
    bool clicked = ImGui::Button(fmt::format("{}##viewer-translate-document", text).c_str(),
                                 ImVec2(0, std::max(ui.px(34), ImGui::GetFrameHeight())));
    if (selected)
        ImGui::PopStyleColor();
    ui.probes().record({"viewer-translate-document", ui::Role::Button, text, widgets::item_rect(), true,
                        ImGui::IsItemHovered(), ImGui::IsItemActive(), selected});
    ImGui::SameLine();
    if (!clicked)
        return;
    if (doc_translate)
        doc_translate.reset();
    else
        doc_translate.emplace(*path, host.doc_panel());
}

// Draws the toggle button on the first row and, while search is open, the field, status and
// buttons after it. With `below` set, that part goes to the second row and the cursor then returns
// to the first.
void ViewerScreen::search_bar(ui::Ui& ui, ViewerHost& host, std::optional<ImVec2> below) {
    const auto& i18n = host.i18n();
    if (tool(ui, "viewer-search", "\uE30C", i18n.t("viewer.search"), search.open)) {
        if (search.open)
            search.close();
        else
            search.open_bar();
    }
    // Tested after the toggle, so a click shows or hides the bar in the same frame.
    if (!search.open) {
        search_width = 0;
        return;
    }
    // Marks the place just after the toggle button, where the first row goes on once the bar has
    // been drawn elsewhere.
    const ImVec2 resume = ImGui::GetCursorScreenPos();
    if (below)
        ImGui::SetCursorScreenPos(*below);
    const float start = ImGui::GetCursorScreenPos().x;
    ImGui::SetNextItemWidth(ui.px(180));
    // `SetKeyboardFocusHere` applies to the next item, so it must come right before the field. The
    // flag is cleared so focus is grabbed once, not every frame.
    if (search.focus_request) {
        search.focus_request = false;
        ImGui::SetKeyboardFocusHere();
    }
    std::string hint(i18n.t("viewer.search"));
    ui.fonts().add_text(hint);
    ui.fonts().add_text(search.query);
    bool changed = false;
    {
        const theme::ControlOutline outline(ui);
        changed = ImGui::InputTextWithHint("##viewer-search-field", hint.c_str(), &search.query);
    }
    bool focused = ImGui::IsItemActive();
    bool lost = ImGui::IsItemDeactivated();
    ui.probes().record({"viewer-search-field", ui::Role::TextField, search.query, widgets::item_rect(), true, false,
                        false, false, focused});
    ImGui::SameLine();
    // Losing focus alone does nothing; one of these two keys must be pressed in the same frame.
    // With hits and no running job it steps on, so three hits at index 0 move to 1; otherwise a
    // search starts.
    if (lost && (ImGui::IsKeyPressed(257) || ImGui::IsKeyPressed(335))) {
        if (search.hits.empty() || search.job)
            start_search(host);
        else if (auto target = search.next())
            go_to(*target);
        // The key press took the focus from the field, so it is asked for again and the next press
        // can step further.
        search.focus_request = true;
    }
    // The hits belong to the text before the edit. With them gone, the next confirmation starts a
    // search instead of stepping through old matches.
    if (changed)
        search.hits.clear();
    // The status has a place of its own, so the buttons after it never move
    // under the pointer when it appears (as the field loses focus) or grows.
    const std::string total = std::to_string(std::max<std::size_t>(search.hits.size(), 100));
    // Measures the longest status expected, counting with at least 100 matches: 12 hits still
    // reserve room for 100 of 100, so the slot does not grow between 1 and 100 hits.
    const std::string widest[] = {std::string(i18n.t("viewer.no_matches")),
                                  i18n.tf("viewer.match_of", {{"current", total}, {"total", total}})};
    float slot = 0;
    {
        // `weak_text` draws the status in this font and size, so the width has to be measured with
        // the same one.
        ImGui::PushFont(widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body));
        for (const auto& text : widest) {
            ui.fonts().add_text(text);
            slot = std::max(slot, ImGui::CalcTextSize(text.c_str()).x);
        }
        ImGui::PopFont();
    }
    const ImVec2 status_at = ImGui::GetCursorScreenPos();
    // A running job shows the spinner even while the field is active. The text waits until the
    // field is left, so a half-typed query is not reported as having no matches.
    if (search.job) {
        ui::spinner(ui, 8, widgets::packed(ui.visuals().accent));
        ImGui::SameLine();
    } else if (!focused && !search.query.empty()) {
        // `current` counts from 0, so the first of 12 hits is shown as 1 of 12.
        std::string status = search.hits.empty()
                                 ? std::string(i18n.t("viewer.no_matches"))
                                 : i18n.tf("viewer.match_of", {{"current", std::to_string(search.current + 1)},
                                                               {"total", std::to_string(search.hits.size())}});
        weak_text(ui, "viewer-search-status", status);
    }
    // Goes back to the start of the slot and covers it with an empty item of fixed width, so the
    // buttons land in the same place whether a spinner, a text or nothing was drawn.
    ImGui::SetCursorScreenPos(status_at);
    ImGui::Dummy(ImVec2(slot, ImGui::GetFrameHeight()));
    ImGui::SameLine();
    // Taken once, so both step buttons agree within the frame.
    bool any = !search.hits.empty();
    if (tool(ui, "viewer-search-previous", "\uE138", i18n.t("viewer.search_prev"), false, any)) {
        if (auto target = search.previous())
            go_to(*target);
    }
    if (tool(ui, "viewer-search-next", "\uE13A", i18n.t("viewer.search_next"), false, any)) {
        if (auto target = search.next())
            go_to(*target);
    }
    if (tool(ui, "viewer-search-close", "\uE4F6", i18n.t("viewer.search_close")))
        search.close();
    // Includes the spacing after the last button. When the close button was just clicked the width
    // is still recorded, and the next frame sets it to 0.
    search_width = ImGui::GetCursorScreenPos().x - start;
    if (below)
        ImGui::SetCursorScreenPos(resume);
}

// Tells whether the action part fits beside the navigation even with every action compact. With a
// `toolbar_width` of 700, three compact actions of 40 and a row of 800, 820 > 800 wraps. With
// nothing to show on the right it never wraps.
bool ViewerScreen::actions_wrap(ui::Ui& ui, const i18n::I18n& i18n, float row) const {
    float narrowest = 0;
    if (companion_job) {
        narrowest = ui.px(20);
    } else if (action_path) {
        for (const auto& width : action_widths(i18n))
            narrowest += width.compact;
        // A running Word job needs room for its spinner and one gap, the same amount `toolbar`
        // sets aside when it places the bar.
        if (actions.word_job)
            narrowest += ui.px(20) + ui.px(4);
    }
    return narrowest > 0 && toolbar_width + narrowest > row;
}

// Lays out the whole row. Which actions get labels is settled before the navigation is drawn, so
// it rests on the `toolbar_width` of the previous frame, which is renewed afterwards for the next
// one.
void ViewerScreen::toolbar(ui::Ui& ui, ViewerHost& host) {
    const auto& i18n = host.i18n();
    float font_size = ImGui::GetFontSize();
    // Measured before navigation() renews toolbar_width, as show() measured it.
    const bool wraps = actions_wrap(ui, i18n, ImGui::GetContentRegionAvail().x);
    const float second_row = ui.px(34) + ImGui::GetStyle().ItemSpacing.y;
    const float spacing = ui.px(4);
    // Two style variables are pushed here, and both ways out of the method must pop two.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(4), ImGui::GetStyle().ItemSpacing.y));
    // Pads framed controls to the height of the tool buttons: at a scale of 1 a font of 18 gets
    // (34 - 18) / 2 = 8 above and below. A font taller than 34 gets 0, never a negative padding.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (ui.px(34) - font_size) / 2)));
    float row_left = ImGui::GetCursorScreenPos().x;
    float row_right = row_left + ImGui::GetContentRegionAvail().x;
    float row_top = ImGui::GetCursorScreenPos().y;
    auto widths = action_widths(i18n);
    // On the second row the bar shares the width only with the search bar.
    const float taken = wraps ? (search.open ? search_width : 0) : toolbar_width;
    // Only the width left over by the navigation is offered for labels; actions not returned here
    // are counted as compact below.
    auto labeled = labeled_actions(ImGui::GetContentRegionAvail().x - taken, widths);
    const bool search_below = wraps && search.open;
    if (!navigation(ui, host, search_below ? std::optional(ImVec2(row_left, row_top + second_row)) : std::nullopt)) {
        ImGui::PopStyleVar(2);
        return;
    }
    // Every control ended with SameLine, so the cursor is one spacing past the last on the first row.
    toolbar_width = ImGui::GetCursorScreenPos().x - spacing - row_left + (search_below ? search_width : 0) + ui.px(12);
    // Adds up the bar as it will be drawn: one labelled action of 110 and two compact ones of 34
    // make 178.
    float bar = 0;
    for (const auto& width : widths)
        bar += std::find(labeled.begin(), labeled.end(), width.action) != labeled.end() ? width.full : width.compact;
    float bar_left = row_left;
    // Moves the bar to the second row, starting to the right of the search bar when that is there
    // too.
    if (wraps) {
        row_top += second_row;
        bar_left += search_below ? search_width : 0;
    }
    // While the companion job runs, its spinner stands in for the action bar, so no action can be
    // picked.
    if (companion_job) {
        ImGui::SetCursorScreenPos(ImVec2(row_right - ui.px(20), row_top + ui.px(9)));
        ui::spinner(ui, 8, widgets::packed(ui.visuals().accent));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("viewer.preparing_actions")).c_str());
    } else if (action_path) {
        float word = actions.word_job ? ui.px(20) + spacing : 0;
        // Aligned to the right edge, but never starting left of `bar_left`, so a bar that is too
        // wide does not cover the controls before it.
        ImGui::SetCursorScreenPos(ImVec2(std::max(bar_left, row_right - bar - word), row_top));
        auto pick = action_bar(ui, i18n, side_by_side, labeled, actions.word_job.has_value());
        if (pick) {
            if (std::holds_alternative<ToggleSideBySide>(*pick)) {
                // The page panel reads a PDF's text layer; other sources have none to offer.
                if (document && document->source.pdf()) {
                    side_by_side = !side_by_side;
                    scroll_to = page;
                }
            } else if (auto* go = std::get_if<Go>(&*pick)) {
                host.navigate(go->route, *action_path, go->intent);
            } else if (std::holds_alternative<EditInWord>(*pick)) {
                // A bare file name has no parent, and the folder passed on is then an empty path.
                auto folder = action_path->has_parent_path() ? action_path->parent_path() : std::filesystem::path();
                // Keeping the job in `word_job` is what makes later frames reserve the spinner's
                // room and tell `action_bar` that a conversion is running.
                actions.word_job = host.convert_to_docx(*action_path, folder);
                host.notify(widgets::toast::ToastKind::Info, "viewer.word_preparing");
            }
        }
    }
    ImGui::PopStyleVar(2);
}

} // namespace app::viewer
