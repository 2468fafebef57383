#include "core/text/decode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::text {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

Guesser guessing(std::optional<Encoding> guess) {
    return [guess](std::span<const std::byte>) { return guess; };
}

struct DecodeCase {
    const char* label;
    std::string_view input;
    std::string_view text;
    std::string_view encoding;
    LineEnding line_ending;
    bool bom;
};

using namespace std::string_view_literals;

const DecodeCase decode_cases[] = {
    {"empty", ""sv, ""sv, "UTF-8", LineEnding::Lf, false},
    {"utf16le_bom_alone", "\xFF\xFE"sv, ""sv, "UTF-16LE", LineEnding::Lf, true},
    {"utf16le_sniffed", "h\0i\0"sv, "hi"sv, "UTF-16LE", LineEnding::Lf, false},
    {"utf16be_sniffed", "\0h\0i"sv, "hi"sv, "UTF-16BE", LineEnding::Lf, false},
    {"nul_byte", "\0"sv, "\0"sv, "UTF-8", LineEnding::Lf, false},
    {"utf8_bom", "\xEF\xBB\xBFz\r\n"sv, "z\n"sv, "UTF-8", LineEnding::CrLf, true},
    {"second_bom_stays", "\xEF\xBB\xBF\xEF\xBB\xBFz"sv, "\xEF\xBB\xBFz"sv, "UTF-8", LineEnding::Lf, true},
    {"utf16be_bom", "\xFE\xFF\0a\0\r\0\n\0b"sv, "a\nb"sv, "UTF-16BE", LineEnding::CrLf, true},
    {"two_crlf_one_lf", "a\r\nb\r\nc\nd"sv, "a\nb\nc\nd"sv, "UTF-8", LineEnding::CrLf, false},
    {"crlf_lf_tie", "a\r\nb\nc"sv, "a\nb\nc"sv, "UTF-8", LineEnding::Lf, false},
    {"two_cr_one_lf", "a\rb\rc\nd"sv, "a\nb\nc\nd"sv, "UTF-8", LineEnding::Cr, false},
    {"lone_surrogate_replaced_after_bom", "\xFF\xFE\x00\xD8x\0"sv, "\xEF\xBF\xBDx"sv, "UTF-16LE", LineEnding::Lf, true},
    {"odd_utf16_byte", "\xFE\xFF\0a\0"sv, "a\xEF\xBF\xBD"sv, "UTF-16BE", LineEnding::Lf, true},
};

class FileDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(FileDecoding, GivesTextEncodingLineEndingAndMark) {
    const auto& c = GetParam();
    Decoded decoded = decode(bytes_of(c.input), guessing(std::nullopt));
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.encoding.name(), c.encoding);
    EXPECT_EQ(decoded.line_ending, c.line_ending);
    EXPECT_EQ(decoded.bom, c.bom);
}

INSTANTIATE_TEST_SUITE_P(Decode, FileDecoding, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Decode, GuessWinsTiesOnlyWhenItIsOneOfTheFour) {
    // "\x85" is an ellipsis in both windows-1251 and windows-1252,
    // so the two score alike; KOI8-R and IBM866 give box drawing or a
    // mixed-script word, which score lower.
    std::string_view input = "ab\x85";
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(Encoding::windows_1252())), Encoding::windows_1252());
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(Encoding::for_label("windows-1250"))), Encoding::windows_1251());
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(std::nullopt)), Encoding::windows_1251());
}

TEST(Decode, RussianInKoi8rBeatsAWrongGuess) {
    // "Привет" in KOI8-R.
    std::string_view input = "\xF0\xD2\xC9\xD7\xC5\xD4";
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(Encoding::windows_1252())), Encoding::koi8_r());
}

struct CandidateCase {
    const char* label;
    const char* guess;
    std::vector<std::string_view> order;
};

