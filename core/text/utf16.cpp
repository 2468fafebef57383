/*
 * Converts between UTF-8 and UTF-16 code units, and between code units and bytes. Text going to
 * UTF-16 is stepped by utf8::next and written by put; text coming back is stepped by the local
 * next, which pairs surrogates and reports lone ones. The exact forms share these steps but refuse
 * input that the lenient ones would patch.
 */
#include "core/text/utf16.hpp"

#include "core/text/utf8.hpp"

namespace core::text::utf16 {
namespace {

void put(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 becomes 0xF600, whose upper ten bits (0x3D) give D83D and lower ten (0x200) give
        // DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

bool is_high(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The scalar at `i`, moving `i` past it; U+FFFD for a lone surrogate.
char32_t next(std::u16string_view text, std::size_t& i, bool& lone) {
    // Needs i < text.size(). A complete pair returns without touching `lone`, so callers set it to
    // false before each call.
    const char32_t c = text[i++];
    if (is_high(c) && i < text.size() && is_low(text[i]))
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    lone = is_high(c) || is_low(c);
    return lone ? utf8::replacement : c;
}

} // namespace

std::u16string from_utf8(std::string_view text) {
    std::u16string out;
    // An upper bound: no sequence yields more units than it has bytes, four bytes giving two.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        put(out, utf8::next(text, pos));
    return out;
}

std::string to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool lone = false;
        utf8::append(out, next(text, i, lone));
    }
    return out;
}

std::optional<std::u16string> from_utf8_exact(std::string_view text) {
    // Checked up front, because from_utf8 would quietly put in U+FFFD.
    if (!utf8::is_valid(text))
        return std::nullopt;
    return from_utf8(text);
}

std::optional<std::string> to_utf8_exact(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool lone = false;
        const char32_t c = next(text, i, lone);
        // The flag decides, not the value, so a genuine U+FFFD in the text is accepted.
        if (lone)
            return std::nullopt;
        utf8::append(out, c);
    }
    return out;
}

std::vector<std::byte> to_little_endian(std::u16string_view text) {
    std::vector<std::byte> out;
    out.reserve(text.size() * 2);
    for (char16_t unit : text) {
        out.push_back(static_cast<std::byte>(unit & 0xFF));
        out.push_back(static_cast<std::byte>(unit >> 8));
    }
    return out;
}

std::optional<std::u16string> from_little_endian(std::span<const std::byte> bytes) {
    // units() would drop the odd byte without a word.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    return units(bytes, ByteOrder::Little);
}

std::u16string units(std::span<const std::byte> bytes, ByteOrder order) {
    std::u16string out(bytes.size() / 2, u'\0');
    // Offset of the low byte in its pair; the high byte sits at 1 - low. Bytes 41 00 read as
    // 0x0041 in little order and 0x4100 in big.
    const std::size_t low = order == ByteOrder::Little ? 0 : 1;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(std::to_integer<unsigned>(bytes[2 * i + low]) |
                                       std::to_integer<unsigned>(bytes[2 * i + 1 - low]) << 8);
    return out;
}

} // namespace core::text::utf16
