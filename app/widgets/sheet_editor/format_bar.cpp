// The format bar: style, colours, alignment, number format, borders, the
// anchor's column width and row height, and the row and column commands.
#include "app/widgets/sheet_editor/format_bar.hpp"

#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {
namespace format_bar {

// Rgb {0xFF, 0xC0, 0x00} gives "#FFC000". The colour menu cuts the "#" off again to build the ids
// of its squares.
std::string hex(Rgb colour) { return fmt::format("#{:02X}{:02X}{:02X}", colour.r, colour.g, colour.b); }

// Ends with SameLine and no gap, so whatever comes next sits flush on the same line. SameLine
// submits no item, so the button is still ImGui's last item when this returns, and menu() relies
// on that to find its place.
bool button(ui::Ui& ui, std::string_view id, char32_t icon, std::string_view tooltip, bool selected) {
    const bool clicked = sized_tool_button(ui, id, glyph(icon), tooltip, {selected, 28, 28, 16});
    ImGui::SameLine(0, 0);
    return clicked;
}

// Both parts are put in as they are, so the caller passes a label that is already translated.
std::string shortcut_tip(std::string_view label, std::string_view shortcut) {
    return fmt::format("{} ({})", label, shortcut);
}

// A bare hit area with its own drawing on top, since an ImGui button has no plain filled look. The
// id is copied into a string first because ImGui wants a terminated C string, which a string_view
// need not be.
bool swatch(ui::Ui& ui, std::string_view id, Rgb colour, bool selected) {
    const std::string name(id);
    const bool clicked = ImGui::InvisibleButton(name.c_str(), {ui.px(20), ui.px(20)});
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // The fill stays one pixel inside the hit area on each side: at scale 1 a square of 18 within
    // 20.
    const ImVec2 a{min.x + ui.px(1), min.y + ui.px(1)}, b{max.x - ui.px(1), max.y - ui.px(1)};
    list.AddRectFilled(a, b, IM_COL32(colour.r, colour.g, colour.b, 255), ui.px(3));
    const auto& v = ui.visuals();
    // Hover and selection share the accent ring, two pixels thick and drawn inside the fill. The
    // plain border is shifted by half a pixel so that a one-pixel line falls on whole pixels.
    if (selected || hovered)
        list.AddRect({a.x + ui.px(1), a.y + ui.px(1)}, {b.x - ui.px(1), b.y - ui.px(1)}, packed(v.accent), ui.px(3), 0,
                     ui.px(2));
    else
        list.AddRect({a.x + 0.5f, a.y + 0.5f}, {b.x - 0.5f, b.y - 0.5f}, packed(v.noninteractive.border.colour),
                     ui.px(3), 0, v.noninteractive.border.width);
    if (hovered)
        ImGui::SetTooltip("%s", hex(colour).c_str());
    ui.probes().record({name, ui::Role::Button, hex(colour), item_rect(), true, hovered, false, selected});
    return clicked;
}

// Holds a value only in the frame in which an entry is clicked; while the popup merely stands open
// the result is empty. Callers test the outer optional and pass the inner one on, which may itself
// be empty for the "none" entry.
ColorChoice color_menu(ui::Ui& ui, std::string_view id, char32_t icon, std::string_view tooltip,
                       std::string_view none_label, std::optional<Rgb> current) {
    const std::string base(id);
    const bool clicked = sized_tool_button(ui, id, glyph(icon), tooltip, {false, 28, 28, 16});
    // Taken while the tool button is still the last item; both the colour bar and the popup are
    // placed by it.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The bar under the glyph shows the colour now set: 14 wide, 3 high, its middle 4 above the
    // button's lower edge. With no colour set there is no bar.
    if (current) {
        const float cx = (min.x + max.x) / 2, cy = max.y - ui.px(4);
        ImGui::GetWindowDrawList()->AddRectFilled({cx - ui.px(7), cy - ui.px(1.5f)}, {cx + ui.px(7), cy + ui.px(1.5f)},
                                                  IM_COL32(current->r, current->g, current->b, 255), ui.px(1));
    }
    ImGui::SameLine(0, 0);
    const std::string popup = base + ".menu";
    // Placed just in the frame that opens it, with its top left corner at the button's lower left
    // one. BeginPopup has to follow directly, since the position goes to the next window begun.
    if (clicked) {
        ImGui::OpenPopup(popup.c_str());
        ImGui::SetNextWindowPos({min.x, max.y});
    }
    ColorChoice choice;
    if (ImGui::BeginPopup(popup.c_str())) {
        const std::string none = glyph(0xE3DE) + "  " + std::string(none_label);
        ui.fonts().add_text(none);
        // An empty std::optional<Rgb> fills the outer optional with "none". Assigning std::nullopt
        // here would mean that nothing was chosen, and the click would be lost.
        if (ImGui::Selectable(none.c_str(), !current))
            choice = std::optional<Rgb>();
        ui.probes().record({base + ".none", ui::Role::Button, none, item_rect(), true, false, false, !current});
        ImGui::Dummy({0, ui.px(3) - ImGui::GetStyle().ItemSpacing.y});
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // Squares 1 to 4 of a row join the line of the one before. Squares 5, 10 and 15 start
            // a new row, where ImGui's own line spacing is taken back and 3 pixels are put in, so
            // the gaps are equal both ways. Square 0 starts where the cursor stands.
            if (i % 5 != 0)
                ImGui::SameLine(0, ui.px(3));
            else if (i > 0)
                ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + ui.px(3));
            const Rgb colour = palette[i];
            // A colour that is not in the palette marks no square, and neither does an unset one.
            const bool same = current && current->r == colour.r && current->g == colour.g && current->b == colour.b;
            // The colour is part of the ImGui id, as in "sheet.fill_color.swatch.FFC000", so the
            // palette must not hold the same colour twice.
            if (swatch(ui, base + ".swatch." + hex(colour).substr(1), colour, same))
                choice = colour;
        }
        // A Selectable closes its popup by itself, but a square is an InvisibleButton and does
        // not.
        if (choice)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return choice;
}

} // namespace format_bar

