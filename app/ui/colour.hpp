// Colours as the interface specifies them (premultiplied sRGB) and as Dear
// ImGui's renderer blends them (straight alpha). A premultiplied colour with a
// channel above its alpha has no straight form: it is drawn with a
// premultiplied blend instead.
#pragma once

#include <cstdint>
#include <optional>

#include <imgui.h>

namespace app::ui {

struct Premultiplied {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Premultiplied&) const = default;
};

struct Straight {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Straight&) const = default;
    ImU32 packed() const { return IM_COL32(r, g, b, a); }
};

// Each channel × 255 / alpha, rounded; none when a channel exceeds alpha.
// Alpha 0 with black channels is fully transparent black.
std::optional<Straight> to_straight(Premultiplied colour);

// Fills `rect` with the colour: straight when it has a straight form,
// otherwise between draw callbacks that switch the renderer to a
// premultiplied blend and back.
void fill_premultiplied(ImDrawList& list, ImVec2 min, ImVec2 max, Premultiplied colour, float rounding = 0.0f);

// The callback fill_premultiplied brackets its vertices with; exposed so
// tests can recognise it in the draw data.
void premultiplied_blend_callback(const ImDrawList* list, const ImDrawCmd* command);

} // namespace app::ui
