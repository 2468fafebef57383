/*
 * Lays out and edits plain text a few thousand characters at a time, so the work follows the rows
 * in view. Each hard line starts with an estimated height, is cut into pieces when first reached,
 * and each piece is typeset once, its real height then replacing the estimate. Every frame replays
 * the text's splices onto the line list, takes input, replays again, scrolls to the caret or a
 * reveal, then lays out and paints what shows. Cutting, laying and splicing empty the cached line
 * tops, so a height read before one of them may be stale after it. The rows painted are remembered
 * so that screen rectangles can be asked for between frames.
 */
#include "app/editor/plain/plain_view.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "app/editor/layout/page_painter.hpp"
#include "app/editor/page/page_grid.hpp"
#include "app/editor/story/edit_keys.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/ui.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::plain {
namespace {

namespace doc = core::document;
namespace typeset = core::typeset;
namespace utf8 = core::text::utf8;
using ui::Key;
using ui::Mods;

// Counted in characters, not bytes. cut looks for a space to break after only past three quarters
// of this, from character 1537 on.
constexpr std::size_t piece_chars = 2048;
constexpr ImU32 selection_colour = IM_COL32(56, 117, 215, 80);
// Wide enough that a piece without wrapping is one row.
constexpr float unbounded = 1e6f;

// Spacing before and after is zeroed because the pieces of one line are stacked directly on each
// other, and any gap would show in the middle of the line. The size goes in as points, and lay
// scales the rows back to pixels by the same factor.
doc::Paragraph paragraph_of(std::string_view text, const ViewLook& look) {
    doc::Paragraph paragraph = doc::Paragraph::plain(text);
    paragraph.format.space_before = 0;
    paragraph.format.space_after = 0;
    paragraph.format.line_spacing = 1;
    for (auto& run : paragraph.runs) {
        run.style.font = look.monospace ? "Noto Sans Mono" : "Noto Sans";
        run.style.size = look.font_px / page::px_per_point;
        run.style.color = look.colour;
    }
    return paragraph;
}

} // namespace

// A null catalog is accepted, and lay then uses the shared one. Only the pointer is kept, so a
// catalog given here must outlive the view.
PlainView::PlainView(const core::fonts::FontCatalog* catalog, fonts::GlyphAtlas::Limits atlas)
    : m_catalog(catalog), m_atlas(atlas) {}

// Forgets every cut and layout and starts again from estimates. The look, the wrap width and the
// row pitch must be set before this, since estimate reads all three.
void PlainView::reset(const PlainText& text) {
    m_lines.assign(text.lines().line_count(), Line{});
    for (std::size_t l = 0; l < m_lines.size(); ++l)
        m_lines[l].height = estimate(text.lines().line_chars(l));
    m_tops.clear();
    m_widest = 0;
}

// Without wrapping a piece is one row, so rows are pieces rounded up: 5000 characters give (5000 +
// 2047) / 2048 = 3, and an empty line still gives 1.
float PlainView::estimate(std::size_t chars) const {
    if (!m_look.wrap)
        return m_pitch * static_cast<float>(std::max<std::size_t>(1, (chars + piece_chars - 1) / piece_chars));
    // An average advance stands in for measuring. With 14 px monospace it is 8.4 px, so 200
    // characters take 1680 px, and at a width of 600 that is 2.8, rounded up to 3 rows. An empty
    // line counts as one row.
    const float advance = m_look.font_px * (m_look.monospace ? 0.6f : 0.5f);
    const float rows = std::max(1.0f, std::ceil(static_cast<float>(chars) * advance / std::max(m_width, 1.0f)));
    return rows * m_pitch;
}

// Brings the line list into step with the text. Lines outside a splice keep their pieces and
// layouts, while added ones come in uncut with an estimated height. It must run after any edit and
// before lines are looked up by index or offset, which is why show calls it on both sides of input
// and input calls it before each key.
void PlainView::apply(PlainText& text) {
    for (const auto& splice : text.take_splices()) {
        // The whole text was replaced, so there are no lines to keep and the list is simply
        // rebuilt at the new size.
        if (splice.line == 0 && splice.removed == m_lines.size()) {
            m_lines.clear();
            m_lines.resize(splice.added);
        } else {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(splice.line),
                          m_lines.begin() + static_cast<std::ptrdiff_t>(splice.line + splice.removed));
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(splice.line), splice.added, Line{});
        }
        for (std::size_t l = splice.line; l < splice.line + splice.added && l < m_lines.size(); ++l)
            m_lines[l].height = estimate(text.lines().line_chars(l));
        m_tops.clear();
    }
    // If the replayed splices do not add up to the text's line count, the indexes cannot be relied
    // on, so everything is built again.
    if (m_lines.size() != text.lines().line_count())
        reset(text);
    m_revision = text.revision();
    const std::size_t count = text.char_count();
    // The text may now be shorter than where the caret or anchor stood, so both are held to its
    // end.
    m_state.anchor = std::min(m_state.anchor, count);
    m_state.caret = std::min(m_state.caret, count);
}

