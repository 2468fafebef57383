/*
 * Moves the caret, types, erases and selects by click over a story's characters. Horizontal moves
 * work on the text alone, while line, vertical and page moves also need the CaretMap built from
 * the layout. The TextSource overloads fetch only a stretch of text near the caret, run the plain
 * string versions on it and shift the answer back to story positions. Edits go through EditBuffer,
 * and the selection is then collapsed to where the edit ended.
 */
#include "app/editor/story/text_edit.hpp"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace {

// Clusters never span this many characters; the break iterator sees only a window around the caret.
constexpr std::size_t window = 64;

// Cluster boundaries of text[from, to), as story positions.
std::vector<std::size_t> boundaries(std::u32string_view text, std::size_t from, std::size_t to) {
    // The result is ascending and includes both `from` and `to` when the range is not empty; the
    // callers pick the boundary next to the caret by counting from one end.
    std::vector<std::size_t> out;
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data() + from),
                                                         static_cast<std::int32_t>(to - from));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Without a break iterator every character counts as its own cluster, so the caret can
        // still move.
        for (std::size_t i = from; i <= to; ++i)
            out.push_back(i);
        return out;
    }
    it->setText(u);
    // ICU counts UTF-16 units while stories count characters. An emoji such as U+1F600 takes two
    // units, so its end at unit 2 becomes `from` + 1.
    for (std::int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        out.push_back(from + static_cast<std::size_t>(u.countChar32(0, b)));
    return out;
}

bool word_char(char32_t c) { return doc::edit::is_word_char(c); }

// Word moves look this far first, then twice as far, and so on.
constexpr std::size_t word_window = 256;

} // namespace

std::u32string Chars::chars(std::size_t from, std::size_t to) const {
    to = std::min(to, m_text.size());
    from = std::min(from, to);
    return std::u32string(m_text.substr(from, to - from));
}

// Reads at most 64 characters before the position. From 100 it fetches 36 to 100, searches from
// the end of that piece and adds 36 back.
std::size_t previous_cluster(const TextSource& text, std::size_t position) {
    position = std::min(position, text.char_count());
    const std::size_t from = position - std::min(position, window);
    return from + previous_cluster(text.chars(from, position), position - from);
}

std::size_t next_cluster(const TextSource& text, std::size_t position) {
    position = std::min(position, text.char_count());
    // The upper end may lie past the story, so this relies on chars() clamping it.
    return position + next_cluster(text.chars(position, position + window), 0);
}

// Doubles the window until the word's start lies clearly inside it. From 1000 with a word starting
// at 700, the first window begins at 744 and finds 0; the second begins at 488 and finds 212,
// which gives 700. Reaching the story's start ends the loop.
std::size_t previous_word_start(const TextSource& text, std::size_t position) {
    position = std::min(position, text.char_count());
    for (std::size_t reach = word_window;; reach *= 2) {
        const std::size_t from = position - std::min(position, reach);
        const std::size_t found = previous_word_start(text.chars(from, position), position - from);
        // A start at the window's edge may be the window's, not the word's.
        if (found > 0 || from == 0)
            return from + found;
    }
}

std::size_t next_word_end(const TextSource& text, std::size_t position) {
    const std::size_t count = text.char_count();
    position = std::min(position, count);
    for (std::size_t reach = word_window;; reach *= 2) {
        const std::u32string window_text = text.chars(position, position + reach);
        const std::size_t found = next_word_end(window_text, 0);
        // Stopping short of the window's end means a character after the word was seen, so the end
        // is real. Otherwise the window has to grow, unless it already reaches the end of the
        // story.
        if (found < window_text.size() || position + window_text.size() >= count)
            return position + found;
    }
}

std::size_t previous_cluster(std::u32string_view text, std::size_t position) {
    position = std::min(position, text.size());
    if (position == 0)
        return 0;
    const auto found = boundaries(text, position - std::min(position, window), position);
    // The last boundary is the position itself, so the one before it starts the preceding cluster.
    return found.size() >= 2 ? found[found.size() - 2] : position - 1;
}

