// The pages of a rich editor with their stories: the shared page model,
// painted as the PDF export prints them, in one scrolling column, with the
// stories edited on them by BodyView. The first layout runs on the blocking
// pool; after the widget's typing the layout is redone from the page before
// the block it changed, after any other edit in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/layout/layout.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/body_view.hpp"
#include "app/editor/story/pictures.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/platform/texture.hpp"

namespace app::ui {
class Ui;
class KeyEvents;
}
namespace app::i18n {
class I18n;
}

namespace app::editor::story {

class PagedStories {
public:
    PagedStories();
    ~PagedStories();
    PagedStories(const PagedStories&) = delete;
    PagedStories& operator=(const PagedStories&) = delete;

    // One frame in the current window's remaining area: the editor's key
    // bindings, the pointer and the keys for the caret story, the layout
    // brought up to date, then the shown pages, the caret and the marks. The
    // first frame starts the layout; the pages show once it is done, and the
    // caret then goes to the start of the body. Without `input` (a modal is
    // open over the pages) keys and the pointer are left to it.
    void show(ui::Ui& ui, rich::RichEditor& editor, bool input = true);
    // The editor frame in that order: the comments panel at the right (when
    // on and the document has comments), the view geometry of the fit modes,
    // the ruler (print layout, one column), then the pages with the context
    // menu of a secondary click. Several columns stay while the pointer places
    // the caret or the format painter's style on them.
    void show(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n& i18n, bool input = true);

    bool ready() const { return m_paginator.has_value(); }
    std::size_t page_count() const { return layout().count(); }
    bool focused() const { return m_view.focused(); }
    // The layout's failure, once it failed.
    const std::string& error() const { return m_error; }
    const layout::DocumentLayout& layout() const;
    const std::vector<ShownPage>& shown() const { return m_shown; }
    const std::vector<std::size_t>& visible() const { return m_visible; }
    // Web layout's dashed bands where page breaks stand, on screen, as drawn last.
    const std::vector<page::Rect>& break_bands() const { return m_break_bands; }
    // The pages laid out again this frame; none when nothing was.
    std::optional<std::size_t> relaid() const { return m_relaid; }
    const BodyView& body() const { return m_view; }
    // The page columns of the last frame.
    std::size_t columns() const { return m_columns; }
    const fonts::GlyphAtlas& atlas() const { return m_atlas; }
    // The zoom the pages were drawn at last (a fit mode sets its own).
    float zoom() const { return m_zoom; }
    // The top of page `page` (from 0) at the top of the view from the next frame on.
    void scroll_to_page(std::size_t page) { m_start_page = page; }

    // A body picture as shown, in pixels.
    struct PictureBox {
        rich::PictureAt at;
        std::size_t image = 0;
        ImVec2 min, max;
        float k = 1;    // pixels per point of the page
        float fit = 1;  // shown width over the stored width
    };
    std::vector<PictureBox> picture_boxes(const rich::RichEditor& editor) const;
    // A draggable boundary right of `column` of the table at `block`.
    struct ColumnEdge {
        std::size_t block = 0, column = 0;
        float x = 0, top = 0, bottom = 0;  // pixels
        float width = 0;                   // the column's, pixels
        float k = 1;
    };
    std::vector<ColumnEdge> column_edges(const rich::RichEditor& editor) const;
    const PictureTextures* textures() const { return m_textures ? &*m_textures : nullptr; }

private:
    void start(const rich::RichEditor& editor, platform::Platform& platform);
    // `sheet`: web layout's, which a change of the view's width or zoom lays out anew.
    void relayout(rich::RichEditor& editor, std::uint64_t before_view, std::optional<core::typeset::Sheet> sheet);
    void* picture(const rich::RichEditor& editor, std::size_t image);
    void pages(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n* i18n, bool input);
    void ruler(ui::Ui& ui, rich::RichEditor& editor, const page::PageGrid& grid);
    void start_frame(ui::Ui& ui, rich::RichEditor& editor, bool input);
    // The pointer on pictures and column boundaries; true when it took the pointer from the text.
    bool handle_pointer(rich::RichEditor& editor, bool hovered);
    void picture_keys(rich::RichEditor& editor, ui::KeyEvents& keys);
    void paint_pictures(ui::Ui& ui, ImDrawList& list, const rich::RichEditor& editor);
    // Over the painted pages: the frame of each band being edited and the
    // label of band editing (with `i18n`), and the comments' marks.
    void paint_overlays(ui::Ui& ui, ImDrawList& list, const rich::RichEditor& editor, const i18n::I18n* i18n);
    void record_probe(ui::Ui& ui, const rich::RichEditor& editor) const;
    // The search hits on one shown page, the current one stronger, under its text.
    void paint_hits(ImDrawList& list, const rich::RichEditor& editor, const ShownPage& shown);
    struct HitMarks {
        std::uint64_t searched_at = 0;
        std::size_t count = 0;
        std::string query;
        // (story kind, block, row, cell, paragraph) -> (begin, end, hit index) in that paragraph
        std::map<std::tuple<int, std::size_t, std::size_t, std::size_t, std::size_t>,
                 std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>>
            by_paragraph;
    };
    std::optional<HitMarks> m_hit_marks;

    struct PictureDrag {
        std::size_t image = 0;
        float start_width = 0, start_x = 0, k = 1;
        bool left = false;  // a left corner: moving left widens
    };
    struct ColumnDrag {
        std::size_t block = 0, column = 0;
        float start_width = 0, start_x = 0, k = 1;
    };
    std::optional<PictureDrag> m_picture_drag;
    std::optional<ColumnDrag> m_column_drag;
    std::optional<PictureTextures> m_textures;

    std::optional<jobs::JobRunner> m_jobs;
    std::optional<jobs::JobHandle<layout::Paginator>> m_opening;
    std::optional<layout::Paginator> m_paginator;
    std::uint64_t m_laid_at = 0;
    std::optional<std::size_t> m_relaid;
    std::string m_error;
    fonts::GlyphAtlas m_atlas;
    std::optional<std::size_t> m_start_page;
    float m_scroll = 0;
    float m_zoom = 1;
    std::size_t m_columns = 1;
    float m_grid_left = 0;
    BodyView m_view;
    const core::spell::Speller* m_speller = nullptr;
    std::size_t m_shown_caret = 0;
    std::optional<StoryId> m_shown_story;
    bool m_shown_web = false;
    std::uint64_t m_shown_edits = 0;
    std::vector<ShownPage> m_shown;
    std::vector<std::size_t> m_visible;
    std::vector<page::Rect> m_break_bands;
    std::optional<BodyView::Place> m_caret_place; // as this frame's layout has it
};

} // namespace app::editor::story
