/*
 * Makes one pass over the decoded characters, counting good and bad ones, and judges by their
 * ratio.
 */
#include "core/pdf/text_usability.hpp"

#include <unicode/uchar.h>

#include "core/text/utf8.hpp"

namespace core::pdf {

bool is_usable_text(std::string_view text) {
    if (text.empty())
        return false;
    std::uint32_t good = 0;
    std::uint32_t bad = 0;
    for (char32_t c : text::utf8::decode(text)) {
        auto code = static_cast<UChar32>(c);
        // Tested before the alphabetic property, so é counts as bad although it is a letter.
        bool latin1 = c >= 0x80 && c <= 0xFF;
        if (latin1) {
            if (!u_hasBinaryProperty(code, UCHAR_WHITE_SPACE))
                ++bad;
        } else if ((c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD) {
            ++bad;
        } else if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) {
            ++good;
        }
    }
    std::uint32_t counted = good + bad;
    // Digits alone count nothing and fail; 2 bad among 5 just pass.
    return counted > 0 && static_cast<float>(bad) <= 0.4f * static_cast<float>(counted);
}

} // namespace core::pdf
