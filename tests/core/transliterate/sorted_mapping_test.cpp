/*
 * Checks SortedMapping, which replaces keys in a text by trying longer keys first at each position
 * and moving on past each match. Small hand-made mappings pin single rules such as key order,
 * deletion and refused JSON. The larger tests build random texts with mixed_text and compare apply
 * with first_key_in_order, a plain scan that serves as the reference, both for the built-in tables
 * and for a mapping of short keys.
 */
#include "core/transliterate/sorted_mapping.hpp"

#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/text/utf8.hpp"
#include "core/transliterate/transliterate.hpp"

namespace core::transliterate {
namespace {

TEST(SortedMapping, LongestKeyWinsAtEachPosition) {
    const auto mapping = SortedMapping::from_pairs({{"s", "с"}, {"h", "ҳ"}, {"sh", "ш"}, {"s'h", "сҳ"}});
    // Read as "sh", "s'h" and "s". Taking the single letters first would turn the opening "sh"
    // into "сҳ" instead of "ш".
    EXPECT_EQ(mapping.apply("shs'hs"), "шсҳс");
}

TEST(SortedMapping, OrdersByCharactersNotBytes) {
    // "ёё" is four bytes but two characters; "abc" must come first.
    const auto mapping = SortedMapping::from_pairs({{"ёё", "x"}, {"abc", "y"}, {"a", "z"}});
    ASSERT_EQ(mapping.pairs().size(), 3u);
    EXPECT_EQ(mapping.pairs()[0].first, "abc");
    EXPECT_EQ(mapping.pairs()[1].first, "ёё");
}

TEST(SortedMapping, ReplacementsAreNotScannedAgain) {
    const auto mapping = SortedMapping::from_pairs({{"a", "b"}, {"b", "c"}});
    // The "b" made from "a" stays; scanning it again would give "cc".
    EXPECT_EQ(mapping.apply("ab"), "bc");
}

TEST(SortedMapping, EmptyReplacementDeletesAndEmptyKeyNeverMatches) {
    // An empty key starts every text but uses up none of it, so matching it would never move
    // forward.
    const auto mapping = SortedMapping::from_pairs({{"", "x"}, {"ь", ""}});
    EXPECT_EQ(mapping.apply("оьр"), "ор");
}

TEST(SortedMapping, KeysMayHoldSpacesAndLineBreaks) {
    const auto mapping = SortedMapping::from_pairs({{" e", " э"}, {"\nye", "\nе"}, {"e", "е"}});
    // The space or line break belongs to the key, so an "e" after it gets its own replacement. The
    // first "e" has nothing before it and falls to the plain key.
    EXPECT_EQ(mapping.apply("e e\nye"), "е э\nе");
}

TEST(SortedMapping, FromJsonRefusesWhatIsNotAnObjectOfStrings) {
    EXPECT_TRUE(SortedMapping::from_json(R"({"a": "b"})").has_value());
    EXPECT_EQ(SortedMapping::from_json("[1]").error().kind(), ErrorKind::Config);
    EXPECT_EQ(SortedMapping::from_json(R"({"a": 1})").error().kind(), ErrorKind::Config);
    EXPECT_EQ(SortedMapping::from_json("{").error().kind(), ErrorKind::Config);
}

// The mapping's rule read literally: the first key in mapping order that
// starts the rest of the text, else one character as it is.
std::string first_key_in_order(const SortedMapping& mapping, std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const SortedMapping::Pair* match = nullptr;
        for (const auto& pair : mapping.pairs())
            if (!pair.first.empty() && text.substr(pos).starts_with(pair.first)) {
                match = &pair;
                // Pairs are ordered longest first, so the first hit is also the longest, and of
                // equal keys the earlier one wins.
                break;
            }
        if (match) {
            out += match->second;
            pos += match->first.size();
        } else {
            // Copies the original bytes of one character, so broken UTF-8 passes through
            // unchanged. The loop ends because next moves forward on each call.
            std::size_t after = pos;
            text::utf8::next(text, after);
            out.append(text.substr(pos, after - pos));
            pos = after;
        }
    }
    return out;
}

// Texts made of whole keys, cut keys, plain letters, white space and broken
// UTF-8, so that long keys half match and fall back to shorter ones.
std::string mixed_text(const SortedMapping& mapping, std::mt19937& random) {
    static constexpr std::string_view extras[] = {" ", "\n", "x", "7", "\xFF", "\xD0", "\xE2\x80", "\xBB", "’", "ʻ", "€"};
    const auto& pairs = mapping.pairs();
    std::string text;
    for (int piece = 0; piece < 400; ++piece) {
        // Two picks in four take a whole key, one a cut key and one an extra. An empty mapping
        // gets extras alone, which also avoids a remainder by zero below.
        const auto pick = random() % 4;
        if (pick == 3 || pairs.empty()) {
            text += extras[random() % std::size(extras)];
            continue;
        }
        const auto& key = pairs[random() % pairs.size()].first;
        // Cuts by bytes, at 1 to size - 1, so the cut may fall inside a character. A one-byte key
        // has no shorter part and is used whole.
        text += pick == 2 && key.size() > 1 ? key.substr(0, 1 + random() % (key.size() - 1)) : key;
    }
    return text;
}

TEST(SortedMapping, EveryTableAgreesWithTheRuleReadLiterally) {
    std::mt19937 random(20261227);
    // Holds pointers into the shared tables, so the mappings are tested in place and not copied.
    std::vector<const SortedMapping*> mappings{&tables().apostrophes};
    for (const auto& [step, mapping] : tables().by_pair)
        mappings.push_back(&mapping);
    for (const auto& [step, mapping] : tables().folded)
        mappings.push_back(&mapping);
    for (const auto* mapping : mappings)
        for (int round = 0; round < 20; ++round) {
            const auto text = mixed_text(*mapping, random);
            ASSERT_EQ(mapping->apply(text), first_key_in_order(*mapping, text)) << text;
        }
}

// One- and two-byte keys are replaced by lookups of their own: around the
// longest replacement those hold, beside keys that go on, and at the end of the text.
TEST(SortedMapping, ShortKeysOfEveryReplacementLengthAgreeWithTheRule) {
    std::vector<SortedMapping::Pair> pairs;
    // Key "a" gets an empty replacement, "b" one letter, "c" two, and so on up to "k" with ten.
    for (std::size_t length = 0; length <= 10; ++length)
        pairs.emplace_back(std::string(1, static_cast<char>('a' + length)), std::string(length, static_cast<char>('A' + length)));
    pairs.emplace_back("ab", "#");
    pairs.emplace_back("abc", "@@");
    pairs.emplace_back("cd", "%");
    pairs.emplace_back("xy", "XYXYXYXYXY");
    // This replacement is itself a key of the next pair, so a second scan of the output would show
    // up as a "K".
    pairs.emplace_back("q", "\xD0\x9A");
    pairs.emplace_back("\xD0\x9A", "K");
    const auto mapping = SortedMapping::from_pairs(std::move(pairs));
    std::mt19937 random(55);
    for (int round = 0; round < 50; ++round) {
        const auto text = mixed_text(mapping, random);
        ASSERT_EQ(mapping.apply(text), first_key_in_order(mapping, text)) << text;
    }
    // The first "a" is deleted because "aa" is no key, then "ab" beats "a" and gives "#". The
    // remaining letters give 9, 10 and 8 characters.
    EXPECT_EQ(mapping.apply("aabjki"), "#JJJJJJJJJKKKKKKKKKKIIIIIIII");
    EXPECT_EQ(mapping.apply("abcdxyc"), "@@DDDXYXYXYXYXYCC");
}

TEST(SortedMapping, EqualKeysKeepTheFirstReplacementAndLongReplacementsFit) {
    const auto mapping = SortedMapping::from_pairs({{"a", "1"}, {"a", "2"}, {"b", "bbbbbbbbbb"}});
    EXPECT_EQ(mapping.apply("aba"), "1bbbbbbbbbb1");
    // The output is ten times as long as the input, so room sized by the input would not do.
    EXPECT_EQ(mapping.apply(std::string(1000, 'b')), std::string(10000, 'b'));
    // A mapping without pairs returns the text as it is.
    EXPECT_EQ(SortedMapping().apply("abc"), "abc");
}

} // namespace
} // namespace core::transliterate
