// The commands that put new content in: text, links, atoms, notes, blocks
// and pictures; the table commands; the picture and column handles' edits.
#include <algorithm>

#include "app/editor/rich/rich_editor.hpp"
#include "core/document/image_probe.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::rich {
namespace {

// The floor also keeps the range resize_image clamps to in order, since its lower end is 1.
constexpr float min_column_points = 36.0f;
// A picture 400 pixels wide is 300 points wide before it is fitted to the page.
constexpr float points_per_pixel = 0.75f;

} // namespace

// Replaces the selection, or inserts at the caret when the selection is empty. The caret moves
// behind the new text only when change_caret_story reports that the edit went in.
void RichEditor::insert_text(std::string_view text) {
    if (!m_caret)
        return;
    // Read before the edit: a pending style counts only while the caret still stands at the place
    // it was set for.
    const doc::RunStyle style = selection_style();
    std::size_t after = m_selection.start;
    const doc::edit::Range selection = m_selection;
    if (change_caret_story([&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
            after = doc::edit::replace(paragraphs, selection.start, selection.end, text, style, &splices);
        }))
        request_select(*m_caret, {after, after});
}

// A blank address does nothing. With no text and a selection, the selected characters stay and
// only their link changes; in the other cases the shown text replaces the selection.
void RichEditor::insert_link(std::string_view text, std::string_view address) {
    const std::string trimmed(core::text::utf8::trim_white_space(address));
    if (trimmed.empty())
        return;
    const doc::Symbol target(trimmed);
    if (text.empty() && !m_selection.empty()) {
        change_runs(doc::edit::change::Link{target});
        return;
    }
    if (!m_caret)
        return;
    // Empty text gets this far only with an empty selection, so the address never overwrites
    // selected text.
    const std::string shown = text.empty() ? trimmed : std::string(text);
    doc::RunStyle style = selection_style();
    // The link is reset and not just left unset, because the caret may already stand inside
    // another link whose style was picked up.
    const doc::RunStyle after_style = [&] {
        doc::RunStyle plain = style;
        plain.link.reset();
        return plain;
    }();
    style.link = target;
    const doc::edit::Range selection = m_selection;
    std::size_t after = selection.start;
    if (!change_caret_story([&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
            after = doc::edit::replace(paragraphs, selection.start, selection.end, shown, style, &splices);
        }))
        return;
    // What is typed right after the link is not part of it.
    m_typing = PendingStyle{*m_caret, after, after_style};
    // The selection has to collapse to the same position as the pending style, or pending_applies
    // turns it down and typing goes on inside the link.
    request_select(*m_caret, {after, after});
}

// The selection is deleted first, and the atom then goes in at its start, a position the deletion
// does not shift. The run is moved into the document, so the edit can be made only once.
void RichEditor::insert_atom(doc::Run run) {
    if (!m_caret)
        return;
    const doc::edit::Range selection = m_selection;
    std::size_t after = selection.start;
    if (change_caret_story([&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
            doc::edit::delete_range(paragraphs, selection.start, selection.end, &splices);
            after = doc::edit::insert_atom(paragraphs, selection.start, std::move(run));
        }))
        request_select(*m_caret, {after, after});
}

// Puts the mark at the end of the selection, which is kept, and moves the caret into the new note.
// The note is appended before its mark, because the mark refers to it by index; if the mark finds
// no place, the note is taken off again.
void RichEditor::insert_footnote() {
    // Notes do not nest.
    if (!m_caret || std::holds_alternative<story::Note>(*m_caret))
        return;
    // Taken before the note is added, so that the step's earlier state has neither the note nor
    // its mark.
    Snapshot before = snapshot_state();
    const std::size_t n = m_document.notes.size();
    // One empty paragraph gives the caret a line to stand on at position 0.
    m_document.notes.push_back(doc::Note{{doc::Paragraph{}}, std::nullopt});
    const std::size_t at = m_selection.end;
    if (!edit_story(*m_caret,
                    [&](auto& paragraphs, auto&) { doc::edit::insert_atom(paragraphs, at, doc::Run::note_atom(n)); })) {
        m_document.notes.pop_back();
        return;
    }
    m_history.record_with(kind_other, [&] { return std::move(before); });
    ++m_edits;
    m_editing_note = n;
    m_caret = story::Note{n};
    request_select(*m_caret, {0, 0});
}

void RichEditor::insert_block(doc::Block block) { put_block(std::move(block)); }

