/*
 * Tests how raw file bytes become UTF-8 text: the choice of encoding, byte order marks, line
 * endings, replacement of malformed input and the test for binary content. Most tests are tables
 * of cases, each run through one function and named by its label. The encoding guess is passed in
 * as a function, so a test fixes it to a known value or to none. The lower-level steps, such as
 * sniffing UTF-16, ranking legacy candidates and scoring plausibility, are also tested on their
 * own, which helps to tell which step broke when a whole decode fails.
 */
#include "core/text/decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::text {
namespace {

// A view without ownership: the text has to outlive the use of the span. A plain literal is cut at
// its first NUL on conversion to string_view, so inputs holding zeros need the sv suffix or an
// explicit length.
std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Ignores the bytes and gives the same guess each time; nullopt plays a detector with no opinion.
Guesser guessing(std::optional<Encoding> guess) {
    return [guess](std::span<const std::byte>) { return guess; };
}

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* label;
    std::string_view input;
    std::string_view text;
    std::string_view encoding;
    // The ending that occurs most often in the input; Lf when there is none or when CRLF and LF
    // tie. The expected text has "\n" throughout, so this field is what keeps the original style.
    LineEnding line_ending;
    bool bom;
};

using namespace std::string_view_literals;

// In odd_utf16_byte the mark FE FF is followed by 00 61, which is "a", and a single 00 that has no
// partner and turns into U+FFFD. In the surrogate case 00 D8 is U+D800 with no second half, so it
// is replaced while the "x" after it survives.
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

// UTF-8 but for a few bytes stays UTF-8, each fault one U+FFFD; text in a
// legacy code page, even with a few byte pairs UTF-8 reads as characters,
// goes to the legacy detector as before.
struct MostlyCase {
    const char* label;
    std::string input;
    std::string_view encoding; // empty: some legacy code page
    // Counts sequences, not lines: FF, FE and a C3 with no continuation byte make three, even
    // though they share a line.
    std::size_t malformed;
    std::size_t first_line; // of the first malformed sequence; 0: none
};

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<MostlyCase> mostly_cases() {
    // "It’s a “quoted” line." with curly quotes, twelve times, a line each.
    const std::string line = "It\xE2\x80\x99s a \xE2\x80\x9Cquoted\xE2\x80\x9D line.\n";
    // Twelve lines with three multi-byte characters each give 36 valid ones, far more than the one
    // to three faults added to them below.
    const std::string quoted = repeated(line, 12);
    // windows-1251 «СССР» и «всё»: Р before » reads as one UTF-8 character.
    const std::string russian_1251 = repeated("\xAB\xD1\xD1\xD1\xD0\xBB \xE8 \xAB\xE2\xF1\xB8\xBB \xED\xE0\xF8\xE8 \xF1\xEB\xEE\xE2\xE0.\n", 5);
    // KOI8-R "всё её": ё after a small letter is one UTF-8 character too.
    const std::string russian_koi8 = repeated("\xD7\xD3\xA3 \xC5\xA3 \xD0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2.\n", 5);
    return {
        {"three_bad_bytes_on_line_5", repeated(line, 4) + "bad \xFF\xFE here \xC3 end\n" + quoted, "UTF-8", 3, 5},
        {"one_bad_byte_first_line", "\xFF " + quoted, "UTF-8", 1, 1},
        {"crlf_lines_counted", "a\r\nb\r\nc \xFF\r\n" + quoted, "UTF-8", 1, 3},
        {"latin_no_multibyte", "Caf\xE9 cr\xE8" "me br\xFB" "l\xE9" "e, na\xEF" "ve r\xE9sum\xE9\n", "windows-1252", 0, 0},
        {"cyrillic_1251_with_pairs", russian_1251, "windows-1251", 0, 0},
        {"cyrillic_koi8_with_pairs", russian_koi8, "", 0, 0},
        {"as_many_faults_as_characters", "\xE2\x80\x99 \xE9 \xE2\x80\x99 \xE8\n", "", 0, 0},
    };
}

