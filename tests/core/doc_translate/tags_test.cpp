/*
 * Fixes the grammar of the numbered tags that stand for formatting inside text. tokenize splits a
 * string into text and tags, join writes them back in canonical form, and Cursor is the small
 * reader that eats listed characters and numbers. Input that is not quite a tag is never an error;
 * it stays in the text as written.
 */
#include "core/doc_translate/tags.hpp"

#include <gtest/gtest.h>

namespace core::doc_translate::tags {
namespace {

using Kind = Tag::Kind;
Token open(std::uint32_t n) { return Tag{Kind::Open, n}; }
Token close(std::uint32_t n) { return Tag{Kind::Close, n}; }
Token self(std::uint32_t n) { return Tag{Kind::SelfClosing, n}; }
Token text(std::string_view t) { return t; }

struct TokenizeCase {
    const char* label;
    std::string_view input;
    std::vector<Token> expected;
};

// Spaces are allowed round the slash and the number, but not between the letter and its number.
// The letter alone makes a tag self-closing, so "<x7>" is one and "<7/>" is only text. Numbers
// must fit 32 bits: 4294967295 is the largest, and one more turns the whole tag into text.
const TokenizeCase tokenize_cases[] = {
    {"empty", "", {}},
    {"no_tags", "Salom, dunyo", {text("Salom, dunyo")}},
    {"open_and_close", "a<1>b</1>c", {text("a"), open(1), text("b"), close(1), text("c")}},
    {"adjacent_tags_no_empty_text", "<1><x2/></1>", {open(1), self(2), close(1)}},
    {"spaces_inside", "< / 7 >", {close(7)}},
    {"capital_letter_and_spaced_slash", "<X7 />", {self(7)}},
    {"letter_without_slash", "<x7>", {self(7)}},
    {"leading_zeros", "<007>", {open(7)}},
    {"close_with_letter_is_text", "</x7>", {text("</x7>")}},
    {"slash_without_letter_is_text", "<7/>", {text("<7/>")}},
    {"space_after_letter_is_text", "<x 7/>", {text("<x 7/>")}},
    {"sign_is_text", "<+7>", {text("<+7>")}},
    {"empty_brackets_are_text", "<>", {text("<>")}},
    {"markup_is_text", "<b>", {text("<b>")}},
    {"unclosed_is_text", "a <7", {text("a <7")}},
    {"largest_number", "<4294967295>", {open(4294967295u)}},
    {"too_large_is_text", "<4294967296>", {text("<4294967296>")}},
    {"bracket_before_tag", "<<1>", {text("<"), open(1)}},
    {"arithmetic_reads_as_tag", "5 < 6 > 4", {text("5 "), open(6), text(" 4")}},
    {"non_ascii_kept", "ўз<1>бек</1>ча", {text("ўз"), open(1), text("бек"), close(1), text("ча")}},
};

class Tokenize : public testing::TestWithParam<TokenizeCase> {};

TEST_P(Tokenize, SplitsTextAndTags) { EXPECT_EQ(tokenize(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Tags, Tokenize, testing::ValuesIn(tokenize_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Tags, WrittenFormsAreCanonical) {
    EXPECT_EQ((Tag{Kind::Open, 3}.text()), "<3>");
    EXPECT_EQ((Tag{Kind::Close, 3}.text()), "</3>");
    EXPECT_EQ((Tag{Kind::SelfClosing, 3}.text()), "<x3/>");
    // Joining normalizes tags but copies text verbatim: "<007>" becomes "<7>" and "< /1 >" becomes
    // "</1>", while "<c>" is no tag and stays.
    EXPECT_EQ(join(tokenize("a<007>b< /1 ><X2 /> <c>")), "a<7>b</1><x2/> <c>");
}

TEST(Cursor, EatsOnlyListedCharactersAndReadsNumbers) {
    Cursor cursor{"x42z", 0};
    // A failed eat or number leaves the position alone, so another form can be tried from the same
    // place. Here "x" moves it to 1, "42" moves it to 3, and the failed read at "z" keeps it at 3.
    EXPECT_FALSE(cursor.eat("/"));
    EXPECT_TRUE(cursor.eat("xX"));
    EXPECT_EQ(cursor.number(), 42u);
    EXPECT_EQ(cursor.pos, 3u);
    EXPECT_EQ(cursor.number(), std::nullopt);
    EXPECT_EQ(cursor.pos, 3u);
}

} // namespace
} // namespace core::doc_translate::tags
