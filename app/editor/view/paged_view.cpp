/*
 * Runs one frame of the paged body: input first, then a new layout if the edit count has moved,
 * then scrolling, then painting. Input therefore works on the layout of the frame before, and an
 * edit it makes is laid out and painted in the same call. The layout, the scroll offset and the
 * last caret and edit count shown are kept between calls to tell what has changed.
 */
#include "app/editor/view/paged_view.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "app/editor/layout/page_painter.hpp"
#include "app/editor/page/page_grid.hpp"
#include "app/ui/ui.hpp"
#include "core/fonts/font_catalog.hpp"

namespace app::editor::view {

void PagedView::show(ui::Ui& ui, rich::RichEditor& editor, bool input) {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 area = ImGui::GetContentRegionAvail();
    const bool hovered = input && ImGui::IsWindowHovered();
    // The first call has no layout yet, so only the shortcuts run then.
    if (input) {
        editor.shortcuts(ui.keys(), m_view.focused() ? rich::Focus::CaretStory : rich::Focus::None);
        if (m_layout)
            m_view.input(editor, *m_layout, io, ui.keys(), ui.platform(), hovered);
    }
    // Laid out again after each edit, on this thread, as the editor scene does.
    if (!m_layout || editor.edit_count() != m_laid_at) {
        const bool first = !m_layout;
        // On failure the call ends without painting, and the recorded edit count stays as it was,
        // so the next call tries again.
        auto laid = layout::lay_out_document(editor.document(), core::fonts::FontCatalog::shared());
        if (!laid)
            return;
        m_layout = std::move(*laid);
        m_laid_at = editor.edit_count();
        if (first)
            editor.focus_start();
    }
    m_atlas.begin_frame();
    const auto& pages = m_layout->pages;
    page::PageGrid grid;
    grid.setup = editor.document().section.page;
    // The size of the first laid page replaces the section's, and the grid places all pages by it.
    if (!pages.empty())
        grid.setup.width = pages.front()->width, grid.setup.height = pages.front()->height;
    grid.columns = 1;
    grid.zoom = editor.zoom();
    const page::Point size = grid.size(pages.size());
    const float margin = 8;
    const float total = size.y + 2 * margin;
    // The scroll offset is the distance in pixels from the content's top to the area's top, so
    // turning the wheel up lowers it. It may leave its range here and is clamped further down.
    if (hovered && io.MouseWheel != 0)
        m_scroll -= io.MouseWheel * 240;
    // A caret moved by the keys or an edit is scrolled into view, centred.
    if (const auto& edit = m_view.state(); edit.caret != m_shown_caret || editor.edit_count() != m_shown_edits) {
        // Noted before looking for the caret, so each change scrolls at most once and the wheel
        // can then move the caret out of view without being pulled back.
        m_shown_caret = edit.caret, m_shown_edits = editor.edit_count();
        if (auto place = m_view.caret_place(editor, *m_layout)) {
            const float top = grid.page_origin(place->page).y + place->top * grid.k();
            const float bottom = grid.page_origin(place->page).y + place->bottom * grid.k();
            // In a 600 px area at offset 0, a caret from 900 to 920 ends at 928 with the margin,
            // so the offset becomes 900 - 300 = 600. A caret already in full view leaves it alone.
            if (top + margin - m_scroll < 0 || bottom + margin - m_scroll > area.y)
                m_scroll = top - area.y / 2;
        }
    }
    // Content shorter than the area would give a negative upper bound; the inner max holds it at
    // 0.
    m_scroll = std::clamp(m_scroll, 0.0f, std::max(total - area.y, 0.0f));
    // Centres the pages across the area; when they are wider than it, the left margin stays and
    // the right side runs out of view.
    const ImVec2 origin(std::floor(corner.x + std::max((area.x - size.x) / 2, margin)),
                        std::floor(corner.y + margin - m_scroll));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const page::Rect clip{{corner.x, corner.y}, {corner.x + area.x, corner.y + area.y}};
    std::vector<story::ShownPage> shown;
    for (std::size_t index : page::visible_pages(grid, {origin.x, origin.y}, clip, pages.size())) {
        page::Rect rect = grid.page_rect({origin.x, origin.y}, index);
        // Moves the page to whole pixels without changing its size: 10.6 to 110.6 becomes 11 to
        // 111. The far edge goes first because it needs the unrounded near edge.
        rect.max.x -= rect.min.x - std::round(rect.min.x), rect.min.x = std::round(rect.min.x);
        rect.max.y -= rect.min.y - std::round(rect.min.y), rect.min.y = std::round(rect.min.y);
        layout::paint_shapes(list, page::page_shapes(rect, {213, 218, 225, 255}), ImVec2(0, 0));
        const core::typeset::Page& laid = *pages[index];
        const float k = grid.k();
        const page::Rect content{{rect.min.x + laid.content_left * k, rect.min.y + laid.content_top * k},
                                 {rect.min.x + (laid.content_left + laid.content_width) * k,
                                  rect.min.y + laid.content_bottom * k}};
        layout::paint_segments(list, page::corner_marks(content, {184, 192, 204, 255}, 16 * grid.zoom), ImVec2(0, 0));
        // Pictures are drawn as their boxes here.
        layout::paint_page(list, laid, ImVec2(rect.min.x, rect.min.y), grid.zoom, m_atlas,
                           [](std::size_t) -> ImTextureID { return nullptr; });
        // Holds the rounded origin and the scale the page was painted with, so the caret and
        // selection line up with the glyphs.
        shown.push_back({index, rect.min.x, rect.min.y, k});
    }
    m_view.paint(editor, *m_layout, shown, list);
    // Drawing through the draw list does not move ImGui's cursor; this claims the area in the
    // window's layout.
    ImGui::Dummy(area);
    m_atlas.upload();
}

} // namespace app::editor::view