// Holds one entry more than there are lines, the last being the total height: heights 19, 38 and
// 19 give 0, 19, 57 and 76. An emptied list can never have that size, so clearing it is enough to
// have it rebuilt on the next call. The reference returned shows an empty list once cut or lay has
// cleared it, so call again after either.
const std::vector<double>& PlainView::tops() {
    if (m_tops.size() != m_lines.size() + 1) {
        m_tops.resize(m_lines.size() + 1);
        double y = 0;
        for (std::size_t l = 0; l < m_lines.size(); ++l) {
            m_tops[l] = y;
            y += m_lines[l].height;
        }
        m_tops.back() = y;
    }
    return m_tops;
}

// Does nothing for a line already cut, so callers may ask freely. With a space as its 2000th
// character, and no later one among the first 2048, a line of 5000 gets a first piece of
// characters 0 to 2000.
void PlainView::cut(const PlainText& text, std::size_t line) {
    Line& entry = m_lines[line];
    if (!entry.pieces.empty())
        return;
    const std::string_view bytes = text.lines().line_text(line);
    std::size_t byte = 0, chars = 0;
    // Runs at least once, so an empty line gets one empty piece and every cut line has a piece 0
    // to index.
    do {
        Piece piece;
        piece.begin = chars, piece.byte_begin = byte;
        // Up to piece_chars characters, ending after the last space of its last quarter.
        std::size_t at = byte, n = 0, space_at = 0, space_n = 0;
        while (at < bytes.size() && n < piece_chars) {
            const char c = bytes[at];
            ++at, ++n;
            // Steps over the rest of a multi-byte character, so a piece cannot end inside one and
            // n counts whole characters.
            while (at < bytes.size() && utf8::is_continuation(bytes[at]))
                ++at;
            if ((c == ' ' || c == '\t') && n > piece_chars * 3 / 4)
                space_at = at, space_n = n;
        }
        // The break after a space is used only when text remains. The last piece runs to the
        // line's end whatever spaces it holds.
        if (at < bytes.size() && space_n > 0)
            at = space_at, n = space_n;
        piece.byte_end = at, piece.end = chars + n;
        piece.height = estimate(n);
        byte = at, chars += n;
        entry.pieces.push_back(std::move(piece));
    } while (byte < bytes.size());
    // The line's height becomes the sum of its pieces, which can differ from the estimate for the
    // whole line because each piece rounds up to full rows.
    entry.height = 0;
    for (const auto& piece : entry.pieces)
        entry.height += piece.height;
    m_tops.clear();
}

// Typesets one piece the first time it is needed; a piece that has a flow is left as it is. The
// piece's height, its line's height and the cached tops change here, so positions below it worked
// out earlier no longer hold.
void PlainView::lay(const PlainText& text, std::size_t line, std::size_t index) {
    cut(text, line);
    Piece& piece = m_lines[line].pieces[index];
    if (piece.flow)
        return;
    const std::string_view bytes =
        text.lines().line_text(line).substr(piece.byte_begin, piece.byte_end - piece.byte_begin);
    static const doc::Document context;
    const auto& catalog = m_catalog ? *m_catalog : core::fonts::FontCatalog::shared();
    // The piece's first character counted from the start of the text, as the look's paragraph
    // callback expects, not from the start of the line.
    const std::size_t first = text.lines().line_char(line) + piece.begin;
    doc::Paragraph paragraph = m_look.paragraph ? m_look.paragraph(line, first, bytes) : paragraph_of(bytes, m_look);
    auto flow = std::make_shared<layout::Flow>(layout::layout_flow({std::move(paragraph)},
                                                                   m_look.wrap ? m_width : unbounded, {}, std::nullopt,
                                                                   context, catalog, m_faces));
    ++m_laid;
    const float k = page::px_per_point;
    piece.carets.clear();
    for (const auto& placed : flow->laid.lines) {
        if (placed.source.story != typeset::Source::Story::Body)
            continue;
        // Scales the row from the typesetter's points to pixels. Character positions stay relative
        // to the piece, so an edit to an earlier line leaves them valid.
        story::CaretLine caret = story::caret_line(flow->laid, 0, placed, 0).transformed(k, 0, 0);
        m_widest = std::max(m_widest, placed.right * k);
        piece.carets.push_back(std::move(caret));
    }
    // A piece of exactly one row gives a true row height, which replaces the guess made from the
    // font size. Later estimates use it; those already made stay until their lines are cut, laid
    // or spliced.
    if (m_pitch <= 0 || (piece.carets.size() == 1 && !piece.carets.empty()))
        if (!piece.carets.empty())
            m_pitch = piece.carets.front().bottom - piece.carets.front().top;
    // The typesetter's room above a paragraph's first line is not the field's: rows start at the top.
    piece.shift = piece.carets.empty() ? 0 : piece.carets.front().top;
    // Rows are now measured from the piece's own top. The same shift is taken off again when the
    // flow is painted, or glyphs and caret would part.
    for (auto& caret : piece.carets)
        caret.top -= piece.shift, caret.bottom -= piece.shift;
    const float height = std::max(flow->height - piece.shift, piece.carets.empty() ? m_pitch : 0.0f);
    Line& entry = m_lines[line];
    entry.height += height - piece.height;
    piece.height = height;
    piece.flow = std::move(flow);
    m_tops.clear();
}

