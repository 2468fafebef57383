#include "app/editor/story/body_view.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <imgui.h>

#include "app/editor/story/edit_keys.hpp"
#include "app/editor/view/view.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/keys.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace {

namespace typeset = core::typeset;
namespace utf8 = core::text::utf8;
using ui::Key;
using ui::Mods;

constexpr ImU32 caret_colour = IM_COL32(31, 35, 40, 255);
constexpr ImU32 selection_colour = IM_COL32(56, 117, 215, 80);
constexpr ImU32 veil_colour = IM_COL32(255, 255, 255, 140);  // (140, 140, 140, 140) premultiplied

// The flow a body block belongs to: the first block of its run of text paragraphs.
std::optional<std::size_t> flow_start(const core::document::Document& document, std::size_t block) {
    const auto& blocks = document.blocks;
    if (block >= blocks.size() || !core::document::edit::is_text_paragraph(blocks[block]))
        return std::nullopt;
    while (block > 0 && core::document::edit::is_text_paragraph(blocks[block - 1]))
        --block;
    return block;
}

// The story a placed line shows on page `page`; none for what cannot be edited there.
std::optional<StoryId> story_of(const core::document::Document& document, const typeset::Source& source,
                                std::size_t page) {
    using Story = typeset::Source::Story;
    switch (source.story) {
    case Story::Body:
        if (source.row != typeset::Source::none)
            return Cell{source.block, source.row, source.cell};
        if (auto start = flow_start(document, source.block))
            return Body{*start};
        return std::nullopt;
    case Story::Note: return Note{source.block};
    case Story::Header: return Header{document.section.first.has_value() && page == 0};
    case Story::Footer: return Footer{document.section.first.has_value() && page == 0};
    case Story::Endnote: return std::nullopt;
    }
    return std::nullopt;
}

// The lines of a table row's cells, and the left and right of each cell's
// box on the page of the row's first line (none for a cell the page shows no box of).
struct RowCells {
    std::vector<CaretMap> maps;
    std::vector<std::optional<std::pair<float, float>>> boxes;
};
RowCells row_cells(const layout::DocumentLayout& layout, const core::document::Document& document, std::size_t block,
                   std::size_t row) {
    RowCells out;
    const auto& cells = std::get<core::document::Table>(document.blocks[block]).rows[row].cells;
    std::optional<std::size_t> page;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        out.maps.push_back(CaretMap::of(layout, document, Cell{block, row, c}));
        if (!page && !out.maps.back().empty())
            page = out.maps.back().lines().front().page;
    }
    out.boxes.resize(cells.size());
    if (page && *page < layout.count())
        for (const auto& box : layout[*page].cells)
            if (box.source.story == typeset::Source::Story::Body && box.source.block == block &&
                box.source.row == row && box.source.cell < cells.size())
                out.boxes[box.source.cell] = std::pair(box.x, box.x + box.width);
    return out;
}

// The cell of a table row a vertical move at `x` goes into, with its lines: the
// one whose box holds x, else the nearest; none where a cell that takes no
// caret stands at x (the lower part of a cell merged down from the row above).
std::optional<std::pair<std::size_t, CaretMap>> cell_at(const layout::DocumentLayout& layout,
                                                        const core::document::Document& document, std::size_t block,
                                                        std::size_t row, float x) {
    RowCells cells = row_cells(layout, document, block, row);
    std::optional<std::size_t> best;
    float distance = INFINITY;
    bool covered = false;
    for (std::size_t c = 0; c < cells.maps.size(); ++c) {
        const CaretMap& map = cells.maps[c];
        std::optional<std::pair<float, float>> span = cells.boxes[c];
        if (!span && !map.empty()) {
            const auto& xs = map.lines().front().xs();
            if (!xs.empty())
                span = std::pair(xs.front().second, xs.back().second);
        }
        if (!span)
            continue;
        const float d = x < span->first ? span->first - x : x > span->second ? x - span->second : 0;
        if (map.empty()) {
            covered = covered || d == 0;
            continue;
        }
        if (d < distance)
            distance = d, best = c;
    }
    if (!best || (covered && distance > 0))
        return std::nullopt;
    return std::pair(*best, std::move(cells.maps[*best]));
}

