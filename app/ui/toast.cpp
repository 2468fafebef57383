/*
 * Keeps a list of timed notices and draws them as a stack of equal-width cards in the bottom-right
 * corner. push() stamps each one with the clock, and show() does the rest once a frame: it drops
 * expired entries, measures all cards, opens one window of exactly that size and draws into it.
 * Measuring comes first because the window is anchored by its bottom edge and needs the total
 * height. While there are toasts, show() keeps asking for another frame so that they can expire
 * without any input.
 */
#include "app/ui/toast.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/wrap.hpp"

namespace app::widgets::toast {
namespace {

constexpr float max_width = 420; // points, the card's margins included
constexpr float margin = 18;
constexpr float rounding = 10;
constexpr float glyph_points = 20;
constexpr float corner_offset = 16;
// With no other redraw, a toast can outlast its lifetime by about this long.
constexpr auto expiry_check = std::chrono::milliseconds(500);

constexpr std::string_view close_glyph = "\uE4F6";

std::string_view glyph(ToastKind kind) {
    switch (kind) {
    case ToastKind::Success: return "\uE184";
    case ToastKind::Error: return "\uE4E2";
    case ToastKind::Info: break;
    }
    // Info and any value outside the enum end up here.
    return "\uE2CE";
}

// Success and error look the same in both themes; info takes the accent of the current one.
ImU32 colour(const ui::Ui& ui, ToastKind kind) {
    switch (kind) {
    case ToastKind::Success: return IM_COL32(22, 163, 74, 255);
    case ToastKind::Error: return IM_COL32(220, 38, 38, 255);
    case ToastKind::Info: break;
    }
    return packed(ui.visuals().accent);
}

} // namespace

// Appending keeps the list oldest first. Equal texts are not merged; each gets its own card and
// its own lifetime.
void Toasts::push(ToastKind kind, std::string text) { m_toasts.push_back({std::move(text), m_clock->now(), kind}); }

void Toasts::show(ui::Ui& ui) {
    auto now = m_clock->now();
    // The limit itself counts as expired: a toast made at 10 s is still kept at 15.9 s and goes at
    // 16 s.
    std::erase_if(m_toasts, [now](const Toast& toast) { return now - toast.created >= lifetime; });
    // Leaves before a window is opened or a repaint requested, so the timed redraws stop once the
    // list is empty.
    if (m_toasts.empty()) return;

    for (const Toast& toast : m_toasts) {
        ui.fonts().add_text(toast.text);
        ui.fonts().add_text(glyph(toast.kind));
    }
    ui.fonts().add_text(close_glyph);
    ImFont* body = ui.font(ui::Family::Proportional, ui::text_size::body);
    ImFont* icon = ui.font(ui::Family::Proportional, glyph_points);
    // The body font is settled first because the icon font falls back to it.
    if (!body) body = ImGui::GetFont();
    if (!icon) icon = body;
    // Passes an explicit end pointer, since a string_view need not end in a NUL.
    auto measure = [body](std::string_view s) {
        return body->CalcTextSizeA(body->FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    };
    const ImGuiStyle& style = ImGui::GetStyle();
    float m = ui.px(margin), gap = style.ItemSpacing.x;
    // One glyph's size stands for all kinds, so the text starts at the same x on every card.
    ImVec2 glyph_size = icon->CalcTextSizeA(icon->FontSize, FLT_MAX, 0.0f, "\uE2CE");
    ImVec2 close_text = body->CalcTextSizeA(body->FontSize, FLT_MAX, 0.0f, close_glyph.data(),
                                            close_glyph.data() + close_glyph.size());
    // Padding is added to the width only, matching the zero vertical FramePadding pushed around
    // the button below.
    ImVec2 close_size(close_text.x + 2 * style.FramePadding.x, close_text.y);
    // With a 20-pixel glyph, a 30-pixel button, gaps of 8 and scale 1, this leaves 420 - 36 - 20 -
    // 30 - 16 = 318 pixels.
    float text_room = ui.px(max_width) - 2 * m - glyph_size.x - close_size.x - 2 * gap;

    // One width for every card, so the stack's right edge is straight.
    float text_width = 0;
    // Rounding up and adding a pixel keeps the longest text from wrapping over a fraction: 100.2
    // becomes 102.
    for (const Toast& toast : m_toasts) text_width = std::max(text_width, std::ceil(measure(toast.text)) + 1);
    // std::clamp needs its lower bound not to exceed the upper, so text_room must be at least 1.
    text_width = std::clamp(text_width, 1.0f, text_room);
    float card_width = 2 * m + glyph_size.x + gap + text_width + gap + close_size.x;
    std::vector<float> text_heights, card_heights;
    float total = 0;
    for (const Toast& toast : m_toasts) {
        // text_block() wraps again when drawing. It uses the same font, width and unlimited rows,
        // so this height matches what it draws.
        auto rows = ui::wrap_text(toast.text, text_width, 0, measure).rows.size();
        float text_height = body->FontSize * static_cast<float>(std::max<std::size_t>(rows, 1));
        float row = std::max({glyph_size.y, text_height, close_size.y});
        text_heights.push_back(text_height);
        card_heights.push_back(2 * m + row);
        // Spacing goes between cards only: three cards of 50 with a spacing of 4 make 158.
        total += card_heights.back() + (card_heights.size() > 1 ? style.ItemSpacing.y : 0);
    }

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    float offset = ui.px(corner_offset);
    // The pivot (1, 1) pins the window's bottom-right corner, so the stack grows upwards with the
    // newest card lowest.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x - offset, viewport->Pos.y + viewport->Size.y - offset),
                            ImGuiCond_Always, ImVec2(1, 1));
    ImGui::SetNextWindowSize(ImVec2(card_width, total), ImGuiCond_Always);
    // Without padding or border the window is exactly the cards' size. Begin() reads both values,
    // so they are popped right after it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##toasts", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(2);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto& v = ui.visuals();
    ImVec2 origin = ImGui::GetWindowPos();
    float y = origin.y;
    // Only noted in the loop: erasing there would shift the toasts against text_heights and
    // card_heights.
    std::optional<std::size_t> closed;
    for (std::size_t i = 0; i < m_toasts.size(); ++i) {
        const Toast& toast = m_toasts[i];
        // The id is the position, not the toast: once toast.0 goes, the former toast.1 takes its
        // name.
        std::string id = "toast." + std::to_string(i);
        ImVec2 min(origin.x, y), max(origin.x + card_width, y + card_heights[i]);
        list->AddRectFilled(min, max, packed(v.window_fill), ui.px(rounding));
        if (v.noninteractive.border.width > 0)
            list->AddRect(min, max, packed(v.noninteractive.border.colour), ui.px(rounding), 0,
                          ui.px(v.noninteractive.border.width));
        // Icon, text and button are each centred in the row, whose height is that of the tallest.
        float row_top = min.y + m, row = card_heights[i] - 2 * m;
        std::string_view kind_glyph = glyph(toast.kind);
        ImVec2 at(min.x + m, row_top + (row - glyph_size.y) / 2);
        list->AddText(icon, icon->FontSize, at, colour(ui, toast.kind), kind_glyph.data(),
                      kind_glyph.data() + kind_glyph.size());
        ui.probes().record({id + ".icon", ui::Role::Text, std::string(kind_glyph),
                            {at.x, at.y, at.x + glyph_size.x, at.y + glyph_size.y}});
        ImGui::SetCursorScreenPos(ImVec2(at.x + glyph_size.x + gap, row_top + (row - text_heights[i]) / 2));
        ImGui::PushFont(body);
        ui::text_block(ui, id + ".text", toast.text, {.width = text_width});
        ImGui::SetCursorScreenPos(ImVec2(max.x - m - close_size.x, row_top + (row - close_size.y) / 2));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, 0));
        if (ui::button(ui, id + ".close", close_glyph)) closed = i;
        ImGui::PopStyleVar();
        ImGui::PopFont();
        ui.probes().record({id, ui::Role::Card, toast.text, {min.x, min.y, max.x, max.y}});
        y = max.y + style.ItemSpacing.y;
    }
    ImGui::End();
    if (closed) m_toasts.erase(m_toasts.begin() + static_cast<std::ptrdiff_t>(*closed));
    ui.platform().request_repaint_after(expiry_check);
}

} // namespace app::widgets::toast
