/*
 * Holds the five margin presets in centimetres and ties them to pages measured in points.
 * MarginPreset::apply converts a preset to points and MarginPreset::matching converts a page back
 * to centimetres, so a page set from a preset is recognised again despite float rounding.
 */
#include "app/editor/dialogs/margin_preset.hpp"

#include <cmath>

namespace app::editor::dialogs {

namespace {
constexpr float points_per_mm = 2.8346457f;
} // namespace

float pt_to_cm(float points) { return points / points_per_mm / 10.0f; }
float cm_to_pt(float cm) { return cm * 10.0f * points_per_mm; }

const std::array<MarginPreset, 5>& margin_presets() {
    // The numbers run top and bottom, right, left: Official has 3 cm on the left and 1.5 on the
    // right.
    static const std::array<MarginPreset, 5> presets{{
        {"editor.margins_normal", 2.54f, 2.54f, 2.54f},
        {"editor.margins_narrow", 1.27f, 1.27f, 1.27f},
        {"editor.margins_moderate", 2.54f, 1.91f, 1.91f},
        {"editor.margins_wide", 2.54f, 5.08f, 5.08f},
        {"editor.margins_official", 2.0f, 1.5f, 3.0f},
    }};
    return presets;
}

doc::PageSetup MarginPreset::apply(const doc::PageSetup& setup) const {
    doc::PageSetup out = setup;
    out.margin_top = cm_to_pt(top_bottom);
    out.margin_right = cm_to_pt(right);
    out.margin_bottom = cm_to_pt(top_bottom);
    out.margin_left = cm_to_pt(left);
    return out;
}

std::optional<std::size_t> MarginPreset::matching(const doc::PageSetup& setup) {
    // 72 points come back as about 2.54 cm and fit Normal; a NaN margin fits no preset.
    const auto near = [](float points, float cm) { return std::fabs(pt_to_cm(points) - cm) < 0.01f; };
    const auto& presets = margin_presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const MarginPreset& p = presets[i];
        if (near(setup.margin_top, p.top_bottom) && near(setup.margin_right, p.right) &&
            near(setup.margin_bottom, p.top_bottom) && near(setup.margin_left, p.left))
            return i;
    }
    return std::nullopt;
}

} // namespace app::editor::dialogs
