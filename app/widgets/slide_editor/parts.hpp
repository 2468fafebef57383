// Small pieces the editor's bars and panels share: tool buttons, the bar
// separator, weak labels and the selection colour.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

namespace app::ui {
class Ui;
}

namespace app::widgets::slide_editor::parts {

// A 34 × 34 pt tool button; true on a click while enabled. The row goes on.
bool tool(ui::Ui& ui, std::string_view id, char32_t icon, const std::string& tooltip, bool enabled,
          bool selected = false);
void separator(ui::Ui& ui, std::string_view id);
void weak(ui::Ui& ui, std::string_view id, const std::string& text);
// #2563EB in the light theme, #609CFA in the dark one.
ImU32 selection_colour(const ui::Ui& ui);

} // namespace app::widgets::slide_editor::parts