namespace {

using core::workbook::style::BorderChoice;
using core::workbook::style::CellAlign;
using core::workbook::style::FormatChange;
using core::workbook::style::NumberFormat;

// Sets the separator two pixels lower than the buttons. SameLine returns to the separator's own
// height, so the cursor is put back to the old one, or the rest of the bar would sit two pixels
// too low.
void separator(ui::Ui& ui, std::string_view id) {
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + ui.px(2));
    toolbar_separator(ui, id);
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosY(y);
}

// A popup under the last item; each entry is a glyph, two spaces and a label.
template <typename Choice>
std::optional<Choice> menu(ui::Ui& ui, AppCtx& ctx, const std::string& id, bool open,
                           std::initializer_list<std::tuple<char32_t, std::string_view, Choice>> entries) {
    // True just in the frame of the click. The popup takes its place from the last item, so a
    // caller must draw nothing between its button and this call.
    if (open) {
        ImGui::OpenPopup(id.c_str());
        ImGui::SetNextWindowPos({ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y});
    }
    std::optional<Choice> chosen;
    if (ImGui::BeginPopup(id.c_str())) {
        for (const auto& [icon, key, choice] : entries) {
            const std::string label = glyph(icon) + "  " + ctx.t(key);
            ui.fonts().add_text(label);
            if (ImGui::Selectable(label.c_str()))
                chosen = choice;
            // The probe id ends in the key without its first part: "sheet_editor.borders_all" in
            // "sheet.borders.menu" becomes "sheet.borders.menu.borders_all". A key without a dot
            // is used whole, as npos + 1 is 0.
            ui.probes().record({id + "." + std::string(key.substr(key.find('.') + 1)), ui::Role::Button, label,
                                item_rect()});
        }
        ImGui::EndPopup();
    }
    return chosen;
}

} // namespace

void SheetEditor::number_format_combo(AppCtx& ctx, const core::workbook::style::CellFormat& current, ui::Ui& ui) {
    // The order must be that of NumberFormat: a preset is cast to an index into this list, and a
    // clicked index is cast back to a preset.
    static constexpr std::array<std::string_view, 5> keys = {
        "sheet_editor.format_general", "sheet_editor.format_number", "sheet_editor.format_percent",
        "sheet_editor.format_currency", "sheet_editor.format_date"};
    // Empty when the cell's format is none of the presets. The combo then reads "custom" and marks
    // no entry, but a preset can still be picked.
    const auto preset = core::workbook::style::number_format::of(current.number_format);
    const std::string shown = ctx.t(preset ? keys[std::size_t(*preset)] : "sheet_editor.format_custom");
    ui.fonts().add_text(shown);
    const float y = ImGui::GetCursorPosY();
    // Centres the combo on the 28-pixel buttons: a frame 20 high starts 4 lower. The old height is
    // restored below for the next widget.
    ImGui::SetCursorPosY(y + (ui.px(28) - ImGui::GetFrameHeight()) / 2);
    ImGui::SetNextItemWidth(ui.px(128));
    std::optional<NumberFormat> chosen;
    if (ImGui::BeginCombo("##number-format", shown.c_str())) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string label = ctx.t(keys[i]);
            ui.fonts().add_text(label);
            if (ImGui::Selectable(label.c_str(), preset && std::size_t(*preset) == i))
                chosen = NumberFormat(i);
            ui.probes().record({"sheet.number_format." + std::to_string(i), ui::Role::Button, label, item_rect()});
        }
        ImGui::EndCombo();
    }
    ui.probes().record({"sheet.number_format", ui::Role::Button, shown, item_rect()});
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", ctx.t("sheet_editor.number_format").c_str());
    ImGui::SameLine(0, ui.px(4));
    ImGui::SetCursorPosY(y);
    // Applied once the combo has been drawn and closed, so a change of the workbook does not fall
    // in the middle of its list.
    if (chosen)
        format({FormatChange::Format{*chosen}}, ctx);
}

