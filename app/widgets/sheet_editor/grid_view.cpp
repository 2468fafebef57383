// The grid area of the sheet editor: the scrolled, painted grid, the pointer
// on it, the in-cell field, and the keys and clipboard of the grid.
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/sheet_editor/canvas.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "core/workbook/csv.hpp"

namespace app::widgets::sheet_editor {
namespace {

using grid::Geometry;
using grid::Point;
using grid::Rect;
using selection::Drag;
using ui::Key;
using ui::Mods;

Point point(ImVec2 v) { return {v.x, v.y}; }

ui::ProbeRect probe_rect(Rect r) { return {r.min.x, r.min.y, r.max.x, r.max.y}; }

// Whether a text field has the keyboard now, as this frame's widgets left it.
bool text_field_active() {
    // ImGui keeps the ID of the last text field after it has lost the keyboard, so that ID counts
    // just while it is also the active item. The test against 0 covers the time before any field
    // was used.
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

// A key with or without Ctrl, Shift and Alt; a held one moves on with each repeat.
bool any_press(ui::KeyEvents& keys, Key key) {
    // Takes one press per call, so callers loop until it returns false.
    return keys.consume_with(key, Mods::None, ui::Repeats::Counted) ||
           keys.consume_with(key, Mods::Ctrl, ui::Repeats::Counted);
}

// Runs inside InputText in each frame. Focusing a field from code selects its whole text, and the
// next key would replace it; this moves the caret to the end and drops the selection. The flag is
// cleared at once, so afterwards the user can move the caret freely.
int caret_to_end(ImGuiInputTextCallbackData* data) {
    auto& editor = *static_cast<SheetEditor*>(data->UserData);
    if (editor.caret_to_end) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        editor.caret_to_end = false;
    }
    return 0;
}

// A listed cell without a formula counts just when the sheet has array ranges, since a cell filled
// by an array need not hold the formula itself. The test for an empty list comes first because
// this runs for each visible cell.
bool not_computed(const layout::Sheet& sheet, CellRef ref) {
    if (sheet.stale_cells.empty())
        return false;
    const auto* cell = sheet.cell(ref);
    return cell && (cell->formula || !sheet.array_ranges.empty()) && sheet.stale_cells.contains(ref);
}

// What the mark of such a cell means, wrapped to a readable width.
void not_computed_tip(ui::Ui& ui, AppCtx& ctx) {
    const std::string title = ctx.t("sheet_editor.not_computed");
    const std::string hint = ctx.t("sheet_editor.not_computed_hint");
    ui.fonts().add_text(title);
    ui.fonts().add_text(hint);
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ui.px(360));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(grid::stale_mark));
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopStyleColor();
    ImGui::TextUnformatted(hint.c_str());
    ui.probes().record({"sheet.not_computed_tip", ui::Role::Text, hint, item_rect()});
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// `stale` labels the mark of each cell whose value was not computed.
void probe_visible(ui::Ui& ui, const Geometry& g, const layout::Sheet& sheet, const CellRange& selected,
                   Rect cells, const std::string& stale) {
    // The ranges are half open and cover just what shows, less the header bands, so the cost
    // follows the window and not the sheet.
    const auto [first_row, end_row] = g.rows->visible(g.viewport.min.y, g.viewport.max.y - g.header_height());
    const auto [first_column, end_column] = g.columns->visible(g.viewport.min.x, g.viewport.max.x - g.header_width());
    // A cell may run under a header or past the scroll bars; its probe keeps the part within
    // `cells`.
    const auto clipped = [&](Rect r) {
        return Rect{{std::max(r.min.x, cells.min.x), std::max(r.min.y, cells.min.y)},
                    {std::min(r.max.x, cells.max.x), std::min(r.max.y, cells.max.y)}};
    };
    for (std::uint32_t c = first_column; c < end_column; ++c) {
        const Rect r = g.cell_rect({0, c});
        // Origin plus scroll offset is the corner of the window, where the headers stay while the
        // cells move.
        const float top = g.origin.y + g.viewport.min.y;
        ui.probes().record({"sheet.column." + CellRef::column_name(c), ui::Role::Button, CellRef::column_name(c),
                            probe_rect({{std::max(r.min.x, cells.min.x), top}, {r.max.x, top + g.header_height()}})});
    }
    for (std::uint32_t row = first_row; row < end_row; ++row) {
        const Rect r = g.cell_rect({row, 0});
        const float left = g.origin.x + g.viewport.min.x;
        ui.probes().record({"sheet.row." + std::to_string(row + 1), ui::Role::Button, std::to_string(row + 1),
                            probe_rect({{left, std::max(r.min.y, cells.min.y)}, {left + g.header_width(), r.max.y}})});
        for (std::uint32_t c = first_column; c < end_column; ++c) {
            const CellRef ref{row, c};
            ui.probes().record({"sheet.cell." + ref.a1(), ui::Role::Text, sheet.display(ref),
                                probe_rect(clipped(g.cell_rect(ref))), true, false, false, selected.contains(ref)});
            if (not_computed(sheet, ref))
                ui.probes().record({"sheet.not_computed." + ref.a1(), ui::Role::Text, stale,
                                    probe_rect(clipped(g.cell_rect(ref)))});
        }
    }
}

} // namespace

