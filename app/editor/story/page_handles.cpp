// Pictures and table columns on the shown pages: picking a picture, its
// corner handles, Delete, the column boundaries' drag, and the broken-picture
// glyph. Geometry comes from the page model the pages were painted from.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <imgui.h>

#include "app/editor/story/paged_view.hpp"
#include "app/ui/keys.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::story {
namespace {

namespace typeset = core::typeset;
namespace doc = core::document;

constexpr ImU32 accent = IM_COL32(37, 99, 235, 255);
constexpr ImU32 muted = IM_COL32(138, 147, 160, 255);
constexpr float handle_half = 4;     // px around a corner
constexpr float column_half = 3;     // px either side of a boundary
constexpr float min_dragged = 8;     // px
constexpr float cell_pad_points = 4; // reaches the row's border above the first line and below the last
constexpr const char* broken_glyph = "\uE2CA";

// The run of `paragraph` that holds character `offset`.
std::optional<std::size_t> run_at(const doc::Paragraph& paragraph, std::size_t offset) {
    std::size_t at = 0;
    for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
        const std::size_t length = paragraph.runs[r].char_len();
        // An empty run can never hold the offset: with lengths 3, 0 and 2, offset 3 is in run 2.
        // An offset at the paragraph's end belongs to no run.
        if (offset < at + length)
            return r;
        at += length;
    }
    return std::nullopt;
}

// The right and bottom edges are outside, so boxes that touch never both contain a point.
bool inside(ImVec2 p, ImVec2 min, ImVec2 max) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

// Top-left, top-right, bottom-left, bottom-right.
std::array<ImVec2, 4> corners(const PagedStories::PictureBox& box) {
    // handle_pointer relies on this order: corners 0 and 2 are the left ones.
    return {box.min, ImVec2(box.max.x, box.min.y), ImVec2(box.min.x, box.max.y), box.max};
}

} // namespace

// Boxes are in screen pixels: page points times the shown page's scale `k`, plus its corner.
// Painting and pointer handling both use them, so the outline and the area that reacts agree.
std::vector<PagedStories::PictureBox> PagedStories::picture_boxes(const rich::RichEditor& editor) const {
    std::vector<PictureBox> out;
    const auto& document = editor.document();
    for (const auto& shown : m_shown) {
        if (shown.index >= layout().count())
            continue;
        for (const auto& mark : layout()[shown.index].marks) {
            const auto* picture = std::get_if<typeset::Picture>(&mark);
            // Only pictures in body paragraphs get a box; those in table cells, notes and bands
            // cannot be picked here.
            if (!picture || picture->source.story != typeset::Source::Story::Body ||
                picture->source.row != typeset::Source::none || picture->source.block >= document.blocks.size())
                continue;
            const auto* paragraph = std::get_if<doc::Paragraph>(&document.blocks[picture->source.block]);
            const auto run = paragraph ? run_at(*paragraph, picture->source.begin) : std::nullopt;
            // The page model may be older than the document. The run found at the offset must
            // still hold the same image, or the box would address a different run.
            if (!run || paragraph->runs[*run].image != picture->image)
                continue;
            PictureBox box;
            box.at = {picture->source.block, *run};
            box.image = picture->image;
            box.min = ImVec2(shown.x + picture->x * shown.k, shown.y + picture->y * shown.k);
            box.max = ImVec2(box.min.x + picture->width * shown.k, box.min.y + picture->height * shown.k);
            box.k = shown.k;
            const float stored = picture->image < document.images.size() ? document.images[picture->image].width : 0;
            box.fit = stored > 0 ? std::clamp(picture->width / stored, 1.1920929e-7f, 1.0f) : 1.0f;
            out.push_back(box);
        }
    }
    return out;
}

