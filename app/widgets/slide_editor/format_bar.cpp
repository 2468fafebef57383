// The format bar: inserting items, the size, bold and colour of text, and
// deleting the selected item. It only writes the frame's command.
#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/slide_editor/parts.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"

namespace app::widgets::slide_editor {
namespace {

// Each value also names its row's probe, so 18 is recorded as slides.size.18. All of them lie
// inside the 1 to 400 range that with_size enforces.
constexpr std::array<int, 14> preset_sizes = {10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 44, 54, 60, 72};

// Unlike parts::weak, this lowers the text by the frame padding, so that it lines up with the
// framed buttons on the same row.
void weak_label(ui::Ui& ui, std::string_view id, const std::string& text) {
    ui.fonts().add_text(text);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    ui.probes().record({std::string(id), ui::Role::Text, text, item_rect()});
}

// The label is also the ImGui id, so two rows of one popup need different labels. A chosen
// Selectable closes the popup it sits in by default, which is why the insert menu has no closing
// call of its own.
bool menu_item(ui::Ui& ui, std::string_view id, const std::string& label) {
    ui.fonts().add_text(label);
    const bool chosen = ImGui::Selectable(label.c_str());
    ui.probes().record({std::string(id), ui::Role::Button, label, item_rect()});
    return chosen;
}

// A button that opens its popup; the button's probe carries the id.
bool menu_button(ui::Ui& ui, std::string_view id, const std::string& label, const char* popup) {
    ui.fonts().add_text(label);
    // ImGui shows only what stands before "##" but hashes the whole string, so buttons that show a
    // bare icon still get separate ids.
    const bool clicked = ImGui::Button((label + "##" + std::string(id)).c_str(), ImVec2(0, ui.px(34)));
    ui.probes().record({std::string(id), ui::Role::Button, label, item_rect()});
    if (clicked)
        ImGui::OpenPopup(popup);
    // OpenPopup and BeginPopup have to run at the same level of the ID stack, or the popup is
    // never found. A true result means the popup is open in this frame, and the caller must then
    // close it with EndPopup.
    return ImGui::BeginPopup(popup);
}

// Sets the size and leaves the other fields at their defaults. Out-of-range input is pulled to the
// nearest limit: 0.5 becomes 1 and 500 becomes 400.
pres::runs::TextFormat with_size(float size) {
    pres::runs::TextFormat format;
    format.size = std::clamp(size, 1.0f, 400.0f);
    return format;
}

} // namespace

// Runs once a frame, with each control drawn and tested in the same pass. The command is a single
// slot, so a later assignment in the same frame replaces an earlier one.
void SlideEditor::format_bar(ui::Ui& ui, AppCtx& ctx, std::optional<Command>& command) {
    const std::optional<ResolvedTarget> found = resolved();
    const std::optional<CaretFormat> caret = caret_format();
    if (menu_button(ui, "slides.insert", glyph(0xED4A) + "  " + ctx.t("slides_editor.insert"), "slides.insert_menu")) {
        if (menu_item(ui, "slides.insert_text_box", glyph(0xE48A) + "  " + ctx.t("slides_editor.insert_text_box")))
            command = command::InsertTextBox{};
        if (menu_item(ui, "slides.insert_image", glyph(0xE2CA) + "  " + ctx.t("slides_editor.insert_image")))
            command = command::InsertImage{};
        ImGui::Separator();
        weak_label(ui, "slides.shapes", ctx.t("slides_editor.shapes"));
        // The position in this array is the number InsertShape carries and the number in the
        // probe's id: the rectangle is 0, the arrow 3. Reordering the rows changes what each
        // number stands for.
        const std::array<std::pair<char32_t, const char*>, 4> shapes = {
            std::pair{char32_t(0xE3F0), "slides_editor.shape_rectangle"},
            std::pair{char32_t(0xE45E), "slides_editor.shape_rounded"},
            std::pair{char32_t(0xE18A), "slides_editor.shape_ellipse"},
            std::pair{char32_t(0xE06C), "slides_editor.shape_arrow"}};
        for (std::uint8_t k = 0; k < shapes.size(); ++k)
            if (menu_item(ui, fmt::format("slides.shape.{}", k), glyph(shapes[k].first) + "  " + ctx.t(shapes[k].second)))
                command = command::InsertShape{k};
        ImGui::EndPopup();
    }
    ImGui::SameLine(0, ui.px(2));
    parts::separator(ui, "slides.format_sep1");

    // With no text to format the controls keep their places but are greyed out. This block runs as
    // far as the scope label; the insert menu before it and the delete button after it do not
    // depend on the caret.
    ImGui::BeginDisabled(!caret);
    if (caret) {
        // A run without a size of its own shows the default that caret_format worked out, for
        // example 18 in a table cell.
        float size = caret->size.value_or(caret->default_size);
        ImGui::SetNextItemWidth(ui.px(84));
        ImGui::AlignTextToFramePadding();
        // The translated suffix becomes part of a printf-style format, so a percent sign in a
        // translation has to be doubled.
        const std::string suffix = "%.1f" + ctx.t("slides_editor.points_suffix");
        // Returns true in each frame where the value changes, so one drag issues a series of
        // Format commands. AlwaysClamp also applies the limits to a number typed into the field.
        if (ImGui::DragFloat("##slides.size", &size, 0.25f, 1.0f, 400.0f, suffix.c_str(), ImGuiSliderFlags_AlwaysClamp))
            command = command::Format{with_size(size)};
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("slides_editor.font_size").c_str());
        ui.probes().record({"slides.size", ui::Role::TextField, fmt::format("{:g}", size), item_rect()});
    } else {
        // Keeps the probe id of the size field, though with the Text role, so the id is found with
        // or without a caret.
        weak_label(ui, "slides.size", ctx.t("slides_editor.font_size"));
    }
    ImGui::SameLine(0, ui.px(2));
    if (menu_button(ui, "slides.size_presets", glyph(0xE136), "slides.size_menu")) {
        for (const int preset : preset_sizes)
            if (menu_item(ui, fmt::format("slides.size.{}", preset), fmt::format("{}", preset))) {
                command = command::Format{with_size(float(preset))};
                ImGui::CloseCurrentPopup();
            }
        ImGui::EndPopup();
    }
    ImGui::SameLine(0, ui.px(2));
    // The button asks for the opposite of the style at the start of the range. A selection that
    // begins in bold text therefore asks for bold off, even if later runs are not bold.
    const bool bold = caret && caret->bold;
    if (sized_tool_button(ui, "slides.bold", glyph(0xE5BE), ctx.t("slides_editor.bold"), {bold, 34, 34, 18}) && caret) {
        pres::runs::TextFormat format;
        format.bold = !bold;
        command = command::Format{format};
    }
    ImGui::SameLine(0, ui.px(2));
    const bool open = menu_button(ui, "slides.color", glyph(0xE6EE), "slides.color_menu");
    {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // The strip falls back to a fixed dark colour when there is no caret or its style names no
        // colour.
        const ImU32 bar = caret && caret->color ? art::opaque(*caret->color) : IM_COL32(0x1F, 0x23, 0x2B, 255);
        ImDrawList& list = *ImGui::GetWindowDrawList();
        const ImVec2 a(min.x + ui.px(6), max.y - ui.px(4)), b(max.x - ui.px(6), max.y);
        list.AddRectFilled(a, b, bar);
        list.AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("slides_editor.color").c_str());
    }
    if (open) {
        weak_label(ui, "slides.color_caption", ctx.t("slides_editor.color"));
        const auto swatches = presentation->palette(slide).swatches();
        // The editor's id goes into the ID stack, so the swatches of two open editors do not share
        // ids.
        ImGui::PushID(fmt::format("swatches.{}", id).c_str());
        for (std::size_t i = 0; i < swatches.size(); ++i) {
            // Makes rows of four: indexes 0, 4 and 8 skip SameLine and so start a new line.
            if (i % 4)
                ImGui::SameLine(0, ui.px(4));
            // Read before the button is placed, since that moves the cursor. The button itself
            // paints nothing; the swatch is drawn over its area afterwards.
            const ImVec2 min = ImGui::GetCursorScreenPos();
            ImGui::PushID(int(i));
            const bool clicked = ImGui::InvisibleButton("swatch", ImVec2(ui.px(22), ui.px(22)));
            ImGui::PopID();
            const ImVec2 max(min.x + ui.px(22), min.y + ui.px(22));
            ImDrawList& list = *ImGui::GetWindowDrawList();
            list.AddRectFilled(min, max, art::opaque(swatches[i].second), ui.px(4));
            list.AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                         ImGui::GetColorU32(ImGuiCol_Border), ui.px(4));
            ui.probes().record({fmt::format("slides.swatch.{}", i), ui::Role::Button, "", rect_of(min, max)});
            if (clicked) {
                pres::runs::TextFormat format;
                // The command takes the first member of the pair; the second only paints the
                // swatch.
                format.color = swatches[i].first;
                command = command::Format{format};
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::PopID();
        ImGui::Separator();
        ImGui::SetNextItemWidth(ui.px(84));
        ImGui::InputTextWithHint("##slides.color_hex", ctx.t("slides_editor.color_hex").c_str(), &color_text);
        ui.probes().record({"slides.color_hex", ui::Role::TextField, color_text, item_rect()});
        ImGui::SameLine();
        // Parsed anew each frame, so Apply becomes available as soon as the typed text is a valid
        // colour and is greyed out again when it stops being one.
        const auto parsed = pres::color::Color::parse_hex(color_text);
        ImGui::BeginDisabled(!parsed);
        if (ui::button(ui, "slides.color_apply", ctx.t("slides_editor.apply")) && parsed) {
            pres::runs::TextFormat format;
            format.color = *parsed;
            command = command::Format{format};
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
    ImGui::SameLine(0, ui.px(6));
    // The selection wording needs both an open text target and a range in it; otherwise the label
    // speaks of the whole shape.
    weak_label(ui, "slides.scope",
               ctx.t(target && text_range ? "slides_editor.scope_selection" : "slides_editor.scope_shape"));
    ImGui::EndDisabled();
    ImGui::SameLine(0, ui.px(2));
    parts::separator(ui, "slides.format_sep2");
    // Deleting depends on the selected item alone, so it also works for items that hold no text
    // and leave the caret format empty.
    ImGui::BeginDisabled(!selected);
    if (sized_tool_button(ui, "slides.delete_item", glyph(0xE4A8), ctx.t("slides_editor.delete_shape"),
                          {false, 34, 34, 18}) &&
        selected)
        command = command::DeleteItem{};
    ImGui::EndDisabled();
    (void)found;
}

} // namespace app::widgets::slide_editor
