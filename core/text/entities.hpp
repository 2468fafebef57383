// Character references ("&amp;", "&#233;", "&#x1F600;") as HTML text and
// attribute values carry them; the Markdown reader decodes them too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/ascii.hpp"

namespace core::text {

struct DecodedReference {
    std::string text;        // UTF-8: one character, two for a few named references
    std::size_t consumed = 0;  // bytes from the "&" through the ";"
};

// `rest` starts at "&"; the ";" must come within 32 characters. Names are the
// HTML5 set, case-sensitive. A number that is 0, a surrogate or past U+10FFFF
// reads as U+FFFD; malformed references give none.
std::optional<DecodedReference> decode_entity(std::string_view rest);

// `text` with every reference that decodes replaced; "&" elsewhere kept.
std::string decode_references(std::string_view text);

} // namespace core::text