std::vector<PagedStories::ColumnEdge> PagedStories::column_edges(const rich::RichEditor& editor) const {
    std::vector<ColumnEdge> out;
    const auto& blocks = editor.document().blocks;
    for (const auto& shown : m_shown) {
        if (shown.index >= layout().count())
            continue;
        const auto& page = layout()[shown.index];
        // Each table's extent on this page, from its cells' lines.
        std::map<std::size_t, std::pair<float, float>> tables;
        for (const auto& line : page.lines) {
            if (line.source.story != typeset::Source::Story::Body || line.source.row == typeset::Source::none)
                continue;
            // The first line of a table sets its extent and later ones widen it, so a table split
            // over pages gets a separate extent on each.
            auto [it, fresh] = tables.try_emplace(line.source.block, line.top, line.bottom);
            if (!fresh)
                it->second = {std::min(it->second.first, line.top), std::max(it->second.second, line.bottom)};
        }
        for (const auto& [block, extent] : tables) {
            const auto* table = block < blocks.size() ? std::get_if<doc::Table>(&blocks[block]) : nullptr;
            if (!table)
                continue;
            const auto widths = table->column_widths(page.content_width);
            float x = page.content_left;
            // Edge i is the right side of column i, and the table's outer right side gets none.
            // With the content starting at 72 and widths 100, 150 and 200, the edges are at 172
            // and 322.
            for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
                x += widths[i];
                ColumnEdge edge;
                edge.block = block;
                edge.column = i;
                edge.x = shown.x + x * shown.k;
                edge.top = shown.y + (extent.first - cell_pad_points) * shown.k;
                edge.bottom = shown.y + (extent.second + cell_pad_points) * shown.k;
                // Kept in pixels like the pointer; the drag divides by `k` to get back to points.
                edge.width = widths[i] * shown.k;
                edge.k = shown.k;
                out.push_back(edge);
            }
        }
    }
    return out;
}

// Returns true when the pointer is taken. A running drag comes first, then the selected picture's
// handles, the column edges, and last the pictures themselves.
bool PagedStories::handle_pointer(rich::RichEditor& editor, bool hovered) {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 pointer = io.MousePos;
    // Checked before `hovered`, so a drag goes on when the pointer leaves the pages and still ends
    // when the button is released outside them.
    if (m_picture_drag || m_column_drag) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            if (m_picture_drag) {
                const auto& d = *m_picture_drag;
                // Pulling a left corner to the left widens the picture: from start 100 to pointer
                // 80 the delta is +20. Only the horizontal movement counts.
                const float delta = (pointer.x - d.start_x) * (d.left ? -1.0f : 1.0f);
                // The stored width becomes the width dragged to: a picture the
                // column shrank is shown whole once it fits, so the fit factor
                // of the drag's start no longer applies.
                const float shown = std::max(d.start_width + delta, min_dragged);
                // Back from pixels to page points: a width of 300 pulled 30 px outward at scale
                // 1.5 is stored as 220.
                editor.resize_image(d.image, shown / d.k);
                ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
            } else {
                const auto& d = *m_column_drag;
                // The width comes from the values at the press, not from the last frame, so no
                // error builds up during the drag.
                editor.resize_column(d.block, d.column, (d.start_width + pointer.x - d.start_x) / d.k);
                ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
            }
        } else {
            // Closes the begin_drag of the press; resetting both drags lets the next frame handle
            // hovering again.
            editor.end_drag();
            m_picture_drag.reset();
            m_column_drag.reset();
        }
        return true;
    }
    if (!hovered)
        return false;
    const bool press = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const auto boxes = picture_boxes(editor);
    // Handles and column edges exist only while edits are accepted; picking a picture further down
    // works without that.
    if (editor.takes_edits()) {
        if (const auto& selected = editor.selected_picture()) {
            for (const auto& box : boxes) {
                if (box.at != *selected)
                    continue;
                const auto points = corners(box);
                for (std::size_t corner = 0; corner < points.size(); ++corner) {
                    const ImVec2 c = points[corner];
                    // Half of each handle lies outside the picture, so this test must precede the
                    // one on the boxes; a press there would otherwise let the picture go.
                    if (!inside(pointer, ImVec2(c.x - handle_half, c.y - handle_half),
                                ImVec2(c.x + handle_half, c.y + handle_half)))
                        continue;
                    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
                    if (press) {
                        editor.begin_drag();
                        // Records where the drag began, in pixels, with the page's scale; resizing
                        // itself starts with the next call.
                        m_picture_drag = PictureDrag{box.image, box.max.x - box.min.x, pointer.x, box.k,
                                                     corner == 0 || corner == 2};
                    }
                    return true;
                }
            }
        }
        for (const auto& edge : column_edges(editor)) {
            if (!inside(pointer, ImVec2(edge.x - column_half, edge.top), ImVec2(edge.x + column_half, edge.bottom)))
                continue;
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
            // Hovering an edge only changes the cursor. Leaving the loop then reaches the test for
            // a press below, which returns false.
            if (!press)
                break;
            editor.begin_drag();
            m_column_drag = ColumnDrag{edge.block, edge.column, edge.width, pointer.x, edge.k};
            return true;
        }
    }
    if (!press)
        return false;
    for (const auto& box : boxes) {
        if (inside(pointer, box.min, box.max)) {
            editor.select_picture(box.at);
            // picture_keys ignores Delete while the view has focus, so the selection must take the
            // focus away from the text.
            m_view.blur();
            return true;
        }
    }
    // A press anywhere else lets the picture go.
    editor.select_picture(std::nullopt);
    return false;
}