// The line must already be cut. Pieces above that are not laid out count with their estimates, so
// the result can move when one of them is.
double PlainView::piece_top(std::size_t line, std::size_t piece) {
    double y = tops()[line];
    for (std::size_t p = 0; p < piece; ++p)
        y += m_lines[line].pieces[p].height;
    return y;
}

std::pair<std::size_t, std::size_t> PlainView::at_height(const PlainText& text, double y) {
    const auto& t = tops();
    auto after = std::upper_bound(t.begin(), t.end() - 1, y);
    const std::size_t line = after == t.begin() ? 0 : static_cast<std::size_t>(after - t.begin()) - 1;
    cut(text, line);
    // Asked for again because cut may have cleared the tops. Cutting changes this line's height
    // but not those above it, so the line found still starts at the same place.
    double top = tops()[line];
    const auto& pieces = m_lines[line].pieces;
    std::size_t piece = 0;
    while (piece + 1 < pieces.size() && top + pieces[piece].height <= y)
        top += pieces[piece].height, ++piece;
    lay(text, line, piece);
    return {line, piece};
}

// With pieces 0 to 2000 and 2000 to 4048, offset 2000 in the line belongs to the second. show
// follows the same rule when it decides which piece draws the caret.
std::pair<std::size_t, std::size_t> PlainView::piece_of(const PlainText& text, std::size_t position) {
    const std::size_t line = text.lines().line_of_char(position);
    cut(text, line);
    const std::size_t in_line = position - text.lines().line_char(line);
    const auto& pieces = m_lines[line].pieces;
    std::size_t piece = 0;
    // A piece's end opens the next piece, but the line's end is its last piece's.
    while (piece + 1 < pieces.size() && in_line >= pieces[piece].end)
        ++piece;
    lay(text, line, piece);
    return {line, piece};
}

// Rows come back in text offsets and in heights from the top of the text, so those of different
// pieces can be compared. The heights are as good as what is known above at the time of the call.
std::vector<story::CaretLine> PlainView::placed(const PlainText& text, std::size_t line, std::size_t index) {
    lay(text, line, index);
    const Piece& piece = m_lines[line].pieces[index];
    const std::size_t base = text.lines().line_char(line) + piece.begin;
    const float top = static_cast<float>(piece_top(line, index));
    std::vector<story::CaretLine> out;
    out.reserve(piece.carets.size());
    for (const auto& caret : piece.carets)
        out.push_back(caret.transformed(1, top, base));
    return out;
}

// Three pieces are enough for a key motion to find the row above or below, even over a line end,
// without laying out the rest of the text.
story::CaretMap PlainView::caret_map(const PlainText& text) {
    auto [line, piece] = piece_of(text, m_state.caret);
    std::vector<story::CaretLine> lines;
    // The piece before, the caret's, and the piece after, across line ends.
    std::size_t before_line = line, before_piece = piece;
    bool has_before = true;
    if (piece > 0)
        --before_piece;
    else if (line > 0) {
        --before_line;
        // The line above may not have been reached yet, and its last piece is known only once it
        // is cut.
        cut(text, before_line);
        before_piece = m_lines[before_line].pieces.size() - 1;
    } else
        has_before = false;
    // Pieces are placed from the top down. Laying one can change its height, so each must be
    // settled before the top of the next is measured, or the rows would overlap or leave gaps.
    if (has_before)
        for (auto& caret : placed(text, before_line, before_piece))
            lines.push_back(std::move(caret));
    for (auto& caret : placed(text, line, piece))
        lines.push_back(std::move(caret));
    if (piece + 1 < m_lines[line].pieces.size())
        for (auto& caret : placed(text, line, piece + 1))
            lines.push_back(std::move(caret));
    else if (line + 1 < m_lines.size())
        for (auto& caret : placed(text, line + 1, 0))
            lines.push_back(std::move(caret));
    return story::CaretMap::from_lines(std::move(lines));
}

