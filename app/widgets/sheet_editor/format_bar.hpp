// The small pieces of the sheet editor's format bar: its tool button, the
// tooltip with a shortcut, the colour menu and one palette square.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/workbook/style.hpp"

namespace app::ui {
class Ui;
}

namespace app::widgets::sheet_editor::format_bar {

using core::workbook::style::Rgb;

// Four rows of five, as both colour menus show them.
inline constexpr std::array<Rgb, 20> palette = {{
    {0x00, 0x00, 0x00}, {0x40, 0x40, 0x40}, {0x7F, 0x7F, 0x7F}, {0xBF, 0xBF, 0xBF}, {0xFF, 0xFF, 0xFF},
    {0xC0, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0xFF, 0xC0, 0x00}, {0xFF, 0xFF, 0x00}, {0x92, 0xD0, 0x50},
    {0x00, 0xB0, 0x50}, {0x00, 0xB0, 0xF0}, {0x00, 0x70, 0xC0}, {0x1F, 0x38, 0x64}, {0x70, 0x30, 0xA0},
    {0xFC, 0xE4, 0xD6}, {0xFF, 0xF2, 0xCC}, {0xE2, 0xEF, 0xDA}, {0xDD, 0xEB, 0xF7}, {0xED, 0xE2, 0xF6},
}};

// "#" and six upper-case hexadecimal digits.
std::string hex(Rgb colour);

// A 28 × 28 tool button with its glyph at 16.
bool button(ui::Ui& ui, std::string_view id, char32_t glyph, std::string_view tooltip, bool selected);
// "Bold (Ctrl+B)".
std::string shortcut_tip(std::string_view label, std::string_view shortcut);

// Nothing chosen, "none" chosen (an empty optional inside), or a colour.
using ColorChoice = std::optional<std::optional<Rgb>>;
ColorChoice color_menu(ui::Ui& ui, std::string_view id, char32_t glyph, std::string_view tooltip,
                       std::string_view none_label, std::optional<Rgb> current);
bool swatch(ui::Ui& ui, std::string_view id, Rgb colour, bool selected);

} // namespace app::widgets::sheet_editor::format_bar
