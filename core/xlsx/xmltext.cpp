/*
 * Converts between workbook text and the form it takes inside XML, in both directions. On the way
 * in, raw_text resolves CDATA sections and, through unescaped, entity and character references;
 * decode then turns _xHHHH_ escapes into characters. On the way out, content applies the same two
 * layers in reverse, escapes first and markup second, while formula and attribute apply markup
 * escaping alone. needs_preserve and sanitize work on plain text. The functions share no state,
 * and each returns a new value.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>

#include "core/package/xml.hpp"
#include "core/text/utf8.hpp"

namespace core::workbook::xmltext {
namespace utf8 = core::text::utf8;

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Requires a character that is_hex accepts; anything else falls through to the uppercase branch
// and gives a meaningless number.
unsigned hex_value(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    return unsigned(c - 'A' + 10);
}

bool is_scalar(std::uint64_t code) { return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF); }

// One reference from "&" to ";" (both included); none when malformed.
std::optional<char32_t> reference(std::string_view body) {
    if (body == "lt")
        return U'<';
    if (body == "gt")
        return U'>';
    if (body == "amp")
        return U'&';
    if (body == "apos")
        return U'\'';
    if (body == "quot")
        return U'"';
    // From here on only numeric references are left. The body comes without its "&" and ";", so
    // "&#x41;" arrives as "#x41" and gives 4 * 16 + 1 = 65, "A".
    if (body.size() < 2 || body[0] != '#')
        return std::nullopt;
    // Only a lowercase x marks hexadecimal; "#X41" is read as decimal and refused at the X.
    bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t code = 0;
    for (char c : digits) {
        if (hex ? !is_hex(c) : !(c >= '0' && c <= '9'))
            return std::nullopt;
        code = code * (hex ? 16 : 10) + (hex ? hex_value(c) : unsigned(c - '0'));
        // Checking after each digit keeps the code small enough that the next multiplication
        // cannot overflow, however many digits follow. Leading zeros are harmless.
        if (code > 0x10FFFF)
            return std::nullopt;
    }
    if (code == 0 || !is_scalar(code))
        return std::nullopt;
    return char32_t(code);
}

// Characters XML 1.0 cannot carry.
bool is_forbidden(char32_t c) {
    return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

void escape_markup(std::string_view text, std::string& out) {
    core::document::xml::escape_into(text, core::document::xml::EscapeMode::CharacterData, out);
}

} // namespace

// All or nothing: one malformed reference returns the whole input unchanged, including references
// already resolved before it. "&lt;&bad;" therefore stays "&lt;&bad;" and does not become
// "<&bad;".
std::string unescaped(std::string_view text) {
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        std::size_t semi = text.find(';', amp + 1);
        std::size_t next_amp = text.find('&', amp + 1);
        // A second "&" before the ";" means the first one was never closed. When there is no
        // second "&", next_amp is npos, the largest value, and the comparison is false.
        if (semi == std::string_view::npos || next_amp < semi)
            return std::string(text);
        auto c = reference(text.substr(amp + 1, semi - amp - 1));
        if (!c)
            return std::string(text);
        utf8::append(out, *c);
        i = semi + 1;
    }
    return out;
}

std::string raw_text(std::string_view bytes) {
    // ASCII without references or markup, as most values are, reads as written.
    if (std::ranges::all_of(bytes, [](char c) { return c > 0 && c != '&' && c != '<'; }))
        return std::string(bytes);
    std::string text = utf8::is_valid(bytes) ? std::string(bytes) : utf8::sanitize(bytes);
    std::string_view rest = text;
    std::string out;
    out.reserve(text.size());
    while (true) {
        std::size_t open = rest.find("<![CDATA[");
        if (open == std::string_view::npos) {
            // Each stretch outside CDATA is unescaped on its own, so a malformed reference leaves
            // only its own stretch as written. CDATA content is copied literally:
            // "a&amp;<![CDATA[&lt;]]>" gives "a&&lt;".
            out += unescaped(rest);
            break;
        }
        out += unescaped(rest.substr(0, open));
        rest.remove_prefix(open + 9);
        std::size_t close = rest.find("]]>");
        // An unclosed section runs to the end of the text.
        if (close == std::string_view::npos) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, close));
        rest.remove_prefix(close + 3);
    }
    return out;
}

// Reads one seven-byte escape, _xHHHH_, starting at offset. Hex digits of either case are
// accepted, but the x must be lowercase. Zero is a valid result here, unlike in reference, whereas
// surrogate halves are refused and so stay literal text.
std::optional<char32_t> escape_at(std::string_view text, std::size_t offset) {
    if (offset + 7 > text.size())
        return std::nullopt;
    // Both ends of the escape must fall on character boundaries, so a continuation byte right
    // after the closing underscore rules it out.
    if ((offset < text.size() && utf8::is_continuation(text[offset])) ||
        (offset + 7 < text.size() && utf8::is_continuation(text[offset + 7])))
        return std::nullopt;
    if (text[offset] != '_' || text[offset + 1] != 'x' || text[offset + 6] != '_')
        return std::nullopt;
    unsigned code = 0;
    for (std::size_t k = offset + 2; k < offset + 6; ++k) {
        if (!is_hex(text[k]))
            return std::nullopt;
        code = code * 16 + hex_value(text[k]);
    }
    if (code >= 0xD800 && code <= 0xDFFF)
        return std::nullopt;
    return char32_t(code);
}

std::string decode(std::string_view text) {
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Output is not scanned again, which is what makes protected underscores work:
        // "_x005F_x0041_" yields "_" from its first seven bytes, then "x0041_" is copied, giving
        // the literal "_x0041_".
        if (auto c = escape_at(text, i)) {
            utf8::append(out, *c);
            i += 7;
            continue;
        }
        std::size_t start = i;
        // Advances i past one whole character, whose original bytes are then copied.
        utf8::next(text, i);
        out.append(text.substr(start, i - start));
    }
    return out;
}

std::string content(std::string_view text) {
    // Characters XML cannot carry are written as escapes, which decode reads back.
    std::string protected_text;
    protected_text.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Text that already looks like an escape would be decoded on reading, so its underscore is
        // protected. Only "_x005F" is added, because the original "_" is copied below and closes
        // the escape.
        if (text[i] == '_' && escape_at(text, i))
            protected_text += "_x005F";
        std::size_t start = i;
        char32_t c = utf8::next(text, i);
        // Carriage return is legal in XML, but a parser normalizes a literal one to a line feed,
        // so it is escaped as "_x000D_". Four digits suffice, since no character caught here lies
        // above 0xFFFF.
        if (is_forbidden(c) || c == 0x0D) {
            static constexpr char digits[] = "0123456789ABCDEF";
            protected_text += "_x";
            for (int shift = 12; shift >= 0; shift -= 4)
                protected_text += digits[(c >> shift) & 0xF];
            protected_text += '_';
        } else {
            protected_text.append(text.substr(start, i - start));
        }
    }
    std::string out;
    out.reserve(protected_text.size());
    // Markup escaping comes last; the inserted escapes contain only underscores, x and hex digits,
    // so it leaves them intact.
    escape_markup(protected_text, out);
    return out;
}

std::string formula(std::string_view text) {
    if (text.find_first_of("&<>") == std::string_view::npos)
        return std::string(text);
    std::string out;
    escape_markup(text, out);
    return out;
}

// Escapes both kinds of quote, so the result fits an attribute delimited by either. Going byte by
// byte is sound because the bytes of a multibyte UTF-8 character never equal these ASCII
// characters.
std::string attribute(std::string_view text) {
    if (text.find_first_of("&<>'\"") == std::string_view::npos)
        return std::string(text);
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// True when the first or last character is white space, which an XML reader may drop unless the
// element asks for it to be kept.
bool needs_preserve(std::string_view text) {
    if (text.empty())
        return false;
    std::size_t i = 0;
    if (utf8::is_white_space(utf8::next(text, i)))
        return true;
    std::size_t last = text.size() - 1;
    // Steps back from the last byte to the lead byte of its character, so that a multibyte space
    // is recognized too.
    while (last > 0 && utf8::is_continuation(text[last]))
        --last;
    return utf8::is_white_space(utf8::next(text, last));
}

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = utf8::next(text, i);
        // CR LF and a lone CR both become one line feed: "a\r\nb\rc" gives "a\nb\nc".
        if (c == 0x0D) {
            out += '\n';
            if (i < text.size() && text[i] == '\n')
                ++i;
            continue;
        }
        // Drops DEL and the C1 controls as well as the C0 ones, keeping tab and line feed.
        if ((c < 0x20 && c != 0x09 && c != 0x0A) || (c >= 0x7F && c <= 0x9F))
            continue;
        if (i - start == 1 && c < 0x80)
            out += char(c);
        else
            utf8::append(out, c);
    }
    return out;
}

} // namespace core::workbook::xmltext
