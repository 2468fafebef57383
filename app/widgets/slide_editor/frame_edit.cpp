/*
 * Works out a new frame from a start frame and an offset, and finds the item under a point. A
 * resize treats each axis alone as a low and a high edge, then lets a corner drag with kept
 * proportions shorten one of the two spans before they are turned back into position and extent.
 * Nothing is kept between calls.
 */
#include "app/widgets/slide_editor/frame_edit.hpp"

#include <algorithm>
#include <limits>

#include "core/presentation/edit.hpp"

namespace app::widgets::slide_editor::frame_edit {
namespace {

using core::document::presentation::saturate;

// A sum can only overflow when both operands have the same sign, so the sign of b tells which
// limit to return.
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

struct Span {
    std::int64_t low = 0, high = 0;
};

// One axis of a resize: `direction` picks the edge that follows the pointer.
Span resize(std::int64_t start, std::int64_t extent, std::int64_t delta, std::int8_t direction) {
    // The extent is raised to min_side first; the last branch undoes that, so an untouched axis
    // keeps even a zero extent. With start 0, extent 100000, delta −50000 and direction 1, the
    // high edge stops at 91440 instead of 50000.
    Span span{start, add(start, std::max(extent, min_side))};
    if (direction > 0)
        span.high = std::max(add(span.high, delta), add(span.low, min_side));
    else if (direction < 0)
        span.low = std::min(add(span.low, delta), add(span.high, -min_side));
    else
        span.high = add(start, extent);
    return span;
}

} // namespace

Frame Handle::apply(const Frame& start, std::int64_t dx, std::int64_t dy, bool keep_aspect) const {
    if (moves())
        return {add(start.x, dx), add(start.y, dy), start.cx, start.cy};
    Span across = resize(start.x, start.cx, dx, horizontal);
    Span down = resize(start.y, start.cy, dy, vertical);
    if (corner() && keep_aspect && start.cx > 0 && start.cy > 0) {
        const double ratio = double(start.cx) / double(start.cy);
        const double w = double(across.high - across.low);
        const double h = double(down.high - down.low);
        std::int64_t width = across.high - across.low;
        std::int64_t height = down.high - down.low;
        // The result fits inside the dragged box. At ratio 2, a box of 600000 × 200000 gives 3, so
        // the width drops to 400000.
        if (w / h > ratio)
            width = saturate(ratio * h);
        else
            height = saturate(w / ratio);
        // The edge opposite the handle stays where it is.
        if (horizontal < 0)
            across.low = add(across.high, -width);
        else
            across.high = add(across.low, width);
        if (vertical < 0)
            down.low = add(down.high, -height);
        else
            down.high = add(down.low, height);
    }
    return {across.low, down.low, across.high - across.low, down.high - down.low};
}

std::optional<std::size_t> item_at(std::span<const SlideItem> items, std::int64_t x, std::int64_t y) {
    for (std::size_t i = items.size(); i-- > 0;) {
        const auto& frame = items[i].frame;
        if (frame && x >= frame->x && y >= frame->y && x <= add(frame->x, frame->cx) && y <= add(frame->y, frame->cy))
            return i;
    }
    return std::nullopt;
}

} // namespace app::widgets::slide_editor::frame_edit
