/*
 * Wraps ImGui's item, font and cursor calls for the widgets: text is measured and drawn at the
 * font's own size, and RightEdge narrows the current window's extent for its lifetime.
 */
#include "app/widgets/region.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/ui/ui.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets {

ui::ProbeRect item_rect() { return rect_of(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()); }

ui::ProbeRect rect_of(ImVec2 min, ImVec2 max) { return {min.x, min.y, max.x, max.y}; }

std::string glyph(char32_t c) {
    std::string out;
    core::text::utf8::append(out, c);
    return out;
}

ImFont* font_at(ui::Ui& ui, ui::Family family, float points) {
    ImFont* font = ui.font(family, points);
    return font ? font : ImGui::GetFont();
}

ImVec2 text_size(ImFont* font, std::string_view text) {
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void draw_text(ImFont* font, ImVec2 at, ImU32 colour, std::string_view text) {
    ImGui::GetWindowDrawList()->AddText(font, font->FontSize, at, colour, text.data(), text.data() + text.size());
}

// min can only narrow the window: a bound further right than the present edge changes nothing.
RightEdge::RightEdge(float right)
    : m_window(ImGui::GetCurrentWindow()), m_content(m_window->ContentRegionRect.Max.x), m_work(m_window->WorkRect.Max.x) {
    m_window->ContentRegionRect.Max.x = std::min(m_content, right);
    m_window->WorkRect.Max.x = std::min(m_work, right);
}

// Puts back what the constructor saved, so nested bounds must end in reverse order, and before the
// window does.
RightEdge::~RightEdge() {
    m_window->ContentRegionRect.Max.x = m_content;
    m_window->WorkRect.Max.x = m_work;
}

void move_down(float pixels) {
    // Whole steps of 1/32: 10.02 becomes 321/32 = 10.03125.
    float step = std::round(pixels * 32.0f) / 32.0f;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + step);
}

void same_line_or_wrap(float width) {
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width)
        ImGui::NewLine();
}

} // namespace app::widgets
