// The editing canvas: the current slide large, selection, move and resize
// handles, and the in-place text editor over the edited shape or cell.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/slide_editor/parts.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"
#include "app/platform/platform.hpp"
#include "core/presentation/edit.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::slide_editor {
using parts::selection_colour;

namespace {

// Room kept free on each side of the slide, before ui.px() scales it.
constexpr float margin = 28;

// The way back from the painter's scale: 10 pixels at 0.0001 pixels per EMU are about 100000 EMU.
// A NaN, as from 0 / 0, has no integer value and becomes 0 before saturate() is reached.
std::int64_t to_emu(float pixels, float scale) {
    const double value = double(pixels) / double(scale);
    if (std::isnan(value))
        return 0;
    return pres::saturate(value);
}

// The signs name a side on each axis, negative being left or top. Equal signs are the top left or
// bottom right corner, whose diagonal runs NW to SE; opposite signs take the other diagonal. A
// handle that moves the whole frame is not meant for this function: canvas() picks its cursor
// separately.
ImGuiMouseCursor cursor_of(frame_edit::Handle handle) {
    if (handle.horizontal == 0)
        return ImGuiMouseCursor_ResizeNS;
    if (handle.vertical == 0)
        return ImGuiMouseCursor_ResizeEW;
    return handle.horizontal == handle.vertical ? ImGuiMouseCursor_ResizeNWSE : ImGuiMouseCursor_ResizeNESW;
}

// What the in-place editor needs to lie over a target's painted text: the screen box, the
// paragraphs, and the defaults (size in points, colour) for characters without their own.
struct EditedText {
    ImRect box;
    std::vector<pres::TextParagraph> paragraphs;
    float size = 18;
    pres::color::Rgb color = art::default_text;
    pres::TextAlign align = pres::TextAlign::Left;
    pres::TextAnchor anchor = pres::TextAnchor::Top;
};

// Empty when the target no longer fits the slide: an index past the end, a shape without a frame,
// or a cell the grid has no rectangle for. canvas() then drops the target. A cell's box comes from
// the grid, so it includes the height its row gained from its text.
std::optional<EditedText> edited_text(const pres::Slide& view, const TextTarget& target, const ImRect& slide,
                                      std::int64_t width, art::TextCache& cache) {
    if (const auto* shape = std::get_if<TextTarget::Shape>(&target.value)) {
        if (shape->index >= view.shapes.size() || !view.shapes[shape->index].frame)
            return std::nullopt;
        const auto& s = view.shapes[shape->index];
        return EditedText{art::place(*s.frame, slide, width), s.paragraphs, art::default_size(s),
                          s.color.value_or(art::default_text), s.align, s.anchor};
    }
    const auto& cell = std::get<TextTarget::Cell>(target.value);
    if (cell.table >= view.tables.size())
        return std::nullopt;
    const auto& table = view.tables[cell.table];
    const auto grid = art::Grid::make(table, slide, width, cache);
    const auto rect = grid ? grid->cell(table, cell.row, cell.column) : std::nullopt;
    if (!rect)
        return std::nullopt;
    return EditedText{*rect, table.rows[cell.row].cells[cell.column].paragraphs, 18, art::default_text,
                      pres::TextAlign::Left, table.rows[cell.row].cells[cell.column].anchor};
}

} // namespace