std::size_t next_cluster(std::u32string_view text, std::size_t position) {
    position = std::min(position, text.size());
    if (position == text.size())
        return position;
    const auto found = boundaries(text, position, std::min(text.size(), position + window));
    return found.size() >= 2 ? found[1] : position + 1;
}

// Skips the characters between words first, then the word itself: in "foo bar, " the move from 9
// passes the blank and the comma and stops at 4.
std::size_t previous_word_start(std::u32string_view text, std::size_t position) {
    position = std::min(position, text.size());
    while (position > 0 && !word_char(text[position - 1]))
        --position;
    while (position > 0 && word_char(text[position - 1]))
        --position;
    return position;
}

// The mirror image: from 3 in "foo bar" it passes the blank and stops at 7, after the word and not
// at the start of the next one.
std::size_t next_word_end(std::u32string_view text, std::size_t position) {
    position = std::min(position, text.size());
    while (position < text.size() && !word_char(text[position]))
        ++position;
    while (position < text.size() && word_char(text[position]))
        ++position;
    return position;
}

namespace {

// Finds the target of a vertical move at the horizontal position `x`. Where there is no line or
// page to go to, upward moves end at 0 and downward moves at the story's end, as they do when the
// map has no line for the caret.
std::size_t vertical(const TextEditState& state, Motion motion, const TextSource& source, const CaretMap& map,
                     float x) {
    const std::size_t size = source.char_count();
    const auto& lines = map.lines();
    const auto current = map.line_of(state.caret);
    if (!current)
        return motion == Motion::Up || motion == Motion::PageUp ? 0 : size;
    const CaretLine& line = lines[*current];
    if (motion == Motion::Up)
        return *current == 0 ? 0 : lines[*current - 1].position_at(x);
    if (motion == Motion::Down)
        return *current + 1 == lines.size() ? size : lines[*current + 1].position_at(x);
    // A page: the line of the neighbouring page nearest the caret's height.
    const bool up = motion == Motion::PageUp;
    if ((up && line.page == 0) || (!up && line.page == lines.back().page))
        return up ? 0 : size;
    const std::size_t page = up ? line.page - 1 : line.page + 1;
    // The middle of the line gives the height to look for: a line from 100 to 120 is matched at
    // 110 on the neighbouring page. If nothing is hit there, the move goes to the story's start or
    // end.
    const float y = (line.top + line.bottom) / 2;
    return map.hit(page, x, y).value_or(up ? 0 : size);
}

} // namespace

// Works out the new caret and then applies the shared rules: clamp it, carry the anchor along
// unless extending, and forget the wanted x after a move that is not vertical.
void move(TextEditState& state, Motion motion, bool extend, const TextSource& text, const CaretMap& map) {
    const bool is_vertical =
        motion == Motion::Up || motion == Motion::Down || motion == Motion::PageUp || motion == Motion::PageDown;
    std::size_t to = state.caret;
    // Left or Right on a selection only collapses it: 4 to 9 becomes 4 or 9, with no further step.
    // Word moves do not stop here and start from the caret.
    if (!extend && state.has_selection() && (motion == Motion::Left || motion == Motion::Right)) {
        to = motion == Motion::Left ? state.range().start : state.range().end;
        state = {to, to, std::nullopt};
        return;
    }
    switch (motion) {
    case Motion::Left: to = previous_cluster(text, state.caret); break;
    case Motion::Right: to = next_cluster(text, state.caret); break;
    case Motion::WordLeft: to = previous_word_start(text, state.caret); break;
    case Motion::WordRight: to = next_word_end(text, state.caret); break;
    case Motion::StoryStart: to = 0; break;
    case Motion::StoryEnd: to = text.char_count(); break;
    case Motion::LineStart:
    case Motion::LineEnd: {
        const auto line = map.line_of(state.caret);
        if (!line)
            break;
        const auto& lines = map.lines();
        // With a line from 0 to 10, End gives 9 if the next line also starts at 10, and 10 if it
        // starts at 11. The check for a positive position keeps the unsigned value from wrapping.
        to = motion == Motion::LineStart ? lines[*line].start : lines[*line].end;
        // A soft break's position shows at the next line's start: End stays before it.
        if (motion == Motion::LineEnd && *line + 1 < lines.size() && lines[*line + 1].start == to && to > 0)
            --to;
        break;
    }
    case Motion::Up:
    case Motion::Down:
    case Motion::PageUp:
    case Motion::PageDown: {
        // The first vertical move records the caret's x and the following ones reuse it, so
        // passing through a short line does not lose the column.
        float x = 0;
        if (state.want_x)
            x = *state.want_x;
        else if (const auto line = map.line_of(state.caret))
            x = map.lines()[*line].x_of(state.caret);
        to = vertical(state, motion, text, map, x);
        state.want_x = x;
        break;
    }
    }
    // The map comes from a layout and could give a position beyond the present text, so the result
    // is clamped to it.
    to = std::min(to, text.char_count());
    state.caret = to;
    if (!extend)
        state.anchor = to;
    if (!is_vertical)
        state.want_x.reset();
}

