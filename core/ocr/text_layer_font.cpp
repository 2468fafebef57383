/*
 * Generates the font program and the encoding text of the invisible layer from constants. The
 * tables are laid out as 16-bit values and then joined behind a directory of checksums, offsets
 * and lengths. The ToUnicode map sends a code to the same UTF-16 unit, which matches the codes
 * that utf16_hex writes.
 */
#include "core/ocr/text_layer_font.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/text/utf16.hpp"

namespace core::ocr {
namespace {

struct Table {
    std::array<char, 4> tag;
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> values) {
    return big_endian(std::span<const std::uint16_t>(values.begin(), values.size()));
}

// A table whose length is no multiple of four is summed as if padded with zeros, as it is in the
// file. The six bytes of loca give the words 0 and 0x00120000, so its sum is 0x00120000. Overflow
// wraps, as the format expects.
std::uint32_t checksum(const std::vector<std::uint8_t>& data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The tables of the font, sorted by tag; TrueType reference, chapter "The 'glyf' table" and neighbours.
std::vector<Table> tables() {
    const auto minus_1000 = static_cast<std::uint16_t>(-1000);
    auto glyf = words({1, 0, 0, 500, 1000, 3, 0});
    for (int i = 0; i < 4; ++i)
        glyf.push_back(0x01);
    // Coordinates are steps from the previous point: x 0, 0, 500, 0 and y 0, 1000, 0, -1000 give
    // the corners (0,0), (0,1000), (500,1000) and (500,0).
    for (auto part : {words({0, 0, 500, 0}), words({0, 1000, 0, minus_1000})})
        glyf.insert(glyf.end(), part.begin(), part.end());
    glyf.resize(36, 0);
    auto head = words({1, 0, 1, 0, 0, 0, 0x5F0F, 0x3CF5, 3, 1000});
    head.resize(head.size() + 16, 0);
    auto tail = words({0, 0, 500, 1000, 0, 3, 2, 0, 0});
    head.insert(head.end(), tail.begin(), tail.end());
    auto hhea = words({1, 0, 1000, 0, 0, 500, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0, 2});
    auto hmtx = words({500, 0, 500, 0});
    // Offsets are stored halved: glyph 0 runs from 0 to 0 and is empty, glyph 1 ends at 18, which
    // is byte 36. A change to the length of glyf must be made here too.
    auto loca = words({0, 0, 18});
    auto maxp = words({1, 0, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    auto post = words({3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    return {{{'g', 'l', 'y', 'f'}, glyf}, {{'h', 'e', 'a', 'd'}, head}, {{'h', 'h', 'e', 'a'}, hhea},
            {{'h', 'm', 't', 'x'}, hmtx}, {{'l', 'o', 'c', 'a'}, loca}, {{'m', 'a', 'x', 'p'}, maxp},
            {{'p', 'o', 's', 't'}, post}};
}

} // namespace

std::vector<std::uint8_t> big_endian(std::span<const std::uint16_t> values) {
    std::vector<std::uint8_t> out;
    out.reserve(values.size() * 2);
    for (auto value : values) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

std::vector<std::uint8_t> text_layer_truetype() {
    auto all = tables();
    std::vector<std::uint8_t> font;
    put32(font, 0x00010000);
    auto header = words({7, 64, 2, 48});
    font.insert(font.end(), header.begin(), header.end());
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(all.size());
    // glyf is padded to 36 bytes before loca is computed, so its length counts the padding.
    for (const auto& table : all) {
        font.insert(font.end(), table.tag.begin(), table.tag.end());
        put32(font, checksum(table.data));
        put32(font, offset);
        put32(font, static_cast<std::uint32_t>(table.data.size()));
        // The directory keeps the true length while the offset advances by the padded one, in step
        // with the resize below: glyf starts at 124, head at 160, and the 54 bytes of head put
        // hhea at 216.
        offset += (static_cast<std::uint32_t>(table.data.size()) + 3) & ~3u;
    }
    for (const auto& table : all) {
        font.insert(font.end(), table.data.begin(), table.data.end());
        font.resize((font.size() + 3) & ~std::size_t{3}, 0);
    }
    return font;
}

std::string identity_to_unicode() {
    std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
                       "endcodespacerange\n";
    // A CMap block may hold at most 100 ranges, so the 256 are split into 100, 100 and 56. A range
    // varies just the low byte.
    for (unsigned first = 0; first < 256; first += 100) {
        unsigned last = std::min(first + 100, 256u);
        text += fmt::format("{} beginbfrange\n", last - first);
        for (unsigned high = first; high < last; ++high)
            text += fmt::format("<{0:02X}00> <{0:02X}FF> <{0:02X}00>{1}", high, high + 1 < last ? "\n" : "");
        text += "\nendbfrange\n";
    }
    text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return text;
}

std::string utf16_hex(std::string_view text) {
    std::string hex;
    // A character above U+FFFF gives two units, so U+1F600 becomes D83DDE00.
    for (char16_t unit : text::utf16::from_utf8(text))
        hex += fmt::format("{:04X}", static_cast<unsigned>(unit));
    return hex;
}

} // namespace core::ocr
