// What the text-edit widgets read of a frame's input: the typed characters
// and the caret move a key asks for.
#pragma once

#include <optional>
#include <string>

#include "app/editor/story/text_edit.hpp"
#include "app/ui/keys.hpp"

struct ImGuiIO;

namespace app::editor::story {

// The typed characters of this frame as UTF-8, without control characters;
// 16-bit toolkit characters may come as surrogate pairs.
std::string typed_text(const ImGuiIO& io);

// The move of an arrow, Home, End or page key (Ctrl: by word, or to the story's ends).
std::optional<Motion> motion_for(ui::Key key, bool ctrl);

inline bool has_mod(ui::Mods mods, ui::Mods bit) {
    return (static_cast<std::uint8_t>(mods) & static_cast<std::uint8_t>(bit)) != 0;
}

} // namespace app::editor::story
