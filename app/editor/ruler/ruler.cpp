/*
 * Draws the ruler in screen pixels and turns finished handle drags into new indents or margins in
 * points. Each frame, show paints the band and ticks, then runs every handle through drag, which
 * notes the pointer in the caller's map while the handle is held. Once the handle is no longer
 * active, released takes that note out and release_change converts the distance with the grid's
 * scale. The indents and the grid are only read here; applying the returned change is left to the
 * caller. The map has to outlive the frame, and drag has to run before released.
 */
#include "app/editor/ruler/ruler.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "app/ui/ui.hpp"

namespace app::editor::ruler {
namespace {

constexpr ImU32 band_fill = IM_COL32(227, 231, 236, 255);
constexpr ImU32 text_area = IM_COL32(255, 255, 255, 255);
constexpr ImU32 ink = IM_COL32(91, 100, 114, 255);
constexpr ImU32 accent = IM_COL32(37, 99, 235, 255);
// Points in a quarter of a centimetre: 72 / 2.54 / 4.
constexpr float quarter_cm = 7.0866146f;

// The part of the ruler that takes the press: half its width in pixels, and whether it covers the
// upper and lower half of the height.
struct Area {
    float half = 5;
    bool upper = false, lower = false;
};

// The first-line handle takes the upper half and the indents the lower, so both can still be
// grabbed when they stand at the same x.
Area area_of(Handle kind) {
    switch (kind) {
    case Handle::FirstLine: return {5, true, false};
    case Handle::LeftIndent:
    case Handle::RightIndent: return {5, false, true};
    default: return {4, true, true};
    }
}

} // namespace

// Seeding with the ruler's id keeps the handles of two rulers apart. Both drag and released build
// the id here, so they meet at the same map entry.
ImGuiID handle_id(ImGuiID ruler, Handle kind) {
    const auto byte = static_cast<std::uint8_t>(kind);
    return ImHashData(&byte, 1, ruler);
}

// The first line counts from the left indent, not from the margin: with a left indent of 36, a
// first line of -18 and k of 1, it stands 18 pixels right of the margin.
float handle_x(const page::PageGrid& grid, float left, const Indents& indents, Handle kind) {
    const float k = grid.k();
    const float m = left + grid.setup.margin_left * k;
    const float text_right = left + grid.setup.width * k - grid.setup.margin_right * k;
    switch (kind) {
    case Handle::FirstLine: return m + (indents.left + indents.first_line) * k;
    case Handle::LeftIndent: return m + indents.left * k;
    case Handle::RightIndent: return text_right - indents.right * k;
    case Handle::LeftMargin: return m;
    case Handle::RightMargin: return text_right;
    }
    return m;
}

RulerChange release_change(const page::PageGrid& grid, const Indents& indents, Handle kind, float from, float x) {
    // A handle let go where it was picked up changes nothing.
    if (x == from || !std::isfinite(x))
        return change::Unchanged{};
    // Pixels to points: at k of 2, a move of 30 pixels is 15 points.
    const float delta = (x - from) / grid.k();
    const auto& page = grid.setup;
    change::Indents moved{indents.left, indents.right, indents.first_line};
    // A page narrower than 72 pt plus the other margin leaves no room: the margin goes to 0.
    const auto margin = [](float value, float limit) { return std::clamp(value, 0.0f, std::max(limit, 0.0f)); };
    change::Margins margins{page.margin_top,    page.margin_right,    page.margin_bottom,
                            page.margin_left,   page.header_distance, page.footer_distance};
    switch (kind) {
    case Handle::FirstLine: moved.first_line = indents.first_line + delta; return moved;
    case Handle::LeftIndent:
        // With left 36, first line -18 and a delta of 10, left becomes 46 and the first line -28,
        // so it still starts at 18. Using the clamped left below keeps that true when the drag
        // runs past 0.
        moved.left = std::max(indents.left + delta, 0.0f);
        // The first line keeps its place on the page.
        moved.first_line = indents.left + indents.first_line - moved.left;
        return moved;
    // The right indent grows as the handle goes left, hence the minus.
    case Handle::RightIndent: moved.right = std::max(indents.right - delta, 0.0f); return moved;
    case Handle::LeftMargin:
        // At least 72 pt stay between the margins: on a page 612 wide with a right margin of 72,
        // the left one stops at 468.
        margins.left = margin(page.margin_left + delta, page.width - 72 - page.margin_right);
        return margins;
    case Handle::RightMargin:
        margins.right = margin(page.margin_right - delta, page.width - 72 - page.margin_left);
        return margins;
    }
    return change::Unchanged{};
}

std::pair<bool, float> drag(Drags& drags, ImGuiID ruler, Handle kind, float x, float top, float bottom, bool enabled,
                            ImGuiMouseCursor cursor) {
    if (!enabled)
        return {false, x};
    const Area area = area_of(kind);
    const float middle = (top + bottom) / 2;
    const ImRect box(x - area.half, area.upper ? top : middle, x + area.half, area.lower ? bottom : middle);
    const ImGuiID id = handle_id(ruler, kind);
    // A drag lives on while the pointer is away from the handle.
    if (ImGui::GetActiveID() == id)
        ImGui::KeepAliveID(id);
    if (!ImGui::ItemAdd(box, id))
        return {false, x};
    bool hovered = false, held = false;
    // The press counts from mouse down, and held stays set until the button is let go.
    ImGui::ButtonBehavior(box, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
    if (hovered || held)
        ImGui::SetMouseCursor(cursor);
    if (!held)
        return {false, x};
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // ImGui reports a missing mouse as a huge negative position; the handle's own x stands in, so
    // that value never enters the map.
    const float at = ImGui::IsMousePosValid(&pointer) ? pointer.x : x;
    // The first frame stores the pointer as both start and end, later ones move only the end:
    // pressed at 100 and moved to 130 gives {100, 130}.
    if (auto [drag, started] = drags.try_emplace(id, at, at); !started)
        drag->second.second = at;
    return {true, at};
}

// Called after drag in the same frame, since that is where ImGui drops the active id on mouse up.
// Erasing the entry makes each drag report once.
std::optional<std::pair<float, float>> released(Drags& drags, ImGuiID ruler, Handle kind) {
    const ImGuiID id = handle_id(ruler, kind);
    auto found = drags.find(id);
    if (found == drags.end() || ImGui::GetActiveID() == id)
        return std::nullopt;
    const auto drag = found->second;
    drags.erase(found);
    return drag;
}

RulerChange show(ui::Ui& ui, Drags& drags, const page::PageGrid& grid, float left, const Indents& indents,
                 bool editable) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // Reserves the ruler's room in the layout; the rest is placed by absolute coordinates.
    ImGui::Dummy(ImVec2(width, height));
    const ImGuiID ruler = ImGui::GetID("ruler");
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const float k = grid.k();
    const float top = corner.y, bottom = corner.y + height;
    const float u = left + grid.setup.width * k;
    const float m = left + grid.setup.margin_left * k;
    const float text_right = u - grid.setup.margin_right * k;
    list.AddRectFilled(ImVec2(left, top), ImVec2(u, bottom), band_fill);
    list.AddRectFilled(ImVec2(m, top), ImVec2(text_right, bottom), text_area);

    const float step = quarter_cm * k;
    ImFont* font = ui.font(ui::Family::Proportional, 9);
    // Every fourth tick is a whole centimetre and shows its number, so i of 8 prints 2. The margin
    // itself, i of 0, gets a line instead of a number. Even ticks are 5 pixels long, odd ones 3.
    const auto tick = [&](float at, int i) {
        if (i > 0 && i % 4 == 0) {
            const std::string number = fmt::format("{}", i / 4);
            const ImVec2 size = font->CalcTextSizeA(9, FLT_MAX, 0, number.c_str());
            list.AddText(font, 9, ImVec2(at - size.x / 2, (top + bottom) / 2 - size.y / 2), ink, number.c_str());
        } else {
            list.AddLine(ImVec2(at, bottom - (i % 2 == 0 ? 7.0f : 5.0f)), ImVec2(at, bottom - 2), ink, 1);
        }
    };
    // A step of 0 would never leave the loops below.
    if (step > 0) {
        // Starts at 1 because the second loop draws the tick on the margin. Numbers grow in both
        // directions from there.
        for (int i = 1; m - float(i) * step >= left; ++i)
            tick(m - float(i) * step, i);
        for (int i = 0; m + float(i) * step <= u; ++i)
            tick(m + float(i) * step, i);
    }

    RulerChange result = change::Unchanged{};
    // The cast relies on the handles being numbered from 0 without gaps. If two handles are let go
    // in one frame, the later one's change wins.
    for (std::uint8_t index = 0; index < handle_count; ++index) {
        const auto kind = static_cast<Handle>(index);
        const float at = handle_x(grid, left, indents, kind);
        const auto [dragging, x] = drag(drags, ruler, kind, at, top, bottom, editable, ImGuiMouseCursor_ResizeEW);
        // The change is measured from the handle's own place, not from where the pointer went
        // down, so the handle lands under the pointer: standing at 100, pressed at 103 and let go
        // at 110, it moves 10 pixels.
        if (!dragging)
            // Let go where it was picked up: no change, so no undo step and no edit.
            if (auto let_go = released(drags, ruler, kind); let_go && let_go->first != let_go->second)
                if (auto moved = release_change(grid, indents, kind, at, let_go->second);
                    !std::holds_alternative<change::Unchanged>(moved))
                    result = moved;
        const ImU32 colour = dragging ? accent : ink;
        // The margins have no mark of their own at rest: the edge of the white text area shows
        // them, and a line appears only during a drag.
        switch (kind) {
        case Handle::FirstLine:
            list.AddTriangleFilled(ImVec2(x - 5, top), ImVec2(x + 5, top), ImVec2(x, top + 7), colour);
            break;
        case Handle::LeftIndent:
        case Handle::RightIndent:
            list.AddTriangleFilled(ImVec2(x - 5, bottom), ImVec2(x + 5, bottom), ImVec2(x, bottom - 7), colour);
            break;
        default:
            if (dragging)
                list.AddLine(ImVec2(x, top), ImVec2(x, bottom), accent, 1);
        }
        // The recorded box spans the full height, though the indent handles take a press in only
        // half of it.
        ui.probes().record({fmt::format("ruler.handle.{}", index), ui::Role::Button, std::string(),
                            {x - 5, top, x + 5, bottom}, editable, false, dragging});
    }
    return result;
}

} // namespace app::editor::ruler
