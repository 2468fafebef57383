/*
 * Connects the sheet editor to its two side panels: the assistant, which reads the selected cells
 * and writes back, and the file translator. The selection's text is cached until the revision, the
 * sheet or the selection changes. An answer is written through change_cells, after any open edit
 * has been committed.
 */
#include "app/context/app_ctx.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {

const std::string& SheetEditor::assist_selection() {
    static const std::string none;
    if (!workbook || active >= workbook->sheets.size())
        return none;
    if (assist_text && assist_text->revision == revision && assist_text->active == active &&
        assist_text->selection == selection)
        return assist_text->text;
    // One cell gives its displayed text, a larger range tab-separated rows. The reference returned
    // is good until the next rebuild.
    const CellRange range = selection.range();
    std::string text = range.start == range.end ? workbook->sheets[active].display(range.start)
                                                : workbook->copy_tsv(active, range);
    // Goes up by one per rebuild, from 0, so a new text can be told from the last even when the
    // strings are equal.
    const std::uint64_t serial = assist_text ? assist_text->serial + 1 : 0;
    assist_text = AssistText{revision, active, selection, std::move(text), serial};
    return assist_text->text;
}

void SheetEditor::toggle_assist() {
    if (assist)
        assist.reset();
    else
        assist.emplace(assist_panel::Editor::Excel);
}

void SheetEditor::toggle_translate(AppCtx& ctx) {
    if (translate) {
        translate.reset();
        return;
    }
    // The panel translates the file: a CSV file or unsaved changes would be lost to it.
    if (!workbook || !save_path || save_csv || has_unsaved_changes()) {
        ctx.notify(context::ToastKind::Info, "office_editor.save_first");
        return;
    }
    doc_translate::CtxPanelHost host(ctx);
    translate = std::make_unique<doc_translate::DocTranslatePanel>(*save_path, host);
}

void SheetEditor::apply_assist(const assist_panel::AssistApply& apply, AppCtx& ctx) {
    if (!workbook || active >= workbook->sheets.size())
        return;
    // The open edit goes in first, so that assist_write places the text on the sheet as it then
    // stands.
    commit(ctx);
    const bool below = std::holds_alternative<assist_panel::AssistApply::InsertBelow>(apply.value);
    const std::string& written = below ? std::get<assist_panel::AssistApply::InsertBelow>(apply.value).text
                                       : std::get<assist_panel::AssistApply::Replace>(apply.value).text;
    const CellRef start = selection.range().start;
    auto [target, text] = ops::assist_write(workbook->sheets[active], start.row, start.column,
                                            below ? ops::AssistMode::InsertBelow : ops::AssistMode::Replace, written);
    // Literal text: the assistant's "=..." or "0012" stays what it wrote.
    if (change_cells(ctx, {{active, {target, target}}}, [&](Workbook& book) { return book.set_text(active, target, text); })) {
        // Only a change that went through moves the selection, to the one cell written.
        selection = {target, target};
        dirty = true;
    }
    reveal = true;
}

} // namespace app::widgets::sheet_editor
