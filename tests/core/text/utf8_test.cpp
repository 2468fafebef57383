/*
 * Covers decoding, encoding, validation, repair, counting and trimming of UTF-8. Malformed input
 * is never an error in decode: it yields U+FFFD, and the validity check and the search for the
 * first fault tell the caller about it. Two repairs exist, one that replaces byte by byte and one
 * that replaces a whole malformed run.
 */
#include "core/text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace core::text::utf8 {
namespace {

struct DecodeCase {
    const char* label;
    std::string_view bytes;
    std::u32string_view scalars;
    bool valid;
};

// A failed sequence gives one U+FFFD for each of its bytes: E2 82 followed by a letter gives two
// and then the letter.
const DecodeCase decode_cases[] = {
    {"ascii", "ab", U"ab", true},
    {"two_bytes", "\xC3\xA9", U"\u00E9", true},
    {"three_bytes", "\xE2\x82\xAC", U"\u20AC", true},
    {"four_bytes", "\xF0\x9F\x98\x80", U"\U0001F600", true},
    {"overlong_nul", std::string_view("\xC0\x80", 2), U"\uFFFD\uFFFD", false},
    {"overlong_three", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", false},
    {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
    {"past_max", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"stray_continuation", "a\x80" "b", U"a\uFFFDb", false},
    {"truncated", "\xE2\x82" "a", U"\uFFFD\uFFFDa", false},
    {"lead_f8", "\xF8" "a", U"\uFFFDa", false},
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

// Ties the functions to each other, so a change in how one treats bad bytes must be made in the
// others as well.
TEST_P(Decoding, ReplacesEachBadByteAndKnowsValidity) {
    const auto& c = GetParam();
    EXPECT_EQ(decode(c.bytes), c.scalars);
    EXPECT_EQ(is_valid(c.bytes), c.valid);
    EXPECT_EQ(length(c.bytes), c.scalars.size());
    EXPECT_EQ(is_valid(sanitize(c.bytes)), true);
    // Repair leaves valid text untouched and alters invalid text, so equality with the input is
    // itself a validity test.
    EXPECT_EQ(sanitize(c.bytes) == c.bytes, c.valid);
    EXPECT_EQ(decode(sanitize(c.bytes)), c.scalars);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Decoding, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Utf8, EncodesScalarsAndReplacesOthers) {
    EXPECT_EQ(encode(U"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    std::string out;
    // A surrogate and a value past U+10FFFF are no scalars, and each is written as U+FFFD.
    append(out, 0xD800);
    append(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, SequenceGivesLengthAndScalarOrNothing) {
    char32_t scalar = 0;
    EXPECT_EQ(sequence("\xE2\x82\xAC!", scalar), 3u);
    EXPECT_EQ(scalar, U'\u20AC');
    // Zero stands for both empty and incomplete input, so a loop that steps by this result must
    // handle zero or it would not advance.
    EXPECT_EQ(sequence("", scalar), 0u);
    EXPECT_EQ(sequence("\xE2\x82", scalar), 0u);
}

TEST(Utf8, FirstMalformedNamesTheOffsetAndHowFarTheSequenceWasRight) {
    struct Case {
        std::string_view text;
        std::optional<Malformed> found;
    };
    // The expected values are the offset, the number of bytes in the malformed part, and whether
    // the input ended too soon. For E2 82 x the count is 2, as two bytes fitted. When the text
    // stops after E2 82 the count is 0 and the flag is set, since more bytes could still complete
    // it.
    const Case cases[] = {
        {"plain \xC3\xA9 \xF0\x9F\x98\x80", std::nullopt},
        {"ab\x80", Malformed{2, 1, false}},          // a continuation byte as lead
        {"\xC1\xBF", Malformed{0, 1, false}},       // overlong two-byte lead
        {"x\xE0\x80\x80", Malformed{1, 1, false}}, // overlong three-byte form
        {"\xED\xA0\x80", Malformed{0, 1, false}},  // a surrogate
        {"\xF4\x90\x80\x80", Malformed{0, 1, false}}, // past U+10FFFF
        {"\xE2\x82x", Malformed{0, 2, false}},
        {"ok\xE2\x82", Malformed{2, 0, true}},
        {"\xF5", Malformed{0, 1, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_malformed(c.text), c.found) << testing::PrintToString(std::string(c.text));
}

TEST(Utf8, SanitizeRunsWritesOneReplacementPerMalformedRun) {
    EXPECT_EQ(sanitize_runs("o\xCA\xBBz"), "o\xCA\xBBz");
    EXPECT_EQ(sanitize_runs("a\x80\x80\x80" "b"), "a\xEF\xBF\xBD" "b");
    // Neighbouring malformed bytes merge into one mark, even though ED, A0 and 80 each fail on
    // their own.
    EXPECT_EQ(sanitize_runs("\xED\xA0\x80x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(sanitize_runs("\xE2\x82"), "\xEF\xBF\xBD");
    EXPECT_EQ(sanitize_runs("\xFF\xC3\xA9"), "\xEF\xBF\xBD\xC3\xA9");
    EXPECT_EQ(sanitize("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "unlike sanitize, which replaces byte by byte";
}

TEST(Utf8, AdvancesByCharacters) {
    const std::string_view text = "a\xC3\xA9" "b";
    // The letter a takes one byte and the next character two, so two steps from 0 end at 3.
    EXPECT_EQ(advance(text, 0, 2), 3u);
    EXPECT_EQ(advance(text, 1, 1), 3u);
    EXPECT_EQ(advance(text, 0, 9), text.size());
}

TEST(Utf8, CountsAndCutsAtLeadBytes) {
    const std::string_view text = "a\xC3\xA9\x80" "b";
    // Bytes that are not continuation bytes are counted: they stand at 0, 1 and 4. The stray 80
    // adds nothing and stays with the character before it.
    EXPECT_EQ(count_leads(text), 3u);
    EXPECT_EQ(lead_offset(text, 2), 4u);
    EXPECT_EQ(lead_offset(text, 7), text.size());
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trim_white_space("\xE3\x80\x80 a b\xC2\xA0\n"), "a b");
    EXPECT_EQ(trim_white_space(" \t "), "");
    EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a"); // zero width space is no White_Space
    // A malformed end is no white space, whatever the bytes before it decode to.
    EXPECT_EQ(trim_white_space("a\xE3\x80"), "a\xE3\x80");
    EXPECT_EQ(trim_white_space("a\xC2\xA0\x80"), "a\xC2\xA0\x80");
    // The last space goes, then the stray 80 stops the trimming, so the U+3000 in front of it
    // stays.
    EXPECT_EQ(trim_white_space("a\xE3\x80\x80\x80 "), "a\xE3\x80\x80\x80");
    EXPECT_EQ(trim_white_space("\x80 \xE3\x80\x80"), "\x80");
    EXPECT_EQ(trim_white_space("a\xFF\xE2\x80\xA8"), "a\xFF");
}

} // namespace
} // namespace core::text::utf8
