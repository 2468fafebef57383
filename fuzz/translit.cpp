// Transliteration between the variants the first byte picks, and the
// segmenter that cuts text for translation: valid UTF-8 in gives valid UTF-8
// out with bounded growth, and the pieces put together give the text back.
#include "core/translate/segment.hpp"
#include "core/transliterate/transliterate.hpp"
#include "fuzz/fuzz_input.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Each character of `text` satisfies `holds`; false for invalid UTF-8.
template <typename Holds>
bool each_char(std::string_view text, Holds holds) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (c < 0 || !holds(c))
            return false;
    }
    return true;
}

bool valid_utf8(std::string_view text) {
    return each_char(text, [](UChar32) { return true; });
}

// Every character has the Unicode White_Space property.
bool all_white_space(std::string_view text) {
    return each_char(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const auto variants = core::transliterate::variants();
    const auto& from = variants[data[0] % variants.size()];
    const auto& to = variants[data[1] % variants.size()];
    const auto text = fuzz::text(data + 2, size - 2);
    const bool valid = valid_utf8(text);
    if (auto out = core::transliterate::transliterate(text, from.code, to.code)) {
        if (valid)
            fuzz::require(valid_utf8(*out), "transliteration keeps UTF-8 valid");
        fuzz::require(out->size() <= 4 * text.size() + 16, "transliteration grows at most fourfold");
    }
    (void)core::transliterate::raise_group_capitals(std::string(text));

    if (!valid)
        return 0;
    const std::size_t limit = data[0] % 64;
    const auto pieces = core::translate::segment_text(text, limit);
    std::string joined;
    for (const auto& piece : pieces) {
        joined += piece.text;
        if (piece.kind == core::translate::Segment::Kind::Keep) {
            fuzz::require(all_white_space(piece.text), "kept pieces are whitespace");
        } else {
            fuzz::require(core::translate::char_len(piece.text) <= std::max<std::size_t>(limit, 1), "text pieces stay within the limit");
        }
    }
    fuzz::require(joined == text, "pieces give the text back");
    return 0;
}
