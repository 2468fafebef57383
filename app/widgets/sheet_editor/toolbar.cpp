// The sheet editor's frame as far as this body draws it: the toolbar, the
// structure row, the questions it asks and a plain view of the active sheet.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/dialogs/dialog.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {
namespace {

bool tool(ui::Ui& ui, std::string_view id, char32_t icon, const std::string& tooltip, bool enabled,
          bool selected = false) {
    if (!enabled)
        ImGui::BeginDisabled();
    const bool clicked = sized_tool_button(ui, id, glyph(icon), tooltip, {selected, 34, 34, 18});
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::SameLine();
    return clicked && enabled;
}

void separator(ui::Ui& ui, std::string_view id) {
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + ui.px(5));
    toolbar_separator(ui, id);
    ImGui::SameLine();
    ImGui::SetCursorPosY(y);
}

fs::path suggested(const std::optional<fs::path>& source, const AppCtx& ctx, std::string_view extension) {
    fs::path name = source ? *source : fs::path(ctx.t("office_editor.untitled"));
    name.replace_extension(extension);
    return name;
}

} // namespace

void SheetEditor::toolbar(ui::Ui& ui, AppCtx& ctx, Request& request) {
    auto& dialogs = ui.platform().dialogs();
    const bool ready = workbook.has_value();
    if (tool(ui, "sheet.home", 0xE2C2, ctx.t("office_editor.home"), true))
        request = Request::Home;
    if (tool(ui, "sheet.open", 0xE256, ctx.t("viewer.open"), true))
        request = Request::Open;
    if (tool(ui, "sheet.save", 0xE248, ctx.t("editor.save"), ready && !save_job, has_unsaved_changes()))
        (void)save(ctx, dialogs);
    if (tool(ui, "sheet.save_as", 0xEAF4, ctx.t("editor.save_as"), ready && !save_job))
        (void)save_as(ctx, dialogs);
    separator(ui, "sheet.sep1");
    if (tool(ui, "sheet.undo", 0xE038, ctx.t("office_editor.undo"), !history.undo_steps().empty()))
        undo(ctx);
    if (tool(ui, "sheet.redo", 0xE036, ctx.t("office_editor.redo"), !history.redo_steps().empty()))
        redo(ctx);
    separator(ui, "sheet.sep2");
    if (tool(ui, "sheet.import_csv", 0xEB1C, ctx.t("office_editor.import_csv"), true))
        if (auto path = file_picker::pick_csv(dialogs, ctx.i18n))
            import_csv(*path, ctx);
    if (tool(ui, "sheet.export_csv", 0xEAF0, ctx.t("office_editor.export_csv"), ready))
        if (auto path = file_picker::save_csv(dialogs, ctx.i18n, suggested(source, ctx, "csv")))
            (void)export_csv(*path, ctx);
    if (tool(ui, "sheet.export_pdf", 0xE702, ctx.t("editor.export_pdf"), ready && !export_job)) {
        const std::array<files::FileKind, 1> pdf = {files::FileKind::Pdf};
        if (auto path = file_picker::save_file(dialogs, ctx.i18n, pdf, suggested(source, ctx, "pdf")))
            (void)export_pdf(*path, ctx);
    }
    if (tool(ui, "sheet.print", 0xE3DC, ctx.t("editor.print"), ready && !print_job))
        (void)print(ctx);
    if (source) {
        const std::string name = files::file_name(*source);
        ui.fonts().add_text(name);
        ImGui::PushFont(font_at(ui, ui::Family::Strong, ui::text_size::body));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(name.c_str());
        ImGui::PopFont();
        ui.probes().record({"sheet.file_name", ui::Role::Text, name, item_rect()});
        ImGui::SameLine();
    }
    if (!preserved.empty()) {
        const std::string notice = glyph(0xE2CE) + "  " + ctx.t("office_editor.preserved");
        ui.fonts().add_text(notice);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
        ImGui::TextUnformatted(notice.c_str());
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("office_editor.preserved_hint").c_str());
        ui.probes().record({"sheet.preserved", ui::Role::Text, notice, item_rect()});
    }
    ImGui::NewLine();
}

