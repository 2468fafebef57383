/*
 * Decides whether a page's own text is good enough to replace recognition. After the usability
 * test, text of 200 or more letters must contain a letter from the rows of the selected languages;
 * shorter text, and a selection without a row, pass on usability alone.
 */
#include "core/ocr/text_layer.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/ocr/apostrophes.hpp"
#include "core/pdf/text_usability.hpp"
#include "core/text/utf8.hpp"

namespace core::ocr {
namespace {

struct LetterRow {
    std::string_view code;
    std::u32string_view letters;
};

// The letters are in lower case, because the text is lowered before the search.
constexpr LetterRow letter_rows[] = {
    {"kaa_cyrl", U"\u04D9\u0493\u049B\u04A3\u04E9\u04AF\u045E\u04B3"},
    {"kaa_Latn", U"\u00E1\u01F5\u0131\u0144\u00F3\u00FA"},
    {"uzb_cyrl", U"\u045E\u049B\u0493\u04B3"},
    {"uzb", U"\u02BB\u2018\u2019'"},
};

constexpr std::size_t short_text_letters = 200;

} // namespace

std::u32string special_letters(std::span<const std::string> languages) {
    std::u32string letters;
    for (const auto& row : letter_rows)
        for (const auto& code : languages)
            if (code == row.code) {
                letters += row.letters;
                break;
            }
    return letters;
}

bool text_layer_fits(std::string_view text, std::span<const std::string> languages) {
    if (!pdf::is_usable_text(text))
        return false;
    if (languages.empty())
        return true;
    auto letters = special_letters(languages);
    if (letters.empty())
        return true;
    // The apostrophe variants count as one letter, U+02BC included.
    bool apostrophes = letters.find(U'\'') != std::u32string::npos;
    std::size_t count = 0;
    for (char32_t c : text::utf8::decode(text))
        count += u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ? 1 : 0;
    // Short text may lack the letters by chance: 199 letters pass here, 200 go on to the search.
    if (count < short_text_letters)
        return true;
    auto folded = apostrophes ? fold_apostrophes(text) : std::string(text);
    auto lower = icu::UnicodeString::fromUTF8(icu::StringPiece(folded.data(), static_cast<int32_t>(folded.size())));
    lower.toLower(icu::Locale::getRoot());
    for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1))
        if (letters.find(static_cast<char32_t>(lower.char32At(i))) != std::u32string::npos)
            return true;
    return false;
}

} // namespace core::ocr
