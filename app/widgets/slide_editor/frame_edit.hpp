// Moving and resizing an item's frame by a handle, and finding the item under
// a point. Pure arithmetic in EMU: no clamping to the slide, and a resized
// side never shrinks below a tenth of an inch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/presentation/presentation.hpp"

namespace app::widgets::slide_editor::frame_edit {

using core::document::presentation::Frame;
using core::document::presentation::edit::SlideItem;

// The smallest side a resize leaves, in EMU.
inline constexpr std::int64_t min_side = 91440;

// The whole item (both directions 0) or one of the eight handles: −1 the
// left (top) edge, +1 the right (bottom) edge, 0 that axis left alone.
struct Handle {
    std::int8_t horizontal = 0;
    std::int8_t vertical = 0;
    bool moves() const { return horizontal == 0 && vertical == 0; }
    bool corner() const { return horizontal != 0 && vertical != 0; }
    Frame apply(const Frame& start, std::int64_t dx, std::int64_t dy, bool keep_aspect) const;
    friend bool operator==(const Handle&, const Handle&) = default;
};

// Clockwise from the top-left corner.
inline constexpr std::array<Handle, 8> handles = {
    Handle{-1, -1}, Handle{0, -1}, Handle{1, -1}, Handle{1, 0},
    Handle{1, 1},   Handle{0, 1},  Handle{-1, 1}, Handle{-1, 0},
};

// The topmost item (the last in document order) whose frame holds the point,
// edges included; items without a frame never match.
std::optional<std::size_t> item_at(std::span<const SlideItem> items, std::int64_t x, std::int64_t y);

} // namespace app::widgets::slide_editor::frame_edit
