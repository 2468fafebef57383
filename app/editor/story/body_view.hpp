// The text-edit widget of the stories on the shown pages (body flows, table
// cells, notes, and the header and footer bands while they are edited, which
// a double click on a band begins): the pointer and the keys go to the caret story, its edits go through the editor's story
// protocol (StoryBuffer, finish_story, commit_story), and the caret and the
// selection are painted over the pages from the same laid lines the pages
// show. Only the caret story is read per frame; the other flows keep the
// lines of the cached page model. Key defaults: text_edit.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/layout/layout.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/caret_map.hpp"
#include "app/editor/story/spelling.hpp"
#include "app/editor/story/text_edit.hpp"

struct ImDrawList;
struct ImGuiIO;

namespace app::ui {
class KeyEvents;
}
namespace app::platform {
class Platform;
}

namespace app::editor::story {

// A page on screen: its index, top-left corner in pixels, pixels per point,
// and the band of it in view, in page points.
struct ShownPage {
    std::size_t index = 0;
    float x = 0, y = 0;
    float k = 1;
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
};

class BodyView {
public:
    // Pointer, characters and editing keys of this frame, before the layout
    // is brought up to date; `pages` as shown in the previous frame. The
    // editor's key bindings run first (RichEditor::shortcuts with Focus::CaretStory).
    // Without `body_editable` (several pages side by side) body text takes
    // the caret but no edit; cells, notes and bands still do.
    void input(rich::RichEditor& editor, const layout::DocumentLayout& layout, ImGuiIO& io, ui::KeyEvents& keys,
               platform::Platform& platform, bool hovered, bool body_editable = true);
    // The caret and the selection over the pages drawn this frame.
    void paint(rich::RichEditor& editor, const layout::DocumentLayout& layout, std::span<const ShownPage> pages,
               ImDrawList& list);
    // The caret's line on its page (points), for scrolling it into view; none without a caret.
    struct Place {
        std::size_t page = 0;
        float top = 0, bottom = 0;
    };
    std::optional<Place> caret_place(rich::RichEditor& editor, const layout::DocumentLayout& layout);
    bool focused() const { return m_focused; }
    // Lets go of the keyboard (a picture was picked); the caret stays where it was.
    void blur() {
        m_focused = m_dragging = false;
        m_block_caret.reset();
    }
    // A click on the text of a block no story holds (a contents field's
    // entries, an unmodelled block) leaves the caret on the clicked line, the
    // keyboard with no story: typing changes nothing, a move goes on into the
    // flow beside the block. Ctrl+click on such a line follows its link.
    struct BlockCaret {
        std::size_t block = 0, page = 0;
        float x = 0, top = 0, bottom = 0; // points on the page
        std::uint64_t edits = 0;          // the edit count it stands for
    };
    const std::optional<BlockCaret>& block_caret() const { return m_block_caret; }
    // Spelling marks on the shown pages while a speller is set.
    void set_speller(std::shared_ptr<const core::spell::Speller> speller);
    const TextEditState& state() const { return m_state; }
    const std::optional<StoryId>& story() const { return m_story; }
    // What this frame's typing changed in the body's block list, for laying
    // out again from there: the first block touched and the blocks added
    // (negative: removed). `whole` when the change lies outside the body's
    // blocks (a note, a band). None when the widget changed nothing.
    struct BlockEdit {
        std::size_t block = 0;
        std::ptrdiff_t delta = 0;
        bool whole = false;
    };
    const std::optional<BlockEdit>& block_edit() const { return m_block_edit; }
    // Whether this frame's secondary click set the editor's context target.
    bool context_opened() const { return m_context_opened; }

private:
    struct Hit {
        StoryId story;
        std::size_t position = 0;
        std::size_t page = 0;
    };
    const CaretMap& map_of(rich::RichEditor& editor, const layout::DocumentLayout& layout, const StoryId& story);
    // The story and position under a point; outside band editing, only the body's stories.
    std::optional<Hit> hit(rich::RichEditor& editor, const layout::DocumentLayout& layout, float x, float y);
    // The line under a point that no story holds, with the point on its page in points.
    struct BlockLine {
        const core::typeset::PlacedLine* line = nullptr;
        std::size_t page = 0;
        float x = 0;
    };
    std::optional<BlockLine> block_line(rich::RichEditor& editor, const layout::DocumentLayout& layout, float x,
                                        float y);
    // A click with the pointer on a block's line (Ctrl: its link followed); false elsewhere.
    bool click_block(rich::RichEditor& editor, const layout::DocumentLayout& layout, const ImGuiIO& io);
    // A move key while the caret stands on a block's line: into the story after or before the block.
    void leave_block(rich::RichEditor& editor, const layout::DocumentLayout& layout, ui::KeyEvents& keys);
    // A page's top or bottom margin under a point (print layout): that page's
    // header or footer, and whether that band has no line there.
    struct BandHit {
        std::size_t page = 0;
        bool footer = false;
        bool empty = true;
    };
    std::optional<BandHit> band_at(rich::RichEditor& editor, const layout::DocumentLayout& layout, float x, float y);
    // The caret story's keys of this frame; true when a move took the caret into another story.
    bool story_keys(rich::RichEditor& editor, const layout::DocumentLayout& layout, ImGuiIO& io, ui::KeyEvents& keys,
                    platform::Platform& platform, bool hovered, bool body_editable);
    // Where a move without Shift that stops at a body flow's or a cell's edge
    // goes on: Up, Down and the page keys into the neighbouring flow or table
    // row at the caret's x, past blocks that take no caret; Ctrl+Home and
    // Ctrl+End from a flow into the document's first or last flow.
    struct Jump {
        StoryId story;
        std::size_t position = 0;
        std::optional<float> x;
    };
    std::optional<Jump> jump_for(rich::RichEditor& editor, const layout::DocumentLayout& layout, const StoryId& id,
                                 Motion motion);

    TextEditState m_state;
    std::optional<StoryId> m_story;  // the caret's
    std::vector<ShownPage> m_pages;       // as painted last
    bool m_focused = false;
    bool m_dragging = false;
    // The caret story's lines and text, for one layout and edit count.
    struct Cached {
        StoryId story;
        std::uint64_t edits = 0;
        const void* layout = nullptr;
        std::size_t pages = 0;
        std::optional<std::size_t> band_page;
        CaretMap map;
        std::u32string text;
    };
    std::optional<Cached> m_cache;
    bool open_context(rich::RichEditor& editor, const StoryId& story, std::size_t position);

    std::shared_ptr<const core::spell::Speller> m_speller;
    std::optional<SpellMarks> m_spelling;
    std::uint64_t m_spelling_generation = 0;
    bool m_context_opened = false;
    std::optional<BlockEdit> m_block_edit;
    std::optional<BlockCaret> m_block_caret;
};

} // namespace app::editor::story
