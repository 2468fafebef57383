/*
 * Turns premultiplied colours into straight ones and fills rectangles, with a premultiplied blend
 * where no straight form exists.
 */
#include "app/ui/colour.hpp"

#include <GL/gl.h>

namespace app::ui {

std::optional<Straight> to_straight(Premultiplied colour) {
    if (colour.a == 0) {
        if (colour.r || colour.g || colour.b) return std::nullopt;
        return Straight{0, 0, 0, 0};
    }
    if (colour.r > colour.a || colour.g > colour.a || colour.b > colour.a) return std::nullopt;
    auto unmultiply = [&](std::uint8_t c) {
        // Adding half of alpha rounds to the nearest value: 64 at alpha 128 gives (16320 + 64) /
        // 128 = 128. The check above keeps the result within 255.
        return static_cast<std::uint8_t>((c * 255u + colour.a / 2u) / colour.a);
    };
    return Straight{unmultiply(colour.r), unmultiply(colour.g), unmultiply(colour.b), colour.a};
}

void premultiplied_blend_callback(const ImDrawList*, const ImDrawCmd*) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void fill_premultiplied(ImDrawList& list, ImVec2 min, ImVec2 max, Premultiplied colour, float rounding) {
    if (auto straight = to_straight(colour)) {
        list.AddRectFilled(min, max, straight->packed(), rounding);
        return;
    }
    // Callbacks run in draw list order when the list is rendered, so the blend applies to this
    // rectangle only and the reset restores the state for what follows.
    list.AddCallback(premultiplied_blend_callback, nullptr);
    list.AddRectFilled(min, max, IM_COL32(colour.r, colour.g, colour.b, colour.a), rounding);
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

} // namespace app::ui
