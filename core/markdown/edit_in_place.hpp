// What the Markdown writer follows of a block's source text when the user
// edited the block: a list item's own indentation and marker, and a
// paragraph's lines and delimiters around the words that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"
#include "core/markdown/markdown.hpp"

namespace core::document::markdown {

// Leading blanks: a space counts 1, a tab 4 (as the reader counts them).
std::size_t blank_width(std::string_view text);

// A list item's first line as written: "  - ", "1.  ", "* ".
struct ItemShape {
    std::string indent;  // the blanks before the marker
    std::string marker;  // "-", "*", "+", or a number with its "." or ")"
    std::string gap;     // the blanks after it
    ListKind kind = ListKind::Bullet;
    std::size_t content = 0;       // the column the item's text begins at
    std::size_t continuation = 0;  // the column of its further lines and blocks
    bool from_source = false;      // read from the file, or fitted to an item that was
};

// None for a line that begins no list item (of a list item's first line, however deep).
std::optional<ItemShape> item_shape(std::string_view line);

// `source`, the text of a paragraph as read whose block had the digest
// `then`, changed where the paragraph's words changed and nowhere else, so
// that it reads as `now`; none where the format or more than plain text
// changed, or no such change reads back as `now`. Kept Markdown markup (a
// reference link, inline HTML) is followed as written. Line breaks inside a
// change are written as "\" and a line break followed by `break_prefix`.
// `definitions`: the file's reference definitions, one a line, which links in it may name.
// `names`: the notes' labels, which its note references are written with.
std::optional<std::string> edit_in_place(std::string_view source, const Paragraph& now, std::uint64_t then,
                                         const Holds& holds, std::string_view break_prefix, std::string_view definitions,
                                         const NoteNames& names);

// `source`, the text of a code block as read (fences, quote markers and
// indentation included), with its code lines changed to read `now` (lines
// apart by "\n"): the lines that did not change as written, the changed ones
// after the marks of the lines they replace. None where no such text reads
// back alone as that code.
std::optional<std::string> code_in_place(std::string_view source, std::string_view now);

// `source`, the text of a pipe table as read, with the cells that differ in
// `now` changed and every other byte as read (the delimiter row, padding,
// escapes): a cell's text as read but for the words that changed, as a
// paragraph's, else the cell written anew by `cell_text`; none where the
// table's shape changed or no such text reads back alone as `now`.
// `names`: the notes' labels, which its cells' note references are written with.
std::optional<std::string> table_in_place(std::string_view source, const Table& now, const NoteNames& names,
                                          const Holds& holds, const std::function<std::string(const Cell&)>& cell_text);

// The lines of a Markdown text that define link references.
std::string reference_definitions(std::string_view text);

} // namespace core::document::markdown