// Where a vertical move at `x` that leaves its story across the edge before
// block `edge` (down: at `edge` and on; up: before it and back) goes on: the
// first or last line of the next body flow, or of the nearest row's cell at x
// in a table, past blocks that take no caret (breaks, rules, raw blocks). None at the document's end.
std::optional<std::pair<StoryId, std::size_t>> entered(const layout::DocumentLayout& layout,
                                                       const core::document::Document& document, std::size_t edge,
                                                       bool down, float x) {
    const auto& blocks = document.blocks;
    // Going up, the index wraps past block 0 and so ends the walk.
    for (std::size_t b = down ? edge : edge - 1; b < blocks.size(); down ? ++b : --b) {
        if (core::document::edit::is_text_paragraph(blocks[b])) {
            const StoryId story = Body{*flow_start(document, b)};
            const CaretMap map = CaretMap::of(layout, document, story);
            if (map.empty())
                return std::nullopt;
            return std::pair(story, (down ? map.lines().front() : map.lines().back()).position_at(x));
        }
        if (const auto* table = std::get_if<core::document::Table>(&blocks[b]))
            for (std::size_t r = down ? 0 : table->rows.size() - 1; r < table->rows.size(); down ? ++r : --r)
                if (auto cell = cell_at(layout, document, b, r, x)) {
                    const CaretLine& line = down ? cell->second.lines().front() : cell->second.lines().back();
                    return std::pair(StoryId{Cell{b, r, cell->first}}, line.position_at(x));
                }
    }
    return std::nullopt;
}

// The block just past a body flow that begins at `start`.
std::size_t flow_end(const core::document::Document& document, std::size_t start) {
    std::size_t at = start;
    while (at < document.blocks.size() && core::document::edit::is_text_paragraph(document.blocks[at]))
        ++at;
    return at;
}

// The document's first or last body flow.
std::optional<std::size_t> end_flow(const core::document::Document& document, bool last) {
    std::optional<std::size_t> found;
    for (const auto& segment : core::document::edit::segments(document.blocks))
        if (const auto* flow = std::get_if<core::document::edit::FlowSegment>(&segment)) {
            found = flow->first;
            if (!last)
                break;
        }
    return found;
}

// Whether a placed line shows a story's text (story_of without the walk to the flow's start).
bool in_story(const core::document::Document& document, const typeset::Source& source) {
    if (source.story != typeset::Source::Story::Body || source.row != typeset::Source::none)
        return true;
    return source.block < document.blocks.size() &&
           core::document::edit::is_text_paragraph(document.blocks[source.block]);
}

// The line under a point: among the lines standing at its height the last one
// that begins left of it (the cell of a table row), else the nearest.
template <typename Keep>
const typeset::PlacedLine* line_under(const std::vector<typeset::PlacedLine>& lines, float x, float y, Keep&& keep) {
    const typeset::PlacedLine* across = nullptr;
    for (const auto& line : lines) {
        if (!keep(line) || y < line.top || y > line.bottom)
            continue;
        const bool left_of = line.left <= x + 1;
        if (!across || (left_of && (across->left > x + 1 || line.left > across->left)) ||
            (!left_of && across->left > x + 1 && line.left < across->left))
            across = &line;
    }
    if (across)
        return across;
    return nearest_line(lines, y, keep);
}

// The table cell whose part of the page holds a point, among those `keep` accepts.
template <typename Keep>
const typeset::CellBox* cell_under(const typeset::Page& page, float x, float y, Keep&& keep) {
    for (const auto& cell : page.cells)
        if (x >= cell.x && x <= cell.x + cell.width && y >= cell.y && y <= cell.y + cell.height && keep(cell))
            return &cell;
    return nullptr;
}

bool in_cell(const typeset::PlacedLine& line, const typeset::CellBox& cell) {
    const auto& a = line.source;
    const auto& b = cell.source;
    return a.story == b.story && a.block == b.block && a.row == b.row && a.cell == b.cell;
}

// The shown page under a screen point, and the point in that page's points.
struct PagePoint {
    const ShownPage* shown = nullptr;
    float x = 0, y = 0;
};
std::optional<PagePoint> page_under(std::span<const ShownPage> pages, const layout::DocumentLayout& layout, float x,
                                    float y) {
    for (const auto& shown : pages) {
        if (shown.index >= layout.count())
            continue;
        const typeset::Page& page = layout[shown.index];
        const float px = (x - shown.x) / shown.k, py = (y - shown.y) / shown.k;
        if (px >= 0 && py >= 0 && px <= page.width && py <= page.height)
            return PagePoint{&shown, px, py};
    }
    return std::nullopt;
}

} // namespace

