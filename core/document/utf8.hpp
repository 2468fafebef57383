// Code-point arithmetic over UTF-8 held in std::string. Internal to the module.
// A character is counted at every byte that is not a continuation byte, so
// counting and cutting agree even on malformed input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core::document::utf8 {

inline bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

inline std::size_t count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        n += !is_continuation(c);
    return n;
}

// Byte offset of the character index (clamped to the end).
inline std::size_t byte_offset(std::string_view text, std::size_t chars) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (!is_continuation(text[i])) {
            if (chars == 0)
                return i;
            --chars;
        }
    }
    return text.size();
}

// Decodes the character at byte i and moves i past it; malformed bytes give U+FFFD.
inline char32_t next(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0)
        return U'\uFFFD';
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || !is_continuation(text[i]))
            return U'\uFFFD';
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}

inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::u32string decode(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();)
        out += next(text, i);
    return out;
}

inline std::string encode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        append(out, c);
    return out;
}

} // namespace core::document::utf8