// Finding the used area walks the sheet, so the result is kept until the sheet, its index, the
// generation or the revision differs. The address alone would not do, as a cell can change while
// the sheet stays in place. The workbook and `active` must have been checked by the caller.
grid::Used SheetEditor::used_now() {
    const layout::Sheet* sheet = &workbook->sheets[active];
    if (!used_area || used_area->sheet != sheet || used_area->active != active || used_area->generation != generation ||
        used_area->revision != revision)
        used_area = UsedArea{sheet, active, generation, revision, layout::used_extent(*sheet)};
    return used_area->used;
}

// Draws one frame in a fixed order: commit by key, lay out the axes, scroll, paint, then pointer
// and in-cell field. What the pointer changes is therefore painted in the next frame, while an
// edit that it ends or begins is already known to cell_editor.
void SheetEditor::grid(ui::Ui& ui, AppCtx& ctx) {
    if (!workbook || active >= workbook->sheets.size())
        return;
    // Enter or Tab in the in-cell field that held the keyboard commits before
    // the cells are painted, so this frame shows the value, not the next;
    // with characters typed in the same frame the field reads them first.
    if (editing && in_cell && cell_field && cell_field_id != 0 && GImGui->ActiveId == cell_field_id &&
        ImGui::GetIO().InputQueueCharacters.empty()) {
        auto& keys = ui.keys();
        const bool enter = keys.consume_with(Key::Enter, Mods::None) || keys.consume_with(Key::KeypadEnter, Mods::None);
        const bool tab = !enter && keys.consume_with(Key::Tab, Mods::None);
        // The text belongs to the anchor's cell, so it is committed before the selection moves.
        // Enter goes down and Tab right; Shift turns either round and does not extend the
        // selection.
        if (enter || tab) {
            const bool shift = ImGui::GetIO().KeyShift;
            commit(ctx);
            selection = enter ? selection.moved(shift ? -1 : 1, 0, false) : selection.moved(0, shift ? -1 : 1, false);
            reveal = true;
        }
    }
    const float scale = ui.px(1);
    // Taken after the commit above, which may change the workbook.
    const layout::Sheet* sheet = &workbook->sheets[active];
    // The reach takes in both ends of the selection, so a cursor that was moved past the used area
    // still has a cell to stand on. The cell count and the number of size edits are in the key
    // beside the revision.
    const auto axes = axes_cache.get(
        *sheet, {sheet, active, revision, generation, sheet->cells.size(),
                 sheet->column_width_edits.size() + sheet->row_height_edits.size(), drag, scale},
        grid::reach_of({std::max(selection.anchor.row, selection.cursor.row),
                        std::max(selection.anchor.column, selection.cursor.column)}),
        used_now());
    const grid::Colors colors = grid::Colors::of(ui.visuals());
    const float hw = layout::row_header_width * scale, hh = layout::column_header_height * scale;

    // The full size with both header bands sets the range of the scroll bars, though just the
    // visible part is painted. The zero padding puts the content's corner exactly at the window's.
    ImGui::SetNextWindowContentSize({axes.columns.total + hw, axes.rows.total + hh});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::BeginChild("sheet.grid", {0, 0}, false, ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoNavInputs);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The cells' area, without the scroll bars.
    const ImRect inner(window->Pos, {window->Pos.x + window->Size.x - window->ScrollbarSizes.x,
                                     window->Pos.y + window->Size.y - window->ScrollbarSizes.y});
    const Point scroll{ImGui::GetScrollX(), ImGui::GetScrollY()};
    // CursorStartPos already has the scroll subtracted, so it is the origin of the scrolled
    // content. The viewport covers the same part in content coordinates, header bands included.
    const Geometry geometry{&axes.columns,
                            &axes.rows,
                            point(window->DC.CursorStartPos),
                            {scroll, {scroll.x + inner.GetWidth(), scroll.y + inner.GetHeight()}},
                            scale};
    // The cursor's cell goes before a wanted area. It is brought in whole where it fits, while an
    // area too large for the view stays put as long as part of it shows.
    if (reveal || reveal_area) {
        const CellRange area = reveal ? CellRange{selection.cursor, selection.cursor} : *reveal_area;
        if (const auto x = grid::reveal_scroll(axes.columns, area.start.column, area.end.column, scroll.x,
                                               inner.GetWidth(), hw, !reveal))
            ImGui::SetScrollX(*x);
        if (const auto y =
                grid::reveal_scroll(axes.rows, area.start.row, area.end.row, scroll.y, inner.GetHeight(), hh, !reveal))
            ImGui::SetScrollY(*y);
        // The scroll takes effect at the window's next begin: that frame
        // must come even when no input follows.
        if (window->ScrollTarget.x != FLT_MAX || window->ScrollTarget.y != FLT_MAX)
            ui.platform().request_repaint();
        // Each request moves the view once; left set, it would pull the grid back whenever the
        // user scrolled away.
        reveal = false;
        reveal_area.reset();
    }

    ImDrawList& list = *window->DrawList;
    const Rect area{point(inner.Min), point(inner.Max)};
    list.PushClipRect(inner.Min, inner.Max, true);
    list.AddRectFilled(inner.Min, inner.Max, packed(ui.visuals().extreme_background));
    grid::Fonts fonts{&ui.fonts(), font_at(ui, ui::Family::Proportional, 13), font_at(ui, ui::Family::Strong, 13),
                      font_at(ui, ui::Family::Proportional, 12), font_at(ui, ui::Family::Strong, 12)};
    grid::Canvas(list, area, geometry, *workbook, *sheet, colors, fonts).paint(selection, clip, active);
    list.PopClipRect();
    probe_visible(ui, geometry, *sheet, selection.range(), {{area.min.x + hw, area.min.y + hh}, area.max},
                  sheet->stale_cells.empty() ? std::string() : ctx.t("sheet_editor.not_computed"));
    ui.probes().record({"sheet.grid", ui::Role::Panel, {}, probe_rect(area)});
    // With its scroll bars.
    ui.probes().record({"sheet.grid_window", ui::Role::Panel, {},
                        probe_rect({point(window->Rect().Min), point(window->Rect().Max)})});

    bool hovered = false, clicked = false;
    // ImGui asserts on an InvisibleButton without a size, which a very small window would give.
    // One button covers the whole area, and the overlap flag lets the in-cell field, drawn later
    // on top of it, take the mouse.
    if (inner.GetWidth() > 0 && inner.GetHeight() > 0) {
        ImGui::SetCursorScreenPos(inner.Min);
        ImGui::InvisibleButton("cells", inner.GetSize());
        ImGui::SetItemAllowOverlap();
        // The in-cell field is the active item during an edit and would block the hover; the flag
        // lets a click on another cell count all the same.
        hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
        clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    }
    const ImGuiIO& io = ImGui::GetIO();
    // The rectangle is the one from the last frame, as cell_editor has not run yet in this one. A
    // press inside it is for the text field and must not commit the edit or move the selection.
    if (clicked && cell_field) {
        const Point at = point(io.MouseClickedPos[0]);
        const Rect& f = *cell_field;
        clicked = !(at.x >= f.min.x && at.x < f.max.x && at.y >= f.min.y && at.y < f.max.y);
    }
    // During a drag the pointer's shape follows the kind of drag instead, so it stays the same
    // when the pointer leaves the edge.
    if (hovered && !drag) {
        const grid::Hit hit = geometry.hit(point(io.MousePos));
        if (std::holds_alternative<grid::hit::ColumnEdge>(hit))
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        else if (std::holds_alternative<grid::hit::RowEdge>(hit))
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
        else if (const auto* cell = std::get_if<grid::hit::Cell>(&hit); cell && not_computed(*sheet, {cell->row, cell->column}))
            not_computed_tip(ui, ctx);
    }
    if (drag && drag->kind == Drag::Kind::ResizeColumn)
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (drag && drag->kind == Drag::Kind::ResizeRow)
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    pointer(ui, ctx, geometry, hovered, clicked);
    cell_editor(ui, ctx, geometry);
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

// Handles a press, a held button, a release and a double click in this order. `drag` carries the
// state from frame to frame: set at the press, updated while the button is down and reset at the
// release. A press also passes through the held branch in its own frame.
void SheetEditor::pointer(ui::Ui& ui, AppCtx& ctx, const Geometry& geometry, bool, bool clicked) {
    const ImGuiIO& io = ImGui::GetIO();
    const std::uint32_t last_row = geometry.rows->count() - 1;
    const std::uint32_t last_column = geometry.columns->count() - 1;
    std::optional<grid::Hit> pressed;
    if (clicked) {
        const grid::Hit hit = geometry.hit(point(io.MouseClickedPos[0]));
        pressed = hit;
        // A press on an edge leaves an open edit alone for now; resize commits it at the release.
        const bool edge =
            std::holds_alternative<grid::hit::ColumnEdge>(hit) || std::holds_alternative<grid::hit::RowEdge>(hit);
        if (!edge)
            commit(ctx);
        const bool shift = io.KeyShift;
        // With Shift the anchor stays and just the cursor moves, which stretches the range to the
        // pressed cell.
        if (const auto* cell = std::get_if<grid::hit::Cell>(&hit)) {
            selection.cursor = {cell->row, cell->column};
            if (!shift)
                selection.anchor = selection.cursor;
            drag = Drag{Drag::Kind::Cells};
        } else if (const auto* column = std::get_if<grid::hit::ColumnHeader>(&hit)) {
            // With the anchor in column B, a Shift press on the header of E selects B to E from
            // the first to the last laid-out row. The drag keeps the anchor's column, so dragging
            // on stretches the range from there.
            selection = {{0, shift ? selection.anchor.column : column->column}, {last_row, column->column}};
            drag = Drag{Drag::Kind::Columns, selection.anchor.column};
        } else if (const auto* row = std::get_if<grid::hit::RowHeader>(&hit)) {
            selection = {{shift ? selection.anchor.row : row->row, 0}, {row->row, last_column}};
            drag = Drag{Drag::Kind::Rows, selection.anchor.row};
        } else if (std::holds_alternative<grid::hit::Corner>(hit)) {
            selection = {{0, 0}, {last_row, last_column}};
        } else if (const auto* column_edge = std::get_if<grid::hit::ColumnEdge>(&hit)) {
            // The live size starts as the laid-out one, in screen pixels, which is the unit that
            // the axes expect of a drag.
            const std::uint32_t c = column_edge->column;
            drag = Drag{Drag::Kind::ResizeColumn, c, geometry.columns->end(c) - geometry.columns->start(c)};
        } else if (const auto* row_edge = std::get_if<grid::hit::RowEdge>(&hit)) {
            const std::uint32_t r = row_edge->row;
            drag = Drag{Drag::Kind::ResizeRow, r, geometry.rows->end(r) - geometry.rows->start(r)};
        }
    }
    if (drag && io.MouseDown[0]) {
        const CellRange before = selection.range();
        const float x = io.MousePos.x - geometry.origin.x - geometry.header_width();
        const float y = io.MousePos.y - geometry.origin.y - geometry.header_height();
        switch (drag->kind) {
        case Drag::Kind::Cells:
            // No header test here: a pointer over a header or outside the grid still gives the
            // nearest laid-out cell.
            selection.cursor = geometry.cell_at(point(io.MousePos));
            break;
        case Drag::Kind::Columns:
            selection = {{0, drag->index}, {last_row, geometry.columns->index_at(x)}};
            break;
        case Drag::Kind::Rows:
            selection = {{drag->index, 0}, {geometry.rows->index_at(y), last_column}};
            break;
        case Drag::Kind::ResizeColumn:
            // The size runs from the start of the column to the pointer. A pointer left of that
            // start would make it negative, so it stops at 12 grid pixels; rows stop at 8.
            drag->size = std::max(x - geometry.columns->start(drag->index), 12 * geometry.scale);
            break;
        case Drag::Kind::ResizeRow:
            drag->size = std::max(y - geometry.rows->start(drag->index), 8 * geometry.scale);
            break;
        }
        // This frame's cells are already painted, so the new range needs another frame to be seen.
        if (!(selection.range() == before))
            ui.platform().request_repaint();
    }
    if (drag && !io.MouseDown[0]) {
        // Copied and reset before the resize, so the next layout takes the size from the sheet and
        // no longer from the drag.
        const Drag done = *drag;
        drag.reset();
        if (done.kind == Drag::Kind::ResizeColumn || done.kind == Drag::Kind::ResizeRow)
            resize(done, geometry.scale, ctx);
        // A cell the grid's edge cuts comes whole into view once the button is
        // up; scrolled at the press, the cell under the pointer would change.
        if (done.kind == Drag::Kind::Cells) {
            reveal = true;
            ui.platform().request_repaint();
        }
    }
    // `pressed` limits this to a press that landed on a cell in this frame; a double click on a
    // header or an edge opens no edit. The selection already stands on that cell.
    if (pressed && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) &&
        std::holds_alternative<grid::hit::Cell>(*pressed))
        begin_edit(std::nullopt);
}