const CaretMap& BodyView::map_of(rich::RichEditor& editor, const layout::DocumentLayout& layout,
                                 const StoryId& story) {
    const auto band_page = is_band(story) ? editor.bands_page() : std::nullopt;
    if (!m_cache || m_cache->story != story || m_cache->edits != editor.edit_count() ||
        m_cache->layout != layout.pages.data() || m_cache->pages != layout.count() ||
        m_cache->band_page != band_page) {
        Cached cached{story, editor.edit_count(), layout.pages.data(), layout.count(), band_page, {}, {}};
        cached.map = CaretMap::of(layout, editor.document(), story, band_page);
        cached.text = utf8::decode(editor.story_text(story).value_or(""));
        m_cache = std::move(cached);
    }
    return m_cache->map;
}

std::optional<BodyView::Hit> BodyView::hit(rich::RichEditor& editor, const layout::DocumentLayout& layout, float x,
                                           float y) {
    const auto bands = editor.bands_page();
    if (const auto under = page_under(m_pages, layout, x, y)) {
        const ShownPage& shown = *under->shown;
        const typeset::Page& page = layout[shown.index];
        const float px = under->x, py = under->y;
        // While the bands of a page are edited, only they take the pointer, and only on that page.
        const auto target = [&](const typeset::PlacedLine& line) {
            const bool band = line.source.story == typeset::Source::Story::Header ||
                              line.source.story == typeset::Source::Story::Footer;
            if (line.source.story == typeset::Source::Story::Endnote)
                return false;
            // Outside band editing a band's line is no target: a click near it goes to the body text.
            return bands ? band && *bands == shown.index : !band;
        };
        // Lines of no story (an unmodelled block's text) hold no position of a story.
        if (const auto* line = line_under(page.lines, px, py, target); line && !in_story(editor.document(), line->source))
            return std::nullopt;
        const auto usable = [&](const typeset::PlacedLine& line) {
            return target(line) && in_story(editor.document(), line.source);
        };
        // A click in a cell goes to that cell's text, below or beside it too.
        const typeset::CellBox* cell = cell_under(page, px, py, [&](const typeset::CellBox& box) {
            return std::ranges::any_of(page.lines, [&](const auto& line) { return in_cell(line, box) && usable(line); });
        });
        const typeset::PlacedLine* best = line_under(page.lines, px, py, [&](const typeset::PlacedLine& line) {
            return usable(line) && (!cell || in_cell(line, *cell));
        });
        if (!best)
            return std::nullopt;
        const auto story = story_of(editor.document(), best->source, shown.index);
        if (!story)
            return std::nullopt;
        const auto position = map_of(editor, layout, *story).hit(shown.index, px, py);
        if (!position)
            return std::nullopt;
        return Hit{*story, *position, shown.index};
    }
    return std::nullopt;
}

std::optional<BodyView::BlockLine> BodyView::block_line(rich::RichEditor& editor,
                                                       const layout::DocumentLayout& layout, float x, float y) {
    const auto under = editor.bands_page() ? std::nullopt : page_under(m_pages, layout, x, y);
    if (!under)
        return std::nullopt;
    const typeset::Page& page = layout[under->shown->index];
    const auto* line = line_under(page.lines, under->x, under->y, [](const typeset::PlacedLine& line) {
        return line.source.story == typeset::Source::Story::Body;
    });
    if (!line || in_story(editor.document(), line->source))
        return std::nullopt;
    return BlockLine{line, under->shown->index, under->x};
}