// A point above or below the text is brought inside it first: with 76 px of text, a y of 500
// becomes 75 and falls in the last row. A piece without rows answers with the start of its line.
std::optional<std::size_t> PlainView::hit(const PlainText& text, double x, double y) {
    y = std::clamp(y, 0.0, std::max(tops().back() - 1, 0.0));
    const auto [line, piece] = at_height(text, y);
    const auto carets = placed(text, line, piece);
    const story::CaretLine* best =
        story::nearest_line(carets, static_cast<float>(y), [](const story::CaretLine&) { return true; });
    if (!best)
        return text.lines().line_char(line);
    return best->position_at(static_cast<float>(x));
}

// Handles the pointer first, then clipboard and undo shortcuts, then single key presses, then
// typed characters. Without focus it stops after the pointer, leaving the keys to others.
void PlainView::input(ui::Ui& ui, PlainText& text, bool hovered, ImVec2 origin, float view_height) {
    ImGuiIO& io = ImGui::GetIO();
    // Another text field has the keyboard: its typing is not this field's.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (ui.keys().text_field_focused() || (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID))
        m_focused = m_dragging = false;
    // The origin already has the scroll taken off, so this gives a point in the text's own
    // coordinates.
    const auto point = [&] { return std::pair<double, double>(io.MousePos.x - origin.x, io.MousePos.y - origin.y); };
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const auto [x, y] = point();
        if (auto at = hit(text, x, y)) {
            const int clicks = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
            // Shift extends the selection only if the field already had focus; a first click
            // places the caret afresh. Clicks beyond the third count as a third.
            story::click(m_state, text, *at, std::min(clicks, 3), m_focused && io.KeyShift);
            m_focused = true;
            // Only a single click starts a drag, so small movements after a double or triple click
            // leave its selection alone.
            m_dragging = clicks == 1;
            text.seal();
        }
    } else if (m_dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        const auto [x, y] = point();
        // This branch does not ask for hover, so a drag goes on outside the field. The view
        // follows only when the caret really moved, not on every frame the button is held.
        if (auto at = hit(text, x, y); at && *at != m_state.caret) {
            story::click(m_state, text, *at, 1, true);
            m_follow_caret = true;
        }
    } else {
        m_dragging = false;
    }
    if (!m_focused)
        return;
    // A press elsewhere gives up the focus, unless it is on another item such as a button, so a
    // control can act on the selection while the field keeps it.
    if (!hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemHovered()) {
        m_focused = false;
        return;
    }
    ui::KeyEvents& keys = ui.keys();
    platform::Platform& platform = ui.platform();
    const std::uint64_t before = text.revision();
    // Taken after the pointer was handled, so a click by itself does not make the view scroll to
    // the caret.
    const std::size_t caret_before = m_state.caret;
    auto selected = [&] {
        const auto range = m_state.range();
        // The selection is in characters but the text is sliced in bytes: in "né", characters 1 to
        // 2 are bytes 1 to 3.
        const std::size_t from = text.lines().byte_of_char(range.start), to = text.lines().byte_of_char(range.end);
        return text.text().substr(from, to - from);
    };
    if (keys.take_combination(Key::A, Mods::Ctrl))
        m_state = {0, text.char_count(), std::nullopt};
    if (keys.take_combination(Key::C, Mods::Ctrl) && m_state.has_selection())
        platform.set_clipboard(selected());
    if (keys.take_combination(Key::X, Mods::Ctrl) && m_state.has_selection()) {
        // The copy has to come before the erase, since the selection is read from the text itself.
        platform.set_clipboard(selected());
        story::erase(m_state, text, story::Motion::Left);
    }
    if (keys.take_combination(Key::V, Mods::Ctrl))
        if (const std::string paste = platform.clipboard(); !paste.empty()) {
            text.seal();
            story::type(m_state, text, paste);
            text.seal();
        }
    // Ctrl+Shift+Z is taken before Ctrl+Z can match it.
    const bool redo = keys.take_combination(Key::Y, Mods::Ctrl) ||
                      keys.take_combination(Key::Z, static_cast<Mods>(static_cast<std::uint8_t>(Mods::Ctrl) |
                                                                      static_cast<std::uint8_t>(Mods::Shift)));
    if (redo)
        if (auto caret = text.redo())
            m_state = {*caret, *caret, std::nullopt};
    if (keys.take_combination(Key::Z, Mods::Ctrl))
        if (auto caret = text.undo())
            m_state = {*caret, *caret, std::nullopt};

    // Goes through a copy, because the loop consumes presses while it runs. Those taken by the
    // shortcuts above are already marked and are passed over.
    for (const ui::KeyPress& press : std::vector<ui::KeyPress>(keys.presses().begin(), keys.presses().end())) {
        if (press.consumed || story::has_mod(press.mods, Mods::Alt))
            continue;
        const bool shift = story::has_mod(press.mods, Mods::Shift), ctrl = story::has_mod(press.mods, Mods::Ctrl);
        // An earlier press in the same frame may have edited the text, and the caret rows looked
        // up below need lines that match it.
        apply(text);
        switch (press.key) {
        case Key::Backspace:
        case Key::Delete:
            // With Shift the press is neither acted on nor consumed, so it stays available to
            // others. Enter with Ctrl and Tab with Ctrl or Shift are left in the same way.
            if (!shift) {
                const bool back = press.key == Key::Backspace;
                story::erase(m_state, text, back ? (ctrl ? story::Motion::WordLeft : story::Motion::Left)
                                                 : (ctrl ? story::Motion::WordRight : story::Motion::Right));
                keys.consume(press.key, press.mods);
            }
            continue;
        case Key::Enter:
        case Key::KeypadEnter:
            if (!ctrl) {
                story::type(m_state, text, "\n");
                keys.consume(press.key, press.mods);
            }
            continue;
        case Key::Tab:
            // Typed into the text: focus does not move on.
            if (!ctrl && !shift) {
                story::type(m_state, text, "\t");
                keys.consume(press.key, press.mods);
            }
            continue;
        default: break;
        }
        const auto motion = story::motion_for(press.key, ctrl);
        if (!motion)
            continue;
        text.seal();
        if (*motion == story::Motion::PageUp || *motion == story::Motion::PageDown) {
            // A view's height up or down, at the x the caret had.
            const auto map = caret_map(text);
            const auto line = map.line_of(m_state.caret);
            if (!line)
                continue;
            const story::CaretLine& row = map.lines()[*line];
            const float x = m_state.want_x.value_or(row.x_of(m_state.caret));
            // Aims from the middle of the caret's row: a row from 190 to 210 in a view 600 high
            // goes to 800 on Page Down.
            const double y = (row.top + row.bottom) / 2.0 +
                             (*motion == story::Motion::PageUp ? -view_height : view_height);
            // Past either end the caret goes to the very start or end of the text, instead of to
            // the nearest place in the first or last row.
            const std::size_t to = y < 0 ? 0 : y >= tops().back() ? text.char_count() : hit(text, x, y).value_or(0);
            m_state.caret = to;
            if (!shift)
                m_state.anchor = to;
            // Keeps the column through repeated paging: from x 300 the caret may land at the end
            // of a short row, yet the next page aims at 300 again.
            m_state.want_x = x;
        } else {
            story::move(m_state, *motion, shift, text, caret_map(text));
        }
        keys.consume(press.key, press.mods);
    }
    // Ctrl alone marks a shortcut, not text, but Ctrl with Alt is let through because AltGr is
    // reported that way on some keyboard layouts.
    if (!io.KeyCtrl || io.KeyAlt)
        if (const std::string chars = story::typed_text(io); !chars.empty())
            for (std::size_t at = 0; at < chars.size();) {
                // One character at a time: each is its own insertion, as typing is.
                const std::size_t from = at;
                (void)utf8::next(chars, at);
                story::type(m_state, text, std::string_view(chars).substr(from, at - from));
            }
    // Emptied whether or not the characters were used, so no widget later in the frame types them
    // as well.
    io.InputQueueCharacters.resize(0);
    if (text.revision() != before || m_state.caret != caret_before)
        m_follow_caret = true;
}