const CandidateCase candidate_cases[] = {
    {"koi8r_first", "KOI8-R", {"KOI8-R", "windows-1251", "IBM866", "windows-1252"}},
    {"windows1252_first", "windows-1252", {"windows-1252", "windows-1251", "KOI8-R", "IBM866"}},
    {"latin2_last", "ISO-8859-2", {"windows-1251", "KOI8-R", "IBM866", "windows-1252", "ISO-8859-2"}},
    {"no_guess", "", {"windows-1251", "KOI8-R", "IBM866", "windows-1252"}},
};

class Candidates : public testing::TestWithParam<CandidateCase> {};

TEST_P(Candidates, ListTheGuessFirstOnlyWhenItIsOneOfTheFour) {
    std::vector<std::string_view> names;
    for (Encoding e : legacy_candidates(Encoding::for_label(GetParam().guess)))
        names.push_back(e.name());
    EXPECT_EQ(names, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Decode, Candidates, testing::ValuesIn(candidate_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct PlausibilityCase {
    const char* label;
    std::string_view text;
    float score;
};

const PlausibilityCase plausibility_cases[] = {
    {"ascii_words", "ab cd", 4.0f},
    {"cyrillic_word", "\xD0\xB4\xD0\xB0", 2.0f},
    {"other_letters_half", "\xC3\xA9\xC3\xA9", 1.0f},
    {"mixed_scripts_negative", "a\xD0\xB4", -2.0f},
    {"capital_inside_lower_word", "aBc", -3.0f},
    {"all_capitals_fine", "ABC", 3.0f},
    {"control_penalty", "a\x01", -1.0f},
    {"tab_is_white_space", "a\tb", 2.0f},
    {"box_drawing_penalty", "\xE2\x94\x80", -2.0f},
};

class Plausibility : public testing::TestWithParam<PlausibilityCase> {};

TEST_P(Plausibility, ScoresWordsAndPenalties) { EXPECT_FLOAT_EQ(plausibility(GetParam().text), GetParam().score); }

INSTANTIATE_TEST_SUITE_P(Decode, Plausibility, testing::ValuesIn(plausibility_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Decode, SniffRefusesUtf16FullOfControls) {
    // Even offsets hold 0x01: controls, not text.
    std::string input;
    for (int i = 0; i < 20; ++i)
        input += std::string("\x01\x00", 2);
    EXPECT_EQ(sniff_utf16(bytes_of(input)), std::nullopt);
}

TEST(DecodeWith, SkipsOnlyTheChosenEncodingsMark) {
    Decoded utf8 = decode_with(bytes_of("\xEF\xBB\xBFx"), Encoding::utf8());
    EXPECT_TRUE(utf8.bom);
    EXPECT_EQ(utf8.text, "x");
    Decoded latin = decode_with(bytes_of("\xEF\xBB\xBFx"), Encoding::windows_1252());
    EXPECT_FALSE(latin.bom);
    EXPECT_EQ(latin.text, "\xC3\xAF\xC2\xBB\xC2\xBFx");
    Decoded utf16 = decode_with(bytes_of("\xFF\xFE" "a\0"sv), Encoding::utf16le());
    EXPECT_TRUE(utf16.bom);
    EXPECT_EQ(utf16.text, "a");
}

struct BinaryCase {
    const char* label;
    std::string input;
    bool binary;
};

const BinaryCase binary_cases[] = {
    {"empty", "", false},
    {"nul", std::string(1, '\0'), true},
    {"two_controls_in_twenty", std::string(18, 'a') + "\x01\x01", false},
    {"three_controls_in_twenty", std::string(17, 'a') + "\x01\x01\x01", true},
    {"escape_sequences", std::string(10, '\x1B') + "[0m", false},
    {"vertical_tab_counts", std::string(9, 'a') + "\x0B\x0B", true},
    {"utf16_with_zeros", std::string("h\0i\0", 4), false},
    {"bom_then_zeros", std::string("\xFF\xFE\0\0\0\0", 6), false},
};

class Binary : public testing::TestWithParam<BinaryCase> {};

TEST_P(Binary, CountsZerosAndControls) { EXPECT_EQ(is_binary(bytes_of(GetParam().input)), GetParam().binary); }

INSTANTIATE_TEST_SUITE_P(Decode, Binary, testing::ValuesIn(binary_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace core::text
