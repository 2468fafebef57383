/*
 * Splits text into inline tags, such as <1>, </1> and <x1/>, and the slices between them. tokenize
 * tries read_tag at each less-than sign with a fresh Cursor, and a failed try leaves that sign as
 * plain text. The slices are views, so the input must outlive the tokens. Tag::text has one
 * spelling for each tag, so join may tidy a loosely written one.
 */
#include "core/doc_translate/tags.hpp"

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::doc_translate::tags {

// Allows spaces around the slashes, so "< / 1 >" closes 1, but none between the x and its number.
// On failure the cursor may stand partway through the tag.
std::optional<Tag> read_tag(Cursor& cursor) {
    if (!cursor.eat("<"))
        return std::nullopt;
    cursor.skip_spaces();
    const bool leading_slash = cursor.eat("/");
    cursor.skip_spaces();
    const bool letter = cursor.eat("xX");
    const auto number = cursor.number();
    if (!number)
        return std::nullopt;
    cursor.skip_spaces();
    const bool trailing_slash = cursor.eat("/");
    cursor.skip_spaces();
    if (!cursor.eat(">"))
        return std::nullopt;
    if (leading_slash)
        return letter || trailing_slash ? std::nullopt : std::optional(Tag{Tag::Kind::Close, *number});
    // The slash is optional after an x, so <x1> counts as self-closing too.
    if (letter)
        return Tag{Tag::Kind::SelfClosing, *number};
    if (trailing_slash)
        return std::nullopt;
    return Tag{Tag::Kind::Open, *number};
}

std::string Tag::text() const {
    switch (kind) {
    case Kind::Open:
        return fmt::format("<{}>", number);
    case Kind::Close:
        return fmt::format("</{}>", number);
    case Kind::SelfClosing:
        break;
    }
    return fmt::format("<x{}/>", number);
}

// Takes one character if it is any of `characters`, not the whole string.
bool Cursor::eat(std::string_view characters) {
    if (pos >= text.size() || characters.find(text[pos]) == std::string_view::npos)
        return false;
    ++pos;
    return true;
}

std::optional<std::uint32_t> Cursor::number() {
    std::size_t end = pos;
    std::uint64_t value = 0;
    for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
        value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
        // Checked at every digit, so the 64-bit sum cannot overflow however long the number is.
        // 4294967296 gives none and leaves `pos` unmoved.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    if (end == pos)
        return std::nullopt;
    pos = end;
    return static_cast<std::uint32_t>(value);
}

void Cursor::skip_spaces() {
    while (pos < text.size()) {
        std::size_t after = pos;
        if (!text::utf8::is_white_space(text::utf8::next(text, after)))
            return;
        pos = after;
    }
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t text_start = 0;
    std::size_t search = 0;
    while (true) {
        const std::size_t p = text.find('<', search);
        if (p == std::string_view::npos)
            break;
        Cursor cursor{text, p};
        const auto tag = read_tag(cursor);
        if (!tag) {
            // Only the search moves on; `text_start` stays, so "a < b <1>" gives the single slice
            // "a < b " before the tag.
            search = p + 1;
            continue;
        }
        // Adjacent tags get no empty slice between them.
        if (p > text_start)
            tokens.emplace_back(text.substr(text_start, p - text_start));
        tokens.emplace_back(*tag);
        text_start = search = cursor.pos;
    }
    if (text_start < text.size())
        tokens.emplace_back(text.substr(text_start));
    return tokens;
}

std::string join(const std::vector<Token>& tokens) {
    std::string out;
    for (const auto& token : tokens) {
        if (const auto* slice = std::get_if<std::string_view>(&token))
            out += *slice;
        else
            out += std::get<Tag>(token).text();
    }
    return out;
}

} // namespace core::doc_translate::tags