TEST(Decode, MostlyUtf8StaysUtf8) {
    for (const auto& c : mostly_cases()) {
        SCOPED_TRACE(c.label);
        const Decoded decoded = decode(bytes_of(c.input), guessing(std::nullopt));
        if (c.encoding.empty())
            EXPECT_NE(decoded.encoding.name(), "UTF-8");
        else
            EXPECT_EQ(decoded.encoding.name(), c.encoding);
        // Legacy cases end here; the checks below concern replacement characters and the position
        // of the first fault.
        if (c.encoding != "UTF-8")
            continue;
        std::size_t replaced = 0;
        for (auto at = decoded.text.find("\xEF\xBF\xBD"); at != std::string::npos; at = decoded.text.find("\xEF\xBF\xBD", at + 1))
            ++replaced;
        EXPECT_EQ(replaced, c.malformed);
        EXPECT_NE(decoded.text.find("It\xE2\x80\x99s a \xE2\x80\x9Cquoted\xE2\x80\x9D line."), std::string::npos);
        // The census reads the raw bytes, not the decoded text, and must arrive at the same number
        // of faults as there are replacements.
        const Utf8Census census = utf8_census(bytes_of(c.input));
        EXPECT_EQ(census.malformed, c.malformed);
        EXPECT_EQ(line_of(bytes_of(c.input), census.first_malformed), c.first_line);
    }
}

TEST(Decode, GuessWinsTiesOnlyWhenItIsOneOfTheFour) {
    // "\x85" is an ellipsis in both windows-1251 and windows-1252,
    // so the two score alike; KOI8-R and IBM866 give box drawing or a
    // mixed-script word, which score lower.
    std::string_view input = "ab\x85";
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(Encoding::windows_1252())), Encoding::windows_1252());
    // windows-1250 is not one of the four, so it cannot lead the candidates; windows-1251 does,
    // and the tie goes to it.
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(Encoding::for_label("windows-1250"))), Encoding::windows_1251());
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(std::nullopt)), Encoding::windows_1251());
}

TEST(Decode, RussianInKoi8rBeatsAWrongGuess) {
    // "Привет" in KOI8-R.
    std::string_view input = "\xF0\xD2\xC9\xD7\xC5\xD4";
    // A guess breaks ties but does not outweigh the score. Read as windows-1251 the same bytes
    // give "рТЙЧЕФ", with capitals after a small letter, which is scored as implausible.
    EXPECT_EQ(detect_legacy(bytes_of(input), guessing(Encoding::windows_1252())), Encoding::koi8_r());
}

struct CandidateCase {
    const char* label;
    const char* guess;
    // The whole expected list, in order. The four standard candidates appear in each case; a guess
    // from outside them is added at the end as a fifth.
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

// A letter of ASCII or Cyrillic earns 1, another letter a half, white space nothing: "ab cd" gives
// 4. Penalties outweigh what the letters earn, so "a" with one control character falls to -1, and
// "aBc" gets -3 where "ABC" gets 3.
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
    // The length is given because the literal ends in a NUL. Zeros at the odd offsets are the same
    // pattern as in "h\0i\0", which is accepted as UTF-16LE, so the refusal has to come from the
    // other bytes.
    for (int i = 0; i < 20; ++i)
        input += std::string("\x01\x00", 2);
    EXPECT_EQ(sniff_utf16(bytes_of(input)), std::nullopt);
}

TEST(DecodeWith, SkipsOnlyTheChosenEncodingsMark) {
    Decoded utf8 = decode_with(bytes_of("\xEF\xBB\xBFx"), Encoding::utf8());
    EXPECT_TRUE(utf8.bom);
    EXPECT_EQ(utf8.text, "x");
    // In windows-1252 the three bytes of the UTF-8 mark are ordinary characters, and each takes
    // two bytes in the UTF-8 result.
    Decoded latin = decode_with(bytes_of("\xEF\xBB\xBFx"), Encoding::windows_1252());
    EXPECT_FALSE(latin.bom);
    EXPECT_EQ(latin.text, "\xC3\xAF\xC2\xBB\xC2\xBFx");
    // The literal is split so that "a" is not read as part of the escape \xFE; the suffix covers
    // both pieces and keeps the final zero.
    Decoded utf16 = decode_with(bytes_of("\xFF\xFE" "a\0"sv), Encoding::utf16le());
    EXPECT_TRUE(utf16.bom);
    EXPECT_EQ(utf16.text, "a");
}

struct BinaryCase {
    const char* label;
    std::string input;
    bool binary;
};

// Two controls in twenty bytes, 10%, still pass as text, while three in twenty, 15%, do not.
// Escape characters are not counted, since coloured terminal output is full of them, but vertical
// tabs are: two in eleven bytes are too many. A zero byte alone means binary, unless the input is
// taken for UTF-16 by its pattern or its mark.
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