void SheetEditor::borders_menu(AppCtx& ctx, ui::Ui& ui) {
    // The button just opens the menu; the cells change in the later frame in which an entry is
    // clicked. It is never shown as selected.
    const bool open = format_bar::button(ui, "sheet.borders", 0xE296, ctx.t("sheet_editor.borders"), false);
    if (auto chosen = menu<BorderChoice>(ui, ctx, "sheet.borders.menu", open,
                                         {{0xE296, "sheet_editor.borders_all", BorderChoice::All},
                                          {0xE45E, "sheet_editor.borders_outline", BorderChoice::Outline},
                                          {0xE3DE, "sheet_editor.borders_none", BorderChoice::None}}))
        format({FormatChange::Borders{*chosen}}, ctx);
}

// Inserting acts at once, with a button for each axis. Deleting shares one button, so its menu
// asks for the axis first.
void SheetEditor::structure_buttons(AppCtx& ctx, ui::Ui& ui) {
    if (format_bar::button(ui, "sheet.insert_rows", 0xE5A0, ctx.t("sheet_editor.insert_rows"), false))
        shift(Axis::Rows, ShiftOp::Insert, ctx);
    if (format_bar::button(ui, "sheet.insert_columns", 0xE544, ctx.t("sheet_editor.insert_columns"), false))
        shift(Axis::Columns, ShiftOp::Insert, ctx);
    const bool open = format_bar::button(ui, "sheet.delete", 0xE4A6, ctx.t("sheet_editor.delete"), false);
    if (auto chosen = menu<Axis>(ui, ctx, "sheet.delete.menu", open,
                                 {{0xE5A2, "sheet_editor.delete_rows", Axis::Rows},
                                  {0xE546, "sheet_editor.delete_columns", Axis::Columns}}))
        shift(*chosen, ShiftOp::Delete, ctx);
    if (format_bar::button(ui, "sheet.fill_down", 0xE05C,
                           format_bar::shortcut_tip(ctx.t("sheet_editor.fill_down"), "Ctrl+D"), false))
        fill_down(ctx);
}

// Shows the size of the anchor's column and row but sets it for the whole selection. The caller
// must have checked that there is a workbook and that `active` is one of its sheets.
void SheetEditor::size_fields(AppCtx& ctx, ui::Ui& ui) {
    const auto& sheet = workbook->sheets[active];
    const CellRef anchor = selection.anchor;
    struct Field {
        const char* id;
        char32_t icon;
        std::string_view tip;
        float value, speed, max;
        history::SnapshotKind kind;
    };
    // Values are copied here, before a change can touch the sheet; a column or row without a size
    // of its own shows the sheet's default. `speed` is the step per pixel dragged.
    const Field fields[] = {
        {"##column-width", 0xE534, "sheet_editor.column_width",
         sheet.column_width(anchor.column).value_or(sheet.default_column_width), 0.1f, 255,
         history::SnapshotKind::ColumnWidth},
        {"##row-height", 0xE536, "sheet_editor.row_height", sheet.row_height(anchor.row).value_or(sheet.default_row_height),
         0.25f, 409, history::SnapshotKind::RowHeight},
    };
    for (const Field& field : fields) {
        float value = field.value;
        // Tested on the value rounded to tenths: 8.04 rounds to 80 tenths and shows as "8", 8.43
        // to 84 and shows as "8.4". A plain test for a whole number would show the first as "8.0".
        const bool whole = std::fmod(std::round(value * 10), 10.0f) == 0;
        // The glyph is part of the number format, so ImGui draws it inside the field.
        const std::string shown = glyph(field.icon) + "  " + (whole ? "%.0f" : "%.1f");
        ui.fonts().add_text(shown);
        const float y = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(y + (ui.px(28) - ImGui::GetFrameHeight()) / 2);
        ImGui::SetNextItemWidth(ui.px(84));
        // Without NoRoundToFormat each step would be rounded to what is shown, and with "%.0f" a
        // slow drag in steps of 0.1 would never get anywhere. AlwaysClamp holds typed numbers to
        // the limits too.
        const bool changed = ImGui::DragFloat(field.id, &value, field.speed, 0, field.max, shown.c_str(),
                                              ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoRoundToFormat);
        // Read while the field is still the last item, but acted on after the change below, so
        // that the last step still belongs to the run.
        const bool ended = ImGui::IsItemDeactivated();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t(field.tip).c_str());
        // Skips the "##" of the ImGui id: "sheet.column-width".
        ui.probes().record({std::string("sheet.") + (field.id + 2), ui::Role::TextField, fmt::format("{:.1f}", field.value),
                            item_rect(), true, false, ImGui::IsItemActive()});
        ImGui::SameLine(0, ui.px(4));
        ImGui::SetCursorPosY(y);
        // A drag comes through here once for each frame that moves the value, with the same
        // snapshot kind, until the release ends the run. An open cell edit is committed first,
        // ahead of the size change.
        if (changed && value != field.value) {
            commit(ctx);
            const CellRange range = selection.range();
            const std::size_t sheet_index = active;
            const bool width = field.kind == history::SnapshotKind::ColumnWidth;
            (void)change(ctx, field.kind, [&](Workbook& book) {
                return width ? book.set_column_width(sheet_index, range.start.column, range.end.column, value)
                             : book.set_row_height(sheet_index, range.start.row, range.end.row, value);
            });
        }
        if (ended)
            history.end_run();
    }
}

