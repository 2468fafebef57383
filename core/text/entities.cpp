/*
 * Replaces character references in text with the characters they stand for. The scanner copies
 * plain text up to each "&" and hands the rest to the single-reference decoder, which finds the
 * ";" and passes what lies between to the numeric or the named lookup. The decoder reports how
 * many bytes it used, and the scanner moves on by that amount.
 */
#include "core/text/entities.hpp"

#include <algorithm>
#include <cstdint>

#include "core/text/entity_table.hpp"
#include "core/text/utf8.hpp"

namespace core::text {

namespace {

// Rejects hex letters in decimal numbers: "a" is worth 10, which is not below base 10, so the
// result is -1.
int digit_value(char c, int base) {
    int value = hex_digit(c);
    return value < base ? value : -1;
}

// Takes what follows the "#": "x41" is read in base 16 as 65 and gives "A", as does "65" in base
// 10.
std::optional<std::string> numeric(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    // One plus sign is accepted, after the "x" if there is one, so "x+41" also gives "A".
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // Reached with nothing left for "&#;", "&#x;" and "&#+;", which are not references.
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = digit_value(c, base);
        if (d < 0)
            return std::nullopt;
        // Saturate: any value past U+10FFFF reads the same way.
        value = std::min<std::uint64_t>(value * static_cast<unsigned>(base) + static_cast<unsigned>(d), 0x110000);
    }
    // Saturated values arrive as 0x110000 and so fall under the last test below.
    char32_t c = static_cast<char32_t>(value);
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = text::utf8::replacement;
    std::string out;
    text::utf8::append(out, c);
    return out;
}

// Binary search, which needs the table sorted by the same bytewise order that string_view's "<"
// uses.
std::optional<std::string_view> named(std::string_view name) {
    const NamedReference* begin = named_references;
    const NamedReference* end = named_references + named_reference_count;
    auto found = std::lower_bound(begin, end, name, [](const NamedReference& r, std::string_view n) { return r.name < n; });
    // lower_bound gives the first name not less than the wanted one, which may be a different
    // name, so equality is checked too.
    if (found == end || found->name != name)
        return std::nullopt;
    return found->text;
}

} // namespace

std::optional<DecodedReference> decode_entity(std::string_view rest) {
    if (rest.empty() || rest.front() != '&')
        return std::nullopt;
    // The ";" among the next 32 characters; references are ASCII, so bytes will do
    // up to the first non-ASCII byte, which can never be part of a name.
    std::size_t semicolon = std::string_view::npos;
    std::size_t chars = 0;
    // Continuation bytes are not counted, so the limit is in characters. The ";" is itself one of
    // the 32, leaving at most 31 for the name.
    for (std::size_t i = 1; i < rest.size() && chars < 32; ++i) {
        if (text::utf8::is_continuation(rest[i]))
            continue;
        ++chars;
        if (rest[i] == ';') {
            semicolon = i;
            break;
        }
    }
    // Position 1 means "&;"; rejecting it guarantees that the name has a first character to test.
    if (semicolon == std::string_view::npos || semicolon == 1)
        return std::nullopt;
    std::string_view name = rest.substr(1, semicolon - 1);
    std::optional<std::string> text;
    if (name.front() == '#')
        text = numeric(name.substr(1));
    else if (auto found = named(name))
        text = std::string(*found);
    if (!text)
        return std::nullopt;
    // For "&amp;" the ";" is at 4, the name is "amp" and 5 bytes are consumed.
    return DecodedReference{std::move(*text), semicolon + 1};
}

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string decode_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        if (auto decoded = decode_entity(text.substr(amp))) {
            out += decoded->text;
            pos = amp + decoded->consumed;
        } else {
            // Only the "&" is passed over, so a reference right behind it is still found: "&&lt;"
            // gives "&<".
            out += '&';
            pos = amp + 1;
        }
    }
    return out;
}

} // namespace core::text
