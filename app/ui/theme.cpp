/*
 * Builds one colour table per theme, turns it into an ImGuiStyle and installs both together.
 * visuals() is the single source: style() reads its table for rounding, borders and colours, and
 * apply() hands the same table to the Ui, so hand-drawn widgets and ImGui's own controls match.
 * Colours are premultiplied in the table and straight in ImGui, so each crossing goes through
 * from_imgui() or to_imgui(). Table sizes stay in points, and whoever draws with them scales them
 * by ui.px().
 */
#include "app/ui/theme.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/ui.hpp"

namespace app::theme {
namespace {

// At alpha 255 premultiplied and straight values are equal, so the literals read as plain RGB.
constexpr Premultiplied opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
// Premultiplied black has zero colour channels at every alpha; only the alpha sets a shadow's
// strength.
constexpr Premultiplied black(std::uint8_t a) { return {0, 0, 0, a}; }
constexpr Premultiplied none{0, 0, 0, 0};

// Multiplies by alpha before rounding, so precision is lost only once. White at alpha 0.5 gives
// 127.5 per channel, which lround turns into {128, 128, 128, 128}.
Premultiplied from_imgui(const ImVec4& c) {
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    // ImGui keeps straight alpha.
    return {channel(c.x * c.w), channel(c.y * c.w), channel(c.z * c.w), channel(c.w)};
}

// Undoes the premultiplication; when to_straight() yields no value the channels are passed on as
// they are.
ImVec4 to_imgui(Premultiplied c) {
    auto s = ui::to_straight(c).value_or(ui::Straight{c.r, c.g, c.b, c.a});
    return ImVec4(s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f);
}

} // namespace

Premultiplied accent(bool dark) { return dark ? opaque(96, 156, 250) : opaque(37, 99, 235); }

// Alpha shrinks with the colour, so a factor below 1 makes the result more transparent rather than
// darker. The dark accent (96, 156, 250, 255) at 0.25 becomes (24, 39, 63, 64). Clamping happens
// in double, since converting an out-of-range value to uint8_t is undefined.
Premultiplied scaled(Premultiplied colour, float f) {
    auto mul = [f](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<double>(c) * f + 0.5, 0.0, 255.0));
    };
    return {mul(colour.r), mul(colour.g), mul(colour.b), mul(colour.a)};
}

Visuals visuals(bool dark) {
    // A local style receives ImGui's colours, so the style in use is not touched by building a
    // table.
    ImGuiStyle base;
    if (dark) ImGui::StyleColorsDark(&base);
    else ImGui::StyleColorsLight(&base);

    Premultiplied a = accent(dark);
    Stroke border{1, dark ? opaque(42, 47, 57) : opaque(225, 229, 235)};
    Visuals v;
    v.dark = dark;
    v.accent = a;
    v.selection = a;
    v.selection_stroke = {1, opaque(255, 255, 255)};
    v.hyperlink = a;
    v.faint_background = dark ? opaque(31, 35, 44) : opaque(238, 241, 245);
    v.extreme_background = dark ? opaque(14, 16, 20) : opaque(255, 255, 255);
    v.window_fill = dark ? opaque(24, 27, 34) : opaque(255, 255, 255);
    v.window_border = border;
    v.panel_fill = dark ? opaque(18, 20, 25) : opaque(245, 246, 248);
    v.window_shadow = {ImVec2(0, 8), 28, 0, black(dark ? 90 : 28)};
    v.popup_shadow = {ImVec2(0, 4), 16, 0, black(dark ? 80 : 24)};
    v.noninteractive = {from_imgui(base.Colors[ImGuiCol_FrameBg]), from_imgui(base.Colors[ImGuiCol_FrameBg]), border};
    // The idle border has width 0, which style() copies into FrameBorderSize: frames get no
    // outline unless a ControlOutline is alive.
    v.inactive = {dark ? opaque(74, 82, 98) : opaque(196, 203, 213), dark ? opaque(34, 38, 48) : opaque(238, 241, 245),
                  {0, none}};
    Premultiplied hover = dark ? opaque(44, 50, 62) : opaque(227, 232, 240);
    v.hovered = {hover, hover, {1, scaled(a, 0.6f)}};
    v.active = {from_imgui(base.Colors[ImGuiCol_ButtonActive]), scaled(a, 0.25f),
                {1, from_imgui(base.Colors[ImGuiCol_Border])}};
    v.control_border = {1, dark ? opaque(100, 109, 126) : opaque(138, 146, 158)};
    v.text = from_imgui(base.Colors[ImGuiCol_Text]);
    v.weak_text = from_imgui(base.Colors[ImGuiCol_TextDisabled]);
    v.strong_text = v.text;
    return v;
}

