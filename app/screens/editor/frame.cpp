// The frame around a rich or plain body: the toolbar, the keys the screen
// takes, the status bar, the translation side panel and the body itself.
#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/context/app_ctx.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/editor/shortcuts/shortcuts.hpp"
#include "app/files/files.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "app/ui/widgets.hpp"
#include "core/text/encode.hpp"

namespace app::screens::editor {

namespace shortcuts = app::editor::shortcuts;

void EditorScreen::handle_keys(ui::Ui& ui, context::AppCtx& ctx) {
    auto& keys = ui.keys();
    auto& dialogs = ui.platform().dialogs();
    if (keys.take_combination(ui::Key::S, ui::Mods::Ctrl | ui::Mods::Shift))
        save_as(ctx, dialogs);
    else if (keys.take_combination(ui::Key::S, ui::Mods::Ctrl))
        save(ctx, dialogs);
    for (const auto action : shortcuts::screen_actions(keys))
        if (action == shortcuts::ScreenAction::Print)
            print(ctx);
}

void EditorScreen::toolbar(ui::Ui& ui, context::AppCtx& ctx) {
    auto& dialogs = ui.platform().dialogs();
    if (ui::button(ui, "editor.open", ctx.t("viewer.open")))
        request(PickRequest{}, ctx, &dialogs);
    ImGui::SameLine();
    if (ui::button(ui, "editor.save", ctx.t("editor.save")))
        save(ctx, dialogs);
    ImGui::SameLine();
    if (ui::button(ui, "editor.save_as", ctx.t("editor.save_as")))
        save_as(ctx, dialogs);
    ImGui::SameLine();
    const bool rich = std::holds_alternative<RichBody>(m_body);
    if (ui::button(ui, "editor.print", ctx.t("editor.print"), rich && !m_printing ? ui::Enabled::Yes : ui::Enabled::No))
        print(ctx);
    ImGui::SameLine();
    if (ui::button(ui, "editor.translate", ctx.t("doc_translate.translate"),
                   m_path ? ui::Enabled::Yes : ui::Enabled::No)) {
        if (m_translate_panel) {
            m_translate_panel.reset();
        } else {
            doc_translate::CtxPanelHost host(ctx);
            m_translate_panel = std::make_unique<doc_translate::DocTranslatePanel>(*m_path, host);
        }
    }
    ImGui::SameLine();
    if (ui::button(ui, "editor.assist", ctx.t("assist.title"))) {
        if (m_assist)
            m_assist.reset();
        else
            m_assist.emplace(widgets::assist_panel::Editor::Word);
    }
    ImGui::SameLine();
    if (ui::button(ui, "editor.close", ctx.t("common.close")))
        request(CloseRequest{}, ctx, &dialogs);
    // The ribbon's tab strip and its selected tab go below this row.
}

void EditorScreen::status_bar(ui::Ui& ui, context::AppCtx& ctx) {
    app::editor::EditorBody* body = editor_body();
    std::string text = m_path ? files::file_name(*m_path) : std::string(ctx.t("office_editor.untitled"));
    if (body && body->is_dirty())
        text += " · " + std::string(ctx.t("editor.edited"));
    if (body && body->read_only())
        text += " · " + std::string(ctx.t("editor.read_only"));
    if (std::holds_alternative<OpenedImported>(m_opened_as.value_or(OpenedText{})))
        text += " · " + std::string(ctx.t("editor.imported"));
    if (auto* plain = std::get_if<PlainBodyPtr>(&m_body))
        text += " · " + core::text::label((*plain)->file_encoding());
    if (body) {
        const auto stats = body->stats();
        text += " · " + ctx.i18n.tf("editor.stats", {{"words", std::to_string(stats.words)},
                                                     {"chars", std::to_string(stats.chars)}});
    }
    ui::label(ui, "editor.status", text);
    if (auto* plain = std::get_if<PlainBodyPtr>(&m_body)) {
        ImGui::SameLine();
        if (ui::button(ui, "editor.encoding", core::text::label((*plain)->file_encoding())))
            ImGui::OpenPopup("editor.encoding_menu");
        if (ImGui::BeginPopup("editor.encoding_menu")) {
            if (auto reopen = encoding_menu(ui, ctx, **plain))
                reopen_with(*reopen);
            ImGui::EndPopup();
        }
    }
}

std::optional<core::text::Encoding> EditorScreen::encoding_menu(ui::Ui& ui, context::AppCtx& ctx,
                                                                app::editor::plain::PlainBody& body) {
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
    core::text::FileEncoding format = body.file_encoding();
    for (std::string_view name : names) {
        auto encoding = core::text::Encoding::for_label(name);
        if (!encoding)
            continue;
        const std::string label = core::text::encoding_label(*encoding) + "##save." + std::string(name);
        if (ImGui::Selectable(label.c_str(), format.encoding == *encoding)) {
            format.encoding = *encoding;
            format.bom = false;
            body.set_file_encoding(format);
            ImGui::CloseCurrentPopup();
        }
    }
    const std::string bom = std::string(ctx.t("editor.bom"));
    if (ImGui::Checkbox(bom.c_str(), &format.bom))
        body.set_file_encoding(format);
    return reopen;
}

void EditorScreen::show_text_body(ui::Ui& ui, context::AppCtx& ctx) {
    // The prompt and the shell's dialogs (sign-in, notices) are modal: the
    // document behind them takes no keys, which are the dialog's.
    const bool input = !m_prompt && !ui.modals().any_open();
    if (input)
        handle_keys(ui, ctx);
    ImGui::BeginChild("editor.toolbar", ImVec2(0, ui.px(44)), false, ImGuiWindowFlags_NoScrollbar);
    toolbar(ui, ctx);
    ImGui::EndChild();
    // The toolbar may have closed or replaced the document.
    app::editor::EditorBody* body = editor_body();
    if (!body)
        return;
    const float status_height = ui.px(28);
    const auto area = [&] {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float panel_width = m_translate_panel ? std::min(ui.px(400), std::max(avail.x - ui.px(96), ui.px(96))) : 0;
        const float middle = std::max(avail.y, 1.0f);
        ImGui::BeginChild("editor.body", ImVec2(std::max(avail.x - panel_width, 1.0f), middle), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        if (auto* rich = std::get_if<RichBody>(&m_body)) {
            if (!m_rich_view)
                m_rich_view = std::make_unique<app::editor::story::PagedStories>();
            // None while spelling is off or no dictionary is loaded.
            (*rich)->set_speller(ctx.spell.current());
            m_rich_view->show(ui, **rich, ctx.i18n, input);
        } else {
            body->ui(ui, ctx.i18n);
        }
        // Not drawn: what window tests read of the body.
        const nlohmann::json state{{"file", m_path ? files::file_name(*m_path) : std::string()},
                                   {"dirty", body->is_dirty()},
                                   {"edits", body->edit_count()},
                                   {"pages", m_rich_view && m_rich_view->ready() ? m_rich_view->page_count() : 0},
                                   {"saving", m_saving.has_value()},
                                   {"words", body->stats().words}};
        const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        ui.probes().record({"editor.body", ui::Role::Panel, state.dump(), {min.x, min.y, min.x + size.x, min.y + size.y}});
        ImGui::EndChild();
        if (m_translate_panel) {
            ImGui::SameLine(0, 0);
            ImGui::BeginChild("editor.translate_panel", ImVec2(panel_width, middle), true);
            doc_translate::CtxPanelHost host(ctx);
            // A panel asked to close stays while its translation runs.
            if (!m_translate_panel->ui(ui, host, body->is_dirty()) && !m_translate_panel->job())
                m_translate_panel.reset();
            ImGui::EndChild();
        }
    };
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
    status_bar(ui, ctx);
}

// The assistant gets the rich body's selected characters; its text replaces
// them, or goes after them on a line of its own. Other bodies get nothing.
void EditorScreen::show_assist(ui::Ui& ui, context::AppCtx& ctx) {
    auto* rich = std::get_if<RichBody>(&m_body);
    const std::string selection = rich ? (*rich)->caret().selected_text : std::string();
    const std::optional<widgets::assist_panel::AssistApply> apply = m_assist->show(ui, ctx, selection);
    if (!apply || !rich)
        return;
    using widgets::assist_panel::AssistApply;
    if (const auto* replace = std::get_if<AssistApply::Replace>(&apply->value))
        (*rich)->apply(app::editor::rich::command::InsertText{replace->text});
    else
        (*rich)->apply(app::editor::rich::command::InsertBelow{std::get<AssistApply::InsertBelow>(apply->value).text});
}

} // namespace app::screens::editor
