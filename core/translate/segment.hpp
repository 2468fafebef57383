// Cuts a text into what a translation engine sees: chunks of whole paragraphs
// up to a character limit, long paragraphs cut at sentence ends, and the
// whitespace around them kept aside so the layout survives exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace core::translate {

struct Segment {
    enum class Kind : std::uint8_t { Text, Keep };
    Kind kind;
    std::string_view text; // a slice of the input

    friend bool operator==(const Segment&, const Segment&) = default;
};

// Pieces of `text` in order; they concatenate to `text`. Text pieces hold at
// most `limit` characters (0 counts as 1) and never begin or end with
// whitespace; Keep pieces are whitespace only. Views borrow `text`.
std::vector<Segment> segment_text(std::string_view text, std::size_t limit);

// Unicode scalar values in `text`.
std::size_t char_len(std::string_view text);

} // namespace core::translate
