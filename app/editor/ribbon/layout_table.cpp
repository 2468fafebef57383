// The Layout tab (page setup, header and footer, paragraph settings) and the
// contextual Table tab, whose every button sends one table operation.
#include <array>

#include <imgui.h>

#include "app/editor/ribbon/parts.hpp"
#include "app/editor/ribbon/ribbon.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::ribbon {

namespace {

namespace command = rich::command;
using parts::glyph;

// One button or menu entry of the Table tab. The operation number is handed to command::Table
// unchanged, so it decides what the button does, whatever its position in the array; the icon is
// used only by the large buttons.
struct TableButton {
  char32_t icon;
  std::string_view key;
  std::uint8_t operation;
};

} // namespace

// Reads the section afresh in each frame and pushes changes to the bar, so the controls show the
// document's state and keep none of their own.
void layout_tab(ui::Ui &ui, Bar &bar, Flow &flow, rich::RichEditor &editor) {
  const doc::Section &section = editor.document().section;
  ImGui::BeginDisabled(!editor.takes_edits());
  flow.group(ui, bar, "editor.group_page_setup", [&] {
    row(ui, [&] {
      margins_menu(ui, bar, section.page);
      orientation_menu(ui, bar, section.page);
      paper_menu(ui, bar, section.page);
      if (bar.big(ui, glyph(0xE434), "editor.page_setup", false))
        bar.push(action::PageSetup{});
    });
  });
  flow.group(ui, bar, "editor.group_header_footer", [&] {
    row(ui, [&] {
      // The button is passed as on while the editor reports a page for its bands.
      if (bar.big(ui, glyph(0xEB16), "editor.header_footer",
                  editor.bands_page().has_value()))
        bar.push(command::EditHeaderFooter{});
      column(ui, [&] {
        ImGui::Dummy(ImVec2(1, ui.px(6)));
        // The checkbox needs a variable to write to, so it flips this copy and the new value
        // travels in the command. The probe below still records the section's own value, which in
        // the frame of the click can be the one before the change.
        bool different = section.first.has_value();
        const std::string label = bar.t("editor.different_first");
        ui.fonts().add_text(label);
        // Has to be a named local: it then lasts to the end of the column and covers the checkbox,
        // where a bare temporary would be gone before the checkbox is drawn.
        const theme::ControlOutline outline(ui);
        if (ImGui::Checkbox((label + "##ribbon.different_first").c_str(),
                            &different))
          bar.push(command::DifferentFirstPage{different});
        parts::record(ui, "ribbon.different_first", ui::Role::Checkbox, label,
                      section.first.has_value());
      });
    });
  });
  flow.group(ui, bar, "editor.group_paragraph", [&] {
    if (bar.big(ui, glyph(0xE960), "editor.paragraph_settings", false))
      bar.push(action::ParagraphDialog{});
  });
  ImGui::EndDisabled();
}

// Three small arrays drive the whole tab. Operations 0 to 3 insert, 4 to 6 delete from a menu and
// 7 and 8 merge and split; adding a button means adding an entry with its number.
void table_tab(ui::Ui &ui, Bar &bar, Flow &flow, rich::RichEditor &editor) {
  static constexpr std::array<TableButton, 4> inserts{
      {{0xE5A0, "editor.row_above", 0},
       {0xE59E, "editor.row_below", 1},
       {0xE544, "editor.column_left", 2},
       {0xE542, "editor.column_right", 3}}};
  // The icons are zero because the delete menu draws these entries as text and never reads the
  // field.
  static constexpr std::array<TableButton, 3> deletes{
      {{0, "editor.delete_row", 4},
       {0, "editor.delete_column", 5},
       {0, "editor.delete_table", 6}}};
  static constexpr std::array<TableButton, 2> merges{
      {{0xED3E, "editor.merge_cells", 7}, {0xED3C, "editor.split_cell", 8}}};
  ImGui::BeginDisabled(!editor.takes_edits());
  flow.group(ui, bar, "editor.group_rows_columns", [&] {
    row(ui, [&] {
      for (const TableButton &button : inserts)
        if (bar.big(ui, glyph(button.icon), button.key, false))
          bar.push(command::Table{button.operation});
      const bool open = bar.big_menu(ui, glyph(0xE4A6), "editor.delete");
      if (parts::begin_menu(ui, "ribbon.delete_popup", open)) {
        for (const TableButton &button : deletes) {
          const std::string label = bar.t(button.key);
          ui.fonts().add_text(label);
          // The same id names the widget and its probe record, which keeps the entry's identity
          // independent of the translated label.
          const std::string id = control_id(button.key);
          if (ImGui::Selectable((label + "##" + id).c_str(), false))
            bar.push(command::Table{button.operation});
          parts::record(ui, id, ui::Role::Button, label);
        }
        parts::end_menu();
      }
    });
  });
  flow.group(ui, bar, "editor.group_merge", [&] {
    row(ui, [&] {
      for (const TableButton &button : merges)
        if (bar.big(ui, glyph(button.icon), button.key, false))
          bar.push(command::Table{button.operation});
    });
  });
  ImGui::EndDisabled();
}

} // namespace app::editor::ribbon