bool BodyView::click_block(rich::RichEditor& editor, const layout::DocumentLayout& layout, const ImGuiIO& io) {
    const auto at = block_line(editor, layout, io.MousePos.x, io.MousePos.y);
    if (!at)
        return false;
    const typeset::PlacedLine& line = *at->line;
    const auto& blocks = editor.document().blocks;
    const auto* native = line.source.block < blocks.size() ? std::get_if<doc::Native>(&blocks[line.source.block])
                                                           : nullptr;
    if (io.KeyCtrl && native && !doc::links_of(*native).empty()) {
        // The line's place in the block's text: the line breaks before its first character.
        const std::u32string text = utf8::decode(native->text);
        const auto row = static_cast<std::size_t>(
            std::count(text.begin(), text.begin() + std::min<std::size_t>(line.source.begin, text.size()), U'\n'));
        // Followed, the editor's select request brings the caret to the bookmark.
        if (const auto& links = doc::links_of(*native); row < links.size() && editor.follow_link(links[row]))
            return true;
    }
    m_block_caret = BlockCaret{line.source.block, at->page, std::clamp(at->x, line.left, line.right), line.top,
                               line.bottom, editor.edit_count()};
    m_story.reset();
    m_state = {};
    m_focused = m_dragging = false;
    editor.set_editing_note(std::nullopt);
    // Commands find no caret story: nothing acts on the place the caret left.
    editor.set_caret(std::nullopt, {});
    return true;
}

void BodyView::leave_block(rich::RichEditor& editor, const layout::DocumentLayout& layout, ui::KeyEvents& keys) {
    const auto& document = editor.document();
    const std::size_t block = m_block_caret->block;
    for (const ui::KeyPress& press : keys.presses()) {
        if (press.consumed || has_mod(press.mods, Mods::Alt) || has_mod(press.mods, Mods::Shift))
            continue;
        const auto motion = motion_for(press.key, has_mod(press.mods, Mods::Ctrl));
        if (!motion || *motion == Motion::StoryStart || *motion == Motion::StoryEnd)
            continue;
        const bool back = *motion == Motion::Up || *motion == Motion::Left || *motion == Motion::PageUp ||
                          *motion == Motion::LineStart || *motion == Motion::WordLeft;
        const bool vertical = *motion == Motion::Up || *motion == Motion::Down || *motion == Motion::PageUp ||
                              *motion == Motion::PageDown;
        const auto to = entered(layout, document, back ? block : block + 1, !back, m_block_caret->x);
        if (!to)
            continue;
        // Up and Down keep the caret's x; the other moves go to the story's nearest end.
        std::size_t position = to->second;
        if (!vertical)
            position = back ? utf8::decode(editor.story_text(to->first).value_or("")).size() : 0;
        const std::optional<float> x = vertical ? std::optional(m_block_caret->x) : std::nullopt;
        keys.consume(press.key, press.mods);
        m_block_caret.reset();
        m_story = to->first;
        m_state = {position, position, x};
        m_focused = true;
        return;
    }
}

std::optional<BodyView::BandHit> BodyView::band_at(rich::RichEditor& editor, const layout::DocumentLayout& layout,
                                                   float x, float y) {
    const auto under = editor.web_layout() ? std::nullopt : page_under(m_pages, layout, x, y);
    if (!under)
        return std::nullopt;
    const std::size_t index = under->shown->index;
    const typeset::Page& page = layout[index];
    if (under->y >= page.content_top && under->y <= page.content_bottom)
        return std::nullopt;
    BandHit band{index, under->y > page.content_bottom, true};
    const auto story = band.footer ? typeset::Source::Story::Footer : typeset::Source::Story::Header;
    band.empty = std::none_of(page.lines.begin(), page.lines.end(),
                              [&](const typeset::PlacedLine& line) { return line.source.story == story; });
    return band;
}

