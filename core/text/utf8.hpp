// UTF-8 as every module handles it: one scalar value at a time, encoding,
// validation, counting and white space. The stepping functions never refuse
// input: a byte that starts no valid sequence reads as U+FFFD and moves one
// byte. `is_valid` and `sequence` tell when bytes are not UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core::text::utf8 {

inline constexpr char32_t replacement = 0xFFFD;

// Length of the valid sequence at the start of `rest` and its scalar value in
// `scalar`; 0 when the bytes there form none (overlong forms, surrogates and
// values past U+10FFFF included), and for empty `rest`.
std::size_t sequence(std::string_view rest, char32_t& scalar);
bool is_valid(std::string_view text);

// Where `text` first stops being UTF-8: the offset of the bad sequence and
// its length (the lead byte and the continuation bytes that were still
// right), or that the text ends inside it.
struct Malformed {
    std::size_t index = 0;
    std::size_t length = 0; // 0 when incomplete
    bool incomplete = false;
    friend bool operator==(const Malformed&, const Malformed&) = default;
};
std::optional<Malformed> first_malformed(std::string_view text);

// Bytes as UTF-8 with each malformed run (a byte that starts no valid
// sequence and the continuation bytes after it) as one U+FFFD.
std::string sanitize_runs(std::string_view bytes);

// Decodes the character at `pos` and moves `pos` past it.
char32_t next(std::string_view text, std::size_t& pos);
// The number of characters of `text`.
std::size_t length(std::string_view text);
// The byte offset just past `count` characters from `pos` (or the end).
std::size_t advance(std::string_view text, std::size_t pos, std::size_t count);

// Appends the encoding of `c`; a value that is no scalar (a surrogate, past
// U+10FFFF) is written as U+FFFD.
void append(std::string& out, char32_t c);
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
// `bytes` with every malformed sequence replaced by U+FFFD.
std::string sanitize(std::string_view bytes);

// Counting by lead bytes: a character starts at every byte that is not a
// continuation byte, so counting and cutting agree even on malformed input.
inline bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
std::size_t count_leads(std::string_view text);
// Byte offset of the `chars`-th lead byte (clamped to the end).
std::size_t lead_offset(std::string_view text, std::size_t chars);

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}
// `text` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

} // namespace core::text::utf8
