/*
 * Normalises UTF-8 text for display and matching, decoding whole code points so that no character
 * is split.
 */
#include "app/widgets/text_preview.hpp"

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/text/utf8.hpp"

namespace app::widgets {

namespace utf8 = core::text::utf8;

std::string one_line(std::string_view text, std::size_t limit) {
    std::string joined;
    std::size_t pos = 0;
    bool gap = false;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (utf8::is_white_space(utf8::next(text, pos))) {
            // Only noted here; the blank is written when another character follows, so leading and
            // trailing space vanish: "  a \n b " becomes "a b".
            gap = !joined.empty();
            continue;
        }
        if (gap)
            joined += ' ';
        gap = false;
        joined.append(text.substr(start, pos - start));
    }
    if (utf8::length(joined) <= limit)
        return joined;
    return joined.substr(0, utf8::advance(joined, 0, limit)) + "\u2026";
}

std::string lower_text(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string out;
    // The root locale keeps the result the same whatever language the system uses.
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

} // namespace app::widgets
