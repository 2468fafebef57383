#include "app/editor/story/paged_view.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "app/editor/fonts/faces.hpp"
#include "app/editor/layout/page_painter.hpp"
#include "app/editor/page/page_grid.hpp"
#include "app/editor/ruler/ruler.hpp"
#include "app/editor/view/frame.hpp"
#include "app/editor/view/view.hpp"
#include "app/ui/ui.hpp"
#include "core/runtime/runtime.hpp"

namespace app::editor::story {
namespace {

const layout::DocumentLayout no_pages;

} // namespace

PagedStories::PagedStories() = default;
PagedStories::~PagedStories() = default;

const layout::DocumentLayout& PagedStories::layout() const { return m_paginator ? m_paginator->layout() : no_pages; }

void PagedStories::start(const rich::RichEditor& editor, platform::Platform& platform) {
    std::shared_future<void> warmed = fonts::warm_shared_catalog(core::runtime::Runtime::shared().blocking_pool());
    m_jobs.emplace([&platform] { platform.request_repaint(); });
    m_textures.emplace(core::runtime::Runtime::shared().blocking_pool(), [&platform] { platform.request_repaint(); },
                       platform::Texture::max_side());
    auto document = std::make_shared<const core::document::Document>(editor.document());
    m_laid_at = editor.edit_count();
    m_opening = m_jobs->spawn([document, warmed](core::JobContext& job) -> core::Result<layout::Paginator> {
        // The catalog is built on the blocking pool, never first on the UI thread.
        warmed.wait();
        layout::Paginator paginator(core::fonts::FontCatalog::shared());
        TRY(paginator.lay_out(document, job.cancel));
        return paginator;
    });
}

void PagedStories::relayout(rich::RichEditor& editor, std::uint64_t before_view,
                            std::optional<core::typeset::Sheet> sheet) {
    auto width = [](const std::optional<core::typeset::Sheet>& s) { return s ? s->width : -1.0f; };
    const bool reshaped = width(sheet) != width(m_paginator->sheet());
    if (editor.edit_count() == m_laid_at && !reshaped)
        return;
    const bool typed = !reshaped && m_laid_at == before_view && editor.edit_count() == before_view + 1;
    m_laid_at = editor.edit_count();
    m_paginator->set_sheet(sheet);
    // The paginator reads the editor's document only while it lays out; the
    // pointer owns nothing, so the document is never copied per keystroke.
    std::shared_ptr<const core::document::Document> document(std::shared_ptr<void>(), &editor.document());
    const auto& edited = m_view.block_edit();
    if (typed && edited && !edited->whole) {
        if (auto relaid = m_paginator->relayout(document, edited->block, edited->delta))
            m_relaid = relaid->pages_laid;
    } else if (m_paginator->lay_out(document)) {
        m_relaid = m_paginator->layout().count();
        m_textures->keep_only(editor.document().images);
    }
}

void PagedStories::start_frame(ui::Ui& ui, rich::RichEditor& editor, bool input) {
    ImGuiIO& io = ImGui::GetIO();
    // Keys typed into another widget's text field are that field's.
    // Several pages side by side show body text read-only: its bindings wait for one column.
    const bool read_only_body = m_columns > 1 && editor.caret_story() &&
                                std::holds_alternative<Body>(*editor.caret_story());
    if (input && !io.WantTextInput && !read_only_body)
        editor.shortcuts(ui.keys(), m_view.focused() ? rich::Focus::CaretStory : rich::Focus::None);
    if (!m_paginator && !m_opening && m_error.empty())
        start(editor, ui.platform());
    if (m_opening) {
        m_opening->poll();
        if (auto result = m_opening->take_result()) {
            if (*result) {
                m_paginator.emplace(std::move(**result));
                editor.focus_start();
            } else {
                m_error = result->error().debug();
            }
            m_opening.reset();
        }
    }
    if (editor.speller().get() != m_speller) {
        m_speller = editor.speller().get();
        m_view.set_speller(editor.speller());
    }
}

void PagedStories::show(ui::Ui& ui, rich::RichEditor& editor, bool input) {
    start_frame(ui, editor, input);
    pages(ui, editor, nullptr, input);
}

void PagedStories::show(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n& i18n, bool input) {
    start_frame(ui, editor, input);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const bool panel = editor.show_comments() && !editor.document().comments.empty();
    const float panel_width = panel ? std::min(ui.px(view::comments_width), std::max(avail.x - 1, 0.0f)) : 0;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // The panel first, so that a picked card is revealed by this frame's pages.
    if (panel_width > 0) {
        ImGui::SetCursorScreenPos(ImVec2(corner.x + avail.x - panel_width, corner.y));
        ImGui::BeginChild("editor.comments", ImVec2(panel_width, std::max(avail.y, 1.0f)), false);
        view::comments_panel(ui, editor, i18n);
        ImGui::EndChild();
        ImGui::SetCursorScreenPos(corner);
    }
    ImGui::BeginChild("editor.frame", ImVec2(std::max(avail.x - panel_width, 1.0f), std::max(avail.y, 1.0f)), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    pages(ui, editor, &i18n, input);
    ImGui::EndChild();
}

void PagedStories::ruler(ui::Ui& ui, rich::RichEditor& editor, const page::PageGrid& grid) {
    const auto& format = editor.ribbon_format();
    const ruler::Indents indents{format.indent_left, format.indent_right, format.first_line_indent};
    const bool enabled = editor.caret_story().has_value() && editor.editable();
    const ruler::RulerChange change = ruler::show(ui, editor.ruler_drags(), grid, m_grid_left, indents, enabled);
    if (const auto* moved = std::get_if<ruler::change::Indents>(&change)) {
        editor.apply(rich::command::Indents{moved->left, moved->right, moved->first_line});
    } else if (const auto* margins = std::get_if<ruler::change::Margins>(&change)) {
        core::document::PageSetup setup = editor.document().section.page;
        setup.margin_top = margins->top, setup.margin_right = margins->right;
        setup.margin_bottom = margins->bottom, setup.margin_left = margins->left;
        setup.header_distance = margins->header_distance, setup.footer_distance = margins->footer_distance;
        editor.apply(rich::command::SectionSetup{setup});
    }
}

void PagedStories::pages(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n* i18n, bool input) {
    ImGuiIO& io = ImGui::GetIO();
    m_relaid.reset();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The sheet is the view's width at this zoom; its margins are the typesetter's.
    const auto sheet_for = [&](const page::PageGrid& at) {
        return at.web ? std::optional(core::typeset::Sheet{at.view_width / at.k()}) : std::nullopt;
    };
    // Another layout (print or web) is laid out before anything is placed: this
    // frame's grid, ruler and scroll are the new layout's, not the sheet's before.
    if (m_paginator) {
        page::PageGrid next;
        next.zoom = editor.zoom();
        next.view_width = std::max(width - 48, 1.0f);
        next.web = editor.web_layout();
        if (next.web != m_paginator->sheet().has_value())
            relayout(editor, editor.edit_count(), sheet_for(next));
    }
    const auto& laid = layout().pages;
    page::PageGrid grid;
    grid.setup = editor.document().section.page;
    if (!laid.empty())
        grid.setup.width = laid.front()->width, grid.setup.height = laid.front()->height;
    const view::ViewGeometry geometry =
        view::view_geometry(width, grid.setup.width, editor.zoom(), editor.zoom_fit(), editor.web_layout());
    if (editor.zoom_fit() != rich::ZoomFit::None)
        editor.set_fitted_zoom(geometry.zoom);
    grid.columns = geometry.columns;
    grid.zoom = editor.zoom();
    grid.view_width = std::max(width - 48, 1.0f);
    grid.web = editor.web_layout();
    // Web layout shows no header or footer: their editing ends, the caret back in the body.
    if (grid.web && editor.bands_page())
        editor.apply(rich::command::EditHeaderFooter{});
    m_zoom = grid.zoom;
    m_columns = grid.columns;
    if (m_paginator && editor.show_ruler() && !editor.web_layout() && grid.columns == 1) {
        // The page column's left edge as this frame places it below, not as the last frame did.
        m_grid_left = std::floor(ImGui::GetCursorScreenPos().x +
                                 std::max((width - grid.size(layout().count()).x) / 2, page::gap));
        ruler(ui, editor, grid);
    }

    ImVec2 size = ImGui::GetContentRegionAvail();
    size.x = std::max(size.x, 1.0f), size.y = std::max(size.y, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(236, 239, 243, 255));
    ImGui::BeginChild("editor.pages", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    if (!m_paginator) {
        m_shown.clear();
        m_visible.clear();
        ImGui::EndChild();
        return;
    }
    m_atlas.begin_frame();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const bool hovered = input && ImGui::IsWindowHovered();
    m_textures->upload();
    // Pictures and column boundaries take the pointer before the text; the
    // geometry is the one painted last frame.
    const bool taken = input && handle_pointer(editor, hovered);
    const std::uint64_t before_view = editor.edit_count();
    if (input && !io.WantTextInput)
        m_view.input(editor, layout(), io, ui.keys(), ui.platform(), hovered && !taken, grid.columns == 1);
    if (input)
        picture_keys(editor, ui.keys());
    relayout(editor, before_view, sheet_for(grid));
    // Another layout (print or web) puts the caret elsewhere: the view goes to it in this frame.
    const bool relaid_mode = std::exchange(m_shown_web, grid.web) != grid.web;
    m_shown.clear();
    m_visible.clear();
    m_break_bands.clear();

    const auto& pages = layout().pages;
    const float margin = page::gap;
    // Web layout's one sheet is as tall as its text and margins.
    const float text_height =
        grid.web && !pages.empty() ? pages.front()->height * grid.k() - 2 * core::typeset::Sheet::margin * grid.k() : 0;
    const page::Point extent = grid.size(pages.size(), text_height);
    const float total = extent.y + 2 * margin;
    // A page asked for shows at the top once a single column is shown.
    if (m_start_page && !pages.empty() && grid.columns == 1) {
        m_scroll = grid.page_origin(std::min(*m_start_page, pages.size() - 1)).y;
        m_start_page.reset();
    }
    if (hovered && io.MouseWheel != 0)
        m_scroll -= io.MouseWheel * 240;
    // The caret's page as this frame's layout has it: the keys were read on the last one's.
    const auto place = m_caret_place = m_view.caret_place(editor, layout());
    // A caret moved by the keys or an edit is scrolled into view, centred.
    // The first story the caret takes is no move: a page asked for stays in view.
    if (!m_shown_story)
        m_shown_story = m_view.story();
    if (const auto& edit = m_view.state(); relaid_mode || edit.caret != m_shown_caret ||
                                           m_view.story() != m_shown_story || editor.edit_count() != m_shown_edits) {
        m_shown_caret = edit.caret, m_shown_story = m_view.story(), m_shown_edits = editor.edit_count();
        if (place) {
            const float top = grid.page_origin(place->page).y + place->top * grid.k();
            const float bottom = grid.page_origin(place->page).y + place->bottom * grid.k();
            if (top + margin - m_scroll < 0 || bottom + margin - m_scroll > size.y)
                m_scroll = top - size.y / 2;
        }
    }
    // A revealed position (a comment's anchor, a search hit) is scrolled into view, centred.
    if (auto reveal = editor.take_reveal_request()) {
        const CaretMap map = CaretMap::of(layout(), editor.document(), reveal->story);
        if (const auto line = map.line_of(reveal->position)) {
            const CaretLine& at = map.lines()[*line];
            m_scroll = grid.page_origin(at.page).y + at.top * grid.k() - size.y / 2;
        }
    }
    m_scroll = std::clamp(m_scroll, 0.0f, std::max(total - size.y, 0.0f));
    const ImVec2 origin(std::floor(corner.x + std::max((size.x - extent.x) / 2, margin)),
                        std::floor(corner.y + margin - m_scroll));
    m_grid_left = origin.x;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    page::Rect clip{{corner.x, corner.y}, {corner.x + size.x, corner.y + size.y}};
    m_visible = page::visible_pages(grid, {origin.x, origin.y}, clip, pages.size());
    // The status bar's "page N of M" and the word count read these.
    rich::FrameInfo frame = editor.frame();
    frame.page_count = pages.size();
    frame.columns = grid.columns;
    if (place)
        frame.caret_page = place->page;
    frame.view_page = grid.page_at({(clip.min.x + clip.max.x) / 2 - origin.x, (clip.min.y + clip.max.y) / 2 - origin.y},
                                   pages.size());
    editor.set_frame(frame);
    for (std::size_t index : m_visible) {
        page::Rect rect = grid.page_rect({origin.x, origin.y}, index, text_height);
        // Whole pixels at the page's corner, as a rasteriser of the page alone has them.
        rect.max.x -= rect.min.x - std::round(rect.min.x), rect.min.x = std::round(rect.min.x);
        rect.max.y -= rect.min.y - std::round(rect.min.y), rect.min.y = std::round(rect.min.y);
        layout::paint_shapes(list, page::page_shapes(rect, {213, 218, 225, 255}), ImVec2(0, 0));
        const core::typeset::Page& page = *pages[index];
        const float k = grid.k();
        page::Rect content{{rect.min.x + page.content_left * k, rect.min.y + page.content_top * k},
                           {rect.min.x + (page.content_left + page.content_width) * k,
                            rect.min.y + page.content_bottom * k}};
        if (!grid.web)
            layout::paint_segments(list, page::corner_marks(content, {184, 192, 204, 255}, 16 * grid.zoom),
                                   ImVec2(0, 0));
        for (float top : page.breaks) {
            const page::Rect band{{content.min.x, rect.min.y + top * k},
                                  {content.max.x, rect.min.y + (top + core::typeset::Sheet::break_band) * k}};
            view::dashed(list, band.min.x, band.min.y, band.width(), band.height());
            m_break_bands.push_back(band);
        }
        // Only what meets the view: web layout's sheet holds the whole document.
        const ShownPage shown{index, rect.min.x, rect.min.y, k, (clip.min.y - rect.min.y) / k,
                              (clip.max.y - rect.min.y) / k};
        paint_hits(list, editor, shown);
        layout::paint_page(list, page, ImVec2(rect.min.x, rect.min.y), grid.zoom, m_atlas,
                           [&](std::size_t image) { return picture(editor, image); }, {shown.top, shown.bottom});
        m_shown.push_back(shown);
    }
    paint_pictures(ui, list, editor);
    m_view.paint(editor, layout(), m_shown, list);
    paint_overlays(ui, list, editor, i18n);
    if (i18n) {
        if (m_view.context_opened())
            ImGui::OpenPopup("editor.context");
        if (ImGui::BeginPopup("editor.context")) {
            view::context_menu(ui, editor, *i18n);
            ImGui::EndPopup();
        } else if (editor.context()) {
            editor.set_context(std::nullopt);
        }
    }
    record_probe(ui, editor);
    ImGui::EndChild();
    m_atlas.upload();
}

void* PagedStories::picture(const rich::RichEditor& editor, std::size_t image) {
    const auto& images = editor.document().images;
    return image < images.size() ? m_textures->texture(images[image].data) : nullptr;
}

} // namespace app::editor::story