// Writes the size of a finished drag to the sheet. It reaches several columns or rows just when
// they are selected over their full length and the dragged one is among them: with columns B to D
// selected, dragging the edge of C sets all three, dragging that of F sets F alone.
void SheetEditor::resize(const Drag& done, float scale, AppCtx& ctx) {
    commit(ctx);
    if (workbook && active < workbook->sheets.size()) {
        const auto [rows, columns] = layout::grid_extent(workbook->sheets[active]);
        const CellRange range = selection.range();
        const std::uint32_t i = done.index;
        std::uint32_t first = i, last = i;
        if (done.kind == Drag::Kind::ResizeColumn) {
            // `rows` is a count, hence the + 1. A selection may run past the extent, because the
            // axes can be laid out further, so this tests for at least as many rows.
            if (range.start.row == 0 && range.end.row + 1 >= rows && range.start.column <= i && i <= range.end.column)
                first = range.start.column, last = range.end.column;
            // Dividing by the scale turns screen pixels into grid pixels: 128 at scale 2 are 64.
            // The sheet thus gets the same width on any display.
            const float width = layout::width_characters(done.size / scale);
            (void)change(ctx, std::nullopt,
                         [&](Workbook& book) { return book.set_column_width(active, first, last, width); });
        } else {
            if (range.start.column == 0 && range.end.column + 1 >= columns && range.start.row <= i && i <= range.end.row)
                first = range.start.row, last = range.end.row;
            const float height = layout::height_points(done.size / scale);
            (void)change(ctx, std::nullopt,
                         [&](Workbook& book) { return book.set_row_height(active, first, last, height); });
        }
    }
    // Ends the history's run, so a later change does not join this one.
    history.end_run();
}

