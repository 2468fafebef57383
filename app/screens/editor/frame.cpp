// The frame around a rich or plain body: the open dialog, the keys the
// screen takes, the toolbar, the status bar, the side panels and the body.
#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/context/app_ctx.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/files/files.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"
#include "core/text/encode.hpp"

namespace app::screens::editor {

// Runs inside an open popup, which its choices close. The two halves act differently: a reopen
// choice is only handed back for the caller to act on, while a save choice is written to the body
// at once and returns nothing.
std::optional<core::text::Encoding> EditorScreen::encoding_menu(ui::Ui& ui, context::AppCtx& ctx,
                                                                app::editor::plain::PlainBody& body) {
    // Both lists below are built from these labels, and a label that Encoding::for_label does not
    // recognise is left out of both.
    static constexpr std::string_view names[] = {"UTF-8",        "UTF-16LE", "UTF-16BE",   "windows-1251",
                                                 "KOI8-R",       "IBM866",   "windows-1252", "ISO-8859-5",
                                                 "KOI8-U",       "windows-1254"};
    std::optional<core::text::Encoding> reopen;
    ui::label(ui, "editor.reopen_with", ctx.t("editor.reopen_with"));
    for (std::string_view name : names)
        if (auto encoding = core::text::Encoding::for_label(name))
            if (ui::button(ui, "editor.reopen." + std::string(name), core::text::encoding_label(*encoding))) {
                reopen = *encoding;
                ImGui::CloseCurrentPopup();
            }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    ui::label(ui, "editor.save_with", ctx.t("editor.save_with"));
    // A copy: a change to it reaches the body only through set_file_encoding.
    core::text::FileEncoding format = body.file_encoding();
    for (std::string_view name : names) {
        auto encoding = core::text::Encoding::for_label(name);
        if (!encoding)
            continue;
        // ImGui hides what follows "##" but counts it in the widget's ID, so an entry keeps an ID
        // of its own even if another widget here shows the same text.
        const std::string label = core::text::encoding_label(*encoding) + "##save." + std::string(name);
        if (ImGui::Selectable(label.c_str(), format.encoding == *encoding)) {
            format.encoding = *encoding;
            // Picking an encoding always clears the byte order mark, even when the encoding is the
            // one already selected. A user who wants the mark ticks the box after choosing the
            // encoding.
            format.bom = false;
            body.set_file_encoding(format);
            ImGui::CloseCurrentPopup();
        }
    }
    const std::string bom = std::string(ctx.t("editor.bom"));
    // Checkbox has already written the new value into format when it returns true, and it does so
    // only in the frame of the click. The popup stays open here.
    if (ImGui::Checkbox(bom.c_str(), &format.bom))
        body.set_file_encoding(format);
    return reopen;
}

// The order matters: the dialog, keys and toolbar come first because they can change the document,
// then the body is looked up, and only then are the find bar, body, side panels and status bar
// drawn for it.
void EditorScreen::show_text_body(ui::Ui& ui, context::AppCtx& ctx) {
    // Drawn before input is worked out, so a dialog opened or closed by this call already counts
    // in the same frame.
    show_dialog(ui, ctx);
    // The prompt, an editor dialog and the shell's dialogs (sign-in, notices)
    // are modal: the document behind them takes no keys, which are theirs.
    const bool input = !m_prompt && !m_dialog && !ui.modals().any_open();
    if (input)
        handle_keys(ui, ctx);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(8), ui.px(6)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, widgets::packed(ui.visuals().panel_fill));
    ImGui::BeginChild("editor.toolbar", ImVec2(0, m_toolbar_height), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    // The child took its padding and background at BeginChild, so both are popped at once and the
    // toolbar's own widgets and popups do not inherit them.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    toolbar(ui, ctx);
    // The ribbon's height follows its tab and the window's width; next frame gets it.
    m_toolbar_height = std::max(ImGui::GetCursorPosY() + ui.px(2), ui.px(46));
    ImGui::EndChild();
    // The toolbar may have closed or replaced the document.
    app::editor::EditorBody* body = editor_body();
    // Leaving here is balanced: the toolbar's child is ended and its styles are popped. A return
    // added further down would have to keep that so.
    if (!body)
        return;
    // The bar takes its height before the area below is measured, so the body shrinks to make
    // room. Any count that comes back is announced, zero included.
    if (m_find.open) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ui.px(8));
        if (auto replaced = m_find.ui(ui, ctx.i18n, *body))
            ctx.toasts.push(context::ToastKind::Info,
                            ctx.i18n.tf("editor.replaced", {{"count", std::to_string(*replaced)}}));
    }
    // Held back from the height of the area in both branches below, so that the status bar fits
    // under it.
    const float status_height = ImGui::GetFrameHeight() + ui.px(8);
    // Called inside whichever child window is opened below, so the space it measures is that
    // child's, already without the status bar and, with the assistant open, without its panel.
    const auto area = [&] {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // The panel gets 400 units, less when the body would fall under 96, but never less than 96
        // itself. At a scale of 1, a width of 1000 gives 400, 300 gives 204 and leaves the body
        // 96, and 150 gives 96 and leaves the body 54.
        const float panel_width = m_translate_panel ? std::min(ui.px(400), std::max(avail.x - ui.px(96), ui.px(96))) : 0;
        // ImGui reads a child size of zero or less as relative to the space left, so a window with
        // no room must still ask for one pixel.
        const float middle = std::max(avail.y, 1.0f);
        ImGui::BeginChild("editor.body", ImVec2(std::max(avail.x - panel_width, 1.0f), middle), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        auto* rich = std::get_if<RichBody>(&m_body);
        // Set before the body is drawn below, so that this frame already uses the current speller
        // and a modal prompt blocks typing at once.
        if (rich) {
            // None while spelling is off or no dictionary is loaded.
            (*rich)->set_speller(ctx.spell.current());
            (*rich)->set_input(input);
        }
        body->ui(ui, ctx.i18n);
        // Null for a body that is not rich; the page count is then 0, as it is while the layout is
        // not ready.
        const app::editor::story::PagedStories* pages = rich ? (*rich)->shown_view() : nullptr;
        const bool laid = pages && pages->ready();
        // Not drawn: what window tests read of the body.
        nlohmann::json state{{"file", m_path ? files::file_name(*m_path) : std::string()},
                             {"dirty", body->is_dirty()},
                             {"edits", body->edit_count()},
                             {"pages", laid ? pages->page_count() : 0},
                             {"saving", m_saving.has_value()},
                             {"printing", m_printing.has_value()},
                             {"words", body->stats().words},
                             {"zoom", body->zoom()},
                             {"dialog", m_dialog ? static_cast<int>(m_dialog->index()) : -1},
                             {"panel", m_translate_panel != nullptr}};
        if (rich) {
            state["paragraphs"] = (*rich)->document().blocks.size();
            const auto& bands = (*rich)->bands_page();
            state["bands"] = bands ? static_cast<long long>(*bands) : -1;
            state["selection"] = (*rich)->caret().selected_text;
            // The first placed line on screen, for aiming at its first word, and
            // its page with the top and bottom of the body's area, for its margins.
            if (laid && !pages->shown().empty()) {
                // Layout coordinates become screen ones as the page's origin plus the value times
                // k: with shown.x 100, k 1.5 and a line's left at 72, the result is 208.
                const auto& shown = pages->shown().front();
                const auto& page = pages->layout()[shown.index];
                const float k = shown.k;
                state["page"] = {shown.x, shown.y, shown.x + page.width * k, shown.y + page.height * k,
                                 shown.y + page.content_top * k, shown.y + page.content_bottom * k};
                // Lines of other stories on the page are passed over, and the search ends at the
                // first body line.
                for (const auto& line : page.lines)
                    if (line.source.story == core::typeset::Source::Story::Body) {
                        state["line"] = {shown.x + line.left * k, shown.y + line.top * k, shown.x + line.right * k,
                                         shown.y + line.bottom * k};
                        break;
                    }
                // The lines of that page's blocks that take no caret (an unmodelled block's text).
                const auto& blocks = (*rich)->document().blocks;
                // A line counts when it belongs to the body story, has no table row and comes from
                // a Native block. The index is checked against the block count before it is used
                // to look the block up.
                nlohmann::json raw = nlohmann::json::array();
                for (const auto& line : page.lines)
                    if (line.source.story == core::typeset::Source::Story::Body &&
                        line.source.row == core::typeset::Source::none && line.source.block < blocks.size() &&
                        std::holds_alternative<core::document::Native>(blocks[line.source.block]))
                        raw.push_back({shown.x + line.left * k, shown.y + line.top * k, shown.x + line.right * k,
                                       shown.y + line.bottom * k});
                state["raw_lines"] = std::move(raw);
            }
        }
        // Position and size are those of the current window, so they must be read before the
        // body's child ends.
        const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        ui.probes().record({"editor.body", ui::Role::Panel, state.dump(), {min.x, min.y, min.x + size.x, min.y + size.y}});
        ImGui::EndChild();
        if (m_translate_panel) {
            // No gap between the two: the body was made narrower by exactly panel_width, so
            // together they fill the row.
            ImGui::SameLine(0, 0);
            ImGui::BeginChild("editor.translate_panel", ImVec2(panel_width, middle), true);
            doc_translate::CtxPanelHost host(ctx);
            // A panel asked to close stays while its translation runs.
            if (!m_translate_panel->ui(ui, host, body->is_dirty()) && !m_translate_panel->job())
                m_translate_panel.reset();
            ImGui::EndChild();
        }
    };
    // An extra child holds the body and the assistant side by side, so the status bar keeps the
    // full width below both. show_assist uses m_assist unchecked and so may run only in this
    // branch.
    if (m_assist) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        ImGui::BeginChild("editor.with_assist", ImVec2(avail.x, std::max(avail.y - status_height, 1.0f)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        widgets::assist_panel::with_side_panel(ui, "assist", 400, area, [&] { show_assist(ui, ctx); });
        ImGui::EndChild();
    } else {
        ImGui::BeginChild("editor.area", ImVec2(0, std::max(ImGui::GetContentRegionAvail().y - status_height, 1.0f)),
                          false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        area();
        ImGui::EndChild();
    }
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ui.px(8));
    status_bar(ui, ctx);
}

// The assistant gets the rich body's selected characters; its text replaces
// them, or goes after them on a line of its own. Other bodies get nothing.
void EditorScreen::show_assist(ui::Ui& ui, context::AppCtx& ctx) {
    // Null for other bodies: the panel is still shown, but with an empty selection, and whatever
    // it asks to apply is dropped.
    auto* rich = std::get_if<RichBody>(&m_body);
    const std::string selection = rich ? (*rich)->caret().selected_text : std::string();
    const std::optional<widgets::assist_panel::AssistApply> apply = m_assist->show(ui, ctx, selection);
    if (!apply || !rich)
        return;
    using widgets::assist_panel::AssistApply;
    // Anything that is not a Replace is taken as an InsertBelow, and std::get throws if it is
    // neither, so a new kind of answer needs its own branch here.
    if (const auto* replace = std::get_if<AssistApply::Replace>(&apply->value))
        (*rich)->apply(app::editor::rich::command::InsertText{replace->text});
    else
        (*rich)->apply(app::editor::rich::command::InsertBelow{std::get<AssistApply::InsertBelow>(apply->value).text});
}

} // namespace app::screens::editor