// The method and the namespace share a name. That works because C++ skips functions when it looks
// up a name before "::", so format_bar::button still finds the namespace. `current` supplies the
// lit state of the buttons and the value each toggle reverses.
void SheetEditor::format_bar(AppCtx& ctx, const core::workbook::style::CellFormat& current, ui::Ui& ui) {
    if (format_bar::button(ui, "sheet.bold", 0xE5BE, format_bar::shortcut_tip(ctx.t("sheet_editor.bold"), "Ctrl+B"),
                           current.bold))
        format({FormatChange::Bold{!current.bold}}, ctx);
    if (format_bar::button(ui, "sheet.italic", 0xE5C0,
                           format_bar::shortcut_tip(ctx.t("sheet_editor.italic"), "Ctrl+I"), current.italic))
        format({FormatChange::Italic{!current.italic}}, ctx);
    // *chosen is the inner optional: a colour, or empty for "automatic" here and "no fill" below.
    if (auto chosen = format_bar::color_menu(ui, "sheet.font_color", 0xE6EE, ctx.t("sheet_editor.font_color"),
                                             ctx.t("sheet_editor.automatic"), current.font_color))
        format({FormatChange::FontColor{*chosen}}, ctx);
    if (auto chosen = format_bar::color_menu(ui, "sheet.fill_color", 0xE392, ctx.t("sheet_editor.fill_color"),
                                             ctx.t("sheet_editor.no_fill"), current.fill))
        format({FormatChange::Fill{*chosen}}, ctx);
    separator(ui, "sheet.format_sep1");
    struct AlignButton {
        const char* id;
        char32_t icon;
        std::string_view tip;
        CellAlign align;
    };
    for (const AlignButton& b : {AlignButton{"sheet.align_left", 0xE484, "sheet_editor.align_left", CellAlign::Left},
                                 AlignButton{"sheet.align_center", 0xE480, "sheet_editor.align_center", CellAlign::Center},
                                 AlignButton{"sheet.align_right", 0xE486, "sheet_editor.align_right", CellAlign::Right}}) {
        // A click on the lit button takes the alignment away instead of setting it again: with
        // Left set, Left clears it and Right changes it to Right.
        const bool on = current.align == b.align;
        if (format_bar::button(ui, b.id, b.icon, ctx.t(b.tip), on))
            format({FormatChange::Align{on ? std::nullopt : std::optional<CellAlign>(b.align)}}, ctx);
    }
    separator(ui, "sheet.format_sep2");
    number_format_combo(ctx, current, ui);
    borders_menu(ctx, ui);
    separator(ui, "sheet.format_sep3");
    // size_fields indexes the sheet without a check of its own.
    if (workbook && active < workbook->sheets.size())
        size_fields(ctx, ui);
    separator(ui, "sheet.format_sep4");
    structure_buttons(ctx, ui);
    // The buttons leave the cursor on their own line, so without this the next widget would
    // continue the bar.
    ImGui::NewLine();
}

} // namespace app::widgets::sheet_editor
