/*
 * Drives the encoder that turns UTF-8 text with LF line breaks into the bytes of a chosen
 * encoding, and compares the result byte for byte. The encoding, line ending and byte order mark
 * travel together in one FileEncoding. A character the encoding lacks becomes a question mark and
 * is reported beside the bytes, while the checked form returns that same report as its error.
 */
#include "core/text/encode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::text {
namespace {

std::string as_string(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The label must be one that for_label resolves, because the optional is dereferenced directly.
FileEncoding in(std::string_view label, LineEnding ending = LineEnding::Lf, bool bom = false) {
    return {*Encoding::for_label(label), ending, bom};
}

// Twelve bytes for six two-byte letters, so counts below are in characters, not bytes.
const std::string russian = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // привет

TEST(Encode, Utf16BeWithMarkAndCrLf) {
    Encoded out = encode_reporting("a\nb", in("UTF-16BE", LineEnding::CrLf, true));
    // The explicit length keeps the zero bytes, at which a plain literal would end: 2 for the mark
    // plus 4 units of 2 bytes make 10.
    EXPECT_EQ(as_string(out.bytes), std::string("\xFE\xFF\0a\0\r\0\n\0b", 10));
    EXPECT_FALSE(out.unmappable);
}

TEST(Encode, RussianWordInWindows1252BecomesQuestionMarks) {
    Encoded out = encode_reporting(russian, in("windows-1252"));
    EXPECT_EQ(as_string(out.bytes), "??????");
    ASSERT_TRUE(out.unmappable);
    EXPECT_EQ(out.unmappable->count, 6u);
    EXPECT_EQ(out.unmappable->first, U'\u043F');
    EXPECT_EQ(out.unmappable->text(), "6 character(s) cannot be encoded, first: '\xD0\xBF'");
    auto checked = encode_checked(russian, in("windows-1252"));
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), *out.unmappable);
}

TEST(Encode, UzbekQaIsNotInWindows1251) {
    // "қ" (U+049B) has no windows-1251 byte; "ў" (U+045E) has 0xA2.
    Encoded out = encode_reporting("\xD1\x9E\xD2\x9B", in("windows-1251"));
    EXPECT_EQ(as_string(out.bytes), "\xA2?");
    ASSERT_TRUE(out.unmappable);
    EXPECT_EQ(out.unmappable->first, U'\u049B');
}

TEST(Encode, MarksOnlyForUnicodeEncodings) {
    EXPECT_EQ(as_string(encode("x", in("UTF-8", LineEnding::Lf, true))), "\xEF\xBB\xBFx");
    EXPECT_EQ(as_string(encode("x", in("UTF-16LE", LineEnding::Lf, true))), std::string("\xFF\xFEx\0", 4));
    // A single-byte code page has no mark to write, so the request for one is ignored instead of
    // failing.
    EXPECT_EQ(as_string(encode("x", in("windows-1251", LineEnding::Lf, true))), "x");
}

TEST(Encode, LineEndings) {
    EXPECT_EQ(as_string(encode("a\nb\n", in("UTF-8", LineEnding::Cr))), "a\rb\r");
    EXPECT_EQ(as_string(encode("a\nb\n", in("UTF-8", LineEnding::CrLf))), "a\r\nb\r\n");
    EXPECT_EQ(as_string(encode("a\nb\n", in("UTF-8"))), "a\nb\n");
}

TEST(Encode, ReplacementEncodingWritesUtf8) {
    EXPECT_EQ(as_string(encode(russian, {Encoding::replacement(), LineEnding::Lf, false})), russian);
}

TEST(Encode, StatefulEncodingStaysInStep) {
    // "日?" in ISO-2022-JP: the "?" for an unmappable character is written in ASCII mode.
    Encoded out = encode_reporting("\xE6\x97\xA5\xF0\x9F\x98\x80", in("ISO-2022-JP"));
    ASSERT_TRUE(out.unmappable);
    EXPECT_EQ(out.unmappable->first, U'\U0001F600');
    // ISO-2022-JP switches modes with escape sequences. A bare question mark left in the two-byte
    // mode would be read as half of a pair, so decoding the output back shows that the switch was
    // written.
    Decoded back = decode_with(out.bytes, *Encoding::for_label("ISO-2022-JP"));
    EXPECT_EQ(back.text, "\xE6\x97\xA5?");
}

struct LabelCase {
    const char* encoding;
    bool bom;
    const char* label;
};

// The mark changes the name for UTF-8 alone here: UTF-16 LE with a mark and Windows-1252 with one
// keep their plain names.
const LabelCase label_cases[] = {
    {"UTF-8", false, "UTF-8"},         {"UTF-8", true, "UTF-8 BOM"},         {"UTF-16LE", true, "UTF-16 LE"},
    {"UTF-16BE", false, "UTF-16 BE"},  {"IBM866", false, "CP866"},           {"windows-1251", false, "Windows-1251"},
    {"KOI8-R", false, "KOI8-R"},       {"ISO-8859-5", false, "ISO-8859-5"},  {"windows-1252", true, "Windows-1252"},
};

class Labels : public testing::TestWithParam<LabelCase> {};

TEST_P(Labels, NameTheEncodingForMenusAndStatus) {
    EXPECT_EQ(label(in(GetParam().encoding, LineEnding::Lf, GetParam().bom)), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Encode, Labels, testing::ValuesIn(label_cases));

} // namespace
} // namespace core::text