// Runs one frame of the canvas in a fixed order: fit the slide, paint it, submit the areas that
// take a press, draw the outline, then act on drags and clicks. Input is handled after painting,
// so a change to the model or the selection shows in the next frame at the earliest.
void SlideEditor::canvas(ui::Ui& ui, AppCtx& ctx) {
    if (!presentation || slide >= presentation->views.size())
        return;
    // A copy, because the frames of tables are made taller in it below; the model keeps its own.
    pres::Slide view = presentation->views[slide];
    // The slide may have lost items since the selection was made. Later code indexes view.items
    // with it unchecked, so a stale index has to go first.
    if (selected && *selected >= view.items.size())
        selected.reset();
    // Drags move and resize the frames the file holds.
    std::vector<std::optional<Frame>> frames;
    // Copied before the tables grow in `view`; otherwise dragging a table would write its drawn
    // height into the model.
    for (const auto& item : view.items)
        frames.push_back(item.frame);
    const auto [sw, sh] = presentation->slide_size;
    const float aspect = (sw <= 0 || sh <= 0) ? 0.5625f : float(sh) / float(sw);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 inner(std::max(avail.x - 2 * ui.px(margin), 0.0f), std::max(avail.y - 2 * ui.px(margin), 0.0f));
    // The largest width whose height fits too: with 1000 by 450 pixels inside the margins and an
    // aspect of 0.5625, min(1000, 450 / 0.5625 = 800) gives a slide of 800 by 450. The floor of 1
    // keeps the width above zero in a tiny window.
    const float width = std::max(std::min(inner.x, inner.y / aspect), 1.0f);
    const float height = aspect * width;
    const ImVec2 min(origin.x + ui.px(margin) + (inner.x - width) / 2, origin.y + ui.px(margin) + (inner.y - height) / 2);
    const ImRect rect(min, ImVec2(min.x + width, min.y + height));
    const float scale = art::slide_scale(rect, sw);
    // A table grown by its rows' text is picked and outlined where it is drawn.
    for (auto& item : view.items)
        if (const auto* table = std::get_if<pres::edit::TableItem>(&item.kind); table && item.frame &&
                                                                               table->index < view.tables.size())
            if (const auto grid = art::Grid::make(view.tables[table->index], rect, sw, m_painting->cache))
                item.frame->cy = std::max(item.frame->cy, to_emu(grid->row_edges.back() - grid->row_edges.front(), scale));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    ui::shadow(list, rect.Min, rect.Max, ImVec2(0, ui.px(3)), ui.px(14), 0,
               IM_COL32(0, 0, 0, ui.visuals().dark ? 110 : 38), ui.px(2));
    art::SlideArt painter = art(ui, ctx);
    art::CanvasHints hints{target, ctx.t("slides_editor.title_hint"), ctx.t("slides_editor.body_hint"),
                           ctx.t("slides_editor.text_hint")};
    // Objects may reach beyond the slide, so painting is cut at its edges. The outline and handles
    // are drawn after the clip is popped and may lie outside.
    list.PushClipRect(rect.Min, rect.Max, true);
    painter.paint(list, rect, view, &hints);
    list.PopClipRect();
    ui.probes().record({"slides.canvas", ui::Role::Panel, "", rect_of(rect.Min, rect.Max)});
    for (std::size_t t = 0; t < view.tables.size(); ++t)
        if (const auto grid = art::Grid::make(view.tables[t], rect, sw, m_painting->cache))
            for (std::size_t r = 0; r < view.tables[t].rows.size(); ++r)
                for (std::size_t c = 0; c < view.tables[t].rows[r].cells.size(); ++c)
                    if (const auto cell = grid->cell(view.tables[t], r, c); cell && !view.tables[t].rows[r].cells[c].merged)
                        ui.probes().record({fmt::format("slides.cell.{}.{}.{}", t, r, c), ui::Role::Panel, "",
                                            rect_of(cell->Min, cell->Max)});
    for (std::size_t i = 0; i < view.items.size(); ++i)
        if (view.items[i].frame) {
            const ImRect item = art::place(*view.items[i].frame, rect, sw);
            ui.probes().record({fmt::format("slides.item.{}", i), ui::Role::Panel, "", rect_of(item.Min, item.Max),
                                true, false, false, selected == i});
        }

    const ImGuiIO& io = ImGui::GetIO();
    const bool shift = io.KeyShift;
    // Slide coordinates in EMU from the slide's top left corner, the space in which item frames
    // are compared with the pointer.
    const auto emu_at = [&](ImVec2 p) {
        return std::pair{to_emu(p.x - rect.Min.x, scale), to_emu(p.y - rect.Min.y, scale)};
    };
    std::optional<ImRect> chosen;
    if (selected && view.items[*selected].frame)
        chosen = art::place(*view.items[*selected].frame, rect, sw);

    // Areas that take a press, topmost first: the toolkit gives a press to
    // the first item submitted under the pointer.
    std::optional<frame_edit::Handle> pressed;
    bool pass_click = false;
    const float half = ui.px(9) / 2;
    // Reads `chosen` unchecked, so call it only while an item with a frame is selected. A zero
    // component takes the middle of its axis: horizontal -1 with vertical 0 is the middle of the
    // left edge.
    auto handle_centre = [&](frame_edit::Handle h) {
        const float x = h.horizontal < 0 ? chosen->Min.x : h.horizontal > 0 ? chosen->Max.x : chosen->GetCenter().x;
        const float y = h.vertical < 0 ? chosen->Min.y : h.vertical > 0 ? chosen->Max.y : chosen->GetCenter().y;
        return ImVec2(x, y);
    };
    // While a save runs the slide takes no press; the text being edited goes on taking keys.
    const bool saving = save_job.has_value();
    ImGui::BeginDisabled(saving);
    if (chosen)
        for (std::size_t k = 0; k < frame_edit::handles.size(); ++k) {
            const auto h = frame_edit::handles[k];
            const ImVec2 c = handle_centre(h);
            ImGui::SetCursorScreenPos(ImVec2(c.x - half, c.y - half));
            // Slide and item are part of the id, so a button held on one item is not taken for the
            // same handle of another when the selection changes.
            ImGui::PushID(fmt::format("handle.{}.{}.{}", slide, *selected, k).c_str());
            ImGui::InvisibleButton("h", ImVec2(2 * half, 2 * half));
            ImGui::PopID();
            ui.probes().record({fmt::format("slides.handle.{}", k), ui::Role::Button, "",
                                rect_of(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half))});
            if (ImGui::IsItemHovered() || ImGui::IsItemActive())
                ImGui::SetMouseCursor(cursor_of(h));
            // IsMouseDragging() turns true only past the toolkit's drag threshold, so a mere press
            // on a handle changes nothing. A drag already running keeps its starting frame because
            // of `!drag`.
            if (ImGui::IsItemActive() && ImGui::IsMouseDragging(0) && !drag)
                pressed = h;
        }

    // The disabled scope closes here and opens again after the text editor, which has to stay live
    // during a save.
    ImGui::EndDisabled();
    if (target) {
        // The editor is submitted after the handles and before the band: where they overlap, a
        // handle wins over the text, and the text over the band.
        if (auto edited = edited_text(view, *target, rect, sw, m_painting->cache)) {
            const art::Styler styler = art::Styler::make(edited->paragraphs, edited->size, edited->color, scale, 13);
            show_editor(ui, edited->box, styler, art::paragraphs_text(edited->paragraphs), edited->align,
                        edited->anchor, scale);
        } else {
            target.reset();
        }
    }

    ImGui::BeginDisabled(saving);
    if (chosen) {
        // The band reaches a little past the item on every side, so the item can still be gripped
        // at its rim while the editor covers its text.
        const float band = ui.px(7);
        ImGui::SetCursorScreenPos(ImVec2(chosen->Min.x - band, chosen->Min.y - band));
        ImGui::PushID(fmt::format("band.{}.{}", slide, *selected).c_str());
        const bool clicked = ImGui::InvisibleButton("band", ImVec2(chosen->GetWidth() + 2 * band,
                                                                  chosen->GetHeight() + 2 * band));
        ImGui::PopID();
        if (ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(0) && !drag)
            pressed = frame_edit::Handle{};
        // A click inside the band is a click on the slide beneath.
        pass_click = clicked && io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
    }

    ImGui::SetCursorScreenPos(rect.Min);
    // Submitted last, so it gets just the presses that no handle, editor or band took. The button
    // also reports a release after a drag, hence the test of the farthest distance since the
    // press: with a threshold of 6 pixels, a wobble of 5 (25 < 36) is still a click.
    const bool slide_clicked = ImGui::InvisibleButton("slide", rect.GetSize()) &&
                               io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
    const bool slide_drag = ImGui::IsItemActive() && ImGui::IsMouseDragging(0) && !drag;
    ImGui::EndDisabled();

    // Outline and handles above everything painted.
    if (chosen) {
        const float t = ui.px(2);
        list.AddRect(ImVec2(chosen->Min.x - t / 2, chosen->Min.y - t / 2), ImVec2(chosen->Max.x + t / 2, chosen->Max.y + t / 2),
                     selection_colour(ui), 0, 0, t);
        for (const auto h : frame_edit::handles) {
            const ImVec2 c = handle_centre(h);
            list.AddRectFilled(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half), IM_COL32_WHITE, ui.px(2));
            list.AddRect(ImVec2(c.x - half + 0.5f, c.y - half + 0.5f), ImVec2(c.x + half - 0.5f, c.y + half - 0.5f),
                         selection_colour(ui), ui.px(2), 0, 1);
        }
    }

    // Drag start.
    const ImVec2 press = io.MouseClickedPos[0];
    // Starts from the model's frame and from the point of the press, so the pixels spent reaching
    // the drag threshold count as well. Items without a frame cannot be dragged. Pictures keep
    // their aspect ratio; for other items Shift asks for it.
    auto begin_drag = [&](std::size_t item, frame_edit::Handle handle) {
        if (item >= view.items.size() || !frames[item])
            return;
        const auto* object = std::get_if<pres::edit::ObjectItem>(&view.items[item].kind);
        drag = Drag{*frames[item], slide, item, press, handle,
                    object && object->kind == pres::ObjectKind::Picture};
    };
    if (slide_drag) {
        // The item is looked up where the button went down, since the pointer may have left it by
        // the time the threshold is passed.
        const auto [x, y] = emu_at(press);
        if (auto hit = frame_edit::item_at(view.items, x, y)) {
            // Dragging another item ends the text editing; dragging the selected one leaves its
            // editor open.
            if (hit != selected) {
                target.reset();
                text_range.reset();
            }
            selected = *hit;
            begin_drag(*hit, frame_edit::Handle{});
        } else {
            selected.reset();
            target.reset();
            text_range.reset();
        }
    } else if (pressed && selected) {
        begin_drag(*selected, *pressed);
    }

    // Drag update: the model follows the pointer.
    if (drag) {
        // The drag ends on release, on a change of slide or when the pointer's position is lost.
        // The last frame written stays in the model.
        if (drag->slide == slide && ImGui::IsMouseDown(0) && ImGui::IsMousePosValid()) {
            // The whole way since the press is applied to the starting frame, not the step since
            // the last pass, so rounding does not add up while dragging.
            const std::int64_t dx = to_emu(io.MousePos.x - drag->origin.x, scale);
            const std::int64_t dy = to_emu(io.MousePos.y - drag->origin.y, scale);
            const Frame frame = drag->handle.apply(drag->frame, dx, dy, drag->keep_aspect || shift);
            const bool same = drag->item < frames.size() && frames[drag->item] == frame;
            // A pointer at rest writes nothing and so does not mark the presentation as changed. A
            // save holds back the write but not the drag: once save_job is empty, the next pass
            // writes the position reached by then.
            if (!same && !save_job && presentation->set_frame(slide, drag->item, frame))
                changed();
            ImGui::SetMouseCursor(drag->handle.moves() ? ImGuiMouseCursor_ResizeAll : cursor_of(drag->handle));
        } else {
            drag.reset();
        }
    }

    // Click: select, and start editing text.
    if (slide_clicked || pass_click) {
        const ImVec2 at = io.MousePos;
        const auto [x, y] = emu_at(at);
        const auto hit = frame_edit::item_at(view.items, x, y);
        if (!hit) {
            clear_selection();
            return;
        }
        selected = *hit;
        // Stays empty for items other than shapes and tables, and for a click on a table that
        // meets no cell: these are selected without an editor.
        std::optional<TextTarget> next;
        const auto& kind = view.items[*hit].kind;
        if (const auto* shape = std::get_if<pres::edit::ShapeItem>(&kind)) {
            next = TextTarget{TextTarget::Shape{shape->index}};
        } else if (const auto* table = std::get_if<pres::edit::TableItem>(&kind)) {
            const auto grid = table->index < view.tables.size()
                                  ? art::Grid::make(view.tables[table->index], rect, sw, m_painting->cache)
                                  : std::nullopt;
            if (grid)
                if (auto cell = grid->hit(view.tables[table->index], at))
                    next = TextTarget{TextTarget::Cell{table->index, cell->first, cell->second}};
        }
        // A range counts characters of one target's text, so it outlives the click only if the
        // target stays the same.
        if (next != target)
            text_range.reset();
        target = next;
        // The editor was already submitted in this pass, so the request waits for show_editor() in
        // the next one.
        focus_text = next.has_value();
    }
}

