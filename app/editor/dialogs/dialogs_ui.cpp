// The dialogs' drawing: the modal frame, the shared heading, button row and
// centimetre field, and each dialog's form. Every control records a probe
// under "dialog." so a window test can find it.
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/editor/dialogs/dialogs.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::dialogs {

namespace {

// Indexed by the number of a doc::PaperSize, both for the closed list's text and for its rows, so
// the order has to follow that enum.
constexpr std::string_view paper_names[] = {"A4", "Letter", "A5", "Legal"};

// Describes whatever item ImGui submitted last, so it has to follow its widget before another
// item, even a Dummy, is drawn. The enabled state comes from the flags in force at the call.
void record(ui::Ui& ui, std::string_view id, ui::Role role, std::string label, bool selected = false) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui::Probe probe{std::string(id), role, std::move(label), {min.x, min.y, max.x, max.y},
                    (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0, ImGui::IsItemHovered(), ImGui::IsItemActive()};
    probe.selected = selected;
    // Active covers a number field being dragged as well as one being typed in.
    probe.focused = role == ui::Role::TextField && ImGui::IsItemActive();
    ui.probes().record(std::move(probe));
}

void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(1, ui.px(points))); }

// ImGui shows only the part of the label before "##" but hashes the whole string, so two choices
// with the same translation stay separate. The explicit width keeps the Selectable from filling
// the row, which would leave no room for a neighbour on the same line.
bool choice(ui::Ui& ui, std::string_view id, const std::string& label, bool selected) {
    ui.fonts().add_text(label);
    const ImVec2 text = ImGui::CalcTextSize(label.c_str());
    const bool clicked = ImGui::Selectable((label + "##" + std::string(id)).c_str(), selected, 0,
                                           ImVec2(text.x + ui.px(8), 0));
    record(ui, id, ui::Role::Button, label, selected);
    return clicked;
}

// The end pointer is passed because a string_view need not end in a null. The text is dropped to
// the baseline of a framed control so that it lines up with the field beside it.
void label(ui::Ui& ui, std::string_view text) {
    ui.fonts().add_text(text);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// A grid whose cells stand 12 points apart across and 6 down.
bool begin_grid(ui::Ui& ui, const char* id, int columns, ImGuiTableFlags flags = 0) {
    // Padding applies on both sides of a cell, so each value is half the gap: 6 + 6 points across,
    // 3 + 3 down.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(ui.px(6), ui.px(3)));
    const bool open = ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | flags);
    // EndTable may be called only after BeginTable returned true, so a closed table undoes its
    // style here and the caller must skip end_grid. An open one keeps the style pushed until
    // end_grid.
    if (!open)
        ImGui::PopStyleVar();
    return open;
}
void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

// "%" in a translated unit would be read as a format.
std::string unit_format(std::string_view decimals, std::string_view unit) {
    // "%.2f" with "cm" gives "%.2f cm"; a unit of "%" becomes "%%", which prints as one sign.
    std::string escaped;
    for (char c : unit) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return fmt::format("{} {}", decimals, escaped);
}

