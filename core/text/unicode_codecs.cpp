/*
 * Turns UTF-16 bytes into UTF-8 and back, and repairs malformed UTF-8. Both UTF-16 decoders run
 * the same pass and differ in what they do with its fault flag: the lossy one ignores it, the
 * strict one gives up the text. UTF-8 repair steps through the input with decode_one and rebuilds
 * it with utf8::append. The way to UTF-16 goes through utf16::from_utf8 instead, so malformed
 * input there gets one U+FFFD per byte, not per subpart.
 */
#include "core/text/unicode_codecs.hpp"

#include "core/text/utf16.hpp"
#include "core/text/utf8.hpp"

namespace core::text::unicode {
namespace {

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Both
// halves must have been checked first.
char32_t combine(char16_t high, char16_t low) { return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (low - 0xDC00); }

char16_t unit_at(std::span<const std::byte> bytes, std::size_t i, ByteOrder order) {
    auto a = static_cast<char16_t>(bytes[i]);
    auto b = static_cast<char16_t>(bytes[i + 1]);
    return order == ByteOrder::Little ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
}

// One pass for both the lossy and the strict decoder; `ok` turns false at the first fault.
std::string utf16_decode(std::span<const std::byte> bytes, ByteOrder order, bool& ok) {
    std::string out;
    // A guess, not a bound: a unit from U+0800 up takes three bytes of UTF-8 for its two.
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char16_t u = unit_at(bytes, i, order);
        // A high surrogate without its partner is replaced alone, and the next unit is read again
        // on its own: D800 0041 gives U+FFFD and then "A".
        if (is_high(u) && i + 3 < bytes.size() && is_low(unit_at(bytes, i + 2, order))) {
            utf8::append(out, combine(u, unit_at(bytes, i + 2, order)));
            i += 2;
        } else if (is_high(u) || is_low(u)) {
            ok = false;
            utf8::append(out, U'\uFFFD');
        } else {
            utf8::append(out, u);
        }
    }
    // Only an odd size leaves a byte here; empty input skips both the loop and this.
    if (i < bytes.size()) {
        ok = false;
        utf8::append(out, U'\uFFFD');
    }
    return out;
}

// WHATWG's UTF-8 decoder for one sequence: the byte that breaks a sequence
// starts the next one.
char32_t decode_one(std::string_view text, std::size_t& i, bool& malformed) {
    // Needs i < text.size(), as the lead is read unchecked. C0, C1 and F5 to FF fall through to
    // the last branch, which uses up just this byte.
    unsigned char lead = byte_at(text, i++);
    if (lead < 0x80)
        return lead;
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        c = lead & 0x0F;
        // The narrowed second-byte range keeps out overlong forms (after E0, F0), surrogates
        // (after ED) and values past U+10FFFF (after F4).
        lower = lead == 0xE0 ? 0xA0 : 0x80;
        upper = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        c = lead & 0x07;
        lower = lead == 0xF0 ? 0x90 : 0x80;
        upper = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        malformed = true;
        return U'\uFFFD';
    }
    for (int k = 0; k < needed; ++k) {
        // The offending byte is not consumed: E2 82 41 gives one U+FFFD for E2 82, and the next
        // call reads 41 as "A".
        if (i >= text.size() || byte_at(text, i) < lower || byte_at(text, i) > upper) {
            malformed = true;
            return U'\uFFFD';
        }
        c = (c << 6) | (byte_at(text, i++) & 0x3F);
        // The narrowed range holds for the second byte alone.
        lower = 0x80;
        upper = 0xBF;
    }
    return c;
}

} // namespace

char32_t next_code_point(std::string_view text, std::size_t& i) {
    bool malformed = false;
    return decode_one(text, i, malformed);
}

std::string utf8_lossy(std::string_view bytes) {
    if (utf8::is_valid(bytes))
        return std::string(bytes);
    std::string out;
    // Leaves room for growth, since a single bad byte becomes the three bytes of U+FFFD.
    out.reserve(bytes.size() + bytes.size() / 2);
    each_code_point(bytes, [&](char32_t c) { utf8::append(out, c); });
    return out;
}

std::string utf16_to_utf8(std::span<const std::byte> bytes, ByteOrder order) {
    bool ok = true;
    return utf16_decode(bytes, order, ok);
}

std::optional<std::string> utf16_to_utf8_strict(std::span<const std::byte> bytes, ByteOrder order) {
    bool ok = true;
    std::string text = utf16_decode(bytes, order, ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::vector<std::byte> utf8_to_utf16(std::string_view text, ByteOrder order) {
    std::u16string units = utf16::from_utf8(text);
    std::vector<std::byte> out;
    // Two bytes per unit is exact; no byte order mark is written.
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        auto high = static_cast<std::byte>(u >> 8);
        auto low = static_cast<std::byte>(u & 0xFF);
        out.push_back(order == ByteOrder::Little ? low : high);
        out.push_back(order == ByteOrder::Little ? high : low);
    }
    return out;
}

} // namespace core::text::unicode
