// The pieces of the program's small forms (sign-in, account deletion, paper
// generation, the writing assistant): labels above fields, text and
// password fields, error lines, links, wide and outlined buttons, a divider
// with a word and a segmented control. Nothing is kept between frames: the
// text and the reveal flag belong to the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/ui/ui.hpp"

namespace app::widgets::form {

using ui::Ui;

struct TextFieldSpec {
    std::string& text;
    std::string_view hint;
    std::optional<std::size_t> max_chars; // characters, not bytes
    bool* reveal = nullptr;               // a password field when set
    bool monospace = false;               // the monospace family at 18 pt
};

struct FieldResponse {
    bool changed = false;
    bool focused = false;
    bool lost_focus = false;
};

// 13 pt strong text; the next widget starts 6 pt below it.
void field_label(Ui& ui, std::string_view id, std::string_view text);
// A 40 pt high framed field across the available width.
FieldResponse text_field(Ui& ui, std::string_view id, const TextFieldSpec& spec);
// The warning glyph and the message in red, wrapped.
void error_text(Ui& ui, std::string_view id, std::string_view message);
bool small_link(Ui& ui, std::string_view id, std::string_view text);

// A button across the available width.
struct WideButton {
    std::string text;
    ImFont* font = nullptr;
    ImU32 fill = 0;
    ImU32 text_colour = 0;
    float rounding = 8;   // points
    float min_height = 40; // points
};
bool wide(Ui& ui, std::string_view id, const WideButton& button, bool enabled);
// White strong text on blue; while busy a spinner glyph leads, clicks are
// ignored and frames keep coming.
bool primary_wide(Ui& ui, std::string_view id, std::string_view text, float points, bool enabled, bool busy);
// Exactly `width` × 40 pt, outlined, no fill.
bool outline_button(Ui& ui, std::string_view id, std::string_view text, float width);
// A line across the width, broken for the word in its middle.
void divider(Ui& ui, std::string_view id, std::string_view word);
// The index clicked this frame (the selected one too), or none.
std::optional<std::size_t> segmented(Ui& ui, std::string_view id, const std::vector<std::string>& labels,
                                     std::size_t selected);

} // namespace app::widgets::form
