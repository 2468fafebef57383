// Helpers the ribbon's tabs share: where the next control goes inside rows
// and columns, probes, glyphs and text drawing.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

#include "app/ui/font_atlas.hpp"
#include "app/ui/probe.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::ribbon::parts {

// Called before every control: beside the previous one inside a row.
void place();
bool disabled();
// A probe for the last item.
void record(ui::Ui& ui, std::string_view id, ui::Role role, std::string label, bool selected = false);
std::string glyph(char32_t code_point);
ImU32 accent(const ui::Ui& ui, int percent = 100);
ImU32 text_colour(const ui::Ui& ui);
ImU32 weak_colour(const ui::Ui& ui);
// Text slanted as italics by shearing its glyphs.
void slanted_text(ImDrawList& list, ImFont* font, ImVec2 at, ImU32 colour, std::string_view text);
// The text cut to `width` with a closing "…" when it does not fit.
std::string fit_text(ImFont* font, std::string_view text, float width);
// A popup that closes on any click in it.
bool begin_menu(ui::Ui& ui, std::string_view id, bool clicked, float width = 0);
void end_menu();

inline constexpr char32_t caret_down = 0xE136;

} // namespace app::editor::ribbon::parts
