// Which run of paragraphs of a document a caret, selection or text widget
// belongs to: a body flow, a table cell, a header or footer band, or a note.
#pragma once

#include <cstddef>
#include <variant>

namespace app::editor::story {

// The flow of text paragraphs that begins at this block index.
struct Body {
    std::size_t start = 0;
    bool operator==(const Body&) const = default;
};
struct Cell {
    std::size_t block = 0;
    std::size_t row = 0;
    std::size_t cell = 0;
    bool operator==(const Cell&) const = default;
};
// `first`: the first page's band.
struct Header {
    bool first = false;
    bool operator==(const Header&) const = default;
};
struct Footer {
    bool first = false;
    bool operator==(const Footer&) const = default;
};
struct Note {
    std::size_t index = 0;
    bool operator==(const Note&) const = default;
};

// The order of the alternatives is part of each story's widget identity.
using StoryId = std::variant<Body, Cell, Header, Footer, Note>;

inline bool is_band(const StoryId& story) {
    return std::holds_alternative<Header>(story) || std::holds_alternative<Footer>(story);
}

} // namespace app::editor::story