ImGuiStyle style(bool dark) {
    const Visuals v = visuals(dark);
    ImGuiStyle s; // sizes of ImGui's defaults, so nothing of an earlier theme survives
    if (dark) ImGui::StyleColorsDark(&s);
    else ImGui::StyleColorsLight(&s);

    s.WindowRounding = v.window_rounding;
    s.ChildRounding = v.window_rounding;
    s.PopupRounding = v.menu_rounding;
    s.FrameRounding = v.widget_rounding;
    s.GrabRounding = v.widget_rounding;
    s.TabRounding = v.widget_rounding;
    s.WindowBorderSize = v.window_border.width;
    s.PopupBorderSize = v.window_border.width;
    s.FrameBorderSize = v.inactive.border.width;

    // Entries not assigned below keep the colours of ImGui's light or dark set.
    auto* c = s.Colors;
    c[ImGuiCol_TextSelectedBg] = to_imgui(v.selection);
    c[ImGuiCol_TableRowBgAlt] = to_imgui(v.faint_background);
    c[ImGuiCol_FrameBg] = to_imgui(v.extreme_background);
    c[ImGuiCol_FrameBgHovered] = to_imgui(v.hovered.fill);
    // The quarter-strength accent turns back into roughly the full accent at alpha 64/255, so the
    // background shows through.
    c[ImGuiCol_FrameBgActive] = to_imgui(v.active.weak_fill);
    c[ImGuiCol_WindowBg] = to_imgui(v.window_fill);
    c[ImGuiCol_PopupBg] = to_imgui(v.window_fill);
    c[ImGuiCol_MenuBarBg] = to_imgui(v.panel_fill);
    c[ImGuiCol_Border] = to_imgui(v.window_border.colour);
    c[ImGuiCol_Separator] = to_imgui(v.noninteractive.border.colour);
    c[ImGuiCol_TableBorderLight] = to_imgui(v.noninteractive.border.colour);
    c[ImGuiCol_TableBorderStrong] = to_imgui(v.noninteractive.border.colour);
    c[ImGuiCol_Button] = to_imgui(v.inactive.weak_fill);
    c[ImGuiCol_ButtonHovered] = to_imgui(v.hovered.weak_fill);
    c[ImGuiCol_ButtonActive] = to_imgui(v.active.weak_fill);
    c[ImGuiCol_Header] = to_imgui(v.inactive.weak_fill);
    c[ImGuiCol_HeaderHovered] = to_imgui(v.hovered.weak_fill);
    c[ImGuiCol_HeaderActive] = to_imgui(v.active.weak_fill);
    c[ImGuiCol_SliderGrab] = to_imgui(v.inactive.fill);
    c[ImGuiCol_ScrollbarGrab] = to_imgui(v.inactive.fill);
    c[ImGuiCol_ScrollbarGrabHovered] = to_imgui(v.hovered.fill);
    c[ImGuiCol_CheckMark] = to_imgui(v.accent);
    c[ImGuiCol_NavHighlight] = to_imgui(v.accent);
    return s;
}

void apply(ui::Ui& ui, bool dark) {
    ImGuiStyle s = style(dark);
    // Scaling works on the fresh style made above. Scaling the installed one would compound with
    // each call: at scale 2, a second apply() would give 4 times the size.
    s.ScaleAllSizes(ui.fonts().scale());
    ImGui::GetStyle() = s;
    ui.set_visuals(visuals(dark));
}

// Pushes one style variable and one colour, which the destructor pops. ImGui keeps these as
// stacks, so anything pushed while the object lives must be popped before it ends.
ControlOutline::ControlOutline(const ui::Ui& ui) {
    const Stroke& border = ui.visuals().control_border;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, ui.px(border.width));
    ImGui::PushStyleColor(ImGuiCol_Border, to_imgui(border.colour));
}

ControlOutline::~ControlOutline() {
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

// Follows the table last applied instead of taking a flag. The strokes repeat the border values in
// visuals(), so change both together to keep the lines matching.
Frame rail_frame(const ui::Ui& ui) {
    if (ui.visuals().dark) return {opaque(13, 15, 19), {1, opaque(42, 47, 57)}};
    return {opaque(236, 239, 244), {1, opaque(225, 229, 235)}};
}

// May be null if ui.font() returns null, a case that text_block() and the toasts handle with a
// fallback font.
ImFont* strong_font(ui::Ui& ui, float points) { return ui.font(ui::Family::Strong, points); }

} // namespace app::theme
