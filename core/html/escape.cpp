/*
 * Turns text, addresses, font names and numbers into the spellings an HTML page can hold. Text is
 * decoded to code points first, because how a space is written depends on its neighbours;
 * attribute values reuse that result and then fix what differs inside quotes. Addresses are
 * handled byte by byte instead, and one function undoes part of that encoding. The functions share
 * no state and may be called in any order.
 */
#include "core/html/escape.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::html {

void escape_char(std::string& out, std::u32string_view chars, std::size_t i) {
    char32_t c = chars[i];
    switch (c) {
    case U' ': {
        // The first two tests also guard the indexing: past them, both i - 1 and i + 1 exist. In
        // "a  b" the first space stays plain and the second becomes "&#32;".
        bool edge = i == 0 || i + 1 == chars.size() || chars[i - 1] == U' ' || chars[i - 1] == U'\u2028' ||
                    chars[i + 1] == U'\u2028';
        out += edge ? "&#32;" : " ";
        return;
    }
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    case U'\u00A0': out += "&nbsp;"; return;
    case U'\u2028': out += "<br>"; return;
    default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        out += fmt::format("&#{};", static_cast<std::uint32_t>(c));
        return;
    }
    text::utf8::append(out, c);
}

std::string escape_plain(std::string_view text) {
    std::u32string chars = text::utf8::decode(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < chars.size(); ++i)
        escape_char(out, chars, i);
    return out;
}

std::string escape_attr(std::string_view text) {
    // A line break element means nothing inside a value: keep the character.
    std::string plain = escape_plain(text);
    // A "<" in the text is already "&lt;" here, so a "<br>" found can only come from U+2028 (8232
    // in decimal).
    for (std::size_t at = plain.find("<br>"); at != std::string::npos; at = plain.find("<br>", at))
        plain.replace(at, 4, "&#8232;");
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string escape_url(std::string_view address) {
    if (address.starts_with('#'))
        return escape_attr(address);
    constexpr std::string_view kept = "-_.+!*'(),%#@?=;:/&$~";
    std::string out;
    out.reserve(address.size());
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Tested before the kept set, which also holds "&" and would let it through bare.
        if (c == '&')
            out += "&amp;";
        else if (alnum || (byte < 0x80 && kept.find(c) != std::string_view::npos))
            out += c;
        else
            out += fmt::format("%{:02X}", byte);
    }
    return out;
}

std::string unescape_url(std::string_view address) {
    auto byte_at = [&](std::size_t i) -> int {
        // Both hex digits must exist, so a "%2" ending the address gives -1 and is copied as it
        // stands.
        if (i + 2 >= address.size() || address[i] != '%')
            return -1;
        const int high = text::hex_digit(address[i + 1]), low = text::hex_digit(address[i + 2]);
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    };
    std::string out;
    out.reserve(address.size());
    for (std::size_t i = 0; i < address.size();) {
        const int first = byte_at(i);
        if (first == 0x20) {
            out += ' ';
            i += 3;
            continue;
        }
        // A character past ASCII: its whole encoded sequence, valid, or nothing.
        std::string bytes;
        // The first byte fixes the length: "%C3%A9" starts with 0xC3, so two bytes are gathered
        // and six characters skipped. ASCII such as "%2F" gets length 0 and stays encoded.
        for (std::size_t k = 0, length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0; k < length; ++k) {
            const int more = byte_at(i + 3 * k);
            if (more < 0)
                break;
            bytes += static_cast<char>(more);
        }
        char32_t scalar = 0;
        if (!bytes.empty() && text::utf8::sequence(bytes, scalar) == bytes.size() && bytes.size() > 1) {
            out += bytes;
            i += 3 * bytes.size();
            continue;
        }
        out += address[i++];
    }
    return out;
}

std::string css_escape(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = text::utf8::next(text, pos);
        bool special = c == U'\'' || c == U'"' || c == U'\\' || c == U';' || c == U'(' || c == U')' || c == U'<' ||
                       c == U'>' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (special)
            out += fmt::format("\\{:x} ", static_cast<std::uint32_t>(c == 0 ? 0xFFFD : c));
        else
            text::utf8::append(out, c);
    }
    return out;
}

std::string format_number(float value) {
    if (!std::isfinite(value))
        return "0";
    if (value == 0)
        return "0";  // also for -0
    char buffer[64];
    // Fixed notation of a float fits in 64 characters: the largest takes 39 digits, the smallest
    // under 50 characters.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

} // namespace core::document::html