// Either key removes the picture, but only without modifiers.
void PagedStories::picture_keys(rich::RichEditor& editor, ui::KeyEvents& keys) {
    // Only while no widget has the keyboard: keys typed into a story are the story's.
    if (!editor.selected_picture() || m_view.focused() || ImGui::GetIO().WantTextInput)
        return;
    if (keys.take_combination(ui::Key::Delete, ui::Mods::None) ||
        keys.take_combination(ui::Key::Backspace, ui::Mods::None))
        editor.delete_selected_picture();
}

void PagedStories::paint_pictures(ui::Ui& ui, ImDrawList& list, const rich::RichEditor& editor) {
    const auto& document = editor.document();
    // The broken-picture glyph where a picture failed to decode.
    for (const auto& shown : m_shown) {
        for (const auto& mark : layout()[shown.index].marks) {
            const auto* picture = std::get_if<typeset::Picture>(&mark);
            if (!picture)
                continue;
            // An image index past the document's list counts as broken too, and testing it first
            // keeps the texture lookup within the list.
            const bool broken = picture->image >= document.images.size() ||
                                m_textures->state(document.images[picture->image].data) ==
                                    PictureTextures::State::Failed;
            if (!broken)
                continue;
            // Rounded to whole pixels: at zoom 1.1, 26.4 becomes 26.
            const float size = std::round(24 * m_zoom);
            ui.fonts().add_text(broken_glyph);
            // Without a font the glyph is left out for this frame.
            if (ImFont* font = ui.font(ui::Family::Proportional, size))
                list.AddText(font, size, ImVec2(shown.x + picture->x * shown.k, shown.y + picture->y * shown.k), muted,
                             broken_glyph);
        }
    }
    if (!editor.selected_picture() || !editor.takes_edits())
        return;
    for (const auto& box : picture_boxes(editor)) {
        // Compares block and run, so another place showing the same image is not outlined.
        if (box.at != *editor.selected_picture())
            continue;
        list.AddRect(ImVec2(box.min.x - 1, box.min.y - 1), ImVec2(box.max.x + 1, box.max.y + 1), accent);
        for (const ImVec2 c : corners(box)) {
            // The same half size as in handle_pointer, so the squares drawn are the squares that
            // react.
            const ImVec2 a(c.x - handle_half, c.y - handle_half), b(c.x + handle_half, c.y + handle_half);
            list.AddRectFilled(a, b, IM_COL32(255, 255, 255, 255), 1);
            list.AddRect(a, b, accent, 1);
        }
    }
}

} // namespace app::editor::story