// The order matters: look and width are settled before any estimate, edits are applied before
// lines are indexed, scrolling is worked out before the visible rows are collected, and the page
// is sized and filled before the text goes on top.
bool PlainView::show(ui::Ui& ui, std::string_view id, ImVec2 size, PlainText& text, const ViewLook& look,
                     std::span<const Highlight> highlights, std::optional<std::size_t> reveal) {
    const std::uint64_t revision_before = text.revision();
    const float px16 = look.page ? ui.px(16) : 0;
    const float padding = std::min(look.padding, 127.0f);
    // The page keeps room for the vertical scroll bar.
    const float width = std::max(size.x - 3 * px16 - 2 * padding, 1.0f);
    // A first guess at the row height, needed because estimate multiplies by it and zero would
    // leave every line without height.
    if (m_pitch <= 0)
        m_pitch = look.font_px * 1.36f;
    // Lists what makes existing layouts wrong. Width counts only when wrapping, and changes below
    // half a pixel are ignored so that rounding does not lay everything out again. The callback
    // cannot be compared, so only its presence is, and a change in what it gives must be announced
    // through styles.
    const bool relook = look.monospace != m_look.monospace || look.wrap != m_look.wrap ||
                        look.font_px != m_look.font_px || look.colour != m_look.colour ||
                        look.styles != m_look.styles || bool(look.paragraph) != m_styled ||
                        (look.wrap && std::fabs(width - m_width) >= 0.5f);
    text.set_editable(look.editable);
    // The revision's starting value means that no text has been taken in yet.
    const bool first = m_revision == ~std::uint64_t{0};
    if (relook || first) {
        if (look.font_px != m_look.font_px)
            m_pitch = look.font_px * 1.36f;
        m_look = look;
        m_styled = bool(look.paragraph);
        m_width = width;
        // The lines are about to be built from the text as it stands, so pending splices are
        // dropped; replaying them afterwards would count the same edits twice.
        text.take_splices();
        reset(text);
        m_revision = text.revision();
    }
    // The styles are this frame's: what they read lives only as long as the call.
    m_look.paragraph = look.paragraph;
    apply(text);

    m_atlas.begin_frame();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    // A new body under the same id starts at the top, not where the last one was left.
    if (first)
        ImGui::SetNextWindowScroll(ImVec2(0, 0));
    ImGui::BeginChild(ImGui::GetID(id.data(), id.data() + id.size()), size, false,
                      ImGuiWindowFlags_NoNav | (look.page ? ImGuiWindowFlags_HorizontalScrollbar
                                                          : ImGuiWindowFlags_NoScrollbar));
    ImGui::PopStyleColor();
    m_scroll_y = ImGui::GetScrollY();
    const ImVec2 window = ImGui::GetWindowPos();
    const float view_height = ImGui::GetWindowHeight();
    const float view_width = ImGui::GetWindowWidth();
    const ImVec2 scroll(ImGui::GetScrollX(), ImGui::GetScrollY());
    // The scroll is taken off here, so the origin below is where the text's top-left corner lies
    // on screen, often above the window.
    const ImVec2 page_min(window.x + px16 - scroll.x, window.y + px16 - scroll.y);
    const ImVec2 origin(page_min.x + padding, page_min.y + padding);
    const bool hovered = ImGui::IsWindowHovered();

    // A view that is not editable takes input only while it has focus. A click cannot give it
    // that, as clicks are read inside input.
    if (look.editable || m_focused)
        input(ui, text, hovered, origin, view_height);
    apply(text);

    // Where the caret or a reveal asks the view to be.
    if (reveal || m_follow_caret) {
        const std::size_t target = reveal.value_or(m_state.caret);
        auto [line, piece] = piece_of(text, target);
        if (reveal) {
            // The rows that will be in view are laid out first, so their heights are the real ones.
            const double around = piece_top(line, piece);
            // Starts a view's height above the target and runs to one below, enough to cover the
            // view wherever the row ends up in it.
            auto [l, p] = at_height(text, std::max(0.0, around - view_height));
            for (double y = piece_top(l, p); l < m_lines.size() && y < around + view_height;) {
                lay(text, l, p);
                y += m_lines[l].pieces[p].height;
                // Past a line's last piece it goes on to the first piece of the next line. At the
                // end of the text the piece index is left out of range, but the loop stops before
                // using it.
                if (++p >= m_lines[l].pieces.size() && ++l < m_lines.size())
                    p = 0, cut(text, l);
            }
            std::tie(line, piece) = piece_of(text, target);
        }
        const auto carets = placed(text, line, piece);
        double top = piece_top(line, piece), bottom = top + m_lines[line].pieces[piece].height;
        // Picks the last row that starts at or before the target, so an offset where a line wraps
        // belongs to the lower row, as it does when the caret is drawn.
        std::size_t in = 0;
        for (std::size_t c = 0; c < carets.size(); ++c)
            if (carets[c].start <= target)
                in = c;
        if (!carets.empty())
            top = carets[in].top, bottom = carets[in].bottom;
        const double text_view = view_height - 2 * padding;
        std::optional<double> to;
        if (reveal)
            to = std::max(0.0, top + px16 + padding - (view_height - (bottom - top)) / 2);
        else if (top + px16 + padding < scroll.y || bottom + px16 + padding > scroll.y + view_height)
            to = std::max(0.0, bottom + px16 + padding - std::max(text_view, bottom - top));
        m_follow_caret = false;
        if (to) {
            // Taken by the next frame; the frame after a scroll is asked for.
            ImGui::SetScrollY(static_cast<float>(*to));
            ui.platform().request_repaint();
        }
        // Without wrapping, sideways too: the offset half a view from the left edge when it is out of view.
        if (!look.wrap && !carets.empty()) {
            // Measured from the left edge of the scrolled content, like the scroll offset it is
            // compared with.
            const float x = px16 + padding + carets[in].x_of(target);
            if (x < scroll.x + padding || x > scroll.x + view_width - padding - px16) {
                ImGui::SetScrollX(std::max(0.0f, x - view_width / 2));
                ui.platform().request_repaint();
            }
        }
    }

    // The rows in view, laid out as they come into it.
    ImDrawList& list = *ImGui::GetWindowDrawList();
    m_drawn.clear();
    m_first_visible.reset();
    // The view's edges in the text's own heights. The top is negative while the page margin shows,
    // hence the clamp to 0 below.
    const double view_top = scroll.y - px16 - padding, view_bottom = view_top + view_height;
    if (!m_lines.empty()) {
        auto [line, piece] = at_height(text, std::max(0.0, view_top));
        double y = piece_top(line, piece);
        while (line < m_lines.size() && y < view_bottom) {
            // Laid out before its height is read, so the loop advances by real heights and stops
            // once the view is full.
            lay(text, line, piece);
            m_drawn.push_back({line, piece, text.lines().line_char(line) + m_lines[line].pieces[piece].begin,
                               ImVec2(origin.x, origin.y + static_cast<float>(y))});
            y += m_lines[line].pieces[piece].height;
            if (++piece >= m_lines[line].pieces.size()) {
                piece = 0;
                if (++line < m_lines.size())
                    cut(text, line);
            }
        }
    }
    // Laying out may have changed heights above: the places are measured again.
    for (auto& drawn : m_drawn)
        drawn.origin.y = origin.y + static_cast<float>(piece_top(drawn.line, drawn.piece));

    const double text_height = tops().back();
    const float bar = look.page ? ImGui::GetStyle().ScrollbarSize : 0;
    // Without wrapping the page is as wide as the widest row laid so far, so the sideways range
    // can grow as more of the text comes into view.
    const float content_w = m_look.wrap ? view_width - bar
                                        : std::max(view_width - bar, m_widest + 2 * padding + 3 * px16);
    // At least the view's height, so a short text still gets a page that fills the area.
    const float content_h = std::max(static_cast<float>(text_height) + 2 * padding + 2 * px16, view_height);
    if (look.page) {
        // Drawn only now because the size depends on heights that laying out may have changed, yet
        // still before the text, which would otherwise be covered.
        const ImVec2 page_max(window.x - scroll.x + content_w - px16, window.y - scroll.y + content_h - px16);
        list.AddRectFilled(page_min, page_max, IM_COL32(255, 255, 255, 255));
        const auto border = ui::to_straight(ui.visuals().noninteractive.border.colour);
        list.AddRect(page_min, page_max, border ? border->packed() : IM_COL32(213, 218, 225, 255));
    }

    const auto range = m_state.range();
    for (const auto& drawn : m_drawn) {
        const Piece& piece = m_lines[drawn.line].pieces[drawn.piece];
        const std::size_t base = drawn.base;
        const std::size_t end = text.lines().line_char(drawn.line) + piece.end;
        const bool last_piece = drawn.piece + 1 == m_lines[drawn.line].pieces.size();
        // Fills the part of a character range that falls in each row of this piece, so a range
        // over several rows becomes one rectangle per row.
        auto span = [&](std::size_t from, std::size_t to, auto&& fill) {
            for (const auto& caret : piece.carets) {
                const std::size_t row_start = base + caret.start, row_end = base + caret.end;
                const std::size_t s = std::max(from, row_start), e = std::min(to, row_end);
                // The line's end is selected too when the range goes past it.
                const bool through_end = last_piece && row_end == end && from <= row_end && to > row_end;
                if (s >= e && !through_end)
                    continue;
                const float right = caret.x_of(e - base) + (through_end ? 4.0f : 0.0f);
                fill(ImVec2(drawn.origin.x + caret.x_of(s - base), drawn.origin.y + caret.top),
                     ImVec2(drawn.origin.x + right, drawn.origin.y + caret.bottom));
            }
        };
        // Finds the first highlight that does not end before this piece and stops at the first
        // that starts after it, so highlights must come sorted by both start and end.
        auto first = std::ranges::lower_bound(highlights, base, {}, &Highlight::end);
        for (auto it = first; it != highlights.end() && it->start < end; ++it)
            span(it->start, it->end, [&](ImVec2 a, ImVec2 b) { ui::fill_premultiplied(list, a, b, it->colour); });
        if (m_focused && range.start < range.end)
            span(range.start, range.end, [&](ImVec2 a, ImVec2 b) { list.AddRectFilled(a, b, selection_colour); });
        // Painted after the backgrounds so the glyphs lie over them. Taking off the shift puts the
        // first row exactly where its caret row was measured.
        layout::paint_page(list, piece.flow->laid, ImVec2(drawn.origin.x, drawn.origin.y - piece.shift), 1, m_atlas, {});
        // Pieces are visited from the top down, so the first row whose bottom is below the
        // window's top edge is the top one in view, even if partly hidden.
        if (!m_first_visible)
            for (const auto& caret : piece.carets)
                if (drawn.origin.y + caret.bottom > window.y) {
                    m_first_visible = base + caret.start;
                    break;
                }
        if (m_focused && m_state.caret >= base && m_state.caret <= end) {
            // The caret belongs to the row whose start is the last at or before it.
            const story::CaretLine* row = nullptr;
            for (const auto& caret : piece.carets)
                if (base + caret.start <= m_state.caret)
                    row = &caret;
            // An offset where two pieces of a line meet lies in both ranges. It is left to the
            // next piece, or the caret would be drawn twice.
            const bool next_piece_holds = m_state.caret == end && drawn.piece + 1 < m_lines[drawn.line].pieces.size();
            if (row && !next_piece_holds) {
                const float x = std::round(drawn.origin.x + row->x_of(m_state.caret - base));
                list.AddLine(ImVec2(x, drawn.origin.y + row->top), ImVec2(x, drawn.origin.y + row->bottom),
                             IM_COL32(look.colour.red, look.colour.green, look.colour.blue, 255), 1.0f);
            }
        }
    }
    ImGui::SetCursorPos(ImVec2(0, 0));
    // Drawing straight to the list does not enlarge the window's content, so this empty item is
    // what gives ImGui the range to scroll over.
    ImGui::Dummy(ImVec2(content_w, content_h));
    ImGui::EndChild();
    // Comes after all painting, which goes through the atlas, so glyphs first used in this frame
    // are part of the upload.
    m_atlas.upload();
    // What the callback refers to may be gone once this returns. m_styled remembers that there was
    // one, for the comparison in the next frame.
    m_look.paragraph = nullptr;
    return text.revision() != revision_before;
}

