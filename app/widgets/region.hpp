// Helpers the widget kit shares: the last item's rectangle as a probe, a
// label in a chosen face and colour, a bound on the width that widgets see
// as available, and UTF-8 glyphs of the icon font.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/font_atlas.hpp"
#include "app/ui/probe.hpp"

namespace app::ui {
class Ui;
}

namespace app::widgets {

ui::ProbeRect item_rect();
ui::ProbeRect rect_of(ImVec2 min, ImVec2 max);

// The UTF-8 text of one code point.
std::string glyph(char32_t code_point);

// Font of the family at `points`, or the current font.
ImFont* font_at(ui::Ui& ui, ui::Family family, float points);
ImVec2 text_size(ImFont* font, std::string_view text);
// Draws text with its top-left corner at `at`.
void draw_text(ImFont* font, ImVec2 at, ImU32 colour, std::string_view text);

// While it lives, the current window's available width ends at `right`
// (pixels, screen space), so widgets that fill the width stop there.
class RightEdge {
public:
    explicit RightEdge(float right);
    RightEdge(const RightEdge&) = delete;
    RightEdge& operator=(const RightEdge&) = delete;
    ~RightEdge();

private:
    ImGuiWindow* m_window;
    float m_content, m_work;
};

// Moves the cursor down by `pixels` (negative allowed), rounded to 1/32.
void move_down(float pixels);

// Continues the row with an item `width` pixels wide, or starts the next row
// when what is left of this one is narrower.
void same_line_or_wrap(float width);

} // namespace app::widgets