void BodyView::input(rich::RichEditor& editor, const layout::DocumentLayout& layout, ImGuiIO& io, ui::KeyEvents& keys,
                     platform::Platform& platform, bool hovered, bool body_editable) {
    m_block_edit.reset();
    // An edit (an undo, a command) may have moved the block's lines.
    if (m_block_caret && m_block_caret->edits != editor.edit_count())
        m_block_caret.reset();
    // The pointer.
    const auto band = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)
                          ? band_at(editor, layout, io.MousePos.x, io.MousePos.y)
                          : std::nullopt;
    const bool edited_page = band && editor.bands_page() == band->page;
    const bool clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    if (clicked && !band)
        m_block_caret.reset();
    const bool on_block = clicked && !band && click_block(editor, layout, io);
    if (band && (!edited_page || band->empty)) {
        // A band is entered by a double click in its margin, whether it holds
        // anything or not; a single click there leaves the caret where it is.
        // On the page whose bands are edited, a click takes the caret into a
        // band without a line to click on.
        if ((edited_page || ImGui::GetMouseClickedCount(ImGuiMouseButton_Left) == 2) && editor.editable()) {
            editor.enter_bands(band->page, band->footer);
            m_block_caret.reset();
            m_focused = true;
        }
    } else if (on_block) {
        // The caret stands on the block's line, or the line's link was followed.
    } else if (clicked) {
        int clicks = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
        auto at = hit(editor, layout, io.MousePos.x, io.MousePos.y);
        // Ctrl+click on a link within the document follows it: the editor's select request places the caret.
        if (at && clicks == 1 && io.KeyCtrl)
            if (const auto paragraphs = editor.story_paragraphs(at->story))
                if (const auto link = doc::edit::range_style(*paragraphs, {at->position, at->position + 1}).link;
                    link && editor.follow_link(*link->name()))
                    at.reset();
        // A note is edited in place only after a double click; a click elsewhere ends that.
        // A single click on a note leaves the caret, and the keyboard, where they were.
        bool on_note = false;
        if (at) {
            if (const auto* note = std::get_if<Note>(&at->story); note && editor.editing_note() != note->index) {
                if (clicks == 2 && editor.editable()) {
                    editor.set_editing_note(note->index);
                    at->position = 0;
                    clicks = 1;
                } else {
                    at.reset();
                    on_note = true;
                }
            } else if (!note) {
                editor.set_editing_note(std::nullopt);
            }
        }
        if (at) {
            const bool same = m_story == at->story && editor.caret_story() == at->story;
            if (!same)
                m_state = {};
            m_story = at->story;
            click(m_state, m_cache->text, at->position, std::min(clicks, 3), same && io.KeyShift);
            m_focused = true;
            m_dragging = clicks == 1;
        } else if (!on_note && !editor.select_request()) {
            m_focused = false;
            editor.set_editing_note(std::nullopt);
        }
    } else if (m_dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (auto at = hit(editor, layout, io.MousePos.x, io.MousePos.y); at && at->story == m_story)
            click(m_state, m_cache->text, at->position, 1, true);
    } else {
        m_dragging = false;
    }
    m_context_opened = false;
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        if (auto at = hit(editor, layout, io.MousePos.x, io.MousePos.y);
            at && (!is_band(at->story) || editor.bands_page()))
            m_context_opened = open_context(editor, at->story, at->position);
    if (editor.bands_page() && keys.take_combination(Key::Escape, Mods::None))
        editor.leave_bands();
    // A caret placed in another story by a command (band editing, a table's Tab, a new note) follows it.
    if (const auto& request = editor.select_request(); request && request->story != m_story) {
        m_block_caret.reset();
        m_story = request->story;
        m_state = {};
        m_focused = true;
    }
    // A caret placed by a command (focus_start, undo) follows the editor.
    if (!m_dragging && !m_focused && editor.caret_story() && m_story != editor.caret_story()) {
        m_block_caret.reset();
        m_story = *editor.caret_story();
        m_state = {editor.selection().start, editor.selection().end, std::nullopt};
    }
    if (m_block_caret && !m_focused)
        leave_block(editor, layout, keys);
    // A move past the story's edge goes on in the next story: its keys are read there.
    for (int pass = 0; pass < 8 && m_story; ++pass)
        if (!story_keys(editor, layout, io, keys, platform, hovered, body_editable))
            break;
}