void SheetEditor::cell_editor(ui::Ui& ui, AppCtx& ctx, const Geometry& g) {
    // Cleared first, so that the early returns below leave no rectangle behind; grid would
    // otherwise go on ignoring clicks where the field was.
    cell_field.reset();
    if (!editing || !in_cell)
        return;
    const Rect r = g.cell_rect(selection.anchor);
    const float left = g.origin.x + g.viewport.min.x, top = g.origin.y + g.viewport.min.y;
    // The cell is scrolled out of view. The edit stays open and its keys stay unread, and the
    // field returns when the cell does.
    if (r.max.x < left + g.header_width() || r.max.y < top + g.header_height() ||
        r.min.x > g.origin.x + g.viewport.max.x || r.min.y > g.origin.y + g.viewport.max.y)
        return;
    auto& keys = ui.keys();
    // The keys are read now but acted on after the field has run, so characters typed in the same
    // frame are in the text before it is committed.
    const bool escape = keys.consume_with(Key::Escape, Mods::None);
    const bool enter = keys.consume_with(Key::Enter, Mods::None) || keys.consume_with(Key::KeypadEnter, Mods::None);
    const bool tab = keys.consume_with(Key::Tab, Mods::None);
    const bool shift = ImGui::GetIO().KeyShift;

    const ImGuiID id = ImGui::GetID("##cell-edit");
    // Kept for the check at the start of grid, which runs outside this child window, where the
    // same label would give another id.
    cell_field_id = id;
    if (GImGui->ActiveId != id) {
        // Typed before the field has the keyboard: it would put them before the caret moves to the end.
        ImGuiIO& io = ImGui::GetIO();
        // Control characters stay out: those below 0x20, such as Tab and Enter, and 0x7F.
        for (const ImWchar c : io.InputQueueCharacters)
            if (c >= 0x20 && c != 0x7F)
                editing->append(glyph(c));
        // Emptied, or the field would insert the same characters a second time.
        io.InputQueueCharacters.resize(0);
    }
    // Applies to the next widget, so nothing may be drawn between here and the InputText.
    if (focus_pending) {
        ImGui::SetKeyboardFocusHere();
        focus_pending = false;
        caret_to_end = true;
    }
    ImFont* font = font_at(ui, ui::Family::Proportional, 13);
    const float height = r.max.y - r.min.y;
    ImGui::SetCursorScreenPos({r.min.x, r.min.y});
    ImGui::PushFont(font);
    // Centres the text in the cell: a height of 20 and a font of 13 at scale 1 give 3.5 above and
    // below. Low rows keep at least 2.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        {2 * g.scale, std::max(2 * g.scale, (height - font->FontSize) / 2)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0);
    ImGui::SetNextItemWidth(r.max.x - r.min.x);
    // The field works on a copy, which goes back into the edit when the text has changed.
    std::string buffer = *editing;
    ui.fonts().add_text(buffer);
    const bool changed =
        ImGui::InputText("##cell-edit", &buffer, ImGuiInputTextFlags_CallbackAlways, &sheet_editor::caret_to_end, this);
    const bool lost = ImGui::IsItemDeactivated();
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
    cell_field = Rect{r.min, r.max};
    ui.probes().record({"sheet.cell_edit", ui::Role::TextField, buffer, item_rect(), true, false, false, false,
                        ImGui::IsItemActive()});
    if (changed)
        editing = buffer;
    // Comes before the test for a lost keyboard: Escape also deactivates the field, and the text
    // would be committed instead of dropped.
    if (escape) {
        editing.reset();
        in_cell = false;
        return;
    }
    if (!enter && !tab && !lost)
        return;
    // Committed before the move, as the text belongs to the anchor. Losing the keyboard, by a
    // click elsewhere for example, commits too but moves nothing and does not scroll.
    commit(ctx);
    if (enter)
        selection = selection.moved(shift ? -1 : 1, 0, false);
    else if (tab)
        selection = selection.moved(0, shift ? -1 : 1, false);
    reveal = enter || tab;
}

