// The caret, selection and editing keys of the story text-edit widget, over a
// StoryBuffer and the story's laid lines (CaretMap). No GUI here: the widget
// turns input into these calls and draws the result.
//
// Defaults:
// - Positions are story characters (a paragraph end is one). Left/Right move
//   by one grapheme cluster in story order (also inside right-to-left words),
//   so a base letter with its combining marks and an emoji sequence are one
//   step; with a selection and no Shift they collapse it to its start/end.
// - Ctrl+Left/Right: to the start of the word before / the end of the word after.
// - Home/End: the laid line's start/end; Ctrl+Home/End: the story's.
// - Up/Down: the line above/below at the x the caret had when vertical moves
//   began (kept across lines of other fonts); past the first/last line, the
//   story's start/end. PageUp/PageDown: the same x and height on the
//   previous/next page of the page model.
// - Shift with any move extends the selection from its anchor.
// - Backspace/Delete remove the selection, else one grapheme cluster before/after;
//   with Ctrl, up to the word start before / word end after.
// - Typed text replaces the selection; Enter is a paragraph end ("\n").
// - Click: caret at the nearest caret position of the line under the pointer;
//   Shift+click and drag extend; double-click selects the word, triple-click
//   the paragraph (without its end).
// - Every change goes through EditBuffer::insert_text/delete_char_range.
// - The text is read in windows around the caret (TextSource), so a long
//   plain text is never copied whole for a keystroke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/editor/story/caret_map.hpp"
#include "app/editor/story/edit_buffer.hpp"
#include "app/editor/story/story_buffer.hpp"

namespace app::editor::story {

struct TextEditState {
    std::size_t anchor = 0;
    std::size_t caret = 0;
    std::optional<float> want_x;  // set by vertical moves, dropped by any other

    doc::edit::Range range() const {
        return anchor < caret ? doc::edit::Range{anchor, caret} : doc::edit::Range{caret, anchor};
    }
    bool has_selection() const { return anchor != caret; }
};

enum class Motion : std::uint8_t {
    Left,
    Right,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd,
    StoryStart,
    StoryEnd,
    Up,
    Down,
    PageUp,
    PageDown,
};

// Grapheme cluster boundaries next to `position` of `text` (story characters).
std::size_t previous_cluster(std::u32string_view text, std::size_t position);
std::size_t next_cluster(std::u32string_view text, std::size_t position);
std::size_t previous_word_start(std::u32string_view text, std::size_t position);
std::size_t next_word_end(std::u32string_view text, std::size_t position);
// The same, reading only windows of the text around the position.
std::size_t previous_cluster(const TextSource& text, std::size_t position);
std::size_t next_cluster(const TextSource& text, std::size_t position);
std::size_t previous_word_start(const TextSource& text, std::size_t position);
std::size_t next_word_end(const TextSource& text, std::size_t position);

void move(TextEditState& state, Motion motion, bool extend, const TextSource& text, const CaretMap& map);
inline void move(TextEditState& state, Motion motion, bool extend, std::u32string_view text, const CaretMap& map) {
    move(state, motion, extend, Chars(text), map);
}
// Replaces the selection with `text`; the caret goes after it.
void type(TextEditState& state, EditBuffer& buffer, std::string_view text);
// Backspace (Left, WordLeft) and Delete (Right, WordRight).
void erase(TextEditState& state, EditBuffer& buffer, Motion motion);
// Click counts 1, 2 and 3 at a position; `extend` moves only the caret.
void click(TextEditState& state, const TextSource& text, std::size_t position, int clicks, bool extend);
inline void click(TextEditState& state, std::u32string_view text, std::size_t position, int clicks, bool extend) {
    click(state, Chars(text), position, clicks, extend);
}

} // namespace app::editor::story