// Splits the caret's body flow at the end of the selection and sets the block between the halves.
// Returns the block's index, or nothing when the caret is not in a body flow or that flow is gone.
std::optional<std::size_t> RichEditor::put_block(doc::Block block) {
    const auto* body = m_caret ? std::get_if<story::Body>(&*m_caret) : nullptr;
    if (!body)
        return std::nullopt;
    const std::size_t s = body->start;
    Snapshot before = snapshot_state();
    const std::size_t at = m_selection.end;
    std::size_t k = 0;
    if (!edit_story(*body, [&](auto& paragraphs, auto& splices) { k = doc::edit::split_at(paragraphs, at, &splices); }))
        return std::nullopt;
    // split_at counts within the flow, and s turns that into a block index: a flow starting at
    // block 4 with a split at 1 gives 5. The bound keeps the insertion inside the list.
    const std::size_t index = std::min(s + k, m_document.blocks.size());
    m_history.record_with(kind_other, [&] { return std::move(before); });
    // edit_story has moved the section ends only for the split; the block itself is one more
    // insertion.
    m_document.move_section_ends({index, 0, 1});
    m_document.blocks.insert(m_document.blocks.begin() + std::ptrdiff_t(index), std::move(block));
    ensure_editable();
    ++m_edits;
    // The caret goes to the start of the paragraph after the block, in the
    // flow that holds it (a picture's paragraph joins the flow around it).
    const auto& blocks = m_document.blocks;
    // A body story is named by the first block of its flow, so the walk goes back to that block
    // and adds up the lengths passed, plus one for each paragraph break. With paragraphs of 3 and
    // 1 characters in front, the position is 4 + 2 = 6.
    if (index + 1 < blocks.size() && doc::edit::is_text_paragraph(blocks[index + 1])) {
        std::size_t start = index + 1, position = 0;
        while (start > 0 && doc::edit::is_text_paragraph(blocks[start - 1]))
            position += std::get<doc::Paragraph>(blocks[--start]).char_len() + 1;
        m_caret = story::Body{start};
        request_select(*m_caret, {position, position});
    }
    return index;
}

// The width between the side margins, in points: a page of 612 with margins of 72 leaves 468.
// Margins that take up nearly the whole page give the floor instead of a tiny or negative width.
float RichEditor::available_width() const {
    const auto& page = m_document.section.page;
    return std::max(page.width - page.margin_left - page.margin_right, min_column_points);
}

// Shrinks a picture to the available width but never enlarges it. 1600 by 800 pixels is 1200 by
// 600 points; with 468 available the scale is 0.39 and the picture becomes 468 by 234.
void RichEditor::insert_image(doc::Bytes data, std::string media_type) {
    if (!m_caret || !std::holds_alternative<story::Body>(*m_caret))
        return;
    // Probed before the bytes are moved away below. Zero sides are refused because the scale
    // divides by the width, and the pixel count is taken in 64 bits because 65536 by 65536 would
    // wrap to 0 in 32.
    const auto extent = doc::probe_image(data);
    // A header claiming more pixels than the cap is refused before anything is decoded.
    if (!extent || extent->width == 0 || extent->height == 0 ||
        std::uint64_t(extent->width) * extent->height > max_picture_pixels)
        return;
    const float width = float(extent->width) * points_per_pixel;
    const float height = float(extent->height) * points_per_pixel;
    const float scale = std::min(available_width() / width, 1.0f);
    doc::Image image;
    image.data = doc::SharedBytes(std::move(data));
    image.media_type = std::move(media_type);
    image.width = width * scale;
    image.height = height * scale;
    // The run refers to its picture by this index, so the image has to be the last entry until
    // put_block succeeds; on failure pop_back removes exactly this one.
    const std::size_t n = m_document.images.size();
    m_document.images.push_back(std::move(image));
    doc::Paragraph picture;
    picture.runs.push_back(doc::Run::image_atom(n));
    picture.format.align = doc::Align::Center;
    if (auto index = put_block(std::move(picture)))
        m_selected_picture = PictureAt{*index, 0};
    else
        m_document.images.pop_back();
}

