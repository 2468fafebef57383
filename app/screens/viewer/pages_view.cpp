// The central column of pages and the thumbnail strip: both laid out afresh
// each frame from the page sizes, painted from the texture cache, with the
// search highlights over the pages.
#include "app/screens/viewer/viewer_screen.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/screens/viewer/chrome.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/colour.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"

namespace app::viewer {
namespace {

// In points; thumbnail_strip multiplies by the pixel scale when it draws.
constexpr float thumbnail_width = 120;

// Halves alpha together with the colour channels, as a premultiplied colour needs to become half
// as opaque without changing hue. The added 0.5 rounds, so 255 gives 128.
ui::Premultiplied halved(ui::Premultiplied colour) {
    auto half = [](std::uint8_t v) { return static_cast<std::uint8_t>(static_cast<float>(v) * 0.5f + 0.5f); };
    return {half(colour.r), half(colour.g), half(colour.b), half(colour.a)};
}

} // namespace

void ViewerScreen::paint_highlights(ui::Ui& ui, std::size_t page_index, float min_x, float min_y) {
    // The index check protects the size lookup below.
    if (search.hits.empty() || page_index >= document->page_sizes.size())
        return;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    float scale = ui.px(1);
    // This is the unrotated size; highlight_box receives the rotation separately.
    Size size = document->page_sizes[page_index];
    for (std::size_t k = 0; k < search.hits.size(); ++k) {
        if (search.hits[k].page != page_index)
            continue;
        auto colour = highlight_colour(k == search.current, ui.visuals().dark);
        for (std::size_t r = 0; r < search.hits[k].rects.size(); ++r) {
            // zoom * scale takes page points to screen pixels, and min_x and min_y are the page's
            // painted corner.
            Box box = highlight_box(search.hits[k].rects[r], size, zoom * scale, rotation, min_x, min_y);
            ImVec2 min(box.min_x, box.min_y), max(box.max_x, box.max_y);
            ui::fill_premultiplied(list, min, max, colour, ui.px(2));
            ui.probes().record({fmt::format("viewer-hit-{}-{}", page_index, r), ui::Role::Panel, {},
                                widgets::rect_of(min, max), true, false, false, k == search.current});
        }
    }
}

// Settles the zoom first, then lays out the column, applies a pending jump, paints the pages in
// view and finally stores the current page and requests textures. Layout values are in points and
// become pixels through scale only when they meet ImGui.
void ViewerScreen::pages_area(ui::Ui& ui) {
    float scale = ui.px(1);
    float available_width = ImGui::GetContentRegionAvail().x / scale;
    if (fit_width) {
        // A trial layout at zoom 1 finds the widest page with the rotation counted in. With 932
        // points of room and a widest page of 600, the zoom becomes (932 - 32) / 600 = 1.5.
        PageLayout fit(document->page_sizes, 1.0f, rotation, page_gap);
        zoom = fit_width_zoom(fit.max_width, available_width);
    }
    PageLayout layout(document->page_sizes, zoom, rotation, page_gap);
    float texture = texture_scale(zoom, scale);
    if (scroll_to) {
        std::size_t target = *scroll_to;
        // Cleared at once so that a jump acts for one frame; otherwise it would hold the column in
        // place against the user's scrolling.
        scroll_to.reset();
        // Stepping back by the gap leaves space above the target page. A target past the end gives
        // a negative top, which the bounds below turn into the start of the column.
        float top = target < layout.tops.size() ? layout.tops[target] - page_gap : -page_gap;
        ImGui::SetScrollY(std::max(0.0f, top * scale));
        // SetScrollY lands next frame; draw this one at the new offset already.
        ImGui::GetCurrentContext()->CurrentWindow->Scroll.y = std::max(0.0f, std::min(top * scale, ImGui::GetScrollMaxY()));
    }
    // Never narrower than the window, so small pages are centred in it; wider pages extend the
    // content beyond it.
    float content_width = std::max(layout.max_width + fit_margin, available_width);
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float scroll_y = ImGui::GetScrollY();
    // Scroll offset and window height are pixels, while the layout searches in points.
    float view_top = scroll_y / scale;
    float view_bottom = (scroll_y + ImGui::GetWindowHeight()) / scale;
    IndexRange visible = layout.visible(view_top, view_bottom);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    for (std::size_t i = visible.first; i < visible.end; ++i) {
        Size size = layout.sizes[i];
        // With a content width of 900 and a page width of 600, the page starts 150 points from the
        // left.
        float left = origin.x + (content_width - size.width) / 2 * scale;
        float top = origin.y + layout.tops[i] * scale;
        ImVec2 min(left, top), max(left + size.width * scale, top + size.height * scale);
        chrome::paint_page(ui, list, textures ? textures->get(Surface::Page, i) : nullptr, min, max, rotation,
                           chrome::PageLook::Page);
        // Comes after the page so that the highlights lie on top of it.
        paint_highlights(ui, i, min.x, min.y);
        ui.probes().record({fmt::format("viewer-page-{}", i), ui::Role::Panel, {}, widgets::rect_of(min, max)});
    }
    // Reserves the size of the whole column, so the scroll range also covers pages that were not
    // painted.
    ImGui::Dummy(ImVec2(content_width * scale, layout.total_height * scale));
    // The current page is the one at the middle of the window, not the first one visible;
    // thumbnail_strip marks this same page.
    page = layout.page_at((view_top + view_bottom) / 2);
    if (page_count() > 0)
        page = std::min(page, page_count() - 1);
    // The scale sent along moves in quarter steps, so small zoom changes often ask for the same
    // texture size.
    if (textures)
        textures->request_visible(Surface::Page, visible.first, visible.end, texture);
}

// Uses the same layout code as the main column at a fixed zoom, and lays an invisible button over
// each visible thumbnail to catch clicks and hovering.
void ViewerScreen::thumbnail_strip(ui::Ui& ui) {
    float scale = ui.px(1);
    PageLayout fit(document->page_sizes, 1.0f, rotation, page_gap);
    // The widest page gets the full thumbnail width and narrower ones keep their proportion: 120 /
    // 600 gives 0.2. The floor of 1 avoids dividing by zero, and the zoom bounds of the main
    // column do not apply here.
    float thumb_zoom = thumbnail_width / std::max(fit.max_width, 1.0f);
    // The gap is not scaled down with the pages, which leaves room for the page number drawn
    // beneath each thumbnail.
    PageLayout layout(document->page_sizes, thumb_zoom, rotation, page_gap);
    float texture = texture_scale(thumb_zoom, scale);
    float width = ImGui::GetContentRegionAvail().x;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float scroll_y = ImGui::GetScrollY();
    IndexRange visible = layout.visible(scroll_y / scale, (scroll_y + ImGui::GetWindowHeight()) / scale);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    auto accent = ui.visuals().accent;
    // A click is only noted in the loop and acted on after the strip is finished, so one frame is
    // drawn with one state.
    std::optional<std::size_t> clicked;
    for (std::size_t i = visible.first; i < visible.end; ++i) {
        Size size = layout.sizes[i];
        ImVec2 min(origin.x + (width - size.width * scale) / 2, origin.y + layout.tops[i] * scale);
        ImVec2 max(min.x + size.width * scale, min.y + size.height * scale);
        ImGui::SetCursorScreenPos(min);
        // The buttons share one label, so the page index is what keeps their ImGui ids apart.
        ImGui::PushID(static_cast<int>(i));
        // ImGui does not accept an invisible button with a zero side, hence the minimum of one
        // pixel.
        if (ImGui::InvisibleButton("thumb", ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y))))
            clicked = i;
        // Refers to the last item submitted, so it must follow the button directly.
        bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        chrome::paint_page(ui, list, textures ? textures->get(Surface::Thumbnail, i) : nullptr, min, max, rotation,
                           chrome::PageLook::Thumbnail);
        bool current = i == page;
        if (current || hovered) {
            // The current page keeps the full accent even while hovered.
            ImU32 outline = widgets::packed(current ? accent : halved(accent));
            list.AddRect(ImVec2(min.x - ui.px(3), min.y - ui.px(3)), ImVec2(max.x + ui.px(3), max.y + ui.px(3)), outline,
                         ui.px(3), 0, ui.px(current ? 2.0f : 1.0f));
        }
        std::string number = std::to_string(i + 1);
        ImFont* font = current ? widgets::font_at(ui, ui::Family::Strong, 11.5f)
                               : widgets::font_at(ui, ui::Family::Proportional, 11.0f);
        ImVec2 text = widgets::text_size(font, number);
        widgets::draw_text(font, ImVec2((min.x + max.x - text.x) / 2, max.y + ui.px(5)),
                           widgets::packed(current ? accent : ui.visuals().weak_text), number);
        ui::Probe probe{fmt::format("viewer-thumbnail-{}", i), ui::Role::Button, number, widgets::rect_of(min, max)};
        probe.selected = current;
        probe.hovered = hovered;
        ui.probes().record(std::move(probe));
    }
    // The buttons moved the cursor; going back to the origin makes the reserved height count from
    // the top of the strip.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, layout.total_height * scale));
    if (textures)
        textures->request_visible(Surface::Thumbnail, visible.first, visible.end, texture);
    if (clicked && page_count() > 0)
        go_to(*clicked);
}

} // namespace app::viewer