namespace {

// Row and column operations until the format bar carries them.
void structure_row(ui::Ui& ui, AppCtx& ctx, SheetEditor& editor) {
    const bool ready = editor.workbook.has_value();
    if (!ready)
        ImGui::BeginDisabled();
    const auto action = [&](std::string_view id, std::string_view key) {
        const bool clicked = ui::button(ui, id, ctx.t(key));
        ImGui::SameLine();
        return clicked && ready;
    };
    if (action("sheet.insert_rows", "sheet_editor.insert_rows"))
        editor.shift(Axis::Rows, ShiftOp::Insert, ctx);
    if (action("sheet.insert_columns", "sheet_editor.insert_columns"))
        editor.shift(Axis::Columns, ShiftOp::Insert, ctx);
    if (action("sheet.delete_rows", "sheet_editor.delete_rows"))
        editor.shift(Axis::Rows, ShiftOp::Delete, ctx);
    if (action("sheet.delete_columns", "sheet_editor.delete_columns"))
        editor.shift(Axis::Columns, ShiftOp::Delete, ctx);
    if (action("sheet.fill_down", "sheet_editor.fill_down"))
        editor.fill_down(ctx);
    if (!ready)
        ImGui::EndDisabled();
    ImGui::NewLine();
}

// The active sheet's cells as text; a click selects, a shift-click extends.
void cells_view(ui::Ui& ui, SheetEditor& editor) {
    if (!editor.workbook || editor.active >= editor.workbook->sheets.size())
        return;
    const auto& sheet = editor.workbook->sheets[editor.active];
    const auto [used_rows, used_columns] = sheet.used_range();
    const int columns = int(std::clamp<std::uint32_t>(used_columns + 4, 8, 60));
    const int rows = int(std::min<std::uint32_t>(std::max<std::uint32_t>(used_rows + 20, 40), core::workbook::last_row + 1));
    const CellRange selected = editor.selection.range();
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("sheet.cells", columns + 1, flags))
        return;
    ImGui::TableSetupScrollFreeze(1, 1);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, ui.px(44));
    for (int c = 0; c < columns; ++c)
        ImGui::TableSetupColumn(CellRef::column_name(std::uint32_t(c)).c_str(), ImGuiTableColumnFlags_WidthFixed,
                                ui.px(96));
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(rows);
    while (clipper.Step())
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(fmt::format("{}", r + 1).c_str());
            for (int c = 0; c < columns; ++c) {
                ImGui::TableSetColumnIndex(c + 1);
                const CellRef ref{std::uint32_t(r), std::uint32_t(c)};
                const std::string text = sheet.display(ref);
                ui.fonts().add_text(text);
                ImGui::PushID(r * 100 + c);
                if (ImGui::Selectable(text.empty() ? "##cell" : (text + "##cell").c_str(), selected.contains(ref))) {
                    if (ImGui::GetIO().KeyShift)
                        editor.selection.cursor = ref;
                    else
                        editor.selection = {ref, ref};
                }
                ImGui::PopID();
                ui.probes().record({"sheet.cell." + ref.a1(), ui::Role::Text, text, item_rect(), true, false, false,
                                    selected.contains(ref)});
            }
        }
    ImGui::EndTable();
}

} // namespace

std::optional<Answer> ask_unsaved(ui::Ui& ui, AppCtx& ctx, std::string_view id, const std::optional<fs::path>& source) {
    const std::string base(id);
    ui.modals().begin(ui, base, 460);
    const std::string name = source ? files::file_name(*source) : ctx.t("office_editor.untitled");
    dialogs::title(ui, base + ".title", ctx.i18n.tf("editor.unsaved_title", {{"name", name}}));
    dialogs::weak_text(ui, base + ".hint", ctx.t("editor.unsaved_hint"));
    dialogs::space(ui, 12);
    const bool save = primary_button(ui, base + ".save", ctx.t("editor.save"));
    ImGui::SameLine();
    const bool discard = ui::button(ui, base + ".discard", ctx.t("editor.discard"));
    ImGui::SameLine();
    const bool cancel = ui::button(ui, base + ".cancel", ctx.t("common.cancel"));
    const bool closed = ui.modals().end(ui);
    if (save)
        return Answer::Save;
    if (discard)
        return Answer::Discard;
    if (cancel || closed)
        return Answer::Cancel;
    return std::nullopt;
}

Request SheetEditor::show(ui::Ui& ui, AppCtx& ctx) {
    poll(ctx);
    Request request = Request::None;
    auto& dialogs = ui.platform().dialogs();
    if (!ui.modals().any_open()) {
        auto& keys = ui.keys();
        if (keys.consume(ui::Key::S, ui::Mods::Ctrl | ui::Mods::Shift))
            (void)save_as(ctx, dialogs);
        else if (keys.consume(ui::Key::S, ui::Mods::Ctrl))
            (void)save(ctx, dialogs);
        if (keys.consume(ui::Key::Z, ui::Mods::Ctrl | ui::Mods::Shift) || keys.shortcut(ui::Key::Y, ui::Mods::Ctrl))
            redo(ctx);
        else if (keys.shortcut(ui::Key::Z, ui::Mods::Ctrl))
            undo(ctx);
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(8), ui.px(6)));
    ImGui::BeginChild("sheet.toolbar", ImVec2(0, ui.px(34 + 12)), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    toolbar(ui, ctx, request);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    structure_row(ui, ctx, *this);
    if (load_job) {
        const std::string loading = ctx.t("job.working");
        ImGui::TextUnformatted(loading.c_str());
    }
    cells_view(ui, *this);

    if (pending_import)
        if (auto answer = ask_unsaved(ui, ctx, "sheet.import_prompt", source))
            answer_import(*answer, ctx, dialogs);
    if (pending_overwrite) {
        ui.modals().begin(ui, "sheet.overwrite_prompt", 460);
        const std::string name = files::file_name(*pending_overwrite);
        dialogs::title(ui, "sheet.overwrite_prompt.title", ctx.i18n.tf("sheet_editor.overwrite_title", {{"name", name}}));
        dialogs::weak_text(ui, "sheet.overwrite_prompt.hint", ctx.t("sheet_editor.overwrite_hint"));
        dialogs::space(ui, 12);
        const bool replace = primary_button(ui, "sheet.overwrite_prompt.replace", ctx.t("sheet_editor.overwrite"));
        ImGui::SameLine();
        const bool cancel = ui::button(ui, "sheet.overwrite_prompt.cancel", ctx.t("common.cancel"));
        const bool closed = ui.modals().end(ui);
        if (replace)
            confirm_overwrite(true, ctx);
        else if (cancel || closed)
            confirm_overwrite(false, ctx);
    }
    return request;
}

} // namespace app::widgets::sheet_editor