// The operations are: 1 row below, 2 column before, 3 column after, 4 delete row, 5 delete column,
// 6 delete the table, 7 merge with the cell to the right, 8 split the cell; any other number adds
// a row above. Deleting, merging and splitting can be refused by the table, and then no step is
// recorded and the caret stays.
void RichEditor::table_command(std::uint8_t operation) {
    const auto* cell = m_caret ? std::get_if<story::Cell>(&*m_caret) : nullptr;
    if (!cell || cell->block >= m_document.blocks.size() ||
        !std::holds_alternative<doc::Table>(m_document.blocks[cell->block]))
        return;
    Snapshot before = snapshot_state();
    // A copy, because done assigns m_caret, which the cell pointer looks into.
    const story::Cell at = *cell;
    auto& table = std::get<doc::Table>(m_document.blocks[at.block]);
    const std::size_t r = at.row, c = at.cell;
    // Columns are inserted and deleted by grid column, which differs from the cell's index once a
    // cell to its left spans several: after one two columns wide, cell 1 stands at column 2.
    const std::size_t g = r < table.rows.size() ? table.rows[r].column_of(c) : c;
    // Finishes a successful operation. It moves the snapshot into the history, so it may run only
    // once for each command.
    auto done = [&](std::size_t row, std::size_t cell_index) {
        m_history.record_with(kind_other, [&] { return std::move(before); });
        ++m_edits;
        m_caret = story::Cell{at.block, row, cell_index};
        request_select(*m_caret, {0, 0});
    };
    switch (operation) {
    case 1: table.insert_row(r + 1); return done(r, c);
    // The new column pushes the caret's cell one to the right; c + 1 stays with the same cell, as
    // r + 1 does when a row is added above.
    case 2: table.insert_column(g); return done(r, c + 1);
    case 3: table.insert_column(g + 1); return done(r, c);
    // The caret goes to the first cell of the row above; from row 0 it stays at row 0, as r - 1
    // would wrap.
    case 4: if (table.delete_row(r)) done(r == 0 ? 0 : r - 1, 0); return;
    case 5: if (table.delete_column(g)) done(r, c == 0 ? 0 : c - 1); return;
    case 6:
        // One block goes, so the section ends behind it move back by one.
        m_document.move_section_ends({at.block, 1, 0});
        m_document.blocks.erase(m_document.blocks.begin() + std::ptrdiff_t(at.block));
        ensure_editable();
        m_history.record_with(kind_other, [&] { return std::move(before); });
        ++m_edits;
        // The cell it named went with the table.
        m_caret.reset();
        return;
    case 7: if (table.merge_right(r, c)) done(r, c); return;
    case 8: if (table.split(r, c)) done(r, c); return;
    default: table.insert_row(r); return done(r + 1, c);
    }
}

// ---- Pictures and columns ----

std::optional<std::size_t> RichEditor::picture_image(const PictureAt& at) const {
    // A kept PictureAt can outlive its block or run, so each part is checked before it is used.
    if (at.block >= m_document.blocks.size())
        return std::nullopt;
    const auto* paragraph = std::get_if<doc::Paragraph>(&m_document.blocks[at.block]);
    if (!paragraph || at.run >= paragraph->runs.size())
        return std::nullopt;
    return paragraph->runs[at.run].image;
}

// Returns false when there was nothing to delete, including a selection whose picture is already
// gone.
bool RichEditor::delete_selected_picture() {
    if (!takes_edits() || !m_selected_picture || !picture_image(*m_selected_picture))
        return false;
    const PictureAt at = *std::exchange(m_selected_picture, std::nullopt);
    record(kind_other);
    // Only the run is erased. The entry in images stays, since removing it would shift the indexes
    // other runs hold.
    auto& runs = std::get<doc::Paragraph>(m_document.blocks[at.block]).runs;
    runs.erase(runs.begin() + std::ptrdiff_t(at.run));
    ensure_editable();
    ++m_edits;
    return true;
}

// Keeps the state from before the drag. A second call during the same drag leaves the first
// snapshot in place, so the whole drag becomes one step; the resize methods do nothing without it.
void RichEditor::begin_drag() {
    if (takes_edits() && !m_drag_before)
        m_drag_before = snapshot_state();
}

void RichEditor::end_drag() {
    if (!m_drag_before)
        return;
    // Taken out and cleared first, so the drag is over whether or not a step is recorded.
    Snapshot before = std::move(*m_drag_before);
    m_drag_before.reset();
    // A drag that ends where it began leaves no step behind.
    if (!before.holds(m_document))
        m_history.record_with(kind_other, [&] { return std::move(before); });
}

// Keeps the proportions: a picture of 200 by 100 dragged to 300 becomes 300 by 150, if the page
// has that width.
void RichEditor::resize_image(std::size_t image, float width) {
    if (!m_drag_before || image >= m_document.images.size())
        return;
    auto& picture = m_document.images[image];
    // The lower bound stops a width of zero from dividing by zero.
    const float aspect = picture.height / std::max(picture.width, 1.1920929e-7f);
    const float clamped = std::clamp(width, 1.0f, available_width());
    if (clamped == picture.width && clamped * aspect == picture.height)
        return;
    picture.width = clamped;
    picture.height = clamped * aspect;
    ++m_edits;
}

void RichEditor::resize_column(std::size_t block, std::size_t column, float width) {
    if (!m_drag_before || block >= m_document.blocks.size())
        return;
    auto* table = std::get_if<doc::Table>(&m_document.blocks[block]);
    if (!table)
        return;
    // Compared afterwards so that a drag held against a limit does not count as an edit.
    const auto widths = table->widths;
    table->set_width(column, width, available_width());
    if (table->widths != widths)
        ++m_edits;
}

} // namespace app::editor::rich
