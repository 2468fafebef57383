// The Layout tab's menu buttons: paper size, margins and orientation, each
// pushing the section's page setup with one thing changed.
#include "app/editor/ribbon/ribbon.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "app/editor/dialogs/margin_preset.hpp"
#include "app/editor/ribbon/numbers.hpp"
#include "app/editor/ribbon/parts.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::ribbon {

namespace {

namespace command = rich::command;
using parts::glyph;

// One menu entry, true only in the frame it is clicked. The id serves both as the hidden ImGui
// suffix and as the probe name, so it must be unique within its menu even where labels are equal.
bool choice(ui::Ui& ui, std::string_view id, const std::string& label, bool selected) {
    ui.fonts().add_text(label);
    const bool chosen = ImGui::Selectable((label + "##" + std::string(id)).c_str(), selected);
    parts::record(ui, id, ui::Role::Button, label, selected);
    return chosen;
}

// Orientation is derived from the sides and not stored here; a square page counts as portrait.
bool landscape(const doc::PageSetup& setup) { return setup.width > setup.height; }

} // namespace

// The result tells whether the menu button was clicked, not whether a size was chosen; the choice
// goes out through the bar. The other two menus work the same way.
bool paper_menu(ui::Ui& ui, Bar& bar, const doc::PageSetup& setup) {
    const bool clicked = bar.big_menu(ui, glyph(0xE230), "editor.paper_size");
    if (parts::begin_menu(ui, "ribbon.paper_popup", clicked)) {
        // May be empty, and an empty optional equals no paper size, so no entry is then marked.
        const std::optional<doc::PaperSize> current = setup.paper();
        for (std::size_t i = 0; i < 4; ++i) {
            // The index is at once the enum value, the label index and the id suffix, so the order
            // of the enumerators matters here.
            const auto paper = static_cast<doc::PaperSize>(i);
            if (choice(ui, fmt::format("ribbon.paper.{}", i), paper_label(bar.i18n, i), current == paper)) {
                const doc::PaperSides sides = doc::paper_sides(paper);
                doc::PageSetup changed = setup;
                // Starting from a copy keeps the margins, and choosing the sides by the current
                // orientation keeps the page turned as it was: on a 297 by 210 page, a paper with
                // sides 210 and 148 becomes 210 wide and 148 high.
                changed.width = landscape(setup) ? sides.long_side : sides.short_side;
                changed.height = landscape(setup) ? sides.short_side : sides.long_side;
                bar.push(command::SectionSetup{changed});
            }
        }
        parts::end_menu();
    }
    return clicked;
}

bool margins_menu(ui::Ui& ui, Bar& bar, const doc::PageSetup& setup) {
    const bool clicked = bar.big_menu(ui, glyph(0xE626), "editor.margins");
    if (parts::begin_menu(ui, "ribbon.margins_popup", clicked)) {
        // Empty when the margins fit no preset; the comparison below then marks none.
        const std::optional<std::size_t> matching = dialogs::MarginPreset::matching(setup);
        const auto& presets = dialogs::margin_presets();
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (choice(ui, fmt::format("ribbon.margins.{}", i),
                       bar.t(presets[i].key) + "\n" + preset_detail(bar.i18n, i), matching == i))
                bar.push(command::SectionSetup{presets[i].apply(setup)});
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
        // Never shown as selected, because it opens the page setup instead of standing for a set
        // of margins.
        if (choice(ui, "ribbon.custom_margins", bar.t("editor.custom_margins"), false))
            bar.push(action::PageSetup{});
        parts::end_menu();
    }
    return clicked;
}

bool orientation_menu(ui::Ui& ui, Bar& bar, const doc::PageSetup& setup) {
    const bool clicked = bar.big_menu(ui, glyph(0xEDF2), "editor.orientation");
    if (parts::begin_menu(ui, "ribbon.orientation_popup", clicked)) {
        const bool wide = landscape(setup);
        // Only width and height trade places; the margins stay with their own sides.
        doc::PageSetup turned = setup;
        std::swap(turned.width, turned.height);
        // Each entry pushes whichever setup already has the wanted shape. On a 210 by 297 page,
        // wide is false, so Portrait sends the setup as it is and Landscape sends the turned 297
        // by 210. Picking the current orientation still pushes a command, but with unchanged
        // values.
        if (choice(ui, "ribbon.portrait", bar.t("editor.portrait"), !wide))
            bar.push(command::SectionSetup{wide ? turned : setup});
        if (choice(ui, "ribbon.landscape", bar.t("editor.landscape"), wide))
            bar.push(command::SectionSetup{wide ? setup : turned});
        parts::end_menu();
    }
    return clicked;
}

} // namespace app::editor::ribbon