// Corrects the value in place before and after drawing. The result tells only of a change made
// through the control, not of a correction made here.
bool number(ui::Ui& ui, std::string_view id, float& value, float step, float low, float high, const std::string& format,
            float width = 110) {
    // NaN is tested apart because every ordering comparison with it is false and std::clamp would
    // let it through.
    value = std::isnan(value) ? low : std::clamp(value, low, high);
    ImGui::SetNextItemWidth(ui.px(width));
    const theme::ControlOutline outline(ui);
    // ImGui's drag speed is per pixel, so the step is divided by the pixels in a point: where a
    // point is 2 pixels, 0.05 becomes 0.025 per pixel. AlwaysClamp applies the range to typed
    // numbers too.
    const bool changed = ImGui::DragFloat(("##" + std::string(id)).c_str(), &value, step / ui.px(1), low, high,
                                          format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    value = std::isnan(value) ? low : std::clamp(value, low, high);
    // The probe holds the plain number, not the field's format: 2.5 is recorded as "2.5" while a
    // centimetre field shows "2.50".
    record(ui, id, ui::Role::TextField, fmt::format("{}", value));
    return changed;
}

// Draws the page as the dialog describes it now, fitted into 96 by 128 points. Paper, orientation
// and preset clicks come earlier in the frame and show at once; the margin fields are drawn later,
// so their edits show in the next frame.
void preview(ui::Ui& ui, const PageSetupDialog& dialog) {
    const ImVec2 area(ui.px(96), ui.px(128));
    ImGui::Dummy(area);
    const ImVec2 at = ImGui::GetItemRectMin();
    const doc::PageSetup page = dialog.setup();
    const float wide = area.x / page.width, tall = area.y / page.height;
    // Takes the smaller ratio so that both sides fit. With one pixel to a point, a page of 800 by
    // 600 gives 0.12 and about 0.213; 0.12 wins, the sheet is 96 by 72 and sits 28 below the top
    // of the area. A NaN width ratio gives scale 0, a NaN height ratio leaves the width in charge.
    const float scale = std::isnan(wide) || std::isnan(tall) || !(tall < wide) ? (std::isnan(wide) ? 0 : wide) : tall;
    const ImVec2 size(page.width * scale, page.height * scale);
    const ImVec2 min(std::floor(at.x + (area.x - size.x) / 2), std::floor(at.y + (area.y - size.y) / 2));
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const theme::Visuals& visuals = ui.visuals();
    list.AddRectFilled(min, max, IM_COL32_WHITE);
    const theme::Stroke& border = visuals.noninteractive.border;
    const float edge = std::max(1.0f, ui.px(border.width));
    list.AddRect(ImVec2(min.x - edge / 2, min.y - edge / 2), ImVec2(max.x + edge / 2, max.y + edge / 2),
                 widgets::packed(border.colour), 0, 0, edge);
    const ImVec2 content_min(min.x + page.margin_left * scale, min.y + page.margin_top * scale);
    const ImVec2 content_max(max.x - page.margin_right * scale, max.y - page.margin_bottom * scale);
    // Draw list calls submit no item, so the last one is still the Dummy and the probe covers the
    // whole area, not just the sheet. It is recorded before the early return so that it exists for
    // every page.
    record(ui, "dialog.page_preview", ui::Role::Panel, fmt::format("{}x{}", page.width, page.height));
    // Margins can use up the page: 10 cm left and right exceed an A5 sheet's 14.8 cm. Then only
    // the blank sheet and its border are drawn.
    if (content_min.x >= content_max.x || content_min.y >= content_max.y)
        return;
    const ImU32 line = widgets::packed(theme::scaled(visuals.weak_text, 0.5f));
    // The text lines keep a fixed pitch whatever the scale: a content box 22 points high gets
    // lines at 5, 10, 15 and 20.
    for (float y = content_min.y + ui.px(5); y < content_max.y; y += ui.px(5))
        list.AddLine(ImVec2(content_min.x, y), ImVec2(content_max.x, y), line, ui.px(1));
    list.AddRect(content_min, content_max, widgets::packed(theme::scaled(theme::accent(visuals.dark), 0.6f)), 0, 0,
                 ui.px(1));
}

} // namespace

void title(ui::Ui& ui, std::string_view text) {
    ui::text_block(ui, "dialog.title", text, {.family = ui::Family::Strong, .points = 18});
    space(ui, 6);
}

void apply_row(ui::Ui& ui, const i18n::I18n& i18n, Outcome& outcome,
               const std::function<std::vector<Command>()>& build) {
    // Both callers draw this row after their fields, so the commands built here include an edit
    // made in the same frame. With neither button clicked the outcome is left as it came.
    if (widgets::primary_button(ui, "dialog.apply", i18n.t("editor.apply")))
        outcome = {Outcome::Apply, build()};
    ImGui::SameLine();
    if (ui::button(ui, "dialog.cancel", i18n.t("common.cancel")))
        outcome = {Outcome::Close, {}};
}

bool cm_value(ui::Ui& ui, std::string_view id, float& value, std::string_view unit, float maximum) {
    return number(ui, id, value, 0.05f, 0, maximum, unit_format("%.2f", unit));
}

