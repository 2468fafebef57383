/*
 * Maps code page numbers and font charset numbers towards text encodings. A charset leads to a
 * code page through a small table, and a code page leads to an encoding, by a built label or a
 * fixed case. A number without an entry gives none at either step.
 */
#include "core/rtf/codepage.hpp"

#include <string>

namespace core::document::rtf {

using core::text::Encoding;

std::optional<Encoding> codepage_encoding(std::int32_t codepage) {
    // These numbers appear in their labels as they are: 1251 asks for "windows-1251".
    if (codepage == 874 || (codepage >= 1250 && codepage <= 1258))
        return Encoding::for_label("windows-" + std::to_string(codepage));
    switch (codepage) {
    case 866:
        return Encoding::ibm866();
    case 932:
        return Encoding::for_label("Shift_JIS");
    case 936:
        return Encoding::for_label("GBK");
    case 949:
        return Encoding::for_label("EUC-KR");
    case 950:
        return Encoding::for_label("Big5");
    case 10000:
        return Encoding::for_label("macintosh");
    case 10007:
        return Encoding::for_label("x-mac-cyrillic");
    case 20866:
        return Encoding::koi8_r();
    case 21866:
        return Encoding::for_label("KOI8-U");
    case 28595:
        return Encoding::for_label("ISO-8859-5");
    case 65001:
        return Encoding::utf8();
    default:
        return std::nullopt;
    }
}

std::optional<std::int32_t> charset_codepage(std::int32_t charset) {
    struct Pair {
        std::int32_t charset;
        std::int32_t codepage;
    };
    static constexpr Pair pairs[] = {
        {2, 1252},  {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
    };
    // Charset 204 gives 1251 and 77 gives 10000, both of which codepage_encoding knows. A charset
    // that matches no pair leaves the choice to the caller.
    for (const auto& pair : pairs)
        if (pair.charset == charset)
            return pair.codepage;
    return std::nullopt;
}

} // namespace core::document::rtf
