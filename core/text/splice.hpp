// Rewriting a text by replacing byte ranges of it as it was read, so that
// every byte outside them stays as it was: how office parts are patched
// without being rebuilt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core::text {

struct ByteEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string replacement;
    friend bool operator==(const ByteEdit&, const ByteEdit&) = default;
};

// How edits with equal starts are ordered: as given, or the shorter first
// (so an insertion at an offset goes before a replacement starting there).
enum class EqualStarts : bool { AsGiven, ShorterFirst };

// Applies the edits in start order. One that starts before the end of the
// previous one, or does not lie inside `text`, is skipped. The output is
// reserved once at the input's length.
std::string splice(std::string_view text, std::vector<ByteEdit> edits, EqualStarts order);

} // namespace core::text