Outcome show(Dialog& dialog, ui::Ui& ui, std::string_view id, const i18n::I18n& i18n) {
    const bool narrow = std::holds_alternative<WordCount>(dialog);
    ui.modals().begin(ui, id, narrow ? 320 : 440);
    // The dialog is visited by reference because its fields hold the user's edits from one frame
    // to the next. Each type in the variant needs a ui method with this signature.
    Outcome outcome = std::visit([&](auto& open) { return open.ui(ui, i18n); }, dialog);
    const bool close = ui.modals().end(ui);
    // Only Keep is turned into Close, so the commands of an Apply are not lost when the modal asks
    // to close in the same frame.
    if (close && outcome.kind == Outcome::Keep)
        outcome.kind = Outcome::Close;
    return outcome;
}

Outcome LinkDialog::ui(ui::Ui& ui, const i18n::I18n& i18n) {
    Outcome outcome;
    title(ui, i18n.t("editor.link_title"));
    const theme::ControlOutline outline(ui);
    label(ui, i18n.t("editor.link_text"));
    ImGui::SetNextItemWidth(ui.px(300));
    ImGui::InputText("##dialog.link_text", &text);
    record(ui, "dialog.link_text", ui::Role::TextField, text);
    label(ui, i18n.t("editor.link_url"));
    // The focus request goes to the next widget, so it has to stand right before the address
    // field. The flag is cleared after one use; otherwise the address would take the focus back
    // every frame and the text field could not be edited.
    if (focus_url) {
        ImGui::SetKeyboardFocusHere();
        focus_url = false;
    }
    ImGui::SetNextItemWidth(ui.px(300));
    // Enter ends editing there and inserts; Enter in the text field only ends editing.
    const bool submit =
        ImGui::InputTextWithHint("##dialog.link_url", "https://", &url, ImGuiInputTextFlags_EnterReturnsTrue);
    record(ui, "dialog.link_url", ui::Role::TextField, url);
    space(ui, 12);
    // Asked after both inputs are drawn, so the button and Enter work with what was typed in this
    // frame.
    const std::optional<Command> insert = command();
    const bool clicked = widgets::primary_button(ui, "dialog.insert", i18n.t("editor.insert"),
                                                 insert ? ui::Enabled::Yes : ui::Enabled::No);
    // Enter on a blank address reports a submit but has no command, so the dialog stays open.
    if ((clicked || submit) && insert)
        outcome = {Outcome::Apply, {*insert}};
    if (editing) {
        ImGui::SameLine();
        // Does not depend on the address field, so a link can be removed even when the address has
        // been blanked.
        if (ui::button(ui, "dialog.remove_link", i18n.t("editor.remove_link")))
            outcome = {Outcome::Apply, {rich::command::RemoveLink{}}};
    }
    ImGui::SameLine();
    if (ui::button(ui, "dialog.cancel", i18n.t("common.cancel")))
        outcome = {Outcome::Close, {}};
    return outcome;
}