// Gives one rectangle per row touched and none for an empty range or for rows not drawn. The
// stored indexes stay valid between frames because lines change only inside show.
std::vector<ui::ProbeRect> PlainView::rects(std::size_t start, std::size_t end) const {
    std::vector<ui::ProbeRect> out;
    for (const auto& drawn : m_drawn)
        for (const auto& caret : m_lines[drawn.line].pieces[drawn.piece].carets) {
            const std::size_t s = std::max(start, drawn.base + caret.start), e = std::min(end, drawn.base + caret.end);
            if (s < e)
                out.push_back({drawn.origin.x + caret.x_of(s - drawn.base), drawn.origin.y + caret.top,
                               drawn.origin.x + caret.x_of(e - drawn.base), drawn.origin.y + caret.bottom});
        }
    return out;
}

// Where two rows share the offset, the one drawn first is taken.
std::optional<ui::ProbeRect> PlainView::caret_rect(std::size_t position) const {
    for (const auto& drawn : m_drawn)
        for (const auto& caret : m_lines[drawn.line].pieces[drawn.piece].carets)
            if (drawn.base + caret.start <= position && position <= drawn.base + caret.end) {
                const float x = drawn.origin.x + caret.x_of(position - drawn.base);
                return ui::ProbeRect{x - 1, drawn.origin.y + caret.top, x + 1, drawn.origin.y + caret.bottom};
            }
    return std::nullopt;
}

} // namespace app::editor::plain