std::optional<BodyView::Jump> BodyView::jump_for(rich::RichEditor& editor, const layout::DocumentLayout& layout,
                                                 const StoryId& id, Motion motion) {
    const auto* body = std::get_if<Body>(&id);
    const auto* cell = std::get_if<Cell>(&id);
    if (!body && !cell)
        return std::nullopt;
    const auto& document = editor.document();
    if (motion == Motion::StoryStart || motion == Motion::StoryEnd) {
        if (!body)
            return std::nullopt;
        const bool last = motion == Motion::StoryEnd;
        const auto flow = end_flow(document, last);
        if (!flow || *flow == body->start)
            return std::nullopt;
        const std::size_t length = utf8::decode(editor.story_text(Body{*flow}).value_or("")).size();
        return Jump{Body{*flow}, last ? length : 0};
    }
    if (motion != Motion::Up && motion != Motion::Down && motion != Motion::PageUp && motion != Motion::PageDown)
        return std::nullopt;
    const bool down = motion == Motion::Down || motion == Motion::PageDown;
    const CaretMap& map = map_of(editor, layout, id);
    const auto line = map.line_of(m_state.caret);
    if (!line)
        return std::nullopt;
    const auto& lines = map.lines();
    // Only where the move would stop at the story's edge: its first or last line, or page.
    const bool edge = motion == Motion::Down     ? *line + 1 == lines.size()
                      : motion == Motion::Up     ? *line == 0
                      : motion == Motion::PageDown ? lines[*line].page == lines.back().page
                                                   : lines[*line].page == lines.front().page;
    if (!edge)
        return std::nullopt;
    const float x = m_state.want_x ? *m_state.want_x : lines[*line].x_of(m_state.caret);
    std::optional<std::pair<StoryId, std::size_t>> to;
    if (body) {
        to = entered(layout, document, down ? flow_end(document, body->start) : body->start, down, x);
    } else if (const auto* table = cell->block < document.blocks.size()
                                       ? std::get_if<core::document::Table>(&document.blocks[cell->block])
                                       : nullptr) {
        // Row by row at the caret's x, and out of the table past its first or last row.
        for (std::size_t r = down ? cell->row + 1 : cell->row - 1; r < table->rows.size() && !to; down ? ++r : --r)
            if (auto next = cell_at(layout, document, cell->block, r, x))
                to = std::pair(StoryId{Cell{cell->block, r, next->first}},
                               (down ? next->second.lines().front() : next->second.lines().back()).position_at(x));
        if (!to)
            to = entered(layout, document, down ? cell->block + 1 : cell->block, down, x);
    }
    if (!to)
        return std::nullopt;
    return Jump{to->first, to->second, x};
}

