// UTF-8 stepping over text that may be malformed: every length here counts
// Unicode scalar values, and a byte that starts no valid sequence counts as one
// character (U+FFFD) so that no input is ever refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core::utf8 {

inline constexpr char32_t replacement = 0xFFFD;

// Decodes the character at `pos` and moves `pos` past it; a malformed
// sequence yields U+FFFD and moves one byte.
char32_t next(std::string_view text, std::size_t& pos);

// The number of characters of `text`.
std::size_t length(std::string_view text);

// The byte offset just past the first `count` characters (or the end).
std::size_t advance(std::string_view text, std::size_t pos, std::size_t count);

void append(std::string& out, char32_t c);

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// `text` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// `bytes` with every malformed sequence replaced by U+FFFD.
std::string sanitize(std::string_view bytes);

} // namespace core::utf8
