// Where one XML document can be cut so that the pieces parse on their own:
// between the children of the root's largest child, such as a word processing
// part's body. Each piece is parsed with the bytes up to that child's start
// tag before it and the bytes from its end tag on after it. The walk is
// lexical and trusts nothing: a parser still has to accept every piece.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace core::document::xml {

struct Cuts {
    std::size_t head = 0; // just past the start tag of the element cut
    std::size_t tail = 0; // where its end tag starts
    // Ascending, inside (head, tail): where each piece but the first starts,
    // always on the '<' of a child's start tag.
    std::vector<std::size_t> at;
};

// Each piece but the last holds at least `piece` bytes. None when the document
// declares a document type, the walk meets markup it does not know, or there
// is nothing to cut.
std::optional<Cuts> child_cuts(std::string_view bytes, std::size_t piece);

} // namespace core::document::xml
