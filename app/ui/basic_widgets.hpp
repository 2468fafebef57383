// The small widgets every screen shares for one look: buttons, labels,
// tabs, a usage bar and a toolbar separator. Each draws at the cursor of the
// current window, keeps no state between frames and records a probe under
// its id.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ui/colour.hpp"
#include "app/ui/widgets.hpp"

namespace app::widgets {

using ui::Enabled;
using ui::Ui;

// The accent at `percent` percent of each premultiplied channel.
ui::Premultiplied accent_at(const Ui& ui, int percent);
// Premultiplied colour as ImGui's straight colour.
ImU32 packed(ui::Premultiplied colour);

// Icon glyph, two spaces, text, in the default button look.
bool icon_button(Ui& ui, std::string_view id, std::string_view icon, std::string_view text);
// White strong text at 15 pt on the accent, at least 120 × 36 pt.
bool primary_button(Ui& ui, std::string_view id, std::string_view text, Enabled enabled = Enabled::Yes);
// The size primary_button takes for this text, in pixels.
ImVec2 primary_button_size(Ui& ui, std::string_view text);

struct ToolButtonSpec {
    bool selected = false;
    float width = 34, height = 34, glyph_points = 18; // points
};
// The glyph centred in a width × height area; a tooltip while enabled.
bool sized_tool_button(Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip,
                       const ToolButtonSpec& spec);
bool tool_button(Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip, bool selected);

// Small text in the weak colour, wrapped at the available width.
void hint(Ui& ui, std::string_view id, std::string_view text);
// One line of body text in the weak colour, centred on a row of frames (a toolbar's status).
void weak_status(Ui& ui, std::string_view id, std::string_view text);
// 6 pt of space, then strong text at 16 pt.
void section_title(Ui& ui, std::string_view id, std::string_view text);
// A check box that flips `value`; true in the frame it changed. Its probe
// keeps the id, and its state as selected, whatever the label's language.
bool check_box(Ui& ui, std::string_view id, std::string_view label, bool& value);
// A radio button drawn on when `active`; true in the frame of a click.
bool radio_button(Ui& ui, std::string_view id, std::string_view label, bool active);
// Accent glyph at 26 pt beside the heading title and an optional weak
// subtitle; 12 pt of space follow.
void heading(Ui& ui, std::string_view id, std::string_view icon, std::string_view title, std::string_view subtitle);

struct Tab {
    std::string icon, label;
};
// The index of a newly chosen tab; none when nothing or the current tab
// was clicked.
std::optional<std::size_t> tab_bar(Ui& ui, std::string_view id, const std::vector<Tab>& tabs, std::size_t current);

// A width × 8 pt track, filled from the left by at least 8 pt when the
// fraction is above 0. The caller clamps the fraction.
void usage_bar(Ui& ui, std::string_view id, float width, float fraction, ui::Premultiplied fill);
// A 9 × 24 pt area with a vertical line through its centre.
void toolbar_separator(Ui& ui, std::string_view id);

} // namespace app::widgets
