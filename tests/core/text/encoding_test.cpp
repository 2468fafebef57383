/*
 * Pins down how an Encoding is found by label and how it converts bytes to UTF-8 and back. The
 * lenient decode puts U+FFFD where bytes are malformed or unassigned, and the strict one gives no
 * value instead. A table of byte cases covers the code pages, and the tests after it cover label
 * lookup, ASCII round trips and UTF-16 surrogates.
 */
#include "core/text/encoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::text {
namespace {

// Returns a view without copying, so the text has to outlive the span; string literals do.
std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Rows built from plain literals end at the first zero byte, so a case that holds one needs the sv
// suffix.
struct ByteCase {
    const char* encoding;
    std::string_view bytes;
    std::string_view text;
};

using namespace std::string_view_literals;

// One telling byte or sequence per encoding the readers meet, and the bytes
// where the ICU tables and WHATWG could part (undefined C1 positions).
const ByteCase byte_cases[] = {
    {"windows-1251", "\xE9", "\xD0\xB9"},            // й
    {"windows-1250", "\xE9", "\xC3\xA9"},            // é
    {"windows-1252", "\xE4", "\xC3\xA4"},            // ä
    {"windows-1252", "\x80", "\xE2\x82\xAC"},        // €
    {"windows-1252", "\x81", "\xC2\x81"},            // WHATWG: U+0081
    {"windows-1251", "\x98", "\xC2\x98"},            // WHATWG: U+0098
    {"windows-1253", "\xE1", "\xCE\xB1"},            // α
    {"windows-1254", "\xF0", "\xC4\x9F"},            // ğ
    {"windows-1255", "\xE0", "\xD7\x90"},            // א
    {"windows-1256", "\xC7", "\xD8\xA7"},            // ا
    {"windows-1257", "\xE0", "\xC4\x85"},            // ą
    {"windows-1258", "\xE3", "\xC4\x83"},            // ă
    {"windows-874", "\xA1", "\xE0\xB8\x81"},         // ก
    {"IBM866", "\x80", "\xD0\x90"},                  // А
    {"KOI8-R", "\xC1", "\xD0\xB0"},                  // а
    {"KOI8-U", "\xA4", "\xD1\x94"},                  // є
    {"ISO-8859-5", "\xB0", "\xD0\x90"},              // А
    {"macintosh", "\x8A", "\xC3\xA4"},               // ä
    {"x-mac-cyrillic", "\x80", "\xD0\x90"},          // А
    {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},       // あ
    {"GBK", "\xC4\xE3", "\xE4\xBD\xA0"},             // 你
    {"EUC-KR", "\xB0\xA1", "\xEA\xB0\x80"},          // 가
    {"Big5", "\xA4\xA4", "\xE4\xB8\xAD"},            // 中
    {"UTF-8", "\xC3", "\xEF\xBF\xBD"},               // truncated
    {"UTF-8", "\xF0\x9F\x98", "\xEF\xBF\xBD"},       // one U+FFFD for the maximal subpart
    {"UTF-8", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
    {"replacement", "abc", "\xEF\xBF\xBD"},
};

class CodePageBytes : public testing::TestWithParam<ByteCase> {};

// Bad input is no failure here: the lone lead byte C3 decodes to one U+FFFD, and three bytes under
// the replacement encoding also give a single one.
TEST_P(CodePageBytes, DecodeAsTheWhatwgTablesSay) {
    auto encoding = Encoding::for_label(GetParam().encoding);
    ASSERT_TRUE(encoding);
    EXPECT_EQ(encoding->decode(bytes_of(GetParam().bytes)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Encoding, CodePageBytes, testing::ValuesIn(byte_cases));

TEST(Encoding, UnassignedBytesBecomeReplacementNotSubstitute) {
    // 0xD2 is undefined in windows-1253; ICU's own substitute would be U+001A.
    EXPECT_EQ(Encoding::for_label("windows-1253")->decode(bytes_of("\xD2")), "\xEF\xBF\xBD");
    // The same byte makes the strict form return nothing, so a caller can tell a wrong encoding
    // from text that really holds U+FFFD.
    EXPECT_EQ(Encoding::for_label("windows-1253")->decode_strict(bytes_of("\xD2")), std::nullopt);
}

TEST(Encoding, LabelsIgnoreCaseAndSpace) {
    EXPECT_EQ(Encoding::for_label(" CP1251 "), Encoding::windows_1251());
    EXPECT_EQ(Encoding::for_label("latin1"), Encoding::windows_1252());
    EXPECT_EQ(Encoding::for_label("MAC-CYRILLIC")->name(), "x-mac-cyrillic");
    // A known label may lead to the replacement encoding, which differs from an unknown label such
    // as EUC-TW, where there is no value.
    EXPECT_EQ(Encoding::for_label("iso-2022-kr"), Encoding::replacement());
    EXPECT_EQ(Encoding::for_label("EUC-TW"), std::nullopt);
    EXPECT_EQ(Encoding::for_label(""), std::nullopt);
}

TEST(Encoding, EveryEntryRoundTripsAsciiAndOwnsItsName) {
    for (Encoding e : Encoding::all()) {
        EXPECT_EQ(Encoding::for_label(e.name()), e) << e.name();
        // The name lookup above still runs for these entries. The replacement encoding has to skip
        // the round trip, since its decoder does not give the text back.
        if (e == Encoding::replacement() || e.is_utf16())
            continue;
        auto report = e.encode("Hello");
        // Here unmappable is a plain count, so zero means that the whole word was encoded.
        EXPECT_EQ(report.unmappable, 0u) << e.name();
        EXPECT_EQ(e.decode(report.bytes), "Hello") << e.name();
    }
}

TEST(Encoding, StrictUtf16RefusesLoneSurrogates) {
    // The literal is split so that the letter a is not read as another hex digit of the escape
    // before it. The bytes form the units D800 and 0061, a high surrogate with no low one after
    // it.
    EXPECT_EQ(Encoding::utf16le().decode_strict(bytes_of("\x00\xD8" "a\0"sv)), std::nullopt);
    // The units are D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(Encoding::utf16le().decode_strict(bytes_of("=\xD8\0\xDE"sv)), "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace core::text
