// The editor's frame: toolbar with the format bar, the notice, thumbnails,
// notes and the canvas, then the one command of the frame.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/slide_editor/parts.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"

namespace app::widgets::slide_editor {
using parts::selection_colour;
using parts::separator;
using parts::tool;
using parts::weak;

namespace {

// Unscaled width, multiplied by ui.px where it is drawn. The thumbnail height is derived from it
// before scaling, so both sides grow by the same factor.
constexpr float thumb_width = 160;
// Goes into Nudge as it is, without ui.px, so a step moves an item equally far at every display
// scale.
constexpr std::int64_t nudge_step = 45720;

ImU32 shadow_colour(const ui::Ui& ui) { return IM_COL32(0, 0, 0, ui.visuals().dark ? 110 : 38); }

// A child window standing in for a panel: fill and inner margin.
bool begin_panel(ui::Ui& ui, const char* id, ImVec2 size, ImU32 fill, ImVec2 margin, ImGuiWindowFlags flags = 0) {
    // BeginChild reads the fill and the padding, so both are popped right after it and nothing
    // drawn inside the panel inherits them. A child without a border ignores WindowPadding unless
    // AlwaysUseWindowPadding is set.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    const bool open = ImGui::BeginChild(id, size, false, ImGuiWindowFlags_AlwaysUseWindowPadding | flags);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    (void)ui;
    // False means the panel is collapsed or clipped away and its contents can be skipped.
    // ImGui::EndChild has to follow in either case, which is why the callers keep it outside their
    // if.
    return open;
}

} // namespace

// Gives at most one command, the first key that matches in the order below. Escape acts on the
// selection directly and gives none. show() does not call this while a modal is open.
std::optional<Command> SlideEditor::shortcuts(ui::Ui& ui) {
    auto& keys = ui.keys();
    if (keys.consume(ui::Key::S, ui::Mods::Ctrl | ui::Mods::Shift))
        return command::SaveAs{};
    if (keys.consume(ui::Key::S, ui::Mods::Ctrl))
        return command::Save{};
    if (keys.consume(ui::Key::P, ui::Mods::Ctrl))
        return command::Print{};
    // Escape steps back one level per press: the first press ends the text editing but keeps the
    // shape selected, the second drops the selection.
    if (keys.consume(ui::Key::Escape)) {
        if (target) {
            target.reset();
            text_range.reset();
        } else {
            selected.reset();
        }
        return std::nullopt;
    }
    // From here on the keys act on the selected item. While its text is edited, or another text
    // field such as the notes has the focus, Delete, Backspace and the arrows belong to the typing
    // and must not be consumed.
    if (!selected || target || keys.text_field_focused())
        return std::nullopt;
    if (keys.consume(ui::Key::Delete) || keys.consume(ui::Key::Backspace))
        return command::DeleteItem{};
    // A plain arrow moves by 45720, with Shift by 457200. Left and up are negative.
    for (const bool shift : {false, true}) {
        const ui::Mods mods = shift ? ui::Mods::Shift : ui::Mods::None;
        const std::int64_t step = shift ? nudge_step * 10 : nudge_step;
        // A held arrow keeps nudging; the commands above fire once per press.
        constexpr auto held = ui::Repeats::Counted;
        if (keys.consume(ui::Key::Left, mods, held))
            return command::Nudge{-step, 0};
        if (keys.consume(ui::Key::Right, mods, held))
            return command::Nudge{step, 0};
        if (keys.consume(ui::Key::Up, mods, held))
            return command::Nudge{0, -step};
        if (keys.consume(ui::Key::Down, mods, held))
            return command::Nudge{0, step};
    }
    return std::nullopt;
}

// The buttons only write into `command`, so the model stays unchanged while the bar is drawn. A
// click replaces a command that a shortcut set earlier in the same frame. The assistant button is
// the exception and takes effect at once.
void SlideEditor::toolbar(ui::Ui& ui, AppCtx& ctx, std::optional<Command>& command) {
    const std::size_t count = presentation->views.size();
    if (tool(ui, "slides.save", 0xE248, ctx.t("slides_editor.save"), true))
        command = command::Save{};
    if (tool(ui, "slides.save_as", 0xEAF4, ctx.t("slides_editor.save_as"), true))
        command = command::SaveAs{};
    separator(ui, "slides.sep1");
    const std::string add = glyph(0xE3D4) + "  " + ctx.t("slides_editor.add_slide");
    ui.fonts().add_text(add);
    // ImGui does not show what follows ## but counts it in the button's ID.
    if (ImGui::Button((add + "##slides.add").c_str(), ImVec2(0, ui.px(34))))
        ImGui::OpenPopup("slides.add_menu");
    ui.probes().record({"slides.add_slide", ui::Role::Button, add, item_rect()});
    if (ImGui::BeginPopup("slides.add_menu")) {
        weak(ui, "slides.layout_caption", ctx.t("slides_editor.layout"));
        const auto layouts = presentation->layouts();
        // Each master's layouts under its name, in the presentation's order of masters.
        std::vector<std::size_t> masters;
        // Collects each master index once, however many layouts share it: layouts with the masters
        // 1, 0, 1 give {1, 0}, sorted to {0, 1} below.
        for (const auto& layout : layouts)
            if (std::ranges::find(masters, layout.master_index) == masters.end())
                masters.push_back(layout.master_index);
        std::ranges::sort(masters);
        for (std::size_t m = 0; m < masters.size(); ++m) {
            if (masters.size() > 1) {
                // The search always finds a layout, because every entry of `masters` was taken
                // from one.
                const auto first = std::ranges::find(layouts, masters[m], &pres::Layout::master_index);
                // Captions count the masters by their place in the sorted list, not by their
                // index: masters 0 and 2 are shown as 1 and 2. With a single master there is no
                // caption at all.
                std::string caption = ctx.i18n.tf("slides_editor.master", {{"number", std::to_string(m + 1)}});
                if (!first->master_name.empty())
                    caption += ": " + first->master_name;
                if (m > 0)
                    ImGui::Separator();
                weak(ui, fmt::format("slides.master.{}", m), caption);
            }
            // Runs over all layouts for every master and skips the foreign ones, so that `i` stays
            // the index into the whole list. AddSlide carries that index, not the row's place
            // under its caption.
            for (std::size_t i = 0; i < layouts.size(); ++i) {
                if (layouts[i].master_index != masters[m])
                    continue;
                ui.fonts().add_text(layouts[i].name);
                // The index keeps rows apart that have the same name, or the same "-" for an empty
                // one.
                ImGui::PushID(int(i));
                if (ImGui::Selectable(layouts[i].name.empty() ? "-" : layouts[i].name.c_str())) {
                    command = command::AddSlide{i};
                    ImGui::CloseCurrentPopup();
                }
                ui.probes().record({fmt::format("slides.layout.{}", i), ui::Role::Button, layouts[i].name, item_rect()});
                ImGui::PopID();
            }
        }
        ImGui::EndPopup();
    }
    ImGui::SameLine(0, ui.px(2));
    if (tool(ui, "slides.duplicate", 0xE1CA, ctx.t("slides_editor.duplicate"), count >= 1))
        command = command::DuplicateSlide{};
    // Needs a second slide, so the button cannot remove the last one.
    if (tool(ui, "slides.delete", 0xE4A6, ctx.t("slides_editor.delete"), count > 1))
        command = command::DeleteSlide{};
    if (tool(ui, "slides.move_up", 0xE08E, ctx.t("slides_editor.move_up"), slide > 0))
        command = command::MoveUp{};
    // Written as an addition because the counts are unsigned: with no slides, count - 1 would wrap
    // to a huge number and enable the button.
    if (tool(ui, "slides.move_down", 0xE03E, ctx.t("slides_editor.move_down"), slide + 1 < count))
        command = command::MoveDown{};
    separator(ui, "slides.sep2");
    // Export and print share the one export_job, so while either runs both buttons are off.
    if (tool(ui, "slides.export_pdf", 0xE702, ctx.t("slides_editor.export_pdf"), !export_job))
        command = command::ExportPdf{};
    if (tool(ui, "slides.print", 0xE3DC, ctx.t("slides_editor.print"), !export_job))
        command = command::Print{};
    separator(ui, "slides.sep3");
    if (tool(ui, "slides.assist", 0xE6A2, ctx.t("assist.title"), true, assist.has_value()))
        toggle_assist();
    if (save_job || export_job) {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ui.px(8));
        ui::spinner(ui, ui.px(8), packed(ui.visuals().accent));
        ImGui::SameLine();
    }
    // From the right edge leftwards: title and position.
    std::string title = path ? files::file_name(*path) : ctx.t("slides_editor.untitled");
    if (has_unsaved_changes())
        title += " \u2022";
    // The smaller of the two values makes an empty presentation read 0 of 0 instead of 1 of 0.
    const std::string position = ctx.i18n.tf(
        "slides_editor.position",
        {{"index", fmt::format("{}", std::min(count, slide + 1))}, {"count", fmt::format("{}", count)}});
    ui.fonts().add_text(title);
    ui.fonts().add_text(position);
    ImFont* strong = font_at(ui, ui::Family::Strong, ui::text_size::body);
    // Measured with the strong font because it is drawn with it; the current font would give
    // another width and the title would miss the right edge.
    const float title_width = text_size(strong, title).x;
    const float position_width = ImGui::CalcTextSize(position.c_str()).x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    // With a right edge at 900, a title of 200, a position of 50 and a scale of 1, the text starts
    // at 900 - 200 - 12 - 50 = 638. If the buttons already reach that far, neither text is drawn
    // and the probe gets the title with an empty rectangle.
    const float start = right - title_width - ui.px(12) - position_width;
    if (start > ImGui::GetCursorPosX()) {
        ImGui::SetCursorPosX(start);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ui.px(8));
        weak(ui, "slides.position", position);
        ImGui::SameLine(0, ui.px(12));
        ImGui::PushFont(strong);
        ImGui::TextUnformatted(title.c_str());
        ImGui::PopFont();
        ui.probes().record({"slides.title", ui::Role::Text, title, item_rect()});
    } else {
        ImGui::NewLine();
        ui.probes().record({"slides.title", ui::Role::Text, title, {}});
    }
}

