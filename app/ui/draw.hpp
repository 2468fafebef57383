// Drawing that Dear ImGui 1.86 has no widget for: a spinner, an
// indeterminate progress bar, a dashed outline and a soft shadow. Moving
// parts take the time in seconds and ask for their next repaint themselves.
#pragma once

#include <imgui.h>

namespace app::ui {

class Ui;

// A rotating three-quarter arc of `radius` points at the cursor.
void spinner(Ui& ui, float radius, ImU32 colour, float thickness = 2.5f);
// A bar of `width` × `height` points with a segment sweeping across it.
void indeterminate_bar(Ui& ui, float width, float height, ImU32 track, ImU32 fill);

// Where the sweeping segment lies, as fractions of the bar [start, end],
// at `seconds` (a period of 1.5 s).
ImVec2 sweep_segment(double seconds);

void dashed_rect(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 colour, float dash, float gap, float thickness);

// A blurred shadow of a rounded rectangle approximated by stacked
// translucent layers; `colour` is the shadow's strongest tone.
void shadow(ImDrawList& list, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, float spread, ImU32 colour,
            float rounding);

} // namespace app::ui
