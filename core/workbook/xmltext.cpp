/*
 * Makes text fit for an XML 1.0 part: line endings become a single line feed, and characters the
 * format cannot carry are dropped without an error.
 */
#include "core/workbook/workbook.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::xmltext {
namespace {

// The characters XML 1.0 can carry.
bool storable(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            // A CR LF pair and a lone CR each give one LF, so "a\r\nb\rc" becomes "a\nb\nc".
            if (byte == '\r') {
                if (i < text.size() && text[i] == '\n')
                    ++i;
                out += '\n';
            } else if (storable(byte)) {
                out += static_cast<char>(byte);
            }
            continue;
        }
        const char32_t c = unicode::next(text, i);
        if (storable(c))
            unicode::append(out, c);
    }
    return out;
}

} // namespace core::workbook::xmltext