void SlideEditor::thumbnails(ui::Ui& ui, AppCtx& ctx) {
    const auto [w, h] = presentation->slide_size;
    // The slide's proportions at the fixed width: a 4:3 slide gives 160 * 3 / 4 = 120. A size
    // below 1 on either side falls back to 90, which also keeps the division away from zero.
    const float height = (w < 1 || h < 1) ? 90.0f : thumb_width * float(h) / float(w);
    ImGui::BeginChild("slides.thumbnail_list");
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // One painter serves all rows, and through m_painting they share the text cache and the glyph
    // atlas with the rest of the editor.
    art::SlideArt painter = art(ui, ctx);
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    for (std::size_t i = 0; i < presentation->views.size(); ++i) {
        ImGui::PushID(int(i));
        const ImVec2 top = ImGui::GetCursorScreenPos();
        const ImVec2 number_size(ui.px(22), ui.px(height));
        ImGui::Dummy(number_size);
        list.AddText(top, packed(ui.visuals().weak_text), fmt::format("{}", i + 1).c_str());
        if (presentation->views[i].hidden)
            list.AddText(ImVec2(top.x, top.y + ImGui::GetTextLineHeightWithSpacing()), packed(ui.visuals().weak_text),
                         glyph(0xE224).c_str());
        ImGui::SameLine(0, 0);
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImRect rect(min, ImVec2(min.x + ui.px(thumb_width), min.y + ui.px(height)));
        const bool clicked = ImGui::InvisibleButton("thumb", rect.GetSize());
        ui.probes().record({fmt::format("slides.thumb.{}", i), ui::Role::Button, fmt::format("{}", i + 1),
                            rect_of(rect.Min, rect.Max), true, false, false, i == slide});
        // Out of view nothing is painted: a long deck costs only its rows.
        if (ImGui::IsRectVisible(rect.Min, rect.Max)) {
            ui::shadow(list, rect.Min, rect.Max, ImVec2(0, ui.px(1)), ui.px(4), 0, shadow_colour(ui), ui.px(2));
            // Cuts off what reaches beyond the slide, apart from a rim of 4 pixels. The selection
            // ring comes after the pop, so this clip does not touch it.
            list.PushClipRect(ImVec2(rect.Min.x - 4, rect.Min.y - 4), ImVec2(rect.Max.x + 4, rect.Max.y + 4), true);
            painter.paint(list, rect, presentation->views[i], nullptr);
            list.PopClipRect();
            if (i == slide)
                list.AddRect(ImVec2(rect.Min.x - 1, rect.Min.y - 1), ImVec2(rect.Max.x + 1, rect.Max.y + 1),
                             selection_colour(ui), 0, 0, ui.px(2));
        }
        // The old selection is cleared while `slide` still names the slide it belongs to; a click
        // on the current slide keeps it. This row's ring was drawn with the old index, so the mark
        // arrives with the next frame.
        if (clicked) {
            if (i != slide)
                clear_selection();
            slide = i;
        }
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void SlideEditor::notes(ui::Ui& ui, AppCtx& ctx) {
    if (slide >= presentation->views.size())
        return;
    weak(ui, "slides.notes_caption", glyph(0xE348) + "  " + ctx.t("slides_editor.notes"));
    // The field is filled anew each frame. Typing held back during a save has to win over the
    // model's notes here, or it would disappear from the field one frame later.
    std::string text = m_held_notes && m_held_notes->first == slide ? m_held_notes->second
                                                                     : presentation->views[slide].notes;
    const std::string hint = ctx.t("slides_editor.notes_hint");
    ui.fonts().add_text(text);
    ui.fonts().add_text(hint);
    // Editor id and slide are part of the field's ID, so ImGui keeps no cursor or half-edited text
    // from one slide when another is shown.
    const std::string field = fmt::format("##slides.notes.{}.{}", id, slide);
    const bool edited = ImGui::InputTextMultiline(field.c_str(), &text,
                                                  ImVec2(-1, ImGui::GetTextLineHeight() * 3 + ui.px(8)));
    ui.probes().record({"slides.notes", ui::Role::TextField, text, item_rect(), true, false, false, false,
                        ImGui::IsItemActive()});
    // Each edit during a save replaces the held pair with the full text and leaves the model and
    // `revision` alone; has_unsaved_changes() counts the held text by itself. Without a save,
    // `revision` rises only when set_notes returns true.
    if (edited && save_job)
        m_held_notes = std::pair{slide, text};  // into the model when the save has ended
    else if (edited && presentation->set_notes(slide, text))
        changed();
}

void SlideEditor::failure(ui::Ui& ui) {
    ImGui::Dummy(ImVec2(0, ui.px(48)));
    const float width = std::min(ImGui::GetContentRegionAvail().x, ui.px(560));
    // Centres the box: with 1000 available and a width of 560 it moves in by 220. In a narrow
    // window the box takes the full width and the shift is 0.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - width) / 2);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, packed(ui.visuals().window_fill));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(18), ui.px(18)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ui.px(10));
    ImGui::BeginChild("slides.failure", ImVec2(width, ui.px(140)), true, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PushFont(font_at(ui, ui::Family::Proportional, 26));
    ImGui::TextColored(ImVec4(220 / 255.0f, 38 / 255.0f, 38 / 255.0f, 1), "%s", glyph(0xE4E2).c_str());
    ImGui::PopFont();
    const std::string text = open_error.value_or("");
    ui.fonts().add_text(text);
    // The message is passed as an argument, never as the format, so a percent sign in it is
    // printed as it stands.
    ImGui::TextWrapped("%s", text.c_str());
    ui.probes().record({"slides.open_error", ui::Role::Text, text, item_rect()});
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

// Requires a loaded presentation, which is dereferenced unchecked; show() returns before any
// painting when there is none.
art::SlideArt SlideEditor::art(ui::Ui& ui, const AppCtx& ctx) {
    if (!m_painting)
        m_painting = std::make_unique<Painting>(gl);
    art::SlideArt painter{*presentation, *pictures, {m_painting->cache, m_painting->atlas},
                          presentation->slide_size.first, presentation->slide_size.second};
    // Without GL the painter gets no job runner.
    painter.runner = gl ? &ctx.jobs : nullptr;
    // The placeholders' icons: picture, chart, diagram, object.
    ui.fonts().add_text("\uE2CA\uE150\uE67C\uE1DA");
    painter.icons = font_at(ui, ui::Family::Proportional, 40);
    return painter;
}

// The thumbnails beside the canvas and the notes.
void SlideEditor::workspace(ui::Ui& ui, AppCtx& ctx, bool saving, ImVec2 margin, ImU32 panel) {
    ImVec2 body = ImGui::GetContentRegionAvail();
    body.y -= ImGui::GetStyle().ItemSpacing.y;
    // At a scale of 1 the 212 hold the number column of 22, the thumbnail of 160 and two margins
    // of 8, which leaves 14 to spare.
    if (begin_panel(ui, "slides.thumbnails", ImVec2(ui.px(212), body.y), panel, margin)) {
        ImGui::BeginDisabled(saving);
        thumbnails(ui, ctx);
        ImGui::EndDisabled();
    }
    ImGui::EndChild();
    ImGui::SameLine(0, 0);
    // The group makes the canvas and the notes one column. Without it the notes panel would start
    // at the left edge of the window, below the thumbnails.
    ImGui::BeginGroup();
    // Room for the caption line and the three lines of the notes field, plus paddings. With a line
    // height of 16 and a scale of 1 that is 64 + 16 + 12 + 8 = 100, so a body of 500 leaves 400 to
    // the canvas, which never gets less than 60. The notes panel then takes what remains.
    const float notes_height = ImGui::GetTextLineHeight() * 4 + ui.px(8) * 2 + margin.y * 2 + ui.px(8);
    const ImU32 central = packed(ui.visuals().dark ? ui.visuals().extreme_background : ui.visuals().faint_background);
    // The canvas disables its own presses while a save runs; the text being
    // edited and the notes take typing that goes into the model after it.
    if (begin_panel(ui, "slides.canvas_area", ImVec2(0, std::max(body.y - notes_height, ui.px(60))), central,
                    ImVec2(0, 0)))
        canvas(ui, ctx);
    ImGui::EndChild();
    if (begin_panel(ui, "slides.notes_panel", ImVec2(0, 0), panel, margin))
        notes(ui, ctx);
    ImGui::EndChild();
    ImGui::EndGroup();
}

void SlideEditor::show(ui::Ui& ui, AppCtx& ctx) {
    // Finished jobs are taken in first, so `saving` and everything drawn below see the state after
    // them.
    poll(ctx);
    if (!presentation) {
        failure(ui);
        return;
    }
    if (!m_painting)
        m_painting = std::make_unique<Painting>(gl);
    // Opens the atlas's frame before anything is painted; the upload at the end closes the work on
    // it. Painting must stay between the two.
    m_painting->atlas.begin_frame();
    if (pictures->poll())
        ui.platform().request_repaint();
    std::optional<Command> command = ui.modals().any_open() ? std::nullopt : shortcuts(ui);
    // Read once, so the toolbar and the thumbnails are disabled or enabled together throughout the
    // frame.
    const bool saving = save_job.has_value();
    const ImVec2 margin(ui.px(8), ui.px(6));
    const ImU32 panel = packed(ui.visuals().panel_fill);

    // Two rows of 34 with margins and spacing: at a scale of 1 and an item spacing of 4 this is 68
    // + 12 + 12 + 4 = 96. The panel has no scroll bar, so another row needs more height here.
    const float bar_height = ui.px(34) * 2 + margin.y * 2 + ImGui::GetStyle().ItemSpacing.y * 3 + ui.px(4);
    if (begin_panel(ui, "slides.toolbar", ImVec2(0, bar_height), panel, margin, ImGuiWindowFlags_NoScrollbar)) {
        ImGui::BeginDisabled(saving);
        toolbar(ui, ctx, command);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ui.px(2));
        ImGui::Separator();
        format_bar(ui, ctx, command);
        ImGui::EndDisabled();
    }
    ImGui::EndChild();
    if (const std::string text = notice(ctx); !text.empty()) {
        if (begin_panel(ui, "slides.notice", ImVec2(0, ImGui::GetFrameHeight() + margin.y * 2), panel, margin)) {
            ui.fonts().add_text(text);
            ImGui::TextColored(ImVec4(217 / 255.0f, 119 / 255.0f, 6 / 255.0f, 1), "%s", glyph(0xE2CE).c_str());
            ImGui::SameLine();
            ImGui::TextUnformatted(text.c_str());
            ui.probes().record({"slides.notice", ui::Role::Text, text, item_rect()});
        }
        ImGui::EndChild();
    }
    if (assist) {
        assist_panel::with_side_panel(
            ui, "assist", 400, [&] { workspace(ui, ctx, saving, margin, panel); },
            [&] {
                // The selection is read again each frame, right before the panel uses it. An
                // accepted answer changes the text at once and does not pass through `command`.
                const std::string text = assist_selection();
                if (auto apply = assist->show(ui, ctx, text))
                    apply_assist(*apply, ctx);
            });
    } else {
        workspace(ui, ctx, saving, margin, panel);
    }

    // Applied only after all panels are drawn, so a command that adds or removes slides cannot
    // change the list while the thumbnails loop over it.
    if (command)
        apply(*command, ctx, ui.platform().dialogs());
    m_painting->cache.sweep();
    // Comes last, when the frame's glyphs are all in the atlas.
    m_painting->atlas.upload();
}

} // namespace app::widgets::slide_editor
