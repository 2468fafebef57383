// The interface's light and dark look over Dear ImGui's own light and dark
// styles, and the font of the `strong` family. The colour table lives in
// `Visuals` so widgets read the same colours the style was built from.
#pragma once

#include <imgui.h>

#include "app/ui/colour.hpp"

namespace app::ui {
class Ui;
}

namespace app::theme {

using ui::Premultiplied;

struct Stroke {
    float width = 0;
    Premultiplied colour{0, 0, 0, 0};
    bool operator==(const Stroke&) const = default;
};

struct Shadow {
    ImVec2 offset;
    float blur = 0, spread = 0;
    Premultiplied colour;
};

struct WidgetLook {
    Premultiplied fill{0, 0, 0, 0};
    Premultiplied weak_fill{0, 0, 0, 0};
    Stroke border;
};

struct Visuals {
    bool dark = false;
    Premultiplied accent;
    Premultiplied selection;
    Stroke selection_stroke;
    Premultiplied hyperlink;
    Premultiplied faint_background;
    Premultiplied extreme_background;
    Premultiplied window_fill;
    Stroke window_border;
    Premultiplied panel_fill;
    float window_rounding = 12;
    float menu_rounding = 8;
    Shadow window_shadow;
    Shadow popup_shadow;
    WidgetLook noninteractive, inactive, hovered, active;
    float widget_rounding = 6;
    // The outline of check boxes, radio buttons, text fields, combo boxes and
    // text buttons. Their fills are the light theme's card white or close to
    // the panel's, so without it they vanish.
    Stroke control_border;
    // Kept from the base style.
    Premultiplied text, weak_text, strong_text;
};

// 37, 99, 235 light; 96, 156, 250 dark.
Premultiplied accent(bool dark);
// Every premultiplied channel × f, rounded half up and clamped to 0..255.
Premultiplied scaled(Premultiplied colour, float f);

// The table of the chosen theme.
Visuals visuals(bool dark);

// Dear ImGui's default light or dark colours with the table's overrides,
// rounding and borders, as a fresh style: nothing of an earlier theme stays.
ImGuiStyle style(bool dark);

// Installs style(dark), scaled to the atlas's pixels per point, as the
// current context's style, and the table as the Ui's visuals. Text sizes are the atlas's text styles (font_atlas.hpp).
void apply(ui::Ui& ui, bool dark);

// Outlines the frames of the controls drawn while it lives.
class ControlOutline {
public:
    explicit ControlOutline(const ui::Ui& ui);
    ~ControlOutline();
    ControlOutline(const ControlOutline&) = delete;
    ControlOutline& operator=(const ControlOutline&) = delete;
};

struct Frame {
    Premultiplied fill;
    Stroke stroke;
};
// The rail's and side panel's frame for the current visuals: no margins,
// square corners.
Frame rail_frame(const ui::Ui& ui);

// The font of the `strong` family at `points`.
ImFont* strong_font(ui::Ui& ui, float points);

} // namespace app::theme
