// The sheet editor's frame: the toolbar, the format and formula bars, the
// grid, the sheet tabs and the questions it asks.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/dialogs/dialog.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {
namespace {

// Draws one toolbar button and leaves the cursor on the same line for the next item, so a row of
// calls needs no layout code between them. The result is true only for a click on an enabled
// button.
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

// The line is drawn 5 units lower than the buttons. The height is put back after SameLine, which
// sets the cursor's height itself, so that the next button lines up with those before.
void separator(ui::Ui& ui, std::string_view id) {
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + ui.px(5));
    toolbar_separator(ui, id);
    ImGui::SameLine();
    ImGui::SetCursorPosY(y);
}

// The name offered in a save dialog: a source `report.xlsx` with extension `csv` gives
// `report.csv`, in the same folder. A workbook with no file yet takes the translated word for
// untitled.
fs::path suggested(const std::optional<fs::path>& source, const AppCtx& ctx, std::string_view extension) {
    fs::path name = source ? *source : fs::path(ctx.t("office_editor.untitled"));
    name.replace_extension(extension);
    return name;
}

} // namespace

// Only Home and Open are passed back through `request`, for the caller of show to carry out; the
// other buttons act on the editor at once. It is drawn without a workbook too, so the buttons that
// need one check `ready` or `grid_shown`.
void SheetEditor::toolbar(ui::Ui& ui, AppCtx& ctx, Request& request) {
    auto& dialogs = ui.platform().dialogs();
    const bool ready = workbook.has_value();
    // Those that act on the sheet shown want a worksheet there.
    const bool grid_shown = ready && !other_tab && active < workbook->sheets.size();
    if (tool(ui, "sheet.home", 0xE2C2, ctx.t("office_editor.home"), true))
        request = Request::Home;
    if (tool(ui, "sheet.open", 0xE256, ctx.t("viewer.open"), true))
        request = Request::Open;
    // Off while a save runs, so that a second one is not started from here. The button shows as
    // selected while there are unsaved changes.
    if (tool(ui, "sheet.save", 0xE248, ctx.t("editor.save"), ready && !save_job, has_unsaved_changes()))
        (void)save(ctx, dialogs);
    if (tool(ui, "sheet.save_as", 0xEAF4, ctx.t("editor.save_as"), ready && !save_job))
        (void)save_as(ctx, dialogs);
    separator(ui, "sheet.sep1");
    // Calls undo directly, unlike the keys, which only set want_undo for the body to act on.
    if (tool(ui, "sheet.undo", 0xE038, ctx.t("office_editor.undo"), !history.undo_steps().empty()))
        undo(ctx);
    if (tool(ui, "sheet.redo", 0xE036, ctx.t("office_editor.redo"), !history.redo_steps().empty()))
        redo(ctx);
    separator(ui, "sheet.sep2");
    if (tool(ui, "sheet.import_csv", 0xEB1C, ctx.t("office_editor.import_csv"), true))
        if (auto path = file_picker::pick_csv(dialogs, ctx.i18n))
            import_csv(*path, ctx);
    if (tool(ui, "sheet.export_csv", 0xEAF0, ctx.t("office_editor.export_csv"), grid_shown))
        if (auto path = file_picker::save_csv(dialogs, ctx.i18n, suggested(source, ctx, "csv")))
            (void)export_csv(*path, ctx);
    if (tool(ui, "sheet.export_pdf", 0xE702, ctx.t("editor.export_pdf"), grid_shown && !export_job)) {
        const std::array<files::FileKind, 1> pdf = {files::FileKind::Pdf};
        if (auto path = file_picker::save_file(dialogs, ctx.i18n, pdf, suggested(source, ctx, "pdf")))
            (void)export_pdf(*path, ctx);
    }
    if (tool(ui, "sheet.print", 0xE3DC, ctx.t("editor.print"), grid_shown && !print_job))
        (void)print(ctx);
    separator(ui, "sheet.sep3");
    // Translation needs just a workbook, while the assistant below needs a worksheet on view. Both
    // buttons stay selected while their panel is open.
    if (tool(ui, "sheet.translate", 0xE4A2, ctx.t("office_editor.translate"), ready, translate != nullptr))
        toggle_translate(ctx);
    if (tool(ui, "sheet.assist", 0xE6A2, ctx.t("assist.title"), grid_shown, assist.has_value()))
        toggle_assist();
    if (source) {
        const std::string name = files::file_name(*source);
        ui.fonts().add_text(name);
        ImGui::PushFont(font_at(ui, ui::Family::Strong, ui::text_size::body));
        ImGui::AlignTextToFramePadding();
        // File names are drawn unformatted, so a percent sign in one is not read as a format
        // directive. The tooltip below passes its text through "%s" for the same reason.
        ImGui::TextUnformatted(name.c_str());
        ImGui::PopFont();
        // Takes the rectangle of the last item, so it has to follow the text directly.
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
    // Each item above ended with SameLine or may have; this closes the row.
    ImGui::NewLine();
}

// Called each frame while the question is open. No value means it has not been answered, so the
// caller keeps its pending state and asks again in the next frame.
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
    // The modal is ended before any answer is returned; a return between begin and end would leave
    // it open on the ImGui stack.
    const bool closed = ui.modals().end(ui);
    if (save)
        return Answer::Save;
    if (discard)
        return Answer::Discard;
    // Closing the question without a button counts as Cancel, the answer that discards nothing.
    if (cancel || closed)
        return Answer::Cancel;
    return std::nullopt;
}

