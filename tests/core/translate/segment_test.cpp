/*
 * Checks how segment_text cuts a text into Text pieces and Keep pieces of bare whitespace. A table
 * of worked cases pins the exact cuts: whole paragraphs are packed up to the limit, then an
 * oversized one is cut at sentence ends, then between words, then inside a word. A random test
 * checks the rules that hold whatever the input, and a long paragraph checks sentence cuts at a
 * larger limit. Lengths are counted in characters, not bytes.
 */
#include "core/translate/segment.hpp"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/text/utf8.hpp"

namespace core::translate {
namespace {

constexpr auto T = Segment::Kind::Text;
constexpr auto K = Segment::Kind::Keep;

struct SegmentCase {
    const char* label;
    std::string_view text;
    std::size_t limit;
    // Pieces stand in text order, so joining them gives back the input. A cut inside a word leaves
    // two Text pieces side by side with no Keep between them.
    std::vector<Segment> expected;
};

// Separators inside a chunk count towards the limit: "One.", two line feeds and "Two." make 10 of
// 12 characters, and adding "Three." with its separator would make 18, so that separator becomes a
// Keep piece.
const SegmentCase segment_cases[] = {
    {"edges_kept_apart", "  Hello world.\n\nSecond para.\n", 1800,
     {{K, "  "}, {T, "Hello world.\n\nSecond para."}, {K, "\n"}}},
    {"paragraphs_packed_to_limit", "One.\n\nTwo.\n\nThree.", 12, {{T, "One.\n\nTwo."}, {K, "\n\n"}, {T, "Three."}}},
    {"sentence_then_word_cuts", "Hi. This is a long sentence", 10,
     {{T, "Hi."}, {K, " "}, {T, "This is a"}, {K, " "}, {T, "long"}, {K, " "}, {T, "sentence"}}},
    {"hard_cut_inside_a_word", "abcdefghijklmnop", 5, {{T, "abcde"}, {T, "fghij"}, {T, "klmno"}, {T, "p"}}},
    {"every_sentence_end", "Wait… what? Yes: no; maybe! ok", 12,
     {{T, "Wait… what?"}, {K, " "}, {T, "Yes: no;"}, {K, " "}, {T, "maybe! ok"}}},
    {"single_line_break_stays_inside", "Line one\nline two", 1800, {{T, "Line one\nline two"}}},
    {"point_inside_a_number_is_no_cut", "3.14 is pi. Yes", 6, {{T, "3.14"}, {K, " "}, {T, "is pi."}, {K, " "}, {T, "Yes"}}},
    {"limit_zero_counts_as_one", "ab cd", 0, {{T, "a"}, {T, "b"}, {K, " "}, {T, "c"}, {T, "d"}}},
    {"empty_text", "", 10, {}},
    {"whitespace_alone", "   \n\n  ", 10, {{K, "   \n\n  "}}},
    {"line_feeds_apart_still_break", "a\r\n \r\nb", 1, {{T, "a"}, {K, "\r\n \r\n"}, {T, "b"}}},
    {"exact_limit_is_one_chunk", "abcde", 5, {{T, "abcde"}}},
    {"two_paragraphs_exactly_at_limit", "ab\n\ncd", 6, {{T, "ab\n\ncd"}}},
    {"one_more_character_splits_them", "ab\n\ncde", 6, {{T, "ab"}, {K, "\n\n"}, {T, "cde"}}},
    {"after_a_cut_paragraph_a_new_chunk", "aaaa bbbb\n\nc", 8, {{T, "aaaa"}, {K, " "}, {T, "bbbb"}, {K, "\n\n"}, {T, "c"}}},
    {"limit_counts_characters_not_bytes", "ўўўў ўў", 4, {{T, "ўўўў"}, {K, " "}, {T, "ўў"}}},
};

class Segments : public testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, CutAsDocumented) {
    const auto& c = GetParam();
    EXPECT_EQ(segment_text(c.text, c.limit), c.expected);
}

// The labels become test names, so they must be unique and hold nothing but letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SegmentText, Segments, testing::ValuesIn(segment_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Random texts over letters, sentence ends, every kind of whitespace and
// multi-byte characters: the pieces rebuild the input and respect the limit.
TEST(SegmentText, PiecesRebuildTheInputWithinTheLimit) {
    const char32_t alphabet[] = {'a', 'b', 'Z', '.', '?', 0x2026, ' ', ' ', '\n', '\n', '\r', '\t', 0xA0,
                                 0x3000, 0x2028, 0x0451, 0x04E9, 0x4E2D, 0x1F600, 0x0301};
    // The fixed seed gives the same texts and limits on every run, so a failure can be repeated.
    std::mt19937 random(20261221);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const auto length = random() % 120;
        for (unsigned i = 0; i < length; ++i)
            text::utf8::append(text, alphabet[random() % std::size(alphabet)]);
        const std::size_t limit = random() % 30;
        const auto segments = segment_text(text, limit);
        std::string rebuilt;
        for (const auto& segment : segments) {
            rebuilt += segment.text;
            // An empty piece would not show in the rebuilt text, so it needs its own check.
            ASSERT_FALSE(segment.text.empty());
            if (segment.kind == Segment::Kind::Text) {
                // The drawn limit can be 0, which segment_text treats as 1.
                EXPECT_LE(char_len(segment.text), std::max<std::size_t>(limit, 1)) << text;
                std::size_t pos = 0;
                EXPECT_FALSE(text::utf8::is_white_space(text::utf8::next(segment.text, pos))) << text;
                EXPECT_EQ(text::utf8::trim_white_space(segment.text).size(), segment.text.size()) << text;
            } else {
                EXPECT_TRUE(text::utf8::trim_white_space(segment.text).empty()) << text;
            }
        }
        ASSERT_EQ(rebuilt, text);
    }
}

TEST(SegmentText, LongParagraphIsCutAtSentenceEnds) {
    std::string text;
    while (char_len(text) < 5000)
        text += "Bu gap o‘n ikki so‘zdan iborat bo‘lib, oxirida nuqta turadi. ";
    text.pop_back();
    const auto segments = segment_text(text, 1800);
    // Each sentence is 61 characters with its space, so 82 of them make 5001 after the last space
    // is dropped. At most 29 fit in 1800, which gives three Text pieces with two Keep pieces
    // between.
    ASSERT_GT(segments.size(), 3u);
    for (const auto& segment : segments) {
        if (segment.kind == Segment::Kind::Keep)
            continue;
        EXPECT_LE(char_len(segment.text), 1800u);
        EXPECT_TRUE(segment.text.ends_with('.'));
    }
}

} // namespace
} // namespace core::translate
