// The primitive widgets of this layer: each records a probe. The widget kit
// of the screens builds its buttons and labels on these.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "app/ui/font_atlas.hpp"

namespace app::ui {

class Ui;

enum class Enabled : std::uint8_t { No, Yes };
enum class TextAlign : std::uint8_t { Left, Centre, Right };

// A button's size for its label in the current font, in pixels.
ImVec2 button_size(Ui& ui, std::string_view label);
// True only in the frame of the click.
bool button(Ui& ui, std::string_view id, std::string_view label, Enabled enabled = Enabled::Yes);

// One line of text in the current font.
void label(Ui& ui, std::string_view id, std::string_view text);

struct TextBlockSpec {
    float width = 0;           // pixels; 0 = the available width
    TextAlign align = TextAlign::Left;
    std::size_t max_rows = 0;  // 0 = no limit; beyond it the last row ends in "…"
    Family family = Family::Proportional;
    float points = text_size::body;
    std::optional<ImU32> colour; // none = the style's text colour
};
// Wrapped text at the cursor; returns its height in pixels.
float text_block(Ui& ui, std::string_view id, std::string_view text, const TextBlockSpec& spec = {});

// A window in front of everything drawn so far (dialogs included), placed
// at `pos` with `pivot` (0..1 of its own size). Pair with end_floating().
void begin_floating(Ui& ui, std::string_view id, ImVec2 pos, ImVec2 pivot = ImVec2(0, 0));
void end_floating(Ui& ui);

} // namespace app::ui
