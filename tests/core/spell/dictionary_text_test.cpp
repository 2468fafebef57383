/*
 * Checks how the raw bytes of a Hunspell pair become text. A table of small affix texts pins which
 * encoding affix_encoding picks, and a separate test pins what decode does with byte order marks,
 * line ends and bytes that do not fit the encoding.
 */
#include "core/spell/dictionary_text.hpp"

#include <gtest/gtest.h>

using namespace core::spell;
using core::text::Encoding;

namespace {

std::span<const std::byte> bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

struct LabelCase {
    const char* label;
    std::string_view aff;
    std::string_view encoding;
};

// The first SET line with a label decides even when that label is unknown: the unknown_label row
// gives UTF-8 although a valid cp1251 line follows. A bare SET has no label, so the search goes on
// past it.
const LabelCase label_cases[] = {
    {"bom_and_microsoft_prefix", "\xEF\xBB\xBFSET microsoft-cp1251\nTRY a\n", "windows-1251"},
    {"koi8", "# comment\nSET KOI8-R\n", "KOI8-R"},
    {"lower_keyword_ignored", "set UTF-8\nSET cp1251\n", "windows-1251"},
    {"only_lower_keyword", "set cp1251\n", "UTF-8"},
    {"unknown_label", "SET ISCII-DEVANAGARI\nSET cp1251\n", "UTF-8"},
    {"bare_set_goes_on", "SET\nSET ISO8859-5\n", "ISO-8859-5"},
    {"invalid_line_skipped", "\xFF SET cp1251\nSET koi8-u\n", "KOI8-U"},
    {"latin1_is_windows_1252", "SET ISO8859-1", "windows-1252"},
    {"none", "TRY abc\n", "UTF-8"},
};

class AffixEncoding : public testing::TestWithParam<LabelCase> {};

TEST_P(AffixEncoding, ComesFromTheFirstSetLineWithALabel) {
    EXPECT_EQ(affix_encoding(bytes(GetParam().aff)).name(), GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(Spell, AffixEncoding, testing::ValuesIn(label_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DictionaryDecode, DropsOnlyTheEncodingsOwnMarkAndFoldsCrLf) {
    EXPECT_EQ(decode(bytes("\xEF\xBB\xBF" "a\r\nb\rc"), Encoding::utf8()), "a\nb\rc");
    // The length 4 is given by hand because the text holds a zero byte: FF FE is the mark and 61
    // 00 the letter a. Measured as a C string it would end one byte early.
    EXPECT_EQ(decode(bytes(std::string_view("\xFF\xFE" "a\0", 4)), Encoding::utf16le()), "a");
    // In windows-1251 these bytes are no mark but three ordinary characters, so they must all
    // stay.
    EXPECT_EQ(decode(bytes("\xEF\xBB\xBF"), Encoding::windows_1251()), "\u043F\u00BB\u0457");
    EXPECT_EQ(decode(bytes("\xCF\xF0\xE8"), Encoding::windows_1251()), "\u041F\u0440\u0438");
    EXPECT_EQ(decode(bytes("a\xFF"), Encoding::utf8()), "a\uFFFD");
}

} // namespace
