/*
 * Steps through UTF-8 text by code point and takes character properties and case mappings from
 * ICU. Counting and trimming both advance through next, so they agree on where a malformed
 * sequence ends. Case mapping doesn't use it: pure ASCII is mapped byte by byte, other text by way
 * of ICU's UTF-16 strings.
 */
#include "core/workbook/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace core::workbook::unicode {

// `i` must be below text.size(), since U8_NEXT reads the first byte before it looks at the length.
char32_t next(std::string_view text, std::size_t& i) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t offset = static_cast<std::int32_t>(i);
    const auto length = static_cast<std::int32_t>(text.size());
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    i = static_cast<std::size_t>(offset);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append(std::string& out, char32_t c) {
    std::uint8_t buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
    // Set for surrogates and values above U+10FFFF; the recursion ends after one step because
    // U+FFFD itself encodes.
    if (error)
        return append(out, U'\uFFFD');
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::size_t count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        next(text, i);
    return n;
}

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_alphanumeric(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    // The number types also admit characters such as "½" and "²".
    return is_alphabetic(c) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t i = begin;
        if (!is_white_space(next(text, i)))
            break;
        begin = i;
    }
    // Moves past each character that isn't white space, so inner gaps stay: " a b " gives begin 1,
    // end 4, "a b". All-white text leaves end at begin, an empty view.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();)
        if (!is_white_space(next(text, i)))
            end = i;
    return text.substr(begin, end - begin);
}

namespace {

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// `ascii` must agree with `map` on ASCII input, or a result would depend on which path ran.
template <typename Map>
std::string mapped(std::string_view text, char (*ascii)(char), Map map) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            c = ascii(c);
        return out;
    }
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    map(unicode);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

} // namespace

std::string lower(std::string_view text) {
    // The root locale keeps "I" to "i", as ascii_lower does; Turkish rules would give a dotless i.
    return mapped(text, ascii_lower, [](icu::UnicodeString& s) { s.toLower(icu::Locale::getRoot()); });
}

std::string upper(std::string_view text) {
    return mapped(text, ascii_upper, [](icu::UnicodeString& s) { s.toUpper(icu::Locale::getRoot()); });
}

} // namespace core::workbook::unicode