// Runs the grid's keys when nothing else has a claim on them. The three flags are taken before the
// test below, so an undo asked for while a field has the keyboard is dropped and does not happen
// later by surprise.
void SheetEditor::handle_keys(ui::Ui& ui, AppCtx& ctx) {
    const bool undo_now = std::exchange(want_undo, false);
    const bool redo_now = std::exchange(want_redo, false);
    const bool enter_done = std::exchange(enter_taken, false);
    // The keys belong to an open edit, a text field or a dialog, or a row or column job is still
    // running.
    if (editing || text_field_active() || ui.modals().any_open() || shift_job)
        return;
    if (redo_now)
        redo(ctx);
    else if (undo_now)
        undo(ctx);
    shortcuts(ui, ctx);
    clipboard(ui, ctx);
    navigation(ui);
    auto& keys = ui.keys();
    const bool enter = !enter_done && (keys.pressed(Key::Enter) || keys.pressed(Key::KeypadEnter));
    // Returns before the typed characters are read: they stay in the queue, from which cell_editor
    // adds them to an edit whose field is not active yet.
    if (enter || keys.consume_with(Key::F2, Mods::None)) {
        begin_edit(std::nullopt);
        return;
    }
    if (keys.consume_with(Key::Delete, Mods::None) || keys.consume_with(Key::Backspace, Mods::None))
        clear(ctx);
    ImGuiIO& io = ImGui::GetIO();
    // Typing on a selected cell starts an edit with the typed text as its content. The queue is
    // emptied, since cell_editor would append the same characters again.
    std::string typed;
    for (const ImWchar c : io.InputQueueCharacters)
        if (c >= 0x20 && c != 0x7F)
            typed += glyph(c);
    if (!typed.empty()) {
        io.InputQueueCharacters.resize(0);
        begin_edit(std::move(typed));
    }
}