Outcome PageSetupDialog::ui(ui::Ui& ui, const i18n::I18n& i18n) {
    Outcome outcome;
    title(ui, i18n.t("editor.page_setup"));
    const std::string unit(i18n.t("editor.unit_cm"));
    const theme::ControlOutline outline(ui);
    // What the preview leaves of the modal's width: 440 - 96 - 12 = 332 points. The three numbers
    // repeat the width in show, the preview's area and the gap before it, and have to change with
    // them.
    const float column = ui.px(440) - ui.px(96) - ui.px(12);
    // The group makes the whole left column one item, so the later SameLine puts the preview
    // beside all of it rather than beside the last preset.
    ImGui::BeginGroup();
    if (begin_grid(ui, "##dialog.page_grid", 2)) {
        ImGui::TableNextColumn();
        label(ui, i18n.t("editor.paper_size"));
        ImGui::TableNextColumn();
        // No paper means a size outside the four. The list has no row for it, so once a named size
        // is picked, the custom one comes back only by cancelling and reopening.
        const std::string closed = paper ? std::string(paper_names[static_cast<std::size_t>(*paper)])
                                         : std::string(i18n.t("editor.paper_custom"));
        ui.fonts().add_text(closed);
        ImGui::SetNextItemWidth(ui.px(160));
        const bool open = ImGui::BeginCombo("##page-setup-paper", closed.c_str());
        record(ui, "dialog.paper", ui::Role::Button, closed);
        if (open) {
            for (std::size_t i = 0; i < 4; ++i) {
                const auto size = static_cast<doc::PaperSize>(i);
                const std::string name(paper_names[i]);
                // An empty optional equals no size, so a custom page highlights no row.
                if (ImGui::Selectable((name + "##dialog.paper." + name).c_str(), paper == size))
                    paper = size;
                record(ui, "dialog.paper." + name, ui::Role::Button, name, paper == size);
            }
            // Escape closes the list first; the modal leaves it alone while a list is open.
            if (ui.keys().consume(ui::Key::Escape))
                ImGui::CloseCurrentPopup();
            ImGui::EndCombo();
        }
        ImGui::TableNextColumn();
        label(ui, i18n.t("editor.orientation"));
        ImGui::TableNextColumn();
        // A click assigns rather than toggles, so clicking the current orientation changes
        // nothing.
        if (choice(ui, "dialog.portrait", std::string(i18n.t("editor.portrait")), !landscape))
            landscape = false;
        ImGui::SameLine();
        if (choice(ui, "dialog.landscape", std::string(i18n.t("editor.landscape")), landscape))
            landscape = true;
        end_grid();
    }
    space(ui, 6);
    // The presets wrap onto a second line when the column is too narrow.
    const std::optional<std::size_t> matching = MarginPreset::matching(setup());
    const float left = ImGui::GetCursorScreenPos().x;
    const auto& presets = margin_presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string name(i18n.t(presets[i].key));
        if (i > 0) {
            // Works out where the next choice would end, with the same 8 points that choice adds
            // to its text. With one pixel to a point and a spacing of 8, after a choice ending at
            // 250 a name 60 wide ends at 326 and stays; one 80 wide ends at 346, past 332, and
            // wraps.
            const float next = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x +
                               ImGui::CalcTextSize(name.c_str()).x + ui.px(8);
            if (next - left <= column)
                ImGui::SameLine();
        }
        if (choice(ui, fmt::format("dialog.preset.{}", i), name, matching == i)) {
            const MarginPreset& preset = presets[i];
            // The array runs top, right, bottom, left, so Official becomes 2.0, 1.5, 2.0, 3.0.
            // Header and footer distances stay as they are.
            margins = {preset.top_bottom, preset.right, preset.top_bottom, preset.left};
        }
    }
    ImGui::EndGroup();
    ImGui::SameLine(0, ui.px(12));
    preview(ui, *this);
    space(ui, 6);
    ImGui::PushStyleColor(ImGuiCol_Text, widgets::packed(ui.visuals().strong_text));
    label(ui, i18n.t("editor.margins"));
    ImGui::PopStyleColor();
    // Four columns hold two label and field pairs, so the six fields fill three rows.
    if (begin_grid(ui, "##dialog.margin_grid", 4)) {
        struct Field {
            std::string_view key, id;
            float* value;
        };
        // Listed in display order, hence the indices 0, 2, 3, 1. The pointers lead into the dialog
        // itself, so an edit needs no copying back.
        const Field fields[] = {{"editor.margin_top", "dialog.margin_top", &margins[0]},
                                {"editor.margin_bottom", "dialog.margin_bottom", &margins[2]},
                                {"editor.margin_left", "dialog.margin_left", &margins[3]},
                                {"editor.margin_right", "dialog.margin_right", &margins[1]},
                                {"editor.header_distance", "dialog.header_distance", &header},
                                {"editor.footer_distance", "dialog.footer_distance", &footer}};
        for (const Field& field : fields) {
            ImGui::TableNextColumn();
            label(ui, i18n.t(field.key));
            ImGui::TableNextColumn();
            // Four columns: narrower fields, so long labels (Russian) still fit in 440 points.
            number(ui, field.id, *field.value, 0.05f, 0, max_cm, unit_format("%.2f", unit), 76);
        }
        end_grid();
    }
    space(ui, 6);
    widgets::check_box(ui, "dialog.different_first", i18n.t("editor.different_first"), different_first);
    space(ui, 12);
    apply_row(ui, i18n, outcome, [this] { return commands(); });
    return outcome;
}

