/*
 * Decodes UTF-8 one character at a time: next does the checking, and the counting, trimming and
 * repairing functions walk the text with it. Each call moves at least one byte, so their loops end
 * on any input.
 */
#include "core/transliterate/utf8.hpp"

#include "core/document/utf8.hpp"

namespace core::utf8 {

// `pos` must be below the size of `text`; that is not checked here, so callers test it before each
// call.
char32_t next(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t count = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms and F5 up would pass U+10FFFF, so they fall to the
    // last branch with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return replacement;
    }
    if (text.size() - pos <= count) {
        ++pos;
        return replacement;
    }
    for (std::size_t i = 1; i <= count; ++i) {
        const unsigned char c = byte(pos + i);
        // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: E2 41
        // gives U+FFFD, then A.
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return replacement;
        }
        value = (value << 6) | (c & 0x3F);
    }
    // Catches what the lead alone does not show: E0 80 80 is overlong (0, below 0x800), ED A0 80
    // is a surrogate and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return replacement;
    }
    pos += count + 1;
    return value;
}

std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        next(text, pos);
    return count;
}

std::size_t advance(std::string_view text, std::size_t pos, std::size_t count) {
    for (; count > 0 && pos < text.size(); --count)
        next(text, pos);
    return pos;
}

void append(std::string& out, char32_t c) { document::utf8::append(out, c); }

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t after = begin;
        if (!is_white_space(next(text, after)))
            break;
        begin = after;
    }
    // The end of the last character that is not white space.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        if (!is_white_space(next(text, pos)))
            end = pos;
    }
    return text.substr(begin, end - begin);
}

std::string sanitize(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t c = next(bytes, pos);
        // A U+FFFD really present in the input takes three bytes, so a one-byte step marks a
        // malformed sequence.
        if (c == replacement && pos - start == 1)
            append(out, replacement);
        else
            out.append(bytes.substr(start, pos - start));
    }
    return out;
}

} // namespace core::utf8
