/*
 * Decodes and checks UTF-8 one sequence at a time; is_valid_utf8() steps through the text by the
 * lengths utf8_sequence() returns.
 */
#include "core/package/utf8.hpp"

namespace core::document::xml {

std::size_t utf8_sequence(std::string_view rest, char32_t& scalar) {
    auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || rest.size() < length)
        return 0;
    // The mask strips the length bits from the lead byte: C3 A9 gives 3, then 3 << 6 | 0x29 =
    // 0xE9.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto byte = static_cast<unsigned char>(rest[i]);
        if ((byte & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, below 0x80.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    scalar = value;
    return length;
}

bool is_valid_utf8(std::string_view text) {
    char32_t scalar = 0;
    while (!text.empty()) {
        auto length = utf8_sequence(text, scalar);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

} // namespace core::document::xml