Outcome ParagraphDialog::ui(ui::Ui& ui, const i18n::I18n& i18n) {
    Outcome outcome;
    title(ui, i18n.t("editor.paragraph_settings"));
    // Left unescaped, since cm_value escapes it; the points format goes straight to number and is
    // escaped here.
    const std::string cm(i18n.t("editor.unit_cm"));
    const std::string points = unit_format("%g", i18n.t("editor.unit_pt"));
    const theme::ControlOutline outline(ui);
    if (begin_grid(ui, "##dialog.paragraph_grid", 2)) {
        // Fills the label cell and moves on to the field's. With two columns the next call wraps
        // to a new row, so whatever follows a call must stay within one cell.
        const auto row = [&](std::string_view key) {
            ImGui::TableNextColumn();
            label(ui, i18n.t(key));
            ImGui::TableNextColumn();
        };
        row("editor.line_spacing");
        number(ui, "dialog.line_spacing", line_spacing, 0.05f, 0.5f, 5.0f, "%.2f");
        row("editor.space_before");
        number(ui, "dialog.space_before", space_before, 0.5f, 0, max_space_pt, points);
        row("editor.space_after");
        number(ui, "dialog.space_after", space_after, 0.5f, 0, max_space_pt, points);
        row("editor.indent_left");
        cm_value(ui, "dialog.indent_left", indent_left, cm, max_indent_cm);
        row("editor.indent_right");
        cm_value(ui, "dialog.indent_right", indent_right, cm, max_indent_cm);
        row("editor.first_line");
        // Cast by index to FirstLine, so the order must be None, Indent, Hanging.
        static constexpr std::string_view modes[] = {"editor.first_line_none", "editor.first_line_indent",
                                                     "editor.first_line_hanging"};
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0)
                ImGui::SameLine();
            const auto mode = static_cast<FirstLine>(i);
            if (choice(ui, fmt::format("dialog.first_line.{}", i), std::string(i18n.t(modes[i])),
                       first_line_mode == mode))
                first_line_mode = mode;
        }
        // The mode carries the direction and this field only the size. Choosing None hides the
        // amount without resetting it, so going back to Indent or Hanging shows it again.
        if (first_line_mode != FirstLine::None) {
            row("editor.first_line_by");
            cm_value(ui, "dialog.first_line_by", first_line, cm, max_indent_cm);
        }
        end_grid();
    }
    space(ui, 12);
    apply_row(ui, i18n, outcome, [this] { return commands(); });
    return outcome;
}

Outcome WordCount::ui(ui::Ui& ui, const i18n::I18n& i18n) {
    Outcome outcome;
    title(ui, i18n.t("editor.word_count"));
    // The rows below then count the selection, and this line gives the document's words to compare
    // with.
    if (selection)
        ui::text_block(ui, "dialog.count_selection",
                       i18n.tf("editor.count_selection", {{"total", fmt::format("{}", document.words)}}),
                       {.colour = widgets::packed(ui.visuals().weak_text)});
    if (begin_grid(ui, "##dialog.count_grid", 2, ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, ui.px(150));
        ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthFixed, ui.px(150));
        std::size_t i = 0;
        for (const auto& [name, value] : rows(i18n)) {
            ImGui::TableNextColumn();
            label(ui, name);
            ImGui::TableNextColumn();
            const float width = ImGui::CalcTextSize(value.c_str()).x;
            // Right-aligns the number by skipping the unused width: 40 in a cell of 150 moves it
            // by 110. The floor of 0 keeps a number wider than its cell from sliding back over the
            // label.
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - width));
            ImGui::PushStyleColor(ImGuiCol_Text, widgets::packed(ui.visuals().strong_text));
            ImGui::TextUnformatted(value.c_str());
            ImGui::PopStyleColor();
            // Numbered by position, so the same id can stand for a different count with a
            // selection than without.
            record(ui, fmt::format("dialog.count.{}", i++), ui::Role::Text, name + "=" + value);
        }
        end_grid();
    }
    space(ui, 12);
    if (ui::button(ui, "dialog.close", i18n.t("common.close")))
        outcome = {Outcome::Close, {}};
    return outcome;
}

} // namespace app::editor::dialogs
