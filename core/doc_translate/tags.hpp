// The inline tags that carry a paragraph's formatting through translation:
// <N> and </N> around a stretch, <xN/> for an element without text. Reading
// is lenient (spaces, capital X, leading zeros); writing is always canonical.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core::doc_translate::tags {

struct Tag {
    enum class Kind : std::uint8_t { Open, Close, SelfClosing };
    Kind kind = Kind::Open;
    std::uint32_t number = 0;

    // The written form: <3>, </3> or <x3/>.
    std::string text() const;
    friend bool operator==(const Tag&, const Tag&) = default;
};

// A slice of the tokenized input (never empty) or a tag.
using Token = std::variant<std::string_view, Tag>;

// A reading position inside one text, always on a character boundary.
struct Cursor {
    std::string_view text;
    std::size_t pos = 0;

    // Moves past the character at `pos` when it is one of `characters` (ASCII).
    bool eat(std::string_view characters);
    // The longest run of ASCII digits at `pos` as a 32-bit number; none when
    // the run is empty or too large, and then `pos` stays.
    std::optional<std::uint32_t> number();
    void skip_spaces();
};

// Reads the tag whose "<" is under `cursor` and moves past its ">"; none
// (and the cursor anywhere) when the text there is not a tag.
std::optional<Tag> read_tag(Cursor& cursor);

// Text and tags in order; text tokens borrow `text`. Never fails: anything
// that is not a tag is text.
std::vector<Token> tokenize(std::string_view text);

// The tokens written out, tags in their written form.
std::string join(const std::vector<Token>& tokens);

} // namespace core::doc_translate::tags