namespace {

// A row of the frame: fixed height, the panel fill, a separator line on its inner side.
template <typename Body>
void panel(ui::Ui& ui, const char* id, float height, bool line_above, const Body& body) {
    // ImGui reads the padding and the background when the child begins, so both are pushed before
    // it. A child without a border ignores the padding unless AlwaysUseWindowPadding is set. The 6
    // above and below are the 12 that callers add to a row's height.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(8), ui.px(6)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, packed(ui.visuals().panel_fill));
    ImGui::BeginChild(id, ImVec2(0, height), false, ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    body();
    // Read while the child is still the current window; after EndChild these calls would describe
    // the parent.
    const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    const auto& stroke = ui.visuals().noninteractive.border;
    // Puts the line half a pixel into its row. With the top at 10.3 and a height of 46, a line
    // below lies at 55.5, the last row of the panel, and a line above at 10.5.
    const float y = std::floor(line_above ? min.y : min.y + size.y - 1) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine({min.x, y}, {min.x + size.x, y}, packed(stroke.colour), stroke.width);
}

} // namespace

// The format and formula bars, the grid and the sheet tabs.
void SheetEditor::body(ui::Ui& ui, AppCtx& ctx) {
    // The workbook must be there: it is read without a check, and show calls this only when it has
    // one. An `other_tab` past the end of the list falls back to the grid.
    const core::workbook::OtherSheet* other =
        other_tab && *other_tab < workbook->other_sheets.size() ? &workbook->other_sheets[*other_tab] : nullptr;
    // Known before the middle part is drawn, whose negative height leaves exactly this much room
    // at the bottom for the tabs.
    const float tabs_height = ui.px(34 + 12);
    if (other) {
        // No grid, and so no bars whose edits would go to a sheet not shown;
        // undo and redo go back to the sheet they change.
        if (std::exchange(want_redo, false))
            redo(ctx);
        else if (std::exchange(want_undo, false))
            undo(ctx);
        ImGui::BeginChild("sheet.central", ImVec2(0, -tabs_height), false, ImGuiWindowFlags_NoScrollbar);
        other_page(*other, ui, ctx);
        ImGui::EndChild();
    } else {
        // With no sheet at `active`, the format bar is given a default format instead of indexing
        // past the end.
        const bool sheet_ok = active < workbook->sheets.size();
        const core::workbook::style::CellFormat current =
            sheet_ok ? workbook->format_at(active, selection.anchor) : core::workbook::style::CellFormat{};
        panel(ui, "sheet.format", ui.px(28 + 12), false, [&] { format_bar(ctx, current, ui); });
        panel(ui, "sheet.formula", ImGui::GetFrameHeight() + ui.px(12), false, [&] { formula_bar(ui, ctx); });
        ImGui::BeginChild("sheet.central", ImVec2(0, -tabs_height), false, ImGuiWindowFlags_NoScrollbar);
        handle_keys(ui, ctx);
        grid(ui, ctx);
        ImGui::EndChild();
    }
    if (workbook) {
        const std::vector<Tab> all = tabs();
        panel(ui, "sheet.tabs", tabs_height, true, [&] { sheet_tabs(all, ui, ctx); });
    }
}

// Puts worksheets and the other kinds of sheet into one order. Each tab carries an index into one
// of the two lists and leaves the other empty, which tells a click where to go.
std::vector<SheetEditor::Tab> SheetEditor::tabs() const {
    std::vector<std::pair<std::size_t, Tab>> placed;
    // Counts the sheets that have a place in the file, so that added ones are numbered after them.
    // With worksheets at 0 and 2, a chart at 1 and one added sheet, the count is 3, the added
    // sheet gets 3, and the tabs run 0, 1, 2, 3.
    std::size_t entries = workbook->other_sheets.size();
    for (const auto& sheet : workbook->sheets)
        entries += sheet.origin.is_added() ? 0 : 1;
    for (std::size_t i = 0; i < workbook->sheets.size(); ++i) {
        const auto& sheet = workbook->sheets[i];
        const auto* existing = std::get_if<core::workbook::ExistingSheet>(&sheet.origin.value);
        placed.emplace_back(existing ? existing->index : entries++, Tab{sheet.name, i, std::nullopt});
    }
    for (std::size_t i = 0; i < workbook->other_sheets.size(); ++i)
        placed.emplace_back(workbook->other_sheets[i].index, Tab{workbook->other_sheets[i].name, std::nullopt, i});
    // Only the number is compared; entries with equal numbers keep the order in which they were
    // placed.
    std::ranges::stable_sort(placed, {}, [](const auto& entry) { return entry.first; });
    std::vector<Tab> out;
    out.reserve(placed.size());
    for (auto& entry : placed)
        out.push_back(std::move(entry.second));
    return out;
}

void SheetEditor::other_page(const core::workbook::OtherSheet& other, ui::Ui& ui, AppCtx& ctx) {
    using core::workbook::SheetKind;
    const char* key = other.kind == SheetKind::Chart    ? "sheet_editor.chart_sheet"
                      : other.kind == SheetKind::Dialog ? "sheet_editor.dialog_sheet"
                      : other.kind == SheetKind::Macro  ? "sheet_editor.macro_sheet"
                                                        : "sheet_editor.other_sheet";
    const std::string title = ctx.i18n.tf(key, {{"name", other.name}});
    const std::string hint = ctx.t(other.kind == SheetKind::Chart ? "sheet_editor.chart_not_drawn"
                                                                   : "sheet_editor.sheet_not_shown");
    ImGui::SetCursorPos({ImGui::GetCursorPosX() + ui.px(24), ImGui::GetCursorPosY() + ui.px(24)});
    ImGui::BeginGroup();
    ui.fonts().add_text(title);
    ImGui::PushFont(font_at(ui, ui::Family::Strong, ui::text_size::body));
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopFont();
    ui.probes().record({"sheet.other_page", ui::Role::Text, title, item_rect()});
    ui.fonts().add_text(hint);
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    // The wrap position is an x within the window, not a width, so the indent is added to the 520.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui.px(520));
    ImGui::TextUnformatted(hint.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ui.probes().record({"sheet.other_page.hint", ui::Role::Text, hint, item_rect()});
    ImGui::EndGroup();
}

void SheetEditor::body_and_assist(ui::Ui& ui, AppCtx& ctx) {
    if (!assist) {
        body(ui, ctx);
        return;
    }
    assist_panel::with_side_panel(
        ui, "assist", 380, [&] { body(ui, ctx); },
        [&] {
            // Called before the serial is read in the next statement, so that text and serial are
            // taken in this order; 0 stands in when there is no assist_text.
            const std::string& text = assist_selection();
            // Most frames only draw the panel; a value comes back when there is something to apply
            // to the sheet.
            if (auto apply = assist->show(ui, ctx, text, assist_text ? assist_text->serial : 0))
                apply_assist(*apply, ctx);
        });
}

// Draws one frame: finished jobs are taken in first, then keys, toolbar, body and last the
// questions, which lie over the rest. The returned request is None unless the toolbar set it.
Request SheetEditor::show(ui::Ui& ui, AppCtx& ctx) {
    const auto started = std::chrono::steady_clock::now();
    // Shows the time of the previous frame, since this one is measured only at the end.
    ui.probes().record({"sheet.frame_time", ui::Role::Text, std::to_string(frame_micros), {}});
    poll(ctx);
    // Noted after poll, so what a finished job changed does not by itself ask for another frame:
    // everything below already draws it.
    const std::uint64_t revision_before = revision;
    const std::size_t sheets_before = workbook ? workbook->sheets.size() : 0;
    const Selection selection_before = selection;
    const std::size_t active_before = active;
    Request request = Request::None;
    auto& dialogs = ui.platform().dialogs();
    // A shift job holds every input off until its result is in.
    const bool held = shift_job.has_value();
    if (held) {
        ImGui::BeginDisabled();
        // With input held off nothing else may cause a frame, and the job's result is only taken
        // in by poll at the start of one.
        ui.platform().request_repaint();
    }
    if (!ui.modals().any_open() && !held) {
        auto& keys = ui.keys();
        // The chord with Shift is asked for before plain Ctrl+S, so that save as is not taken for
        // a save. Redo is asked before undo below for the same reason.
        if (keys.consume(ui::Key::S, ui::Mods::Ctrl | ui::Mods::Shift))
            (void)save_as(ctx, dialogs);
        else if (keys.consume_with(ui::Key::S, ui::Mods::Ctrl))
            (void)save(ctx, dialogs);
        // Taken before any field sees them; the grid applies them once no edit is open.
        want_redo = keys.consume_with(ui::Key::Z, ui::Mods::Ctrl | ui::Mods::Shift) ||
                    keys.consume_with(ui::Key::Y, ui::Mods::Ctrl);
        want_undo = keys.consume_with(ui::Key::Z, ui::Mods::Ctrl);
    }
    panel(ui, "sheet.toolbar", ui.px(34 + 12), false, [&] { toolbar(ui, ctx, request); });
    // Without a workbook there is no body, which reads it unchecked; just the file's name and the
    // progress are shown while it loads.
    if (!workbook) {
        ImGui::SetCursorPos({ImGui::GetCursorPosX() + ui.px(8), ImGui::GetCursorPosY() + ui.px(8)});
        if (load_job) {
            const std::string name = source ? files::file_name(*source) : std::string();
            ui.fonts().add_text(name);
            ImGui::PushFont(font_at(ui, ui::Family::Strong, ui::text_size::body));
            ImGui::TextUnformatted(name.c_str());
            ImGui::PopFont();
            job_view::progress_labeled(ui, "sheet.loading", ctx.i18n, *load_job, std::nullopt);
        }
    } else if (translate) {
        // The panels nest: the translation panel sits beside the body, which may itself have the
        // assistant beside it.
        assist_panel::with_side_panel(
            ui, "translate", 380, [&] { body_and_assist(ui, ctx); },
            [&] {
                doc_translate::CtxPanelHost host(ctx);
                // A panel asked to close stays while its translation runs.
                if (!translate->ui(ui, host, has_unsaved_changes()) && !translate->job())
                    translate.reset();
            });
    } else {
        body_and_assist(ui, ctx);
    }

    if (held)
        ImGui::EndDisabled();
    // The questions come after EndDisabled, so their buttons are not caught by the block that
    // holds the editor's input off.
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
        // With no button pressed and the question still open neither branch runs, and
        // pending_overwrite brings it up again in the next frame.
        if (replace)
            confirm_overwrite(true, ctx);
        else if (cancel || closed)
            confirm_overwrite(false, ctx);
    }
    // The toolbar and bars were drawn before a change later in the frame: one more frame shows it.
    if (revision != revision_before || (workbook ? workbook->sheets.size() : 0) != sheets_before ||
        !(selection == selection_before) || active != active_before)
        ui.platform().request_repaint();
    frame_micros = std::uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    return request;
}

} // namespace app::widgets::sheet_editor
