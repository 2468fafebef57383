/*
 * Draws through ImGui draw lists and keeps nothing between frames: the moving shapes derive their
 * phase from the clock in Ui, so a given time yields the same picture. The spinner and the bar
 * draw at the cursor, reserve their area with a Dummy item so that layout moves past them, and
 * request a repaint one animation step later, which keeps them moving without input. The dashed
 * outline and the shadow take a draw list and screen coordinates instead and leave the cursor
 * alone.
 */
#include "app/ui/draw.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "app/ui/ui.hpp"

namespace app::ui {
namespace {

constexpr auto animation_step = std::chrono::milliseconds(33);

void dashed_line(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float dash, float gap, float thickness) {
    float length = std::hypot(b.x - a.x, b.y - a.y);
    // A zero length would divide by zero in the unit vector below.
    if (length <= 0 || dash <= 0) return;
    ImVec2 unit((b.x - a.x) / length, (b.y - a.y) / length);
    for (float t = 0; t < length; t += dash + gap) {
        // Cuts the last dash at b: length 10 with dash 4 and gap 3 draws 0 to 4 and 7 to 10.
        float end = std::min(t + dash, length);
        list.AddLine(ImVec2(a.x + unit.x * t, a.y + unit.y * t), ImVec2(a.x + unit.x * end, a.y + unit.y * end),
                     colour, thickness);
    }
}

} // namespace

void spinner(Ui& ui, float radius, ImU32 colour, float thickness) {
    float r = ui.px(radius);
    ImVec2 pos = ImGui::GetCursorScreenPos();
    ImVec2 centre(pos.x + r, pos.y + r);
    // One turn per second. The remainder is taken in double because a large time cast to float
    // first would make the angle jump.
    float start = static_cast<float>(std::fmod(ui.seconds() * 2 * std::numbers::pi, 2 * std::numbers::pi));
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Half the thickness comes off the radius so that the stroke's outer edge stays inside the
    // reserved square.
    list->PathArcTo(centre, r - ui.px(thickness) / 2, start, start + 1.5f * std::numbers::pi_v<float>, 32);
    list->PathStroke(colour, 0, ui.px(thickness));
    ImGui::Dummy(ImVec2(2 * r, 2 * r));
    ui.platform().request_repaint_after(animation_step);
}

ImVec2 sweep_segment(double seconds) {
    double phase = std::fmod(seconds, 1.5) / 1.5; // 0..1
    // The segment is 30 % of the bar and enters from the left edge.
    float head = static_cast<float>(phase * 1.3);
    // At 0.75 s the phase is 0.5 and the head 0.65, so the segment spans 0.35 to 0.65. Clamping
    // trims what lies beyond either end.
    return {std::clamp(head - 0.3f, 0.0f, 1.0f), std::clamp(head, 0.0f, 1.0f)};
}

void indeterminate_bar(Ui& ui, float width, float height, ImU32 track, ImU32 fill) {
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImVec2 size(ui.px(width), ui.px(height));
    ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList* list = ImGui::GetWindowDrawList();
    float rounding = size.y / 2;
    list->AddRectFilled(min, max, track, rounding);
    ImVec2 segment = sweep_segment(ui.seconds());
    // At the start of a period both ends are 0 and there is nothing to fill.
    if (segment.y > segment.x)
        list->AddRectFilled(ImVec2(min.x + size.x * segment.x, min.y), ImVec2(min.x + size.x * segment.y, max.y),
                            fill, rounding);
    ImGui::Dummy(size);
    ui.platform().request_repaint_after(animation_step);
}

void dashed_rect(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 colour, float dash, float gap, float thickness) {
    // Goes round the corners in order; the dash pattern starts afresh at each one.
    dashed_line(list, min, ImVec2(max.x, min.y), colour, dash, gap, thickness);
    dashed_line(list, ImVec2(max.x, min.y), max, colour, dash, gap, thickness);
    dashed_line(list, max, ImVec2(min.x, max.y), colour, dash, gap, thickness);
    dashed_line(list, ImVec2(min.x, max.y), min, colour, dash, gap, thickness);
}

void shadow(ImDrawList& list, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, float spread, ImU32 colour,
            float rounding) {
    constexpr int layers = 6;
    ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    for (int i = layers; i >= 1; --i) {
        float grow = spread + blur * static_cast<float>(i) / layers;
        // Outer layers are fainter; together they add up to about the colour's alpha.
        float alpha = c.w * 2.0f / (layers + 1);
        // The outermost of the six layers gets 1/6 of `alpha`, the innermost all of it: the
        // weights sum to 3.5, and 3.5 × 2/7 gives the full alpha.
        list.AddRectFilled(ImVec2(min.x + offset.x - grow, min.y + offset.y - grow),
                           ImVec2(max.x + offset.x + grow, max.y + offset.y + grow),
                           ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, alpha * (layers - i + 1) / layers)),
                           rounding + grow);
    }
}

} // namespace app::ui
