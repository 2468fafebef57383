/*
 * Pins how text is cut into words and how apostrophe signs are folded, in Plain and in Uzbek mode.
 * Samples of the first table go through tokens in both modes, and words must return the same
 * ranges as the Uzbek tokens. The second table feeds normalize_word, which takes a single word: it
 * trims white space but cuts nothing, so a leading sign that tokens leaves out stays in place.
 */
#include "core/spell/tokens.hpp"

#include <gtest/gtest.h>

using namespace core::spell;

namespace {

// The numbers in a token are character positions with the end exclusive, and they refer to the
// typed text even where the token's own text is folded. A combining mark counts as a character.
struct TokenCase {
    const char* label;
    std::string_view text;
    std::vector<Token> plain;
    std::vector<Token> uzbek;
};

// Skipped pieces still take up positions: in the addresses row they use 10, 14 and 9 characters
// with their spaces, so the only token starts at 33. The modes also differ in range where a sign
// ends a word after g: 0 to 3 in Plain, 0 to 4 in Uzbek.
const TokenCase token_cases[] = {
    {"empty", "", {}, {}},
    {"white_space_only", " \t\n\u00A0", {}, {}},
    {"cyrillic_counts_characters", "Привет мир", {{"Привет", 0, 6}, {"мир", 7, 10}}, {{"Привет", 0, 6}, {"мир", 7, 10}}},
    {"inner_apostrophe", "don't", {{"don't", 0, 5}}, {{"don\u02BCt", 0, 5}}},
    {"hyphen_joins", "well-known", {{"well-known", 0, 10}}, {{"well-known", 0, 10}}},
    {"left_quote_after_o", "o\u2018zbek", {{"o\u2018zbek", 0, 6}}, {{"o\u02BBzbek", 0, 6}}},
    {"two_joiners_split", "rock--roll", {{"rock", 0, 4}, {"roll", 6, 10}}, {{"rock", 0, 4}, {"roll", 6, 10}}},
    {"trailing_apostrophe", "dogs'", {{"dogs", 0, 4}}, {{"dogs", 0, 4}}},
    {"uzbek_o", "o'zbek", {{"o'zbek", 0, 6}}, {{"o\u02BBzbek", 0, 6}}},
    {"uzbek_between_letters", "ma'no", {{"ma'no", 0, 5}}, {{"ma\u02BCno", 0, 5}}},
    {"uzbek_g_at_end", "tog'", {{"tog", 0, 3}}, {{"tog\u02BB", 0, 4}}},
    {"apostrophe_first_kept", "'salom", {{"salom", 1, 6}}, {{"salom", 1, 6}}},
    {"edge_not_after_o_or_g", "kitob' bor", {{"kitob", 0, 5}, {"bor", 7, 10}}, {{"kitob", 0, 5}, {"bor", 7, 10}}},
    {"short_capitals", "NATO OK", {}, {}},
    {"six_capitals_and_mixed", "UNESCO Ok", {{"UNESCO", 0, 6}, {"Ok", 7, 9}}, {{"UNESCO", 0, 6}, {"Ok", 7, 9}}},
    {"single_letters", "I a", {}, {}},
    {"glued_to_digits", "abc123 123abc mp3 x-2", {}, {}},
    {"snake_case", "snake_case", {}, {}},
    {"dotted_names", "example.org end.Next", {}, {}},
    {"sentence_stops", "word. word.)", {{"word", 0, 4}, {"word", 6, 10}}, {{"word", 0, 4}, {"word", 6, 10}}},
    {"addresses", "mail@x.uz https://a.b/c www.site plain", {{"plain", 33, 38}}, {{"plain", 33, 38}}},
    {"capital_www", "WWW.Site words", {{"words", 9, 14}}, {{"words", 9, 14}}},
    {"combining_mark", "cafe\u0301s", {{"cafe\u0301s", 0, 6}}, {{"cafe\u0301s", 0, 6}}},
};

class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, CutsTheSamplesInBothModes) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(tokens(c.text, Apostrophes::Plain), c.plain);
    EXPECT_EQ(tokens(c.text, Apostrophes::Uzbek), c.uzbek);
    // words gives ranges without text, so the expected list is made from the Uzbek tokens instead
    // of a third column.
    std::vector<CharRange> ranges;
    for (const Token& token : c.uzbek)
        ranges.push_back({token.start, token.end});
    EXPECT_EQ(words(c.text, Apostrophes::Uzbek), ranges);
}

INSTANTIATE_TEST_SUITE_P(Spell, Tokens, testing::ValuesIn(token_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct FoldCase {
    const char* label;
    std::string_view word;
    std::string_view folded;
};

// A sign is judged by its neighbours as typed. In "o''a" the first sign follows o and becomes
// U+02BB; the second follows a sign, not a letter, and stays. Judged on the changed text, it would
// stand after the new U+02BB instead.
const FoldCase fold_cases[] = {
    {"lone_o", "o'", "o\u02BB"},
    {"trimmed", "  g`alla \t", "g\u02BBalla"},
    {"each_variant_after_o", "o\u2019g\u02BCo\u02BBz", "o\u02BBg\u02BBo\u02BBz"},
    {"between_letters", "san\u2018at", "san\u02BCat"},
    {"first_kept", "'o", "'o"},
    {"after_space_kept", "a ' b", "a ' b"},
    {"decided_on_the_original", "o''a", "o\u02BB'a"},
};

class Folding : public testing::TestWithParam<FoldCase> {};

TEST_P(Folding, UzbekSignsBecomeTheirLetters) {
    EXPECT_EQ(normalize_word(Apostrophes::Uzbek, GetParam().word), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(Spell, Folding, testing::ValuesIn(fold_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Folding, PlainModeOnlyTrims) {
    EXPECT_EQ(normalize_word(Apostrophes::Plain, " o'zbek "), "o'zbek");
}

} // namespace