void SheetEditor::shortcuts(ui::Ui& ui, AppCtx& ctx) {
    auto& keys = ui.keys();
    // All four are taken first, so they count as used even without a workbook.
    const bool bold = keys.consume_with(Key::B, Mods::Ctrl);
    const bool italic = keys.consume_with(Key::I, Mods::Ctrl);
    const bool fill = keys.consume_with(Key::D, Mods::Ctrl);
    const bool all = keys.consume_with(Key::A, Mods::Ctrl);
    using core::workbook::style::FormatChange;
    // The anchor decides for the whole selection: if its cell is bold, bold goes from all of it,
    // otherwise all of it becomes bold.
    if (workbook && (bold || italic)) {
        const core::workbook::style::CellFormat current = workbook->format_at(active, selection.anchor);
        if (bold)
            format({FormatChange::Bold{!current.bold}}, ctx);
        if (italic)
            format({FormatChange::Italic{!current.italic}}, ctx);
    }
    if (fill)
        fill_down(ctx);
    if (all && workbook && active < workbook->sheets.size()) {
        // The extent is a pair of counts, hence the - 1. The cursor lands in the last cell, but
        // `reveal` stays unset, so the view does not jump there.
        const auto [rows, columns] = layout::grid_extent(workbook->sheets[active]);
        selection = {{0, 0}, {rows - 1, columns - 1}};
    }
}

