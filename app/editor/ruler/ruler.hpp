// The horizontal ruler above a page: a centimetre scale counted from the left
// margin and five handles (first-line, left and right indent of the caret
// paragraph, left and right page margin). A handle follows the pointer while
// dragged and yields its change on the first frame after the release; a drag
// that ends where it began yields nothing, so it costs no undo step.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <variant>

#include <imgui.h>

#include "app/editor/page/page_grid.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::ruler {

enum class Handle : std::uint8_t { FirstLine = 0, LeftIndent = 1, RightIndent = 2, LeftMargin = 3, RightMargin = 4 };
inline constexpr std::uint8_t handle_count = 5;
inline constexpr float height = 22;

// The caret paragraph's indents, points.
struct Indents {
    float left = 0, right = 0, first_line = 0;
    friend bool operator==(const Indents&, const Indents&) = default;
};

namespace change {
struct Indents {
    float left = 0, right = 0, first_line = 0;
    friend bool operator==(const Indents&, const Indents&) = default;
};
struct Margins {
    float top = 0, right = 0, bottom = 0, left = 0, header_distance = 0, footer_distance = 0;
    friend bool operator==(const Margins&, const Margins&) = default;
};
struct Unchanged {
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
};
} // namespace change
using RulerChange = std::variant<change::Unchanged, change::Indents, change::Margins>;

// Drags by handle identity, kept by the editor from frame to frame: the
// pointer x where each began and where it is now.
using Drags = std::map<std::uint32_t, std::pair<float, float>>;

ImGuiID handle_id(ImGuiID ruler, Handle kind);

// Where a handle stands on screen; `left` is the page's left edge.
float handle_x(const page::PageGrid& grid, float left, const Indents& indents, Handle kind);

// What a release at `x` of a handle standing at `from` changes.
RulerChange release_change(const page::PageGrid& grid, const Indents& indents, Handle kind, float from, float x);

// Interaction with one handle's hit area: (dragging, the pointer x while
// dragging, else `x`). Stores the pointer x under the handle's identity.
std::pair<bool, float> drag(Drags& drags, ImGuiID ruler, Handle kind, float x, float top, float bottom, bool enabled,
                            ImGuiMouseCursor cursor);
// The stored drag of a handle no longer dragged (start x, last x), taken out of `drags`.
std::optional<std::pair<float, float>> released(Drags& drags, ImGuiID ruler, Handle kind);

// Draws the ruler over the full available width and returns this frame's change.
RulerChange show(ui::Ui& ui, Drags& drags, const page::PageGrid& grid, float left, const Indents& indents,
                 bool editable);

} // namespace app::editor::ruler