bool BodyView::story_keys(rich::RichEditor& editor, const layout::DocumentLayout& layout, ImGuiIO& io,
                          ui::KeyEvents& keys, platform::Platform& platform, bool hovered, bool body_editable) {
    const StoryId id = *m_story;
    // An undo or a command can leave no story where the caret's was.
    if (!editor.story_window(id, {0, 0})) {
        m_story.reset();
        m_focused = m_dragging = false;
        return false;
    }
    const bool editable = editor.editable() && (body_editable || !std::holds_alternative<Body>(id));
    if (m_focused && keys.take_combination(Key::C, Mods::Ctrl))
        editor.copy(platform);
    bool cut = false;
    if (m_focused && keys.take_combination(Key::X, Mods::Ctrl)) {
        editor.copy(platform);
        cut = m_state.has_selection() && editable;
    }
    std::optional<std::string> paste;
    if (m_focused && keys.take_combination(Key::V, Mods::Ctrl) && editable) {
        editor.set_caret(id, m_state.range());
        if (!editor.paste(platform.clipboard(), rich::Focus::CaretStory))
            paste = platform.clipboard();
    }
    StoryInput story = editor.story_input(id, 0, 1);
    story.editable = story.editable && editable;
    if (story.select) {
        m_state = {story.select->start, story.select->end, std::nullopt};
        m_focused = true;
    }
    if (!m_focused)
        return false;

    const CaretMap& map = map_of(editor, layout, id);
    const std::u32string& text = m_cache->text;
    m_state.anchor = std::min(m_state.anchor, text.size());
    m_state.caret = std::min(m_state.caret, text.size());
    // The whole story: a body flow between tables, a cell, a note or a band.
    if (keys.take_combination(Key::A, Mods::Ctrl))
        m_state = {0, text.size(), std::nullopt};

    // The story's paragraphs are copied only for a frame that edits it.
    std::shared_ptr<StoryModel> model;
    std::optional<StoryBuffer> buffer;
    // The lowest position this frame's edits touch: the text before it is unchanged.
    std::size_t lowest = m_state.range().start;
    auto edit = [&]() -> StoryBuffer& {
        lowest = std::min(lowest, m_state.range().start);
        if (!buffer) {
            model = std::make_shared<StoryModel>();
            model->paragraphs = editor.story_paragraphs(id).value_or(std::vector<doc::Paragraph>{});
            model->typing_style = story.typing_style;
            buffer.emplace(model, story.editable);
        }
        return *buffer;
    };
    if (cut)
        erase(m_state, edit(), Motion::Left);
    if (paste)
        type(m_state, edit(), std::string(*paste));

    std::optional<Jump> jump;
    for (const ui::KeyPress& press : std::vector<ui::KeyPress>(keys.presses().begin(), keys.presses().end())) {
        if (press.consumed)
            continue;
        const bool shift = has_mod(press.mods, Mods::Shift), ctrl = has_mod(press.mods, Mods::Ctrl);
        if (has_mod(press.mods, Mods::Alt))
            continue;
        std::optional<Motion> motion = motion_for(press.key, ctrl);
        switch (press.key) {
        case Key::Backspace:
        case Key::Delete:
            if (!shift) {
                const bool back = press.key == Key::Backspace;
                erase(m_state, edit(), back ? (ctrl ? Motion::WordLeft : Motion::Left)
                                            : (ctrl ? Motion::WordRight : Motion::Right));
                keys.consume(press.key, press.mods);
            }
            continue;
        case Key::Enter:
        case Key::KeypadEnter:
            if (!ctrl) {
                type(m_state, edit(), "\n");
                keys.consume(press.key, press.mods);
            }
            continue;
        case Key::Tab:
            // A tab character, as typed text; taken with Shift too, so the
            // toolkit moves no focus off the page (a slider would take typing).
            // Lists and tables took theirs before.
            if (!ctrl) {
                if (!shift)
                    type(m_state, edit(), "\t");
                keys.consume(press.key, press.mods);
            }
            continue;
        default:
            if (!motion)
                continue;
        }
        // Past the story's edge the caret goes on into the next story the
        // caret can take; not after an edit of this frame, whose lines are not laid yet.
        if (!shift && !buffer)
            if (auto next = jump_for(editor, layout, id, *motion)) {
                keys.consume(press.key, press.mods);
                jump = std::move(next);
                break;
            }
        // Moves read the lines laid before this frame's edits; the edited text is the buffer's.
        const std::u32string edited = buffer ? utf8::decode(buffer->text()) : std::u32string();
        move(m_state, *motion, shift, buffer ? std::u32string_view(edited) : std::u32string_view(text), map);
        keys.consume(press.key, press.mods);
    }
    if (jump) {
        // The story left reports the caret gone; the next pass reads the keys left in the story reached.
        m_story = jump->story;
        m_state = {jump->position, jump->position, jump->x};
        return true;
    }
    if (!io.KeyCtrl || io.KeyAlt)
        if (const std::string chars = typed_text(io); !chars.empty())
            for (std::size_t at = 0; at < chars.size();) {
                // One character at a time: each is its own insertion, as typing is.
                const std::size_t from = at;
                char32_t ignored = utf8::next(chars, at);
                (void)ignored;
                type(m_state, edit(), std::string_view(chars).substr(from, at - from));
            }
    io.InputQueueCharacters.resize(0);

    lowest = std::min(lowest, m_state.range().start);
    StoryOutput output;
    output.selection = m_state.range();
    output.focused = true;
    output.released = hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (const auto line = map.line_of(m_state.caret))
        output.caret_page = map.lines()[*line].page;
    if (model) {
        output.paragraphs = std::move(model->paragraphs);
        output.before = std::move(model->before);
        output.kind = model->kind;
        output.splices = std::move(model->splices);
    }
    editor.finish_story(id, output);
    if (output.before && output.kind != kind_none) {
        const std::size_t old_count = output.before->size();
        BlockEdit report;
        if (const auto* body = std::get_if<Body>(&id)) {
            report.block = body->start + doc::edit::locate(output.paragraphs, lowest).paragraph;
            report.delta = static_cast<std::ptrdiff_t>(output.paragraphs.size()) - static_cast<std::ptrdiff_t>(old_count);
        } else if (const auto* cell = std::get_if<Cell>(&id)) {
            report.block = cell->block;
        } else {
            report.whole = true;
        }
        m_block_edit = report;
        auto paragraphs = editor.commit_story(id, std::move(output));
        if (const auto* body = std::get_if<Body>(&id))
            editor.splice_flow(body->start, std::move(paragraphs));
        else
            editor.put_story(id, std::move(paragraphs));
    }
    return false;
}

