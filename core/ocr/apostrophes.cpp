/*
 * Scans UTF-8 text byte by byte and swaps each listed three- or two-byte apostrophe for a single
 * ASCII byte, so offsets into the result may differ from those of the input.
 */
#include "core/ocr/apostrophes.hpp"

namespace core::ocr {

std::string fold_apostrophes(std::string_view text) {
    static constexpr std::string_view variants[] = {"\u2018", "\u2019", "\u02BB", "\u02BC"};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool folded = false;
        for (auto variant : variants)
            if (text.substr(i, variant.size()) == variant) {
                out += '\'';
                i += variant.size();
                folded = true;
                break;
            }
        if (!folded)
            out += text[i++];
    }
    return out;
}

} // namespace core::ocr