// Keeps one text field for the edited target, lays it over the painted text in the same look, then
// takes back the selected range and any typed text. `text` is the model's text at the start of the
// frame.
void SlideEditor::show_editor(ui::Ui& ui, const ImRect& box_in, const art::Styler& styler, const std::string& text,
                              pres::TextAlign align, pres::TextAnchor anchor, float scale) {
    ImRect box = box_in;
    // Small shapes and cells get a larger box, so there is room to type.
    box.Max.x = std::max(box.Max.x, box.Min.x + ui.px(48));
    box.Max.y = std::max(box.Max.y, box.Min.y + ui.px(36));
    // The insets are in EMU, so they grow with the slide: a slide of 9144000 EMU shown 960 pixels
    // wide gives 9.6 pixels at the sides and 4.8 above and below.
    const float hx = 91440.0f * scale, vy = 45720.0f * scale;
    box.Min.x += hx, box.Max.x -= hx, box.Min.y += vy, box.Max.y -= vy;
    const float box_width = std::max(box.GetWidth(), 1.0f);
    const std::string field = fmt::format("slides.text.{}.{}.{}", id, slide, target ? target->debug() : "");
    // The key changes with the editor, slide or target, and a new field is then made from the
    // model's text. Within one key the model's text wins, except while `held` is set: the field is
    // then ahead of the model, and assigning would lose what was typed during the save.
    if (!m_field || m_field->key != field)
        m_field = std::make_unique<TextField>(field, text, gl);
    else if (m_field->text.text() != text && !m_field->held)
        m_field->text.assign(text);  // a command or the assistant changed it
    // Placed where the painter puts the same text.
    const auto& laid = m_painting->cache.lay_out(styler.job(text, box_width, align));
    // The height is capped at the box, so text that is too long begins at the top under any
    // anchor. In a box from 100 to 300, text 50 high starts at 250 for Bottom and at 175 for
    // Center; text 400 high counts as 200 and starts at 100.
    const float h = std::min(laid.height - art::lead(laid), box.GetHeight());
    float top = box.Min.y;
    if (anchor == pres::TextAnchor::Bottom)
        top = box.Max.y - h;
    else if (anchor == pres::TextAnchor::Center)
        top = box.GetCenter().y - h / 2;
    top = std::max(top, box.Min.y);

    // Every character in its own look; typing shows in the look the model will give it.
    editor::plain::ViewLook look;
    look.monospace = false;
    look.wrap = true;
    look.font_px = styler.base.size;
    look.padding = 0;
    look.page = false;
    look.colour = {styler.base.color.red, styler.base.color.green, styler.base.color.blue};
    // The styler does not hold the alignment, so it is mixed in here; otherwise a change of
    // alignment alone would leave this value as it was.
    look.styles = styler.fingerprint() ^ std::uint64_t(align);
    const std::u32string was = core::text::utf8::decode(text);
    // Kept across calls of the callback below, so the whole text is decoded and restyled once per
    // revision rather than once per paragraph.
    std::optional<std::pair<std::uint64_t, art::Styler>> edited;  // for the field's revision
    const editor::plain::PlainText& now = m_field->text;
    // Holds references to locals of this method, so it must not be called after the method
    // returns. While field and model agree the model's styles serve; once they differ, through
    // fresh typing or text held during a save, the retyped ones do.
    look.paragraph = [&](std::size_t line, std::size_t first, std::string_view chars) {
        if (now.text() == text)
            return styler.paragraph(chars, first, line, align);
        if (!edited || edited->first != now.revision())
            edited.emplace(now.revision(), styler.retyped(was, core::text::utf8::decode(now.text())));
        return edited->second.paragraph(chars, first, line, align);
    };
    if (focus_text) {
        focus_text = false;
        m_field->view.focus();
    }
    ImGui::SetCursorScreenPos(ImVec2(box.Min.x, top));
    const bool changed_text = m_field->view.show(ui, field, ImVec2(box_width, std::max(box.Max.y - top, 1.0f)),
                                                 m_field->text, look, {}, std::nullopt);
    ui.probes().record({"slides.text_editor", ui::Role::TextField, m_field->text.text(), item_rect(), true, false,
                        false, false, m_field->view.focused()});
    // A bare caret is an empty range and is stored as no range at all.
    const auto range = m_field->view.state().range();
    if (range.start < range.end)
        text_range = std::pair{range.start, range.end};
    else
        text_range.reset();
    if (changed_text && target && save_job) {
        // The save has a copy of the model: what is typed meanwhile waits in the field for its end.
        m_field->held = Held{slide, *target};
    } else if (changed_text && target && presentation->set_text(slide, *target, m_field->text.text())) {
        changed();
        // The model's own styles of what was typed, in the next frame.
        ui.platform().request_repaint();
    }
}

} // namespace app::widgets::slide_editor