// A cut changes no cell yet; the source is emptied by the paste that follows.
void SheetEditor::clipboard(ui::Ui& ui, AppCtx& ctx) {
    auto& keys = ui.keys();
    if (keys.consume_with(Key::C, Mods::Ctrl))
        copy(ui, false);
    if (keys.consume_with(Key::X, Mods::Ctrl))
        copy(ui, true);
    if (keys.consume_with(Key::V, Mods::Ctrl))
        paste(ui.platform().clipboard(), ctx);
}

// Each loop takes all counted presses, so a key that repeated three times since the last frame
// moves three cells. Shift extends the selection with the arrows but turns Tab to the left.
void SheetEditor::navigation(ui::Ui& ui) {
    auto& keys = ui.keys();
    const bool shift = ImGui::GetIO().KeyShift;
    struct Move {
        Key key;
        int rows, columns;
    };
    for (const Move& move : {Move{Key::Up, -1, 0}, Move{Key::Down, 1, 0}, Move{Key::Left, 0, -1}, Move{Key::Right, 0, 1}})
        while (any_press(keys, move.key)) {
            selection = selection.moved(move.rows, move.columns, shift);
            reveal = true;
        }
    while (keys.consume_with(Key::Tab, Mods::None, ui::Repeats::Counted)) {
        selection = selection.moved(0, shift ? -1 : 1, false);
        reveal = true;
    }
}

