/*
 * Turns a frame's queued characters into UTF-8 text and maps navigation keys to caret motions.
 */
#include "app/editor/story/edit_keys.hpp"

#include <imgui.h>

#include "core/text/utf8.hpp"

namespace app::editor::story {

std::string typed_text(const ImGuiIO& io) {
    std::string out;
    char32_t high = 0;
    for (const ImWchar w : io.InputQueueCharacters) {
        char32_t c = w;
        // A high surrogate waits for the low one that follows: 0xD83D and 0xDE00 join to 0x1F600.
        // A half without its partner is dropped.
        if (c >= 0xD800 && c < 0xDC00) {
            high = c;
            continue;
        }
        if (c >= 0xDC00 && c < 0xE000) {
            if (!high)
                continue;
            c = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
        }
        high = 0;
        // Line feed and tab fall in this range too, so Enter and Tab add nothing to the text.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        core::text::utf8::append(out, c);
    }
    return out;
}

std::optional<Motion> motion_for(ui::Key key, bool ctrl) {
    switch (key) {
    case ui::Key::Left: return ctrl ? Motion::WordLeft : Motion::Left;
    case ui::Key::Right: return ctrl ? Motion::WordRight : Motion::Right;
    case ui::Key::Up: return Motion::Up;
    case ui::Key::Down: return Motion::Down;
    case ui::Key::Home: return ctrl ? Motion::StoryStart : Motion::LineStart;
    case ui::Key::End: return ctrl ? Motion::StoryEnd : Motion::LineEnd;
    case ui::Key::PageUp: return Motion::PageUp;
    case ui::Key::PageDown: return Motion::PageDown;
    default: return std::nullopt;
    }
}

} // namespace app::editor::story