namespace app::editor::story {

// Paints the search hits of one page over its lines. The hits are first sorted into a table by
// paragraph, kept until the search changes, so each page needs only one lookup per line.
void PagedStories::paint_hits(ImDrawList& list, const rich::RichEditor& editor, const ShownPage& shown) {
    namespace typeset = core::typeset;
    const auto& search = editor.search_state();
    if (search.hits.empty())
        return;
    // Where each hit's paragraph is printed, found once per search.
    if (!m_hit_marks || m_hit_marks->searched_at != search.searched_at || m_hit_marks->count != search.hits.size() ||
        m_hit_marks->query != search.query) {
        HitMarks marks{search.searched_at, search.hits.size(), search.query, {}};
        std::optional<StoryId> story;
        std::vector<core::document::Paragraph> paragraphs;
        for (std::size_t i = 0; i < search.hits.size(); ++i) {
            const auto& hit = search.hits[i];
            // Consecutive hits in one story share the fetched paragraphs; the empty optional
            // differs from the first hit's story, so the first pass fetches.
            if (hit.story != story) {
                story = hit.story;
                paragraphs = editor.story_paragraphs(hit.story).value_or(std::vector<core::document::Paragraph>{});
            }
            const auto start = core::document::edit::locate(paragraphs, hit.range.start);
            const auto end = core::document::edit::locate(paragraphs, hit.range.end);
            // A hit across paragraphs is marked in its first one, to that paragraph's end.
            const std::size_t stop = end.paragraph == start.paragraph ? end.offset : SIZE_MAX;
            typeset::Source key;
            key.paragraph = start.paragraph;
            if (const auto* body = std::get_if<Body>(&hit.story)) {
                // In a body flow each paragraph is a block of its own: paragraph 2 of a flow
                // starting at block 5 is block 7, with paragraph index 0.
                key.block = body->start + start.paragraph, key.paragraph = 0;
            } else if (const auto* cell = std::get_if<Cell>(&hit.story)) {
                key.block = cell->block, key.row = cell->row, key.cell = cell->cell;
            } else if (const auto* note = std::get_if<Note>(&hit.story)) {
                key.story = typeset::Source::Story::Note, key.block = note->index;
            } else {
                // Hits in headers and footers get no mark on the page.
                continue;
            }
            // The key must list the same fields in the same order as the lookup below. The hit's
            // index goes along so that painting can recognise the current one.
            marks.by_paragraph[{int(key.story), key.block, key.row, key.cell, key.paragraph}].push_back(
                {start.offset, stop, i});
        }
        m_hit_marks = std::move(marks);
    }
    const auto& page = layout()[shown.index];
    for (std::size_t l = 0; l < page.lines.size(); ++l) {
        const auto& line = page.lines[l];
        const auto& s = line.source;
        auto found = m_hit_marks->by_paragraph.find({int(s.story), s.block, s.row, s.cell, s.paragraph});
        if (found == m_hit_marks->by_paragraph.end())
            continue;
        // Base 0 gives paragraph offsets, the unit in which the hits are stored.
        const CaretLine caret = caret_line(page, shown.index, line, 0);
        for (const auto& [begin, end, index] : found->second) {
            const std::size_t a = std::max(begin, caret.start), b = std::min(end, caret.end);
            if (a >= b)
                continue;
            const float x0 = caret.x_of(a), x1 = caret.x_of(b);
            const ImU32 colour = index == search.current ? IM_COL32(245, 158, 12, 176) : IM_COL32(250, 205, 20, 102);
            // In right-to-left text the later position can lie further left, so the two x values
            // are put in order first.
            list.AddRectFilled(ImVec2(shown.x + std::min(x0, x1) * shown.k, shown.y + line.top * shown.k),
                               ImVec2(shown.x + std::max(x0, x1) * shown.k, shown.y + line.bottom * shown.k), colour);
        }
    }
}

} // namespace app::editor::story