void SheetEditor::copy(ui::Ui& ui, bool cut) {
    if (!workbook)
        return;
    const CellRange range = selection.range();
    // The text goes to the system clipboard and, with its sheet and range, into `clip`, so a later
    // paste can tell its own copy from text of another program. It is handed to the clipboard
    // first, because the next step moves it away.
    std::string text = workbook->copy_tsv(active, range);
    ui.platform().set_clipboard(text);
    clip = ops::Clip{std::move(text), active, range, cut};
}

void SheetEditor::paste(std::string_view text, AppCtx& ctx) {
    // If the text is still that of the last copy, the cells themselves are copied from the sheet;
    // otherwise something else has reached the clipboard since, and the remembered range is
    // dropped. The clip is moved out here, so a cut cannot be pasted twice.
    std::optional<ops::Clip> internal;
    if (clip && clip->matches(text))
        internal = std::exchange(clip, std::nullopt);
    else
        clip.reset();
    commit(ctx);
    if (!workbook)
        return;
    // The upper left cell of the selection, whichever way it was drawn.
    const CellRef at = selection.range().start;
    // What the paste writes: the block of the text, or the copied range and,
    // for a cut, the range it empties.
    std::vector<history::Region::Area> areas;
    if (!internal) {
        // Parsed here just for the size of the block, which has to be known before the change.
        // Records may differ in length, so the longest sets the width, and empty text still counts
        // as one cell.
        const auto records = core::workbook::csv::parse_tsv(text);
        std::size_t width = 1;
        for (const auto& record : records)
            width = std::max(width, record.size());
        // The last index of `count` items from `from`: 3 from 5 end at 7, and 0 count as 1 and end
        // at 5. The sum is made in 64 bits so that it cannot wrap before it is cut to the sheet's
        // edge.
        const auto end = [](std::uint32_t from, std::size_t count, std::uint32_t last) {
            return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(from) + std::max<std::size_t>(count, 1) - 1, last));
        };
        areas.push_back({active, {at, {end(at.row, records.size(), core::workbook::last_row),
                                       end(at.column, width, core::workbook::last_column)}}});
    } else {
        // The block keeps the shape of its source: B2:C4 pasted at E10 covers E10:F12.
        const CellRange& from = internal->range;
        areas.push_back({active, {at, {std::min(at.row + (from.end.row - from.start.row), core::workbook::last_row),
                                       std::min(at.column + (from.end.column - from.start.column),
                                                core::workbook::last_column)}}});
        // The cut range may be on another sheet than the paste, so it carries its own index.
        if (internal->cut)
            areas.push_back({internal->sheet, from});
    }
    CellRange pasted;
    const bool done = change_cells(ctx, std::move(areas), [&](Workbook& book) -> core::Result<void> {
        if (!internal) {
            pasted = TRY(book.paste_tsv(active, at, text));
            return {};
        }
        const CellRange& from = internal->range;
        TRY(book.copy_cells(internal->sheet, from, active, at.row, at.column));
        pasted = {at, {at.row + (from.end.row - from.start.row), at.column + (from.end.column - from.start.column)}};
        // After the copy, which still has to read these cells. The pasted range is passed along,
        // as the two can overlap on one sheet.
        if (internal->cut)
            TRY(ops::vacate(book, *internal, active, pasted));
        return {};
    });
    // `pasted` is filled in by the change, so it means something just when that went through;
    // otherwise the selection stays.
    if (done)
        selection = {pasted.start, pasted.end};
    // A copied block can be pasted again; a cut moves once.
    if (internal && !internal->cut)
        clip = std::move(internal);
}

// Commits an open edit first, then clears. The same range is given as the changed area and to the
// clearing itself, and the two must agree.
void SheetEditor::clear(AppCtx& ctx) {
    commit(ctx);
    const CellRange range = selection.range();
    (void)change_cells(ctx, {{active, range}}, [&](Workbook& book) { return book.clear_range(active, range); });
}

} // namespace app::widgets::sheet_editor