// Replaces the selection. The deletion comes first, so the insertion point is clamped to the text
// that remains; the caret then advances by the count insert_text reports, which is 0 when nothing
// was inserted.
void type(TextEditState& state, EditBuffer& buffer, std::string_view text) {
    const auto range = state.range();
    buffer.delete_char_range(range.start, range.end);
    const std::size_t at = std::min(range.start, buffer.char_count());
    const std::size_t after = at + buffer.insert_text(text, at);
    state = {after, after, std::nullopt};
}

// With a selection, whichever motion is given deletes just the selection. Without one, the motion
// widens the empty range at the caret to a cluster or word; line, story and vertical motions
// return with nothing changed.
void erase(TextEditState& state, EditBuffer& buffer, Motion motion) {
    auto range = state.range();
    if (!state.has_selection()) {
        switch (motion) {
        case Motion::Left: range.start = previous_cluster(buffer, state.caret); break;
        case Motion::Right: range.end = next_cluster(buffer, state.caret); break;
        case Motion::WordLeft: range.start = previous_word_start(buffer, state.caret); break;
        case Motion::WordRight: range.end = next_word_end(buffer, state.caret); break;
        default: return;
        }
    }
    buffer.delete_char_range(range.start, range.end);
    // The start is the one end that is still valid after the deletion, so both caret and anchor go
    // there.
    state = {range.start, range.start, std::nullopt};
}

// One click places the caret, two select a word, three or more select up to the line feeds on
// either side. `extend` matters only for a single click; the others set both ends anew.
void click(TextEditState& state, const TextSource& source, std::size_t position, int clicks, bool extend) {
    const std::size_t size = source.char_count();
    position = std::min(position, size);
    state.want_x.reset();
    if (clicks >= 2) {
        // Outwards from the position, a window at a time, while `inside` holds.
        auto reach = [&](auto inside) {
            std::size_t start = position, end = position;
            for (bool more = true; more && start > 0;) {
                const std::size_t from = start - std::min(start, word_window);
                const std::u32string part = source.chars(from, start);
                std::size_t i = part.size();
                while (i > 0 && inside(part[i - 1]))
                    --i;
                // Another window is read only if this one matched in full; a mismatch inside it
                // fixes the start at the character after it.
                more = i == 0;
                start = from + i;
            }
            for (bool more = true; more && end < size;) {
                const std::u32string part = source.chars(end, end + word_window);
                std::size_t i = 0;
                while (i < part.size() && inside(part[i]))
                    ++i;
                more = i == part.size();
                end += i;
            }
            return std::pair{start, end};
        };
        const auto [start, end] = clicks >= 3 ? reach([](char32_t c) { return c != U'\n'; }) : reach(word_char);
        // The caret goes to the end, so a later extending move shifts the end and leaves the start
        // fixed. A double click with no word character on either side gives an empty selection at
        // the position.
        state.anchor = start, state.caret = end;
    } else {
        state.caret = position;
        if (!extend)
            state.anchor = position;
    }
}

} // namespace app::editor::story