void BodyView::paint(rich::RichEditor& editor, const layout::DocumentLayout& layout, std::span<const ShownPage> pages,
                     ImDrawList& list) {
    m_pages.assign(pages.begin(), pages.end());
    // A word added or ignored: every paragraph is checked again.
    if (m_spelling_generation != editor.spelling_generation()) {
        m_spelling_generation = editor.spelling_generation();
        if (m_speller)
            m_spelling.emplace(m_speller);
    }
    if (m_spelling)
        for (const auto& shown : pages)
            for (const auto& rect : m_spelling->page_marks(layout, editor.document(), shown.index, shown.top,
                                                           shown.bottom))
                view::squiggle(list, {{shown.x + rect.min.x * shown.k, shown.y + rect.min.y * shown.k},
                                      {shown.x + rect.max.x * shown.k, shown.y + rect.max.y * shown.k}});
    // Band editing lays a veil over the body text of every shown page.
    if (editor.bands_page())
        for (const auto& shown : pages)
            if (shown.index < layout.count()) {
                const typeset::Page& page = layout[shown.index];
                list.AddRectFilled(ImVec2(shown.x + page.content_left * shown.k, shown.y + page.content_top * shown.k),
                                   ImVec2(shown.x + (page.content_left + page.content_width) * shown.k,
                                          shown.y + page.content_bottom * shown.k),
                                   veil_colour);
            }
    if (m_block_caret)
        for (const auto& shown : pages)
            if (shown.index == m_block_caret->page) {
                const float x = std::round(shown.x + m_block_caret->x * shown.k);
                list.AddLine(ImVec2(x, shown.y + m_block_caret->top * shown.k),
                             ImVec2(x, shown.y + m_block_caret->bottom * shown.k), caret_colour,
                             std::max(1.0f, shown.k * 0.75f));
            }
    if (!m_story || !m_focused)
        return;
    const CaretMap& map = map_of(editor, layout, *m_story);
    const auto range = m_state.range();
    for (const auto& shown : pages) {
        for (const auto& line : map.lines()) {
            if (line.page != shown.index)
                continue;
            auto at = [&](float x, float y) { return ImVec2(shown.x + x * shown.k, shown.y + y * shown.k); };
            if (range.start < range.end && range.start <= line.end && range.end >= line.start) {
                const float left = line.x_of(std::max(range.start, line.start));
                float right = line.x_of(std::min(range.end, line.end));
                if (range.end > line.end)
                    right += 4;  // the paragraph end or line break is selected too
                if (right > left)
                    list.AddRectFilled(at(left, line.top), at(right, line.bottom), selection_colour);
            }
        }
        if (const auto line = map.line_of(m_state.caret); line && map.lines()[*line].page == shown.index) {
            const CaretLine& l = map.lines()[*line];
            const float x = std::round(shown.x + l.x_of(m_state.caret) * shown.k);
            list.AddLine(ImVec2(x, shown.y + l.top * shown.k), ImVec2(x, shown.y + l.bottom * shown.k), caret_colour,
                         std::max(1.0f, shown.k * 0.75f));
        }
    }
}

void BodyView::set_speller(std::shared_ptr<const core::spell::Speller> speller) {
    m_speller = speller;
    if (speller)
        m_spelling.emplace(std::move(speller));
    else
        m_spelling.reset();
}

bool BodyView::open_context(rich::RichEditor& editor, const StoryId& story, std::size_t position) {
    const auto text = editor.story_text(story);
    if (!text)
        return false;
    const std::u32string chars = utf8::decode(*text);
    const doc::edit::Range range = doc::edit::word_at(*text, position);
    rich::ContextTarget target;
    target.word = utf8::encode(std::u32string_view(chars).substr(range.start, range.end - range.start));
    target.story = story;
    target.range = range;
    target.misspelled = m_speller && !target.word.empty() && !m_speller->misspelled(target.word).empty();
    editor.set_context(std::move(target));
    return true;
}

std::optional<BodyView::Place> BodyView::caret_place(rich::RichEditor& editor, const layout::DocumentLayout& layout) {
    if (m_block_caret)
        return Place{m_block_caret->page, m_block_caret->top, m_block_caret->bottom};
    if (!m_story || !m_focused)
        return std::nullopt;
    const CaretMap& map = map_of(editor, layout, *m_story);
    const auto line = map.line_of(m_state.caret);
    if (!line)
        return std::nullopt;
    const CaretLine& l = map.lines()[*line];
    return Place{l.page, l.top, l.bottom};
}

} // namespace app::editor::story
