// The rich body's pages in the area the screen gives it: the document laid
// out by the engine (again after each edit), the pages that meet the area
// painted through the glyph atlas, the body text widget's keys, clicks and
// caret over them, the wheel, and the caret kept in view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/layout/layout.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/body_view.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::view {

class PagedView {
public:
    // Fills the current window's remaining area. Without `input` (a modal
    // is open over it) keys and the pointer are left alone.
    void show(ui::Ui& ui, rich::RichEditor& editor, bool input = true);

    std::size_t page_count() const { return m_layout ? m_layout->count() : 0; }
    bool focused() const { return m_view.focused(); }

private:
    std::optional<layout::DocumentLayout> m_layout;
    std::uint64_t m_laid_at = 0;
    fonts::GlyphAtlas m_atlas;
    story::BodyView m_view;
    float m_scroll = 0;
    std::size_t m_shown_caret = 0;
    std::uint64_t m_shown_edits = 0;
};

} // namespace app::editor::view
